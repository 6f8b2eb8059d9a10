// Start-up side of the crash handler: where a program keeps its crash reports, and telling the user,
// on the start after a crash, where the report of it lies.
#pragma once

#include <QString>
#include <QStringList>

namespace qvx {

// "<per-user data folder>/<dataFolderName>/crash-reports", e.g. ~/.local/share/quorvex/crash-reports.
QString crashReportFolder(const QString& dataFolderName);

// Installs the crash handler for this program, writing into folder.
bool installCrashHandler(const QString& program, const QString& version, const QString& folder);

// The message that names the reports; empty when there are none.
QString crashNoticeText(const QString& programTitle, const QStringList& reports);

// Collects the reports written since the last start and, when there are any, says where they are:
// on standard error, and in a dialog (objectName "ErrorReportDialog") whose button copies the text.
// Returns the reports' paths.
QStringList announceCrashReports(const QString& folder, const QString& programTitle);

} // namespace qvx
