/*
 * Builds the command line of the qvx_hold_file helper, found beside the test program, and hands it
 * to HoldingChild, which starts it and returns once the helper holds the file or has given up.
 */
#include "tests/support/FileHolder_win.h"

#include "tests/support/WindowsTestSupport.h"

#include <string>

namespace qvx::test {

namespace {

// The words are the ones the helper accepts; a value outside the enum falls back to "none".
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
    : m_child(L"\"" + windows_test::besideThisProgram("qvx_hold_file.exe").native() + L"\" " +
              sharingWord(sharing) + L" \"" + file.native() + L"\"")
{
}

} // namespace qvx::test
