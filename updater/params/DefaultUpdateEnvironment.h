// The platform facts the parameter reader needs, taken from the running program and the user's session.
#pragma once

#include "updater/params/UpdateParameterReader.h"

#include <QString>

namespace wrenlift {

// The "FileVersion" of a Windows program file, "" when it has none.
QString readExeFileVersion(const QString& exePath);

// Desktop folder from the platform's standard locations (native separators), the running program's path,
// the build's update host, and readExeFileVersion; on platforms whose programs carry no version resource,
// the updater's own file answers with the build's version. Needs a QCoreApplication.
UpdateEnvironment defaultUpdateEnvironment();

} // namespace wrenlift
