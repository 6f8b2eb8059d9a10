// Windows folder handles: the full path only; entries are opened by its long-path form.
#include "validator/core/FolderHandle.h"
#include "validator/core/ScanPath.h"
#include "validator/core/Win32Path.h"

#include <windows.h>

namespace qvx {

FolderHandle::~FolderHandle() = default;

bool FolderHandle::isLink(std::basic_string_view<std::filesystem::path::value_type> name) const
{
    const std::wstring path = ToWin32Path(ReturnPath(m_path, name).native());
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool mayHoldManyFolders()
{
    return true; // nothing is held open
}

// Opening is left to the listing and the reader, which report what fails.
std::shared_ptr<const FolderHandle> FolderOpener::openOne(std::size_t index, const FolderHandle*)
{
    return std::make_shared<const FolderHandle>(m_tree.path(index), -1);
}

} // namespace qvx
