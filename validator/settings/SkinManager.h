// Dresses every window of the program in one skin, a Qt style sheet. Internal skins are compiled
// in; folder skins are the sub-folders of the skin folder, each with a "skin.qss" and its images.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace qvx {

class SkinManager : public QObject
{
    Q_OBJECT
public:
    // The style sheet a folder skin keeps in its sub-folder.
    static inline const QString kSheetFileName = QStringLiteral("skin.qss");

    explicit SkinManager(QObject* parent = nullptr);

    // Internal skins in their fixed order; the first is "MacOS (internal)".
    static QStringList internalSkinNames();

    // While inactive, a chosen skin is remembered but not applied; activating applies it.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // Changing the folder does not reload the skin in use.
    void setSkinFolder(const QString& folder);
    QString skinFolder() const { return m_skinFolder; }

    // Applies the skin to the whole application at once. A name that is neither an internal skin
    // nor a folder skin of the current folder, or a folder skin whose sheet cannot be read or is
    // too large, applies the first internal skin; skinName() then reports that one.
    void setSkinName(const QString& name);
    QString skinName() const { return m_skinName; }

    // Internal skins first, then the folder's sub-folders not beginning with ".", sorted by name
    // so that the order does not depend on the file system. Only the internal skins when the
    // folder does not exist.
    QStringList skinNames() const;

signals:
    // After a skin has been applied.
    void skinApplied(const QString& name);

private:
    void apply();
    QString folderSkinSheet(const QString& name) const;

    bool m_active = false;
    QString m_skinFolder;
    QString m_requestedName;
    QString m_skinName;
};

} // namespace qvx
