// Makes a folder skin's style sheet safe to apply: a skin is data, so it may only reach files
// inside its own folder and may not set widget properties.
#pragma once

#include <QString>

namespace qvx::SkinSheet {

// Largest style sheet file a folder skin may have.
inline constexpr qint64 kMaxSheetBytes = 1024 * 1024;

// Rewrites every url(...) that names a file inside skinDir to that file's absolute path and
// empties every other url (a scheme, an absolute or resource path, a path leading out of the
// folder, a file that does not exist). Drops "qproperty-" declarations, comments and backslash
// escapes, which could otherwise smuggle either past these rules.
QString sanitize(const QString& styleSheet, const QString& skinDir);

} // namespace qvx::SkinSheet
