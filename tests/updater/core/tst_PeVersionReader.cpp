// The version reader on real PE files built by make-fixtures.sh, and on broken and hostile copies of them.
// Covers updater/core/PeVersionReader.cpp, with the platform files beside this one.
#include "tests/support/ScratchFolder.h"
#include "tests/updater/core/PeTestImage.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using wrenlift::readPeFileVersion;
using namespace pe_test;

namespace {

// Where the interesting structures of a fixture lie, found the plain way for patching.
struct Layout
{
    std::size_t peHeader = 0;
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t resourceRoot = 0; // file offset of the resource directory root
    std::size_t versionBlock = 0; // file offset of VS_VERSIONINFO
};

Layout layoutOf(const Image& image)
{
    Layout layout;
    layout.peHeader = u32(image, 0x3C);
    layout.optionalHeader = layout.peHeader + 24;
    layout.sectionTable = layout.optionalHeader + u16(image, layout.peHeader + 20);
    const std::uint32_t resourceRva = u32(image, layout.optionalHeader + 112 + 2 * 8);
    for (std::size_t i = 0; i < u16(image, layout.peHeader + 6); ++i) {
        const std::size_t section = layout.sectionTable + i * 40;
        const std::uint32_t va = u32(image, section + 12);
        if (resourceRva >= va && resourceRva < va + u32(image, section + 16))
            layout.resourceRoot = u32(image, section + 20) + (resourceRva - va);
    }
    layout.versionBlock = utf16Offset(image, "VS_VERSION_INFO") - 6;
    return layout;
}

// The first entry of the root directory, which the fixtures give to the version resource type.
std::size_t firstRootEntry(const Layout& layout)
{
    return layout.resourceRoot + 16;
}

TEST(PeVersionReader, realFiles)
{
    struct Case
    {
        const char* label;
        const char* name;
        std::string version;
    };
    const Case cases[] = {
        // The translation table lists English first while the German table comes first in the file.
        {"first translation listed", "two-translations.exe", "1.2.3.4"},
        {"no translation: first table, UTF-16 to UTF-8", "no-translation.exe", "2.0 \xCE\xB2\xC3\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(readPeFileVersion(fixturePath(c.name)), c.version);
        EXPECT_EQ(versionOf(fixture(c.name)), c.version);
    }
}

TEST(PeVersionReader, pe32Layout)
{
    // Rewrite the PE32+ optional header as a 32-bit one: its data directories sit 16 bytes earlier.
    Image image = fixture("two-translations.exe");
    const std::size_t optional = layoutOf(image).optionalHeader;
    put16(image, optional, 0x10B);
    put32(image, optional + 92, u32(image, optional + 108));
    const Image directories = image.substr(optional + 112, 16 * 8);
    image.replace(optional + 96, directories.size(), directories);
    EXPECT_EQ(versionOf(image), "1.2.3.4");
}

TEST(PeVersionReader, missingAndUnreadableFiles)
{
    const qvx::test::ScratchFolder dir;
    const std::filesystem::path& base = dir.path();
    writeFile(base / "empty.exe", "");
    writeFile(base / "text.exe", "MZ this is no program at all\n");
    std::filesystem::create_directory(base / "folder.exe");

    for (const char* name : {"missing.exe", "empty.exe", "text.exe", "folder.exe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readPeFileVersion(base / name), "");
    }
    EXPECT_EQ(readPeFileVersion(""), "");
}

TEST(PeVersionReader, truncatedFiles)
{
    const Image image = fixture("two-translations.exe");
    // Every cut before the translation table ends inside the version resource or earlier.
    const std::size_t lastNeeded = utf16Offset(image, "Translation");
    ASSERT_NE(lastNeeded, Image::npos);
    ASSERT_GT(lastNeeded, 0U);
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        const std::string version = versionOf(image.substr(0, cut));
        if (cut <= lastNeeded)
            EXPECT_TRUE(version.empty()) << "cut at " << cut;
        else
            EXPECT_TRUE(version.empty() || version == "1.2.3.4") << "cut at " << cut;
    }

    // The same through a real file whose end falls inside the resource.
    const qvx::test::ScratchFolder dir;
    writeFile(dir.path() / "cut.exe", image.substr(0, lastNeeded));
    EXPECT_EQ(readPeFileVersion(dir.path() / "cut.exe"), "");
}

TEST(PeVersionReader, hostileHeaders)
{
    const Image good = fixture("two-translations.exe");
    const Layout layout = layoutOf(good);
    ASSERT_GT(layout.resourceRoot, 0U);
    ASSERT_GT(layout.versionBlock, 0U);

    struct Case
    {
        const char* label;
        std::function<void(Image&)> change;
    };
    const Case cases[] = {
        {"no MZ", [](Image& b) { b[0] = 'Z'; }},
        {"PE header past the end", [](Image& b) { put32(b, 0x3C, 0xFFFFFFF0U); }},
        {"PE header at the DOS header", [](Image& b) { put32(b, 0x3C, 0); }},
        {"unknown optional header", [&](Image& b) { put16(b, layout.optionalHeader, 0x107); }},
        {"optional header too short for resources", [&](Image& b) { put16(b, layout.peHeader + 20, 112); }},
        {"too few data directories", [&](Image& b) { put32(b, layout.optionalHeader + 108, 2); }},
        {"no resource directory", [&](Image& b) { put32(b, layout.optionalHeader + 112 + 16, 0); }},
        {"resource directory outside every section",
         [&](Image& b) { put32(b, layout.optionalHeader + 112 + 16, 0x7FFFFFF0U); }},
        {"section table past the end", [&](Image& b) { put16(b, layout.peHeader + 6, 0xFFFF); }},
        {"section data past the end",
         [&](Image& b) {
             for (std::size_t i = 0; i < u16(b, layout.peHeader + 6); ++i)
                 put32(b, layout.sectionTable + i * 40 + 20, 0xFFFFFF00U);
         }},
        {"huge entry counts",
         [&](Image& b) {
             put16(b, layout.resourceRoot + 12, 0xFFFF);
             put16(b, layout.resourceRoot + 14, 0xFFFF);
         }},
        {"no version type", [&](Image& b) { put32(b, firstRootEntry(layout), 3); }},
        {"version type is no directory", [&](Image& b) { put32(b, firstRootEntry(layout) + 4, 0x10); }},
        {"version type loops to the root",
         [&](Image& b) { put32(b, firstRootEntry(layout) + 4, 0x80000000U); }},
        {"directory offset past the end",
         [&](Image& b) { put32(b, firstRootEntry(layout) + 4, 0xFFFFFFF0U); }},
        {"root wLength past the resource", [&](Image& b) { put16(b, layout.versionBlock, 0xFFFF); }},
        {"root wLength too small", [&](Image& b) { put16(b, layout.versionBlock, 4); }},
        {"wrong root key", [&](Image& b) { b[layout.versionBlock + 6] = 'X'; }},
        {"key without end", [&](Image& b) { put16(b, layout.versionBlock, 6 + 2 * 4); }},
        {"zero-length child ends the list",
         [](Image& b) { put16(b, utf16Offset(b, "StringFileInfo") - 6, 0); }},
        {"translation without matching table",
         [](Image& b) { put16(b, utf16Offset(b, "Translation") + 24 + 2, 1252); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Image image = good;
        c.change(image);
        EXPECT_EQ(versionOf(image), "");
    }
}

TEST(PeVersionReader, randomDamageInResources)
{
    // Scribbling over the resource area must never crash nor read outside the image (run under the
    // sanitizer build to see the latter); the reader either finds a text or gives up.
    const Image good = fixture("two-translations.exe");
    const Layout layout = layoutOf(good);
    std::mt19937 random(20240611);
    const auto bounded = [&](std::size_t limit) {
        return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        Image image = good;
        const std::size_t changes = 1 + bounded(4);
        for (std::size_t i = 0; i < changes; ++i) {
            const std::size_t at = layout.resourceRoot + bounded(image.size() - layout.resourceRoot);
            image[at] = static_cast<char>(bounded(256));
        }
        const std::string version = versionOf(image);
        ASSERT_LT(version.size(), 0x10000U);
    }
}

} // namespace
