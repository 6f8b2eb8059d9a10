// The validator's run from start to end: settings loaded, the main window created (which asks for
// the licence on a first run), the event loop, and the settings written once when the program ends
// normally.
#pragma once

#include <QString>
#include <QStringList>

namespace qvx {
class SettingsStore;
}

namespace qvx::ValidatorStart {

// Needs a running QApplication. Returns the program's exit code. When the user disagrees with the
// licence it returns at once: the main window is never shown and the store is not written. A
// startFolder, when given, fills the folder field in place of the stored folder.
int run(SettingsStore& store, const QString& programFolder, const QString& startFolder = {});

// The folder named by the command line's positional arguments (the first one), made absolute against
// the current folder and written with the platform's separators; empty when none is named.
QString startFolderFromArguments(const QStringList& positionalArguments);

} // namespace qvx::ValidatorStart
