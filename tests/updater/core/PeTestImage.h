// Helpers of the version-reader tests: the committed PE fixtures, and reading and patching their bytes.
#pragma once

#include "updater/core/PeVersionReader.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace pe_test {

// A PE image as bytes; std::string for its find, substr and replace.
using Image = std::string;

inline std::filesystem::path fixturePath(const char* name)
{
    return std::filesystem::path(WRENLIFT_PE_FIXTURES) / name;
}

inline Image fixture(const char* name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("missing fixture ") + name);
    return Image(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, const Image& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string versionOf(const Image& image)
{
    return wrenlift::readPeFileVersionFromBytes(
        std::span(reinterpret_cast<const unsigned char*>(image.data()), image.size()));
}

// The tests run on little-endian machines, as PE files are.
inline std::uint32_t u32(const Image& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline std::uint16_t u16(const Image& bytes, std::size_t at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

inline void put32(Image& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void put16(Image& bytes, std::size_t at, std::uint16_t value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}

// Where an ASCII text stored as UTF-16LE starts; npos when it is not there.
inline std::size_t utf16Offset(const Image& bytes, const char* ascii)
{
    std::string pattern;
    for (const char* c = ascii; *c != 0; ++c) {
        pattern += *c;
        pattern += '\0';
    }
    return bytes.find(pattern);
}

} // namespace pe_test
