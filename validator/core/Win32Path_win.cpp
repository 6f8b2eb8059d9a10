// Windows only: long-path form for the wide Win32 file calls.
#include "validator/core/Win32Path.h"

#include <windows.h>

namespace qvx {

std::wstring ToWin32Path(const std::wstring& path)
{
    // 248 rather than 260 leaves room for the "\*.*" of a listing mask and for an 8.3 name.
    constexpr std::size_t shortEnough = 248;
    if (path.size() < shortEnough || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return path;

    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace qvx
