// While a program of the package runs it holds a mark named after the package, so that its installer
// and uninstaller can tell that the installed files are in use: Windows refuses to replace or delete a
// running program's files, and an installer that met them half way through would leave a mixed or
// broken installation. The installer asks the user to close the program first instead. Windows only:
// elsewhere the package manager replaces files in use without harm, and a mark is never held.
#pragma once

#include <string>

namespace qvx {

// The installer (packaging/windows/quorvex.nsi) looks for this name and for "Global\" followed by it,
// which other sessions on the same machine see.
inline constexpr wchar_t kQuorvexRunningMark[] = L"Quorvex.Running";

class RunningMark
{
public:
    explicit RunningMark(const std::wstring& name);
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

    // Whether this process holds the mark in its own session.
    bool held() const { return m_session != nullptr; }

    // Whether any process holds the mark, in this session or in another one.
    static bool isHeld(const std::wstring& name);

private:
    void* m_session = nullptr;
    void* m_global = nullptr;
};

} // namespace qvx
