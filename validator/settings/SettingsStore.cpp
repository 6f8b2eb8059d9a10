/*
 * Holds settings as a map from key to a typed value, either text or yes/no, kept in one XML file.
 * load replaces the map with the file's contents, and moves a file that cannot be read or parsed
 * aside under a ".damaged" name. save writes the whole map back through QSaveFile. The read and
 * write methods only touch the map, so nothing reaches the disk until save is called.
 */
#include "validator/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qvx {

namespace {

const QString kFileName = QStringLiteral("qvx.xml");
const QString kRoot = QStringLiteral("quorvex-settings");
const QString kTextElement = QStringLiteral("text");
const QString kBoolElement = QStringLiteral("bool");
const QString kKey = QStringLiteral("key");
const QString kEncoding = QStringLiteral("encoding");
const QString kBase64 = QStringLiteral("base64");
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");

// XML 1.0 cannot carry most control characters, and a parser folds CR LF; such texts (a pasted
// folder name, say) are stored as base64 so that they come back exactly.
bool needsEncoding(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Anything below 0x20 is caught, tab and line ends included; 0xFFFE and 0xFFFF are not
        // allowed in XML.
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return true;
        if (c.isHighSurrogate()) {
            // A surrogate is accepted only as the high half of a pair, and the low half is then
            // stepped over. Any unpaired half needs encoding.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    return defaultFilePath(QCoreApplication::applicationDirPath(),
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString SettingsStore::defaultFilePath(const QString& programDir, const QString& userConfigDir)
{
    const QString portable = QDir(programDir).filePath(kFileName);
    // An existing file beside the program is used in preference to the one in the user's config
    // folder.
    if (QFileInfo(portable).isFile())
        return portable;
    return QDir(userConfigDir).filePath(QStringLiteral("quorvex/") + kFileName);
}

QString SettingsStore::damagedFilePath(const QString& filePath)
{
    return filePath + QStringLiteral(".damaged");
}

SettingsStore::LoadResult SettingsStore::load()
{
    m_values.clear();
    QFile file(m_filePath);
    const QFileInfo info(m_filePath);
    // A symbolic link whose target is gone is not Missing: it fails to open and is moved aside as
    // damaged.
    if (!info.exists() && !info.isSymLink())
        return LoadResult::Missing;

    bool ok = file.open(QIODevice::ReadOnly);
    QByteArray data;
    if (ok) {
        data = file.readAll();
        ok = file.error() == QFileDevice::NoError;
        file.close();
    }
    if (ok && parse(data))
        return LoadResult::Loaded;

    // The map is cleared again because a parse that failed partway may have stored some values.
    m_values.clear();
    const QString aside = damagedFilePath(m_filePath);
    // QFile::rename does not overwrite, so an older damaged copy is removed first.
    QFile::remove(aside);
    QFile::rename(m_filePath, aside);
    return LoadResult::Damaged;
}

bool SettingsStore::parse(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    // The first element must be the root; anything else counts as damage.
    if (!xml.readNextStartElement() || xml.name() != kRoot)
        return false;
    while (xml.readNextStartElement()) {
        const bool isText = xml.name() == kTextElement;
        const bool isBool = xml.name() == kBoolElement;
        if (!isText && !isBool) {
            // Written by a later version: keep reading what we know.
            xml.skipCurrentElement();
            continue;
        }
        const QString key = xml.attributes().value(kKey).toString();
        const bool base64 = xml.attributes().value(kEncoding) == kBase64;
        // readElementText fails on a nested element, which makes the whole file count as damaged.
        QString content = xml.readElementText();
        if (xml.hasError())
            return false;
        // Entries with no key, bad base64, or a bool other than exactly yes or no are dropped one
        // by one, and the rest of the file still loads.
        if (key.isEmpty())
            continue;
        Value value;
        if (isText) {
            value.kind = Kind::Text;
            if (base64) {
                const auto decoded = QByteArray::fromBase64Encoding(content.toLatin1(),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    continue;
                content = QString::fromUtf8(*decoded);
            }
            value.text = content;
        } else {
            if (content != kYes && content != kNo)
                continue;
            value.kind = Kind::Bool;
            value.flag = content == kYes;
        }
        // A key met twice keeps its last value.
        m_values[key] = value;
    }
    // A file cut off before the root closes leaves an error here and is treated as damaged.
    return !xml.hasError();
}

bool SettingsStore::save() const
{
    const QFileInfo info(m_filePath);
    // Creates the folder on the first save, for example the quorvex folder inside the user's
    // config folder.
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const auto& [key, value] : m_values) {
        if (value.kind == Kind::Bool) {
            xml.writeStartElement(kBoolElement);
            xml.writeAttribute(kKey, key);
            xml.writeCharacters(value.flag ? kYes : kNo);
        } else {
            xml.writeStartElement(kTextElement);
            xml.writeAttribute(kKey, key);
            if (needsEncoding(value.text)) {
                xml.writeAttribute(kEncoding, kBase64);
                xml.writeCharacters(QString::fromLatin1(value.text.toUtf8().toBase64()));
            } else {
                xml.writeCharacters(value.text);
            }
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Without a commit, QSaveFile discards what was written, so the file on disk is only ever
    // replaced whole.
    if (xml.hasError())
        return false;
    return file.commit();
}

QString SettingsStore::readText(const QString& key, const QString& defaultValue) const
{
    const auto it = m_values.find(key);
    // A key stored with the other kind reads as the default.
    if (it == m_values.end() || it->second.kind != Kind::Text)
        return defaultValue;
    return it->second.text;
}

bool SettingsStore::readBool(const QString& key, bool defaultValue) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end() || it->second.kind != Kind::Bool)
        return defaultValue;
    return it->second.flag;
}

void SettingsStore::writeText(const QString& key, const QString& value)
{
    // Writing replaces any earlier value and kind for the key.
    m_values[key] = Value{Kind::Text, value, false};
}

void SettingsStore::writeBool(const QString& key, bool value)
{
    m_values[key] = Value{Kind::Bool, {}, value};
}

} // namespace qvx
