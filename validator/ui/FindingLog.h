// What the failure log holds: every failure and warning of the scan or report shown, in the order of
// the listing, as the lines of the window's list (see FindingList.h) and as report entries; and the
// report files made of them, the kept copy of the last scan included.
#pragma once

#include "validator/report/CsvReport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

class QListWidget;

namespace qvx {

class FindingLog
{
public:
    // The list must outlive the log.
    explicit FindingLog(QListWidget* list);

    void clear();
    void add(report::ReportEntry entry);
    const std::vector<report::ReportEntry>& entries() const { return m_entries; }

    // The path of the selected line, exactly; nothing when no line is selected.
    std::optional<std::filesystem::path> selectedPath() const;
    // The text of the selected line; empty when no line is selected.
    QString selectedText() const;
    // The failed paths (warnings left out), each as the bytes of a line of the text log.
    QList<QByteArray> failedPathLines() const;

    // Writes every entry as a CSV report, complete or not at all. Empty on success, otherwise the
    // system's reason.
    QString saveReport(const QString& file) const;

    enum class LoadResult
    {
        Loaded,
        Missing,
        Damaged,
    };
    // Shows the report in `file` in place of what is listed; what is listed stays when it cannot.
    LoadResult loadReport(const QString& file);

private:
    QListWidget* m_list;
    std::vector<report::ReportEntry> m_entries;
};

} // namespace qvx
