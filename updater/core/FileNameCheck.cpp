#include "updater/core/FileNameCheck.h"

#include <array>
#include <cstddef>
#include <string>

namespace wrenlift {

namespace {

constexpr std::size_t maxNameBytes = 255;

bool hasForbiddenCharacter(std::string_view name)
{
    constexpr std::string_view forbidden = "/\\<>:\"|?*";
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F || forbidden.find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// Characters that are invisible yet change how the name reads: C1 controls (U+0080 to U+009F) and the
// marks that reorder text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), so that
// "gadget\u202Etxt.exe" cannot pass for a text file. Looked up in their UTF-8 form.
bool hasHiddenMark(std::string_view name)
{
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(name[i]);
        const auto b1 = static_cast<unsigned char>(name[i + 1]);
        if (b0 == 0xC2 && b1 >= 0x80 && b1 <= 0x9F)
            return true;
        if (b0 == 0xD8 && b1 == 0x9C)
            return true;
        if (b0 == 0xE2 && i + 2 < name.size()) {
            const auto b2 = static_cast<unsigned char>(name[i + 2]);
            if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE)))
                return true;
            if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)
                return true;
        }
    }
    return false;
}

std::string asciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Windows maps a name to a device when the part before its first dot, without trailing blanks, is a
// device name, so "con.txt" and "NUL .tar.gz" are devices too.
bool isReservedDeviceName(std::string_view name)
{
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string upper = asciiUpper(stem);

    constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : plain) {
        if (upper == device)
            return true;
    }

    const std::string_view upperView = upper;
    if (upperView.size() < 4)
        return false;
    const std::string_view prefix = upperView.substr(0, 3);
    if (prefix != "COM" && prefix != "LPT")
        return false;
    const std::string_view number = upperView.substr(3);
    constexpr std::array<std::string_view, 3> superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9')
        return true;
    for (const std::string_view digit : superscripts) {
        if (number == digit)
            return true;
    }
    return false;
}

} // namespace

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > maxNameBytes)
        return false;
    if (name == "." || name == "..")
        return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    if (hasForbiddenCharacter(name) || hasHiddenMark(name))
        return false;
    return !isReservedDeviceName(name);
}

} // namespace wrenlift
