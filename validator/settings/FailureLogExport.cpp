/*
 * Builds the failure log as bytes and writes it into a folder, under a name taken from the local
 * time to the minute. content and write only turn their QString arguments into UTF-8. They then
 * hand on to encodedContent and writeEncoded, which lay out the header, the folder, the count and
 * the given lines, with CR LF after each. writeEncoded writes through QSaveFile, so the target is
 * replaced only on commit. pathLine and linePath turn a path into a line and back: raw bytes where
 * the platform's paths are bytes, UTF-8 where they are UTF-16.
 */
#include "validator/settings/FailureLogExport.h"

#include <QDir>
#include <QSaveFile>
#include <string>

namespace qvx::FailureLogExport {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Qt's long time formats end in a time-zone name ("t"); the log shows the wall-clock time only.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // A single quote opens or closes literal text, and a 't' inside it is kept. Each unquoted
        // 't' is dropped: "h:mm:ss AP t" becomes "h:mm:ss AP ", and trimmed() removes the space
        // left behind.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

QString fileName(const QDateTime& now)
{
    // The name has minute resolution, so two logs written to one folder in the same minute share a
    // name, and the later one replaces the earlier.
    return QStringLiteral("Quorvex Log %1.txt").arg(now.toString(QStringLiteral("yyyyMMddHHmm")));
}

QString filePath(const QString& folder, const QDateTime& now)
{
    const QChar separator = QDir::separator();
    // A trailing '/' counts as a separator too, since Qt accepts it on every platform.
    if (folder.endsWith(separator) || folder.endsWith(QLatin1Char('/')))
        return folder + fileName(now);
    return folder + separator + fileName(now);
}

QString headerLine(const QDateTime& now, const QLocale& locale)
{
    QString line = QStringLiteral("Quorvex log as at ") + locale.toString(now.date(), QLocale::ShortFormat);
    const QTime time = now.time();
    // Only 00:00:00 exactly leaves the time out; milliseconds are not looked at.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        line +=
            QLatin1Char(' ') + locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return line;
}

namespace {

// The overload that matches the platform's native path string is the one used.
[[maybe_unused]] QByteArray lineFromNative(const std::string& native)
{
    return QByteArray(native.data(), static_cast<qsizetype>(native.size()));
}

[[maybe_unused]] QByteArray lineFromNative(const std::wstring& native)
{
    return QString::fromStdWString(native).toUtf8();
}

[[maybe_unused]] void nativeFromLine(const QByteArray& line, std::string& native)
{
    native = line.toStdString();
}

[[maybe_unused]] void nativeFromLine(const QByteArray& line, std::wstring& native)
{
    native = QString::fromUtf8(line).toStdWString();
}

} // namespace

QByteArray pathLine(const std::filesystem::path& path)
{
    return lineFromNative(path.native());
}

std::filesystem::path linePath(const QByteArray& line)
{
    std::filesystem::path::string_type native;
    nativeFromLine(line, native);
    return std::filesystem::path(std::move(native));
}

QByteArray encodedContent(const QByteArray& folderText, int failureCount, const QList<QByteArray>& lines,
                          const QDateTime& now, const QLocale& locale)
{
    QByteArray out;
    // Every line, the last one included, ends in CR LF, and the given lines go in unchanged.
    const auto add = [&out](const QByteArray& line) { out += line + kLineEnd; };
    add(headerLine(now, locale).toUtf8());
    add({});
    add("Folder scanned : " + folderText);
    add("Failures       : " + QByteArray::number(failureCount));
    add({});
    for (const QByteArray& line : lines)
        add(line);
    return out;
}

namespace {

QList<QByteArray> toUtf8(const QStringList& lines)
{
    QList<QByteArray> encoded;
    encoded.reserve(lines.size());
    for (const QString& line : lines)
        encoded.append(line.toUtf8());
    return encoded;
}

} // namespace

QByteArray content(const QString& folderText, int failureCount, const QStringList& lines,
                   const QDateTime& now, const QLocale& locale)
{
    return encodedContent(folderText.toUtf8(), failureCount, toUtf8(lines), now, locale);
}

Result write(const QString& folder, const QString& folderText, int failureCount, const QStringList& lines,
             const QDateTime& now, const QLocale& locale)
{
    return writeEncoded(folder, folderText.toUtf8(), failureCount, toUtf8(lines), now, locale);
}

Result writeEncoded(const QString& folder, const QByteArray& folderText, int failureCount,
                    const QList<QByteArray>& lines, const QDateTime& now, const QLocale& locale)
{
    Result result;
    const auto failed = [&](const QString& why) {
        result.reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), why);
        return result;
    };
    // This is checked first, so an empty folder gets its own message and result.path stays empty.
    if (folder.isEmpty()) {
        result.reason = QStringLiteral("No folder was given.");
        return result;
    }
    // The path is set before opening, so a failure still reports which file could not be written.
    result.path = filePath(folder, now);
    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const QByteArray data = encodedContent(folderText, failureCount, lines, now, locale);
    // A short write is a failure. cancelWriting makes sure no commit can follow, so the temporary
    // file is dropped and any earlier log of that name is left as it was.
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(why);
    }
    result.ok = file.commit();
    if (!result.ok)
        return failed(file.errorString());
    return result;
}

} // namespace qvx::FailureLogExport
