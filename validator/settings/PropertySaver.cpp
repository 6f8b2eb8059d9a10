/*
 * Saves a window's geometry as base64 text and its state as one of three words. It puts both back
 * in the same order: the geometry first, then the state on top of it.
 */
#include "validator/settings/PropertySaver.h"

#include "validator/settings/SettingsStore.h"

#include <QWidget>

namespace qvx {

namespace {
const QString kMaximized = QStringLiteral("maximized");
const QString kFullScreen = QStringLiteral("fullscreen");
const QString kNormal = QStringLiteral("normal");
} // namespace

PropertySaver::PropertySaver(SettingsStore& store, QString prefix)
    : m_store(store), m_prefix(std::move(prefix))
{
}

void PropertySaver::save(const QWidget& window)
{
    m_store.writeText(geometryKey(), QString::fromLatin1(window.saveGeometry().toBase64()));
    // Full screen wins over maximised when a window reports both.
    QString state = kNormal;
    if (window.isFullScreen())
        state = kFullScreen;
    else if (window.isMaximized())
        state = kMaximized;
    m_store.writeText(stateKey(), state);
}

bool PropertySaver::restore(QWidget& window) const
{
    const auto geometry = QByteArray::fromBase64Encoding(m_store.readText(geometryKey()).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    // A missing, empty or malformed geometry entry, or one that Qt refuses, ends the restore here,
    // before the state is read.
    if (!geometry || geometry.decoded.isEmpty() || !window.restoreGeometry(geometry.decoded))
        return false;
    const QString state = m_store.readText(stateKey());
    if (state == kMaximized)
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    else if (state == kFullScreen)
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    else
        window.setWindowState(window.windowState() &
                              ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    return true;
}

} // namespace qvx
