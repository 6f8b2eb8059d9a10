// Paths as bytes for text formats that must be UTF-8: a path is whatever the system gives (any
// bytes on Linux, UTF-16 that may hold lone surrogates on Windows), so a format carries a readable
// UTF-8 form and, only when that form lost something, the exact bytes in hexadecimal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvx::report {

// The path's bytes: the native bytes on POSIX; on Windows UTF-8, with a lone surrogate encoded
// as its three bytes (WTF-8) so that nothing is lost.
std::string pathBytes(const std::filesystem::path& path);
// The path that pathBytes gave these bytes for.
std::filesystem::path pathFromBytes(std::string_view bytes);

bool isValidUtf8(std::string_view text);
// Valid UTF-8: every byte that is not part of a valid sequence becomes U+FFFD.
std::string validUtf8(std::string_view text);

// Lower-case hexadecimal, two digits a byte; fromHex gives nothing for anything else.
std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

} // namespace qvx::report
