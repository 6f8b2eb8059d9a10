// Windows only: the resources each program is built with (version, icon, manifest), read back from a
// probe program linked with that program's own resource script. The version is read twice, by the
// updater's PE reader and by Windows itself, and both must agree.
// Covers the resource scripts of assets/ and updater/core/PeVersionReader.cpp.
#include "tests/support/WindowsTestSupport.h"
#include "updater/core/PeVersionReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

using wrenlift::readPeFileVersion;

namespace {

using windows_test::besideThisProgram;

struct Program
{
    const char* probe; // beside the test program
    const char* fileVersion;
    bool windowed; // a window of its own, so its manifest also sets the DPI awareness
};

const Program programs[] = {
    {"qvx_resources.exe", QVX_VERSION, true},
    {"qvx-cli_resources.exe", QVX_VERSION, false},
    {"wrenlift_resources.exe", WRENLIFT_VERSION, true},
};

// The "FileVersion" text as Windows' version API reads it, from the first translation listed.
std::string fileVersionByWindows(const std::filesystem::path& file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return "(no version information)";
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data()))
        return "(unreadable version information)";
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < 4)
        return "(no translation)";
    wchar_t key[64];
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", translation[0], translation[1]);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &length))
        return "(no FileVersion)";
    return windows_test::toUtf8(text);
}

// A program's resources, loaded as data only.
class ResourceImage
{
public:
    explicit ResourceImage(const std::filesystem::path& file)
        : m_module(LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~ResourceImage()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    bool isLoaded() const { return m_module != nullptr; }

    // The manifest that Windows applies when the program starts (resource 1 of its type).
    std::string manifest() const
    {
        HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(m_module, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes == nullptr ? std::string{} : std::string(bytes, SizeofResource(m_module, found));
    }

    // Whether the program has an icon group, which Explorer shows as the program's icon.
    bool hasIcon() const
    {
        bool found = false;
        EnumResourceNamesW(
            m_module, MAKEINTRESOURCEW(14),
            [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR context) -> BOOL {
                *reinterpret_cast<bool*>(context) = true;
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&found));
        return found;
    }

private:
    HMODULE m_module;
};

// The manifest text without blanks between attributes mattering: a setting is found by its element.
bool mentions(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

TEST(ProgramResources, versionIconAndManifest)
{
    for (const Program& program : programs) {
        SCOPED_TRACE(program.probe);
        const std::filesystem::path file = besideThisProgram(program.probe);
        ASSERT_TRUE(std::filesystem::exists(file));

        EXPECT_EQ(readPeFileVersion(file), program.fileVersion);
        EXPECT_EQ(fileVersionByWindows(file), program.fileVersion);

        const ResourceImage image(file);
        ASSERT_TRUE(image.isLoaded());
        EXPECT_TRUE(image.hasIcon());
        const std::string manifest = image.manifest();
        EXPECT_TRUE(mentions(manifest, "level=\"asInvoker\"")) << manifest;
        EXPECT_TRUE(mentions(manifest, "<longPathAware")) << manifest;
        EXPECT_TRUE(mentions(manifest, ">true</longPathAware>")) << manifest;
        EXPECT_EQ(mentions(manifest, ">PerMonitorV2"), program.windowed) << manifest;
    }
}

} // namespace
