// Where the validator finds its own files (texts, licence, folder skins): beside the program first,
// as in the build tree or a copy that carries everything with it, then in the installed data folder,
// "quorvex" under the platform's shared data folders (e.g. /usr/share/quorvex).
#pragma once

#include <QString>

namespace ProgramFiles {

enum class Kind
{
    File,
    Folder
};

// Full path of `name` beside the program or in the data folder; empty when neither has it.
QString locate(const QString& programFolder, const QString& name, Kind kind = Kind::File);

} // namespace ProgramFiles
