// Desktop services on Windows: Explorer with the file selected, Notepad for texts. Never a shell: every path
// is handed over as data or as one quoted argument. Win32 only, no Qt.
#include "validator/ui/DesktopPlatform_win.h"

#include "validator/ui/DesktopPlatform.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

namespace qvx::WindowsDesktop {

std::wstring quotedArgument(std::wstring_view argument)
{
    // Backslashes are literal except in front of a quote, where each pair stands for one backslash.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\'); // before the closing quote
    quoted += L'"';
    return quoted;
}

std::wstring notepadCommandLine(const std::filesystem::path& notepad, const std::filesystem::path& file)
{
    return quotedArgument(notepad.native()) + L' ' +
           quotedArgument(std::filesystem::path(file).make_preferred().native());
}

std::filesystem::path fullPath(const std::filesystem::path& file)
{
    // Windows' own resolution, which knows drive-relative names and shares as the shell does.
    const std::wstring name = std::filesystem::path(file).make_preferred().native();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return std::filesystem::path(name);
        if (length < full.size()) {
            full.resize(length);
            return std::filesystem::path(std::move(full));
        }
        full.resize(length); // too small: length is the size needed, with the final NUL
    }
}

std::filesystem::path containingFolder(const std::filesystem::path& file)
{
    return fullPath(file).parent_path();
}

} // namespace qvx::WindowsDesktop

namespace qvx {

namespace {

std::filesystem::path systemFolder()
{
    std::wstring folder(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0)
        return {};
    if (length >= folder.size()) {
        folder.resize(length);
        GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    folder.resize(wcslen(folder.c_str()));
    return std::filesystem::path(std::move(folder));
}

// The path for a message: UTF-8, which the window reads (narrow strings here are of the code page).
std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

class WindowsDesktopPlatform final : public DesktopPlatform
{
public:
    void showInFileManager(const std::filesystem::path& file) override
    {
        const std::filesystem::path absolute = WindowsDesktop::fullPath(file);
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        bool shown = false;
        if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(absolute.c_str())) {
            shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
            ILFree(item);
        }
        if (!shown) {
            const std::filesystem::path folder = WindowsDesktop::containingFolder(absolute);
            // A result above 32 is success.
            if (reinterpret_cast<INT_PTR>(
                    ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
                failed("\"" + utf8(absolute) + "\" cannot be shown: Explorer did not open its folder.");
        }
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    void openTextFile(const std::filesystem::path& file) override
    {
        // Notepad by its full path, so that no program of that name beside ours or in the working folder
        // runs.
        const std::filesystem::path notepad = systemFolder() / L"notepad.exe";
        std::wstring commandLine = WindowsDesktop::notepadCommandLine(notepad, file);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(notepad.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            failed("\"" + utf8(file) + "\" cannot be opened: Notepad could not be started.");
        }
    }
};

} // namespace

std::unique_ptr<DesktopPlatform> DesktopPlatform::create()
{
    return std::make_unique<WindowsDesktopPlatform>();
}

} // namespace qvx
