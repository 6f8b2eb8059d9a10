// Windows only: the form of a path that the wide Win32 calls accept beyond MAX_PATH.
#pragma once

#include <string>

namespace qvx {

// Paths short enough are passed as typed; longer ones get the "\\?\" (or "\\?\UNC\") form,
// which needs a full path, so only those are made absolute.
std::wstring ToWin32Path(const std::wstring& path);

} // namespace qvx
