// The validator's keyed settings: text and yes/no values by bare key name, kept in one XML file
// that is read once at start and written back, atomically, when the program ends and whenever the
// window changes what must not be lost (the licence agreement, the options).
#pragma once

#include <QString>
#include <map>

namespace qvx {

class SettingsStore
{
public:
    enum class LoadResult
    {
        Loaded,  // the file was read
        Missing, // no file: the store is empty (a first start)
        Damaged  // unreadable or not ours: the store is empty, the file was moved aside
    };

    explicit SettingsStore(QString filePath);

    // Where the settings live: "qvx.xml" beside the program when one is already there (a portable
    // install), otherwise "quorvex/qvx.xml" in the user's configuration folder.
    static QString defaultFilePath();
    static QString defaultFilePath(const QString& programDir, const QString& userConfigDir);
    // Name under which a damaged file is kept aside.
    static QString damagedFilePath(const QString& filePath);

    QString filePath() const { return m_filePath; }

    // Replaces the content with the file's. Shows nothing; a damaged file is renamed, never lost.
    LoadResult load();
    // Writes the whole content through a temporary file that replaces the old one only when
    // complete. Creates the file's folder when missing.
    bool save() const;

    // A missing key, or a value stored as the other kind, gives the default.
    QString readText(const QString& key, const QString& defaultValue = {}) const;
    bool readBool(const QString& key, bool defaultValue = false) const;
    // Creates the key, or replaces its value and kind.
    void writeText(const QString& key, const QString& value);
    void writeBool(const QString& key, bool value);

    bool contains(const QString& key) const { return m_values.contains(key); }

private:
    enum class Kind
    {
        Text,
        Bool
    };
    struct Value
    {
        Kind kind = Kind::Text;
        QString text;
        bool flag = false;
    };

    bool parse(const QByteArray& data);

    QString m_filePath;
    std::map<QString, Value> m_values;
};

} // namespace qvx
