#include "common/running/RunningMark.h"

#include <windows.h>

namespace qvx {

namespace {

std::wstring globalName(const std::wstring& name)
{
    return L"Global\\" + name;
}

// A mark of another user, made with that user's default security, cannot be opened by us, yet it is
// there: access denied counts as held.
bool exists(const std::wstring& name)
{
    HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mark != nullptr) {
        CloseHandle(mark);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

RunningMark::RunningMark(const std::wstring& name)
{
    // Not owned: the mark only has to exist while a handle to it is open, and the system closes the
    // handles of a process that ends in any way, a crash included.
    m_session = CreateMutexW(nullptr, FALSE, name.c_str());
    // The global name may be refused (a restricted session): the session's mark still serves the
    // installer that the user starts from the same session, the usual case.
    m_global = CreateMutexW(nullptr, FALSE, globalName(name).c_str());
}

RunningMark::~RunningMark()
{
    if (m_global != nullptr)
        CloseHandle(m_global);
    if (m_session != nullptr)
        CloseHandle(m_session);
}

bool RunningMark::isHeld(const std::wstring& name)
{
    return exists(name) || exists(globalName(name));
}

} // namespace qvx
