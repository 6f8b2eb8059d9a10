// Win32 file reading: CreateFileW read-only, sharing read and write, and ReadFile; device reads
// with FILE_FLAG_NO_BUFFERING.
#include "FileReader.h"
#include "Win32Path.h"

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
    close();
    const std::wstring path = ToWin32Path(file.native());
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (m_mode == ReadMode::Device) {
        // Buffers, lengths and offsets are multiples of 4096 bytes, as unbuffered reads need on
        // every sector size in common use.
        handle = openFile(path, FILE_FLAG_NO_BUFFERING);
        m_direct = handle != INVALID_HANDLE_VALUE;
        if (!m_direct && GetLastError() == ERROR_INVALID_PARAMETER) {
            handle = openFile(path, 0);
            m_cacheOnly = handle != INVALID_HANDLE_VALUE;
        }
    } else {
        handle = openFile(path, 0);
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        close();
        return false;
    }
    m_size = size.QuadPart;
    return true;
}

void FileReader::readThroughCache()
{
    m_direct = false;
    m_cacheOnly = true;
}

std::int64_t FileReader::read(std::span<std::byte> block)
{
    if (m_handle == -1)
        return -1;
    if (m_direct) {
        // One request per block; a short count is the end of the file.
        DWORD count = 0;
        if (ReadFile(toHandle(m_handle), block.data(), static_cast<DWORD>(block.size()), &count, nullptr)) {
            m_readAny = true;
            return static_cast<std::int64_t>(count);
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER || m_readAny)
            return -1;
        // The volume refuses unbuffered reads after all: the file is opened again, through the cache.
        HANDLE cached = ReOpenFile(toHandle(m_handle), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   FILE_FLAG_SEQUENTIAL_SCAN);
        if (cached == INVALID_HANDLE_VALUE)
            return -1;
        CloseHandle(toHandle(m_handle));
        m_handle = reinterpret_cast<std::intptr_t>(cached);
        readThroughCache();
    }
    m_readAny = true;
    std::size_t filled = 0;
    while (filled < block.size()) {
        DWORD count = 0;
        if (!ReadFile(toHandle(m_handle), block.data() + filled, static_cast<DWORD>(block.size() - filled),
                      &count, nullptr))
            return -1;
        if (count == 0)
            break;
        filled += count;
    }
    return static_cast<std::int64_t>(filled);
}

bool FileReader::close()
{
    if (m_handle == -1)
        return true;
    HANDLE handle = toHandle(m_handle);
    m_handle = -1;
    m_size = 0;
    m_direct = false;
    m_cacheOnly = false;
    m_readAny = false;
    return CloseHandle(handle) != 0;
}

} // namespace qvx
