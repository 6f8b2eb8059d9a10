// Win32 file reading: CreateFileW read-only, sharing read and write, and ReadFile; device reads
// with FILE_FLAG_NO_BUFFERING.
#include "validator/core/FileReader.h"
#include "validator/core/FolderHandle.h"
#include "validator/core/ScanPath.h"
#include "validator/core/Win32Path.h"

#include <windows.h>

namespace qvx {

namespace {

HANDLE toHandle(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

HANDLE openFile(const std::wstring& path, DWORD flags)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr);
}

} // namespace

FileReader::~FileReader()
{
    close();
}

// The size costs nothing extra here and CreateFileW refuses folders by itself: every check
// opens alike.
bool FileReader::open(const std::filesystem::path& file, OpenCheck)
{
    // Any handle already held is closed first and all per-file state is reset, so a failed open
    // leaves the reader closed with only m_error set.
    close();
    const std::wstring path = ToWin32Path(file.native());
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (m_mode == ReadMode::Device) {
        // Buffers, lengths and offsets are multiples of 4096 bytes, as unbuffered reads need on
        // every sector size in common use.
        handle = openFile(path, FILE_FLAG_NO_BUFFERING);
        m_direct = handle != INVALID_HANDLE_VALUE;
        // Only ERROR_INVALID_PARAMETER from the unbuffered open leads to a retry through the
        // cache, which sets m_cacheOnly; any other error falls through to the failure below.
        if (!m_direct && GetLastError() == ERROR_INVALID_PARAMETER) {
            handle = openFile(path, 0);
            m_cacheOnly = handle != INVALID_HANDLE_VALUE;
        }
    } else {
        handle = openFile(path, 0);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // The system's code is kept so that reasonForError and systemErrorText can explain the
        // failure.
        m_error = static_cast<int>(GetLastError());
        return false;
    }
    // The handle is stored before the size is asked, so that close() in the failure branch below
    // releases it.
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        m_error = static_cast<int>(GetLastError());
        close();
        return false;
    }
    m_size = size.QuadPart;
    // Records the file's size and write time as they were at opening; close() clears it again.
    m_opened = identity();
    return true;
}

bool FileReader::open(const FolderHandle& folder, const std::filesystem::path::string_type& name,
                      OpenCheck check)
{
    // Windows folder handles carry the full path, so the name is joined onto it and opened like
    // any other path.
    return open(ReturnPath(folder.path(), name), check);
}

void FileReader::readThroughCache()
{
    // Switches every later read on this handle to the looping, cached path below; m_cacheOnly
    // records that the cache was forced.
    m_direct = false;
    m_cacheOnly = true;
}

std::int64_t FileReader::read(std::span<std::byte> block)
{
    if (m_handle == -1)
        return -1;
    // m_atEnd describes only the latest read, so it is cleared before each one.
    m_atEnd = false;
    if (m_direct) {
        // One request per block; a short count is the end of the file.
        DWORD count = 0;
        // Example: a 4096-byte block on a 1000-byte file returns 1000, and since 1000 < 4096
        // m_atEnd is set.
        if (ReadFile(toHandle(m_handle), block.data(), static_cast<DWORD>(block.size()), &count, nullptr)) {
            m_readAny = true;
            m_atEnd = count < block.size();
            return static_cast<std::int64_t>(count);
        }
        // The switch to the cache is made only before any data was read; after that,
        // ERROR_INVALID_PARAMETER is reported like any other failure.
        if (GetLastError() != ERROR_INVALID_PARAMETER || m_readAny) {
            m_error = static_cast<int>(GetLastError());
            return -1;
        }
        // The volume refuses unbuffered reads after all: the file is opened again, through the cache.
        HANDLE cached = ReOpenFile(toHandle(m_handle), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   FILE_FLAG_SEQUENTIAL_SCAN);
        if (cached == INVALID_HANDLE_VALUE) {
            m_error = static_cast<int>(GetLastError());
            return -1;
        }
        // The unbuffered handle is closed only after ReOpenFile succeeded, so a failure there
        // leaves the reader on its original handle.
        CloseHandle(toHandle(m_handle));
        m_handle = reinterpret_cast<std::intptr_t>(cached);
        readThroughCache();
    }
    m_readAny = true;
    std::size_t filled = 0;
    // Cached reads may return less than asked before the end, so ReadFile is called until the
    // block is full or returns 0 bytes. Example: a 10000-byte block with 6000 bytes left returns
    // 6000 and sets m_atEnd on the following zero count.
    while (filled < block.size()) {
        DWORD count = 0;
        if (!ReadFile(toHandle(m_handle), block.data() + filled, static_cast<DWORD>(block.size() - filled),
                      &count, nullptr)) {
            m_error = static_cast<int>(GetLastError());
            return -1;
        }
        if (count == 0) {
            m_atEnd = true;
            break;
        }
        filled += count;
    }
    return static_cast<std::int64_t>(filled);
}

bool FileReader::close()
{
    if (m_handle == -1)
        return true;
    HANDLE handle = toHandle(m_handle);
    // State is cleared before CloseHandle, so the reader counts as closed even when CloseHandle
    // fails; only m_error then tells of it.
    m_handle = -1;
    m_size = 0;
    m_opened.reset();
    m_direct = false;
    m_cacheOnly = false;
    m_readAny = false;
    m_atEnd = false;
    if (CloseHandle(handle))
        return true;
    m_error = static_cast<int>(GetLastError());
    return false;
}

std::int64_t FileReader::readPiece(std::span<std::byte> piece, std::int64_t offset)
{
    // Through the handle as it is: reopening past the cache for one piece costs more than it tells.
    if (!seek(offset))
        return -1;
    const std::int64_t count = read(piece);
    // A read at an offset says nothing about the end of the whole file, so m_atEnd is cleared
    // after it.
    m_atEnd = false;
    return count;
}

bool FileReader::seek(std::int64_t offset)
{
    if (m_handle == -1)
        return false;
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    // FILE_BEGIN makes the offset absolute, counted from the start of the file.
    if (!SetFilePointerEx(toHandle(m_handle), to, nullptr, FILE_BEGIN)) {
        m_error = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

std::optional<FileIdentity> FileReader::identity() const
{
    LARGE_INTEGER size{};
    FILETIME written{};
    // Nothing is returned when the reader is closed or either query fails. The write time becomes
    // nanoseconds since the Unix epoch: ticks minus the offset in 100 ns units, times 100. For
    // example, ticks of 116 444 736 000 000 000 give 0.
    if (m_handle == -1 || !GetFileSizeEx(toHandle(m_handle), &size) ||
        !GetFileTime(toHandle(m_handle), nullptr, nullptr, &written))
        return std::nullopt;
    // FILETIME counts 100 ns from 1601-01-01; the Unix epoch is 11 644 473 600 s later.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    // The change time (of the status) is not asked for here: 0, unknown.
    return FileIdentity{size.QuadPart, (ticks - 116'444'736'000'000'000) * 100, 0};
}

// Not in every SDK's headers (mingw-w64's lack it).
constexpr DWORD DeviceHardwareError = 483; // ERROR_DEVICE_HARDWARE_ERROR

FindingReason reasonForError(int error)
{
    switch (static_cast<DWORD>(error)) {
    // Sharing and lock violations mean that another process holds the file, so they count as
    // access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FindingReason::AccessDenied;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FindingReason::Missing;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE:
    case DeviceHardwareError:
        return FindingReason::IoError;
    case ERROR_FILENAME_EXCED_RANGE:
        return FindingReason::NameTooLong;
    // Every code not listed here becomes OtherError.
    default:
        return FindingReason::OtherError;
    }
}

std::string systemErrorText(int error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its pointer
    // into text, hence the cast of &text; language 0 lets the system choose.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8;
    if (length > 0) {
        std::wstring wide(text, length);
        // Trailing line breaks, spaces and periods are stripped: "Access is denied.\r\n" becomes
        // "Access is denied".
        while (!wide.empty() &&
               (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        // The first call only measures the UTF-8 length; the second one fills the resized string.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                             0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                            nullptr, nullptr);
    }
    LocalFree(text);
    // With no system message, or one that trimming emptied, the text is "error " and the number,
    // for example "error 5".
    return utf8.empty() ? "error " + std::to_string(error) : utf8;
}

} // namespace qvx
