#include "validator/ui/FindingLog.h"

#include "common/base/PathText.h"
#include "validator/settings/FailureLogExport.h"
#include "validator/ui/FindingList.h"

#include <QFile>
#include <QListWidget>
#include <QSaveFile>

namespace qvx {

namespace {

// A report is a few hundred bytes a finding; one far beyond any scan's is not ours.
constexpr qint64 kLargestReport = qint64(1) << 30;

std::filesystem::path linePath(const QListWidgetItem& item)
{
    const QVariant exact = item.data(FindingRoles::ExactPath);
    if (exact.isValid())
        return FailureLogExport::linePath(exact.toByteArray());
    return pathFromText(item.text()); // a line of a plain path, without a finding behind it
}

const QListWidgetItem* selectedItem(const QListWidget& list)
{
    const QListWidgetItem* item = list.currentItem();
    return item != nullptr && item->isSelected() ? item : nullptr;
}

} // namespace

FindingLog::FindingLog(QListWidget* list) : m_list(list) {}

void FindingLog::clear()
{
    m_list->clear();
    m_entries.clear();
}

void FindingLog::add(report::ReportEntry entry)
{
    // The shown text loses a name that is not valid text; the item keeps the path exactly, for
    // locating the file and for the exports.
    m_list->addItem(makeFindingItem(entry, static_cast<int>(m_entries.size())).release());
    m_entries.push_back(std::move(entry));
}

std::optional<std::filesystem::path> FindingLog::selectedPath() const
{
    if (const QListWidgetItem* item = selectedItem(*m_list))
        return linePath(*item);
    return std::nullopt;
}

QString FindingLog::selectedText() const
{
    const QListWidgetItem* item = selectedItem(*m_list);
    return item ? item->text() : QString();
}

QList<QByteArray> FindingLog::failedPathLines() const
{
    // The text log lists failures only, as it always has (other tools read it); warnings are in the
    // CSV report.
    QList<QByteArray> lines;
    lines.reserve(m_list->count());
    for (int row = 0; row < m_list->count(); ++row)
        if (!isWarningItem(*m_list->item(row)))
            lines << FailureLogExport::pathLine(linePath(*m_list->item(row)));
    return lines;
}

QString FindingLog::saveReport(const QString& file) const
{
    const std::string text = report::csvReport(m_entries);
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) &&
        out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        out.commit())
        return {};
    const QString reason = out.errorString();
    out.cancelWriting();
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

FindingLog::LoadResult FindingLog::loadReport(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return LoadResult::Missing;
    const QByteArray text = in.size() <= kLargestReport ? in.readAll() : QByteArray();
    const auto entries =
        report::readCsvReport(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!entries)
        return LoadResult::Damaged;
    clear();
    m_entries.reserve(entries->size());
    for (const report::ReportEntry& entry : *entries)
        add(entry);
    return LoadResult::Loaded;
}

} // namespace qvx
