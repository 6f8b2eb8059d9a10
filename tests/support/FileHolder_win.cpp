#include "tests/support/FileHolder_win.h"

#include "tests/support/WindowsTestSupport.h"

#include <string>
#include <windows.h>

namespace qvx::test {

namespace {

const wchar_t* sharingWord(FileHolder::Sharing sharing)
{
    switch (sharing) {
    case FileHolder::Sharing::None:
        return L"none";
    case FileHolder::Sharing::Read:
        return L"read";
    case FileHolder::Sharing::ReadWrite:
        return L"readwrite";
    }
    return L"none";
}

} // namespace

FileHolder::FileHolder(const std::filesystem::path& file, Sharing sharing)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &input, &inheritable, 0))
        return;
    if (!CreatePipe(&output, &childOutput, &inheritable, 0)) {
        CloseHandle(childInput);
        CloseHandle(input);
        return;
    }
    // Only the child's ends are inherited, so that closing ours really ends its input.
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    m_input = input;

    std::wstring commandLine = L"\"" + windows_test::besideThisProgram("qvx_hold_file.exe").native() +
                               L"\" " + sharingWord(sharing) + L" \"" + file.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (started) {
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        // "held" comes once the file is open; the end of the pipe means the holder gave up.
        std::string said;
        char buffer[16];
        DWORD count = 0;
        while (said.find('\n') == std::string::npos &&
               ReadFile(output, buffer, sizeof buffer, &count, nullptr) && count != 0)
            said.append(buffer, count);
        m_holding = said == "held\n";
    }
    CloseHandle(output);
}

FileHolder::~FileHolder()
{
    if (m_input != nullptr)
        CloseHandle(m_input);
    if (m_process != nullptr) {
        WaitForSingleObject(m_process, 30000);
        CloseHandle(m_process);
    }
}

} // namespace qvx::test
