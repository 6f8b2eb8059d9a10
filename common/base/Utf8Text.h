// Writing Unicode code points as UTF-8, for the formats both programs read and write byte by byte.
#pragma once

#include <string>

namespace qvx {

// Appends code (at most U+10FFFF; the caller has checked it) as one to four UTF-8 bytes.
void appendUtf8(std::string& out, char32_t code);

} // namespace qvx
