/*
 * Turns a requested skin name into a style sheet text and, while active, sets it on the whole
 * QApplication. apply() looks the name up in the compiled-in table first. If it is not there, it
 * reads a folder skin's sheet through SkinSheet::sanitize. If that gives nothing, it uses the
 * first internal skin. m_skinName records the skin actually chosen even while inactive, so
 * setActive(true) only has to run apply() again with the current folder and name. setSkinFolder
 * stores the folder only; the next setSkinName or activation reads from it.
 */
#include "validator/settings/SkinManager.h"

#include "validator/settings/PlaceholderContrast.h"
#include "validator/settings/SkinSheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvx {

namespace {

// A compiled-in skin: the exact display name that setSkinName must match, and the Qt resource
// holding its sheet.
struct InternalSkin
{
    const char* name;
    const char* resource;
};

constexpr InternalSkin kInternalSkins[] = {
    {"MacOS (internal)", ":/qvx/skins/macos.qss"},
    {"Graphite (internal)", ":/qvx/skins/graphite.qss"},
    {"Sandstone (internal)", ":/qvx/skins/sandstone.qss"},
};

// Gives an empty text when the name is not in the table or its resource cannot be opened; apply()
// then sets that empty sheet.
QString readInternal(const QString& name)
{
    for (const auto& skin : kInternalSkins) {
        if (name == QLatin1String(skin.name)) {
            QFile file(QString::fromLatin1(skin.resource));
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll());
        }
    }
    return {};
}

} // namespace

SkinManager::SkinManager(QObject* parent) : QObject(parent) {}

QStringList SkinManager::internalSkinNames()
{
    QStringList names;
    for (const auto& skin : kInternalSkins)
        names << QString::fromLatin1(skin.name);
    return names;
}

void SkinManager::setActive(bool active)
{
    // Deactivating only stops later applying; the sheet already set on the application stays.
    if (m_active == active)
        return;
    m_active = active;
    if (m_active)
        apply();
}

void SkinManager::setSkinFolder(const QString& folder)
{
    m_skinFolder = folder;
}

void SkinManager::setSkinName(const QString& name)
{
    m_requestedName = name;
    apply();
}

QStringList SkinManager::skinNames() const
{
    QStringList names = internalSkinNames();
    if (m_skinFolder.isEmpty())
        return names;
    const QDir folder(m_skinFolder);
    if (!folder.exists())
        return names;
    // Hidden folders are listed too, and only those whose names begin with "." are dropped below.
    const QStringList subFolders =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& sub : subFolders) {
        if (!sub.startsWith(QLatin1Char('.')))
            names << sub;
    }
    return names;
}

QString SkinManager::folderSkinSheet(const QString& name) const
{
    // Only a bare sub-folder name is accepted, as skinNames() lists them, so "../x" or "a/b" gives
    // empty and apply() falls back.
    if (m_skinFolder.isEmpty() || name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QDir skinDir(QDir(m_skinFolder).filePath(name));
    QFile file(skinDir.filePath(kSheetFileName));
    if (!skinDir.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit is read, so an over-large file is detected without reading all of
    // it: a file of 1048577 bytes reads 1048577 > 1048576 and is refused.
    const QByteArray data = file.read(SkinSheet::kMaxSheetBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > SkinSheet::kMaxSheetBytes)
        return {};
    return SkinSheet::sanitize(QString::fromUtf8(data), skinDir.absolutePath());
}

void SkinManager::apply()
{
    QString applied = m_requestedName;
    QString sheet;
    // An internal name wins over a folder skin's sub-folder of the same name.
    if (internalSkinNames().contains(applied)) {
        sheet = readInternal(applied);
    } else {
        sheet = folderSkinSheet(applied);
        // Any empty result falls back, including a readable but empty sheet.
        if (sheet.isEmpty()) {
            applied = internalSkinNames().constFirst();
            sheet = readInternal(applied);
        }
    }
    m_skinName = applied;
    if (!m_active)
        return;
    // Without a QApplication nothing is set, but skinApplied is still emitted.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Once for the application, whichever manager comes first: fields made later need it too.
        if (!app->findChild<PlaceholderContrast*>(QString(), Qt::FindDirectChildrenOnly))
            app->installEventFilter(new PlaceholderContrast(app));
        app->setStyleSheet(sheet);
    }
    emit skinApplied(m_skinName);
}

} // namespace qvx
