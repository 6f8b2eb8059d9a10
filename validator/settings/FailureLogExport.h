// Writes the failure log as a dated text file: a short header, then one failed path per line.
// Qt Core only, so that the command-line front end can use it too.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace qvx::FailureLogExport {

struct Result
{
    bool ok = false;
    QString path;   // the file written, or the one that could not be written
    QString reason; // after a failure: the folder and the system's reason, as one line for the user
};

// "Quorvex Log yyyymmddhhnn.txt" for the given local time.
QString fileName(const QDateTime& now);
// The folder and the name joined by one separator, also when the folder already ends in one.
QString filePath(const QString& folder, const QDateTime& now);
// "Quorvex log as at " with the short date and the long time (the time left out at exactly
// midnight). The time carries no time-zone name, as the log is read on the machine it was made on.
QString headerLine(const QDateTime& now, const QLocale& locale = QLocale::system());
// The whole file: UTF-8 without a byte-order mark, CR LF after every line.
QByteArray content(const QString& folderText, int failureCount, const QStringList& lines,
                   const QDateTime& now, const QLocale& locale = QLocale::system());
// A path as a line of the log: its own bytes where paths are bytes, so that a name that is not
// valid UTF-8 is kept exactly rather than turned into replacement characters; UTF-8 where paths
// are UTF-16.
QByteArray pathLine(const std::filesystem::path& path);
// The path a line of pathLine stands for.
std::filesystem::path linePath(const QByteArray& line);
// As content, with the folder text and the lines already as the bytes to write.
QByteArray encodedContent(const QByteArray& folderText, int failureCount, const QList<QByteArray>& lines,
                          const QDateTime& now, const QLocale& locale = QLocale::system());
// Writes the file into folder, replacing one of the same name. The file appears complete or not at
// all: a failure leaves no partial file and an earlier file of that name untouched.
Result write(const QString& folder, const QString& folderText, int failureCount, const QStringList& lines,
             const QDateTime& now, const QLocale& locale = QLocale::system());
// As write, with the folder text and the lines already as the bytes to write.
Result writeEncoded(const QString& folder, const QByteArray& folderText, int failureCount,
                    const QList<QByteArray>& lines, const QDateTime& now,
                    const QLocale& locale = QLocale::system());

} // namespace qvx::FailureLogExport
