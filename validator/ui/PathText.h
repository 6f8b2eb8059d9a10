// The window's names for converting between path texts and the scan core's std::filesystem::path; the
// one implementation is in common/base/PathText.h.
#pragma once

#include "common/base/PathText.h"

namespace qvx {

// The text exactly as typed, as a path: nothing is normalised.
inline std::filesystem::path toFsPath(const QString& text)
{
    return pathFromText(text);
}

inline QString toText(const std::filesystem::path& path)
{
    return textFromPath(path);
}

} // namespace qvx
