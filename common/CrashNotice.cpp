/*
 * Connects a program's start-up to the crash-report code. It names the per-user folder for
 * reports, installs the handler with the program's name, version and that folder, and on a later
 * start tells the user which reports have appeared since. announceCrashReports collects those
 * reports, builds the message with crashNoticeText, writes it to standard error and then shows it
 * in a modal ErrorReportDialog; with no reports it writes and shows nothing.
 */
#include "common/CrashNotice.h"

#include "common/ErrorReporter.h"
#include "common/base/PathText.h"
#include "common/crash/CrashReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

namespace qvx {

QString crashReportFolder(const QString& dataFolderName)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(dataFolderName + QStringLiteral("/crash-reports"));
}

bool installCrashHandler(const QString& program, const QString& version, const QString& folder)
{
    // The Qt strings are turned into the setup the crash code takes, and the folder goes through
    // pathFromText so that a path with non-ASCII characters keeps its native form.
    return installCrashHandler(
        CrashReportSetup{program.toStdString(), version.toStdString(), qvx::pathFromText(folder)});
}

QString crashNoticeText(const QString& programTitle, const QStringList& reports)
{
    // An empty list gives an empty text, which announceCrashReports takes as the sign to stay
    // silent.
    if (reports.isEmpty())
        return {};
    QString text = QCoreApplication::translate(
                       "CrashNotice", "%1 ended unexpectedly. What was known about it was written to:")
                       .arg(programTitle);
    for (const QString& report : reports)
        text += QLatin1Char('\n') + QDir::toNativeSeparators(report);
    text += QLatin1Char('\n') + QCoreApplication::translate(
                                    "CrashNotice", "The report stays on this computer; nothing was sent.");
    return text;
}

QStringList announceCrashReports(const QString& folder, const QString& programTitle)
{
    QStringList reports;
    for (const std::filesystem::path& report : collectNewCrashReports(qvx::pathFromText(folder)))
        // In Qt's own spelling like the folder given: on Windows the system joins the name with a backslash.
        reports << QDir::fromNativeSeparators(qvx::textFromPath(report));
    const QString text = crashNoticeText(programTitle, reports);
    if (text.isEmpty())
        return reports;
    // Written to standard error before the dialog, so the paths reach the terminal before exec()
    // blocks until the user closes the dialog.
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    ErrorReportDialog dialog(
        QCoreApplication::translate("CrashNotice", "%1 crashed the last time it ran.").arg(programTitle),
        text);
    dialog.exec();
    return reports;
}

} // namespace qvx
