// What the window asks of the desktop: show a file in the file manager, open a text file. Standard C++ at
// the boundary, so that the Windows side builds and is tested without Qt; the window converts its path
// texts with common/base/PathText.h. One implementation per platform, chosen by the build.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qvx {

class DesktopPlatform
{
public:
    virtual ~DesktopPlatform() = default;

    // Shows the file selected in the system's file manager; when no file manager takes it, the
    // failure handler is told (perhaps later, from the event loop).
    virtual void showInFileManager(const std::filesystem::path& file) = 0;
    // Opens a text file in the system's text viewer; when none takes it, the failure handler is told.
    virtual void openTextFile(const std::filesystem::path& file) = 0;

    // Told, in one sentence for the user, what could not be done and why.
    using FailureHandler = std::function<void(const std::string& message)>;
    void setFailureHandler(FailureHandler handler) { m_failed = std::move(handler); }

    // The implementation for this platform (DesktopPlatform_win.cpp, DesktopPlatform_unix.cpp).
    static std::unique_ptr<DesktopPlatform> create();

protected:
    void failed(const std::string& message) const
    {
        if (m_failed)
            m_failed(message);
    }
    // For a failure found after this object may be gone (an answer that comes later).
    FailureHandler failureHandler() const { return m_failed; }

private:
    FailureHandler m_failed;
};

} // namespace qvx
