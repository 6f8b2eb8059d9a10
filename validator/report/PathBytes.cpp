// Paths as bytes for UTF-8 text formats.
#include "validator/report/PathBytes.h"

#include "common/base/Utf8Text.h"

#include <algorithm>

namespace qvx::report {

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    // Bytes are read as unsigned so that the mask tests below work whatever the signedness of
    // char.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t code = 0;
    // ASCII stands alone. A continuation byte (10xxxxxx) or a lead byte of 0xF8 and up matches
    // none of the lead forms below, so it is rejected.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        // Each form carries the least code point it may hold, so an overlong form is refused. For
        // example, C0 80 decodes to 0, which is below 0x80, so the result is 0.
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence that is cut off by the end of the text is invalid, rather than read past the end.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Surrogate code points are refused, so the three-byte form that pathBytes gives a lone
    // surrogate counts as invalid here.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The overload that matches the platform's native path string is the one used.
[[maybe_unused]] std::string nativeBytes(const std::string& native)
{
    return native;
}

[[maybe_unused]] std::string nativeBytes(const std::wstring& units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Each unit is taken as an unsigned 16-bit value. A high surrogate followed by a low one
        // becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // surrogate without its partner is passed on unchanged.
        char32_t code = static_cast<char16_t>(units[i]);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size()) {
            const char32_t low = static_cast<char16_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        qvx::appendUtf8(out, code);
    }
    return out;
}

[[maybe_unused]] void nativeFromBytes(std::string_view bytes, std::string& native)
{
    native.assign(bytes);
}

// Lenient: what nativeBytes made, a lone surrogate included, reads back as it was.
[[maybe_unused]] void nativeFromBytes(std::string_view bytes, std::wstring& units)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The length comes from the lead byte alone, and continuation bytes are not checked, so
        // any byte string decodes to something. The length is clipped at the end of the input.
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        length = std::min(length, bytes.size() - i);
        // For example, C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9.
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += length;
        // Code points above 0xFFFF go back to a surrogate pair. A lone surrogate decoded from its
        // three bytes is below 0x10000, so it is stored as the single unit it was.
        if (code >= 0x10000) {
            code -= 0x10000;
            units += static_cast<wchar_t>(0xD800 + (code >> 10));
            units += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<wchar_t>(code);
        }
    }
}

} // namespace

std::string pathBytes(const std::filesystem::path& path)
{
    // path.native() selects the std::string or the std::wstring overload at compile time.
    return nativeBytes(path.native());
}

std::filesystem::path pathFromBytes(std::string_view bytes)
{
    std::filesystem::path::string_type native;
    nativeFromBytes(bytes, native);
    return std::filesystem::path(std::move(native));
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        // The text is walked one sequence at a time; empty text is valid.
        const std::size_t length = sequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        // Each byte that starts no valid sequence gets its own U+FFFD (EF BF BD), and the walk
        // moves on by one byte. A truncated sequence therefore becomes one replacement per byte.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The high nibble comes first, so byte 0x3A gives "3a".
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view hex)
{
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // An odd length cannot be whole bytes. Empty input gives an empty string, and digits of either
    // case are accepted.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

} // namespace qvx::report
