// Keeps a window's position, size and window state in the settings store between runs.
#pragma once

#include <QString>

class QWidget;

namespace qvx {

class SettingsStore;

class PropertySaver
{
public:
    // Values are stored under "<prefix>.Geometry" and "<prefix>.State".
    explicit PropertySaver(SettingsStore& store, QString prefix = QStringLiteral("MainWindow"));

    void save(const QWidget& window);
    // Returns false when nothing usable was stored; the window is then left as it is.
    // A window closed while minimised comes back in its normal state.
    bool restore(QWidget& window) const;

    QString geometryKey() const { return m_prefix + QStringLiteral(".Geometry"); }
    QString stateKey() const { return m_prefix + QStringLiteral(".State"); }

private:
    SettingsStore& m_store;
    QString m_prefix;
};

} // namespace qvx
