/*
 * Reads a PE file's "FileVersion" string. Both public functions wrap their input in a ByteSource,
 * and readFrom hands it to PeResources. PeResources reads the headers and section table, then
 * walks the resource tree and returns the bytes of the first version resource. fileVersionFrom
 * parses those bytes as nested blocks, picks a string table by the translation table and returns
 * its FileVersion text. Every step that fails returns nothing, so any failure ends as an empty
 * string.
 */
#include "updater/core/PeVersionReader.h"

#include "common/base/AsciiText.h"
#include "common/base/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace wrenlift {

namespace {

using Bytes = std::vector<unsigned char>;

// Random access to the file or image, refusing any read that does not lie wholly inside it.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::optional<Bytes> read(std::uint64_t offset, std::uint64_t length) = 0;

protected:
    // Written as a subtraction so that offset + length cannot overflow; offset <= total is tested
    // first so that total - offset cannot wrap. Example: offset 10, length 5, total 12 gives 5 <=
    // 2, refused.
    static bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t total)
    {
        return offset <= total && length <= total - offset;
    }
};

class MemorySource final : public ByteSource
{
public:
    // The span does not own the image, so the caller's bytes must outlive this source.
    explicit MemorySource(std::span<const unsigned char> image) : m_image(image) {}

    std::optional<Bytes> read(std::uint64_t offset, std::uint64_t length) override
    {
        if (!fits(offset, length, m_image.size()))
            return std::nullopt;
        const auto first = m_image.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }

private:
    std::span<const unsigned char> m_image;
};

class FileSource final : public ByteSource
{
public:
    // The size is the one the caller measured; every read is checked against it rather than
    // against the stream.
    FileSource(const std::filesystem::path& file, std::uint64_t size)
        : m_stream(file, std::ios::binary), m_size(size)
    {
    }

    std::optional<Bytes> read(std::uint64_t offset, std::uint64_t length) override
    {
        // Once the stream has failed it stays failed, so every later read returns nothing.
        if (!m_stream || !fits(offset, length, m_size))
            return std::nullopt;
        Bytes bytes(static_cast<std::size_t>(length));
        m_stream.seekg(static_cast<std::streamoff>(offset));
        m_stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
        // A short read, as when the file holds fewer bytes than the size given, counts as a
        // failure.
        if (!m_stream || m_stream.gcount() != static_cast<std::streamsize>(length))
            return std::nullopt;
        return bytes;
    }

private:
    std::ifstream m_stream;
    std::uint64_t m_size;
};

std::uint16_t u16At(const Bytes& bytes, std::size_t offset)
{
    // Little-endian. The caller must ensure that offset + 1 lies inside bytes; every use here
    // reads from a buffer of a fixed length that was checked on read.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t u32At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(u16At(bytes, offset)) |
           (static_cast<std::uint32_t>(u16At(bytes, offset + 2)) << 16);
}

constexpr std::uint32_t resourceTypeVersion = 16;
constexpr std::uint32_t highBit = 0x80000000U;
constexpr std::uint64_t maxVersionResource = 0x10000; // a version block's length is a 16-bit count

struct Section
{
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

struct DirectoryEntry
{
    std::uint32_t name;
    std::uint32_t target;
};

// The resource tree of a PE file: headers and section table read once, then the three directory
// levels (type, name, language) down to the data of the first version resource.
class PeResources
{
public:
    explicit PeResources(ByteSource& source) : m_source(source) {}

    std::optional<Bytes> versionResource()
    {
        if (!readHeaders())
            return std::nullopt;
        const auto types = readDirectory(0);
        if (!types)
            return std::nullopt;
        const DirectoryEntry* versionType = nullptr;
        for (const DirectoryEntry& entry : *types) {
            if (entry.name == resourceTypeVersion) {
                versionType = &entry;
                break;
            }
        }
        if (versionType == nullptr || (versionType->target & highBit) == 0)
            return std::nullopt;

        // The tree has a fixed depth of three, so a directory that points back at itself cannot loop.
        const auto names = readDirectory(versionType->target & ~highBit);
        if (!names || names->empty() || (names->front().target & highBit) == 0)
            return std::nullopt;
        const auto languages = readDirectory(names->front().target & ~highBit);
        if (!languages || languages->empty() || (languages->front().target & highBit) != 0)
            return std::nullopt;

        // A data entry is 16 bytes: the data's RVA, then its size. That RVA is absolute, while
        // directory offsets are relative to the resource root.
        const auto dataEntry = readAtRva(std::uint64_t{m_resourceRva} + languages->front().target, 16);
        if (!dataEntry)
            return std::nullopt;
        const std::uint32_t dataRva = u32At(*dataEntry, 0);
        std::uint64_t dataSize = u32At(*dataEntry, 4);
        // A larger claimed size reads only the first 64 KiB, which is as much as the root block's
        // 16-bit length can cover.
        if (dataSize > maxVersionResource)
            dataSize = maxVersionResource;
        return readAtRva(dataRva, dataSize);
    }

private:
    bool readHeaders()
    {
        // The 64-byte DOS header starts with "MZ" and holds the offset of the PE signature at
        // 0x3C.
        const auto dos = m_source.read(0, 64);
        if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
            return false;
        const std::uint64_t peOffset = u32At(*dos, 0x3C);

        // "PE\0\0" is followed by the 20-byte COFF header, whose section count is at byte 2 and
        // optional header size at byte 16 of that header.
        const auto fileHeader = m_source.read(peOffset, 24);
        if (!fileHeader || (*fileHeader)[0] != 'P' || (*fileHeader)[1] != 'E' || (*fileHeader)[2] != 0 ||
            (*fileHeader)[3] != 0)
            return false;
        const std::uint16_t sectionCount = u16At(*fileHeader, 6);
        const std::uint16_t optionalSize = u16At(*fileHeader, 20);

        const std::uint64_t optionalOffset = peOffset + 24;
        const auto optional = m_source.read(optionalOffset, optionalSize);
        // A zero size reads successfully as an empty buffer, so the size is tested before its
        // magic is read.
        if (!optional || optionalSize < 2)
            return false;
        std::size_t countOffset = 0;
        switch (u16At(*optional, 0)) {
        case 0x10B: // PE32
            countOffset = 92;
            break;
        case 0x20B: // PE32+
            countOffset = 108;
            break;
        default:
            return false;
        }
        constexpr std::uint32_t resourceDirectoryIndex = 2;
        // The data directories follow the count, 8 bytes each. For PE32 the resource entry is at
        // 92 + 4 + 16 = 112, so the optional header needs at least 120 bytes.
        const std::size_t resourceDirectoryOffset = countOffset + 4 + resourceDirectoryIndex * 8;
        if (optionalSize < resourceDirectoryOffset + 8 ||
            u32At(*optional, countOffset) <= resourceDirectoryIndex)
            return false;
        m_resourceRva = u32At(*optional, resourceDirectoryOffset);
        if (m_resourceRva == 0)
            return false;

        // Each section header is 40 bytes: virtual address at 12, raw size at 16, raw file offset
        // at 20.
        const auto table = m_source.read(optionalOffset + optionalSize, std::uint64_t{sectionCount} * 40);
        if (!table)
            return false;
        m_sections.reserve(sectionCount);
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const std::size_t at = i * 40;
            m_sections.push_back({u32At(*table, at + 12), u32At(*table, at + 16), u32At(*table, at + 20)});
        }
        return true;
    }

    // The first section in table order whose raw data holds the start of rva wins. Only that start
    // is tested against the section; the length is bounded only by the source's end.
    std::optional<Bytes> readAtRva(std::uint64_t rva, std::uint64_t length)
    {
        for (const Section& section : m_sections) {
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
                return m_source.read(std::uint64_t{section.rawOffset} + (rva - section.virtualAddress),
                                     length);
        }
        return std::nullopt;
    }

    // A directory's entries, named ones first as they are stored; offset is from the resource root.
    std::optional<std::vector<DirectoryEntry>> readDirectory(std::uint32_t offset)
    {
        const std::uint64_t rva = std::uint64_t{m_resourceRva} + offset;
        const auto header = readAtRva(rva, 16);
        if (!header)
            return std::nullopt;
        // Named entries are counted at 12 and numbered ones at 14, so a directory holds at most
        // 131070 entries of 8 bytes.
        const std::uint64_t count = std::uint64_t{u16At(*header, 12)} + u16At(*header, 14);
        const auto table = readAtRva(rva + 16, count * 8);
        if (!table)
            return std::nullopt;
        std::vector<DirectoryEntry> entries;
        entries.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back({u32At(*table, i * 8), u32At(*table, i * 8 + 4)});
        return entries;
    }

    ByteSource& m_source;
    std::uint32_t m_resourceRva = 0;
    std::vector<Section> m_sections;
};

// One block of the version resource: length, value length, type, key, value and children, each
// aligned to 4 bytes from the start of the resource.
struct VersionBlock
{
    // end is the absolute offset just past the block. valueStart and childrenStart are clamped to
    // it by parseBlock.
    std::size_t end = 0;
    std::u16string key;
    std::size_t valueStart = 0;
    std::uint16_t valueLength = 0;
    std::size_t childrenStart = 0;
};

std::size_t align4(std::size_t offset)
{
    return (offset + 3) & ~std::size_t{3};
}

// limit is the end of the enclosing block or of the data. Example: a block at 0 with the key
// "VS_VERSION_INFO" (15 units plus NUL) ends its key at 38, so valueStart is 40. A binary value of
// 52 bytes puts childrenStart at align4(92) = 92.
std::optional<VersionBlock> parseBlock(const Bytes& data, std::size_t start, std::size_t limit)
{
    if (start > limit || limit - start < 6)
        return std::nullopt;
    const std::uint16_t length = u16At(data, start);
    if (length < 6 || length > limit - start)
        return std::nullopt;
    VersionBlock block;
    block.end = start + length;
    block.valueLength = u16At(data, start + 2);
    // For a text block (type 1), valueLength counts 16-bit units, so the byte count is doubled.
    const bool isText = u16At(data, start + 4) == 1;

    std::size_t pos = start + 6;
    for (;;) {
        if (block.end - pos < 2)
            return std::nullopt; // key without its terminating NUL
        const char16_t unit = u16At(data, pos);
        pos += 2;
        if (unit == 0)
            break;
        block.key += unit;
    }
    block.valueStart = align4(pos);
    const std::size_t valueBytes = isText ? std::size_t{block.valueLength} * 2 : block.valueLength;
    block.childrenStart = align4(block.valueStart + valueBytes);
    // Clamping keeps every later read of the value or of the children inside the block.
    if (block.valueStart > block.end)
        block.valueStart = block.end;
    if (block.childrenStart > block.end)
        block.childrenStart = block.end;
    return block;
}

// The children of a block; an unreadable child ends the list there.
std::vector<VersionBlock> childrenOf(const Bytes& data, const VersionBlock& parent)
{
    std::vector<VersionBlock> children;
    std::size_t pos = parent.childrenStart;
    while (pos < parent.end) {
        auto child = parseBlock(data, pos, parent.end);
        if (!child)
            break;
        // Each block's length is at least 6, so pos always advances. An aligned end past
        // parent.end ends the loop.
        pos = align4(child->end);
        children.push_back(std::move(*child));
    }
    return children;
}

// UTF-16LE up to the first NUL or the end; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const Bytes& data, std::size_t start, std::size_t end)
{
    std::u16string units;
    // Reading stops at the first NUL or at the end; an odd trailing byte is dropped.
    for (std::size_t pos = start; pos < end && end - pos >= 2; pos += 2) {
        const char16_t unit = u16At(data, pos);
        if (unit == 0)
            break;
        units += unit;
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // A high and low surrogate combine. Example: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            qvx::appendUtf8(out,
                            0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            qvx::appendUtf8(out, 0xFFFD);
        } else {
            qvx::appendUtf8(out, unit);
        }
    }
    return out;
}

// Four lower-case hex digits. A Translation of 0x0409 and 0x04B0 becomes "040904b0", which matches
// a table key "040904B0" because the comparison ignores case.
std::u16string hex4(std::uint16_t value)
{
    constexpr char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

std::string fileVersionFrom(const Bytes& data)
{
    const auto root = parseBlock(data, 0, data.size());
    if (!root || root->key != u"VS_VERSION_INFO")
        return {};

    std::vector<VersionBlock> stringTables;
    std::optional<std::u16string> translation;
    for (const VersionBlock& child : childrenOf(data, *root)) {
        if (child.key == u"StringFileInfo") {
            for (VersionBlock& table : childrenOf(data, child))
                stringTables.push_back(std::move(table));
        } else if (child.key == u"VarFileInfo" && !translation) {
            for (const VersionBlock& var : childrenOf(data, child)) {
                // Four bytes inside the block are needed for the two 16-bit reads.
                if (var.key == u"Translation" && var.valueLength != 0 && var.end - var.valueStart >= 4) {
                    translation = hex4(u16At(data, var.valueStart)) + hex4(u16At(data, var.valueStart + 2));
                    break;
                }
            }
        }
    }

    const VersionBlock* chosen = nullptr;
    for (const VersionBlock& table : stringTables) {
        // Without a translation the first string table is taken. With one, only a table whose key
        // equals it matches; if none does, the result is "".
        if (!translation || qvx::equalsIgnoringAsciiCase(table.key, *translation)) {
            chosen = &table;
            break;
        }
    }
    if (chosen == nullptr)
        return {};
    for (const VersionBlock& string : childrenOf(data, *chosen)) {
        // Some resource compilers count the value in bytes, others in characters: the text ends at its NUL.
        if (qvx::equalsIgnoringAsciiCase(string.key, u"FileVersion"))
            return string.valueLength == 0 ? std::string{} : utf16ToUtf8(data, string.valueStart, string.end);
    }
    return {};
}

std::string readFrom(ByteSource& source)
{
    try {
        PeResources resources(source);
        const auto data = resources.versionResource();
        return data ? fileVersionFrom(*data) : std::string{};
    } catch (const std::exception&) {
        return {}; // only an allocation can throw here; a file we cannot afford to read has no version
    }
}

} // namespace

std::string readPeFileVersion(const std::filesystem::path& file)
{
    std::error_code error;
    // The error_code overloads report failure instead of throwing. A missing path is not a regular
    // file and gives "".
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    FileSource source(file, size);
    return readFrom(source);
}

std::string readPeFileVersionFromBytes(std::span<const unsigned char> image)
{
    MemorySource source(image);
    return readFrom(source);
}

} // namespace wrenlift
