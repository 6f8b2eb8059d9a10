// Win32 file reading: CreateFileW read-only, sharing read and write, and ReadFile.
#include "FileReader.h"
#include "Win32Path.h"

#include <windows.h>

namespace qvx {

namespace {

HANDLE toHandle(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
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
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_size = size.QuadPart;
    return true;
}

std::int64_t FileReader::read(std::span<std::byte, BlockSize> block)
{
    if (m_handle == -1)
        return -1;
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
    return CloseHandle(handle) != 0;
}

} // namespace qvx
