// Where the validator finds its own files (texts, licence, folder skins): beside the program first,
// as in the build tree or a copy that carries everything with it; then in the data folder of the
// prefix the program is installed in (<prefix>/bin/../share/quorvex), so that any prefix works;
// then "quorvex" under the platform's shared data folders (e.g. /usr/share/quorvex).
#pragma once

#include <QString>

namespace qvx::ProgramFiles {

enum class Kind
{
    File,
    Folder
};

// Full path of `name` beside the program or in a data folder; empty when none has it.
QString locate(const QString& programFolder, const QString& name, Kind kind = Kind::File);

} // namespace qvx::ProgramFiles
