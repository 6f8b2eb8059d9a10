// qvx_hold_file: opens a file for reading and writing as another program would, with the sharing it is
// told, and holds it until its standard input closes. Prints "held" once the file is open.
// Usage: qvx_hold_file none|read|readwrite <file>
#include <string_view>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const std::wstring_view sharing = argv[1];
    DWORD share = 0;
    if (sharing == L"read")
        share = FILE_SHARE_READ;
    else if (sharing == L"readwrite")
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (sharing != L"none")
        return 2;

    HANDLE file = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD count = 0;
    WriteFile(out, "held\n", 5, &count, nullptr);
    char ignored = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &count, nullptr) && count != 0) {
    }
    CloseHandle(file);
    return 0;
}
