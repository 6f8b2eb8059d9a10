#include "FailureLogExport.h"

#include <QDir>
#include <QSaveFile>

namespace FailureLogExport {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Qt's long time formats end in a time-zone name ("t"); the log shows the wall-clock time only.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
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
    return QStringLiteral("Quorvex Log %1.txt").arg(now.toString(QStringLiteral("yyyyMMddHHmm")));
}

QString filePath(const QString& folder, const QDateTime& now)
{
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(QLatin1Char('/')))
        return folder + fileName(now);
    return folder + separator + fileName(now);
}

QString headerLine(const QDateTime& now, const QLocale& locale)
{
    QString line = QStringLiteral("Quorvex log as at ") + locale.toString(now.date(), QLocale::ShortFormat);
    const QTime time = now.time();
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        line +=
            QLatin1Char(' ') + locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return line;
}

QByteArray content(const QString& folderText, int failureCount, const QStringList& lines,
                   const QDateTime& now, const QLocale& locale)
{
    QByteArray out;
    const auto add = [&out](const QString& line) { out += line.toUtf8() + kLineEnd; };
    add(headerLine(now, locale));
    add({});
    add(QStringLiteral("Folder scanned : ") + folderText);
    add(QStringLiteral("Failures       : ") + QString::number(failureCount));
    add({});
    for (const QString& line : lines)
        add(line);
    return out;
}

Result write(const QString& folder, const QString& folderText, int failureCount, const QStringList& lines,
             const QDateTime& now, const QLocale& locale)
{
    Result result;
    if (folder.isEmpty())
        return result;
    result.path = filePath(folder, now);
    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly))
        return result;
    const QByteArray data = content(folderText, failureCount, lines, now, locale);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return result;
    }
    result.ok = file.commit();
    return result;
}

} // namespace FailureLogExport
