// What the window asks of the desktop: show a file in the file manager, open a text file. Standard C++ at
// the boundary, so that the Windows side builds and is tested without Qt; the window converts its path
// texts with common/base/PathText.h. One implementation per platform, chosen by the build.
#pragma once

#include <filesystem>
#include <memory>

namespace qvx {

class DesktopPlatform
{
public:
    virtual ~DesktopPlatform() = default;

    // Shows the file selected in the system's file manager. Failures are not reported.
    virtual void showInFileManager(const std::filesystem::path& file) = 0;
    // Opens a text file in the system's text viewer. Failures are not reported.
    virtual void openTextFile(const std::filesystem::path& file) = 0;

    // The implementation for this platform (DesktopPlatform_win.cpp, DesktopPlatform_unix.cpp).
    static std::unique_ptr<DesktopPlatform> create();
};

} // namespace qvx
