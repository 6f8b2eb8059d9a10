// The crash handler on Windows: the process's unhandled-exception filter. It runs on the thread that
// failed, so it writes the report with plain Win32 calls into a buffer prepared at installation; the
// stack is the list of return addresses that CaptureStackBackTrace sees, each with its module and
// offset, which a map file or a debugger turns into names.
#include "common/crash/CrashReport.h"
#include "common/crash/CrashReportText.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>
#include <windows.h>

namespace qvx {

namespace {

// What the filter needs, prepared before any exception. This is the process's one crash set-up,
// which is why it lives at namespace scope.
struct Prepared
{
    std::wstring folder;   // "<folder>\new\"
    std::string header;    // "Program: ...\r\nVersion: ...\r\n"
    std::string lastWords; // what an uncaught exception said, set before the program aborts
};
Prepared prepared;

struct Text
{
    std::array<char, 8192> text{};
    std::size_t length = 0;

    void add(std::string_view part)
    {
        const std::size_t n = std::min(part.size(), text.size() - length);
        std::memcpy(text.data() + length, part.data(), n);
        length += n;
    }
    void addNumber(unsigned long long value, unsigned base = 10, std::size_t width = 1)
    {
        char digits[32];
        std::size_t n = 0;
        do {
            const unsigned digit = static_cast<unsigned>(value % base);
            digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
            value /= base;
        } while ((value != 0 || n < width) && n < sizeof digits);
        while (n > 0)
            add(std::string_view(&digits[--n], 1));
    }
};

// Writes the report; reason is what ended the program, or empty to take it from the exception.
void writeReport(const EXCEPTION_POINTERS* pointers, std::string_view reason)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t name[64];
    // The name begins with the time of the crash, so that reports sort by it.
    wsprintfW(name, L"crash-%04u%02u%02u%02u%02u%02u-%lu.txt", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond, GetCurrentProcessId());
    const std::wstring path = prepared.folder + name;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;

    Text report;
    report.add(prepared.header);
    report.add("Reason: ");
    const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
    if (!reason.empty()) {
        report.add(reason);
    } else {
        report.add("exception 0x");
        report.addNumber(record != nullptr ? record->ExceptionCode : 0, 16, 8);
    }
    if (record != nullptr) {
        report.add(" at address 0x");
        report.addNumber(reinterpret_cast<ULONG_PTR>(record->ExceptionAddress), 16);
    }
    if (!prepared.lastWords.empty()) {
        report.add("\r\nUncaught exception: ");
        report.add(prepared.lastWords);
    }
    report.add("\r\nProcess: ");
    report.addNumber(GetCurrentProcessId());
    report.add("\r\nStack:\r\n");
    void* frames[62];
    const USHORT count = CaptureStackBackTrace(0, 62, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        char moduleName[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module))
            GetModuleFileNameA(module, moduleName, MAX_PATH);
        report.add(moduleName);
        report.add("+0x");
        report.addNumber(reinterpret_cast<ULONG_PTR>(frames[i]) - reinterpret_cast<ULONG_PTR>(module), 16);
        report.add(" [0x");
        report.addNumber(reinterpret_cast<ULONG_PTR>(frames[i]), 16);
        report.add("]\r\n");
    }
    DWORD written = 0;
    WriteFile(file, report.text.data(), static_cast<DWORD>(report.length), &written, nullptr);
    CloseHandle(file);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers)
{
    writeReport(pointers, {});
    // The process ends as it would have, with the exception's code as its exit code.
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() passes by no exception filter: the C runtime raises SIGABRT and ends the process itself.
void onAbort(int)
{
    writeReport(nullptr, "abort() called");
}

// An exception that nothing caught ends the program through std::terminate: its text is kept for
// the report, and abort() writes it.
[[noreturn]] void onTerminate()
{
    prepared.lastWords = describeCurrentException();
    std::abort();
}

} // namespace

bool installCrashHandler(const CrashReportSetup& setup)
{
    std::error_code error;
    const std::filesystem::path pending = setup.folder / "new";
    std::filesystem::create_directories(pending, error);
    if (error || !std::filesystem::is_directory(pending, error))
        return false;
    prepared.folder = pending.native() + L'\\';
    prepared.header = "Program: " + setup.program + "\r\nVersion: " + setup.version + "\r\n";
    // No dialog of the system's own: the report is ours to write.
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&onUnhandledException);
    std::signal(SIGABRT, &onAbort);
    std::set_terminate(&onTerminate);
    return true;
}

} // namespace qvx
