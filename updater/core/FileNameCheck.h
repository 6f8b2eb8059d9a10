// Test for names that come from the network and must stay a plain file name inside a chosen folder.
#pragma once

#include <string_view>

namespace wrenlift {

// True only for a plain file name (UTF-8) that names a file in the folder it is appended to, on Windows
// and elsewhere: not empty, at most 255 bytes, no '/' or '\', not "." or "..", none of the characters
// Windows refuses in names (< > : " | ? *, so no drive or stream either), no control characters (C0 or
// C1) and no marks that change the direction of text (U+202E and its kin), no
// trailing dot or blank, and not a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
// LPT0-9 and their superscript-digit forms) in any letter case, with or without an extension.
bool isPlainFileName(std::string_view name);

} // namespace wrenlift
