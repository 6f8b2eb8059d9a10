// The validator's run from start to end: settings loaded, the main window created (which asks for
// the licence on a first run), the event loop, and the settings written once when the program ends
// normally.
#pragma once

#include <QString>

class SettingsStore;

namespace ValidatorStart {

// Needs a running QApplication. Returns the program's exit code. When the user disagrees with the
// licence it returns at once: the main window is never shown and the store is not written.
int run(SettingsStore& store, const QString& programFolder);

} // namespace ValidatorStart
