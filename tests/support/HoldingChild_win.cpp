#include "tests/support/HoldingChild_win.h"

#include <windows.h>

namespace qvx::test {

namespace {

// How long a child may take to end once told to, or killed.
constexpr DWORD kEndWaitMs = 30000;

} // namespace

HoldingChild::HoldingChild(std::wstring commandLine)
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
        // "held" comes once the child holds; the end of the pipe means that it gave up.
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

HoldingChild::~HoldingChild()
{
    if (m_input != nullptr)
        CloseHandle(m_input);
    if (m_process != nullptr) {
        WaitForSingleObject(m_process, kEndWaitMs);
        CloseHandle(m_process);
    }
}

void HoldingChild::kill()
{
    if (m_process == nullptr)
        return;
    TerminateProcess(m_process, 9);
    WaitForSingleObject(m_process, kEndWaitMs);
}

} // namespace qvx::test
