// What the window asks of the desktop: show a file in the file manager, open a text file.
#pragma once

#include <QString>
#include <memory>

class DesktopPlatform
{
public:
    virtual ~DesktopPlatform() = default;

    // Shows the file selected in the system's file manager. Failures are not reported.
    virtual void showInFileManager(const QString& file) = 0;
    // Opens a text file in the system's text viewer. Failures are not reported.
    virtual void openTextFile(const QString& file) = 0;

    // The implementation for this platform (one source file per platform).
    static std::unique_ptr<DesktopPlatform> create();
};
