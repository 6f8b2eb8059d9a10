// The entries of the window's failure list: each item's text stays the file's path (what "Find
// target", the text export and copying rely on); the reason is drawn beside it, the details are its
// tooltip, and the list sorts by path, by reason or in the order the scan listed the files.
#pragma once

#include "validator/report/CsvReport.h"

#include <QListWidgetItem>
#include <QStyledItemDelegate>
#include <memory>

class QListWidget;

namespace qvx {

enum class FindingSort
{
    Listing,
    Path,
    Reason,
};

namespace FindingRoles {
// The path's exact bytes (FailureLogExport::pathLine), for a name that is not valid text.
constexpr int ExactPath = Qt::UserRole;
constexpr int Reason = Qt::UserRole + 1;  // the reason as the user reads it
constexpr int Warning = Qt::UserRole + 2; // true for a warning, absent or false for a failure
constexpr int Order = Qt::UserRole + 3;   // the place in the listing, from 0
} // namespace FindingRoles

// A list item for the entry, found at place order in the listing.
std::unique_ptr<QListWidgetItem> makeFindingItem(const report::ReportEntry& entry, int order);
bool isWarningItem(const QListWidgetItem& item);
// "Warning: slow to read (...)" for a warning, the reason itself for a failure; empty when the item
// was added without one.
QString reasonText(const QListWidgetItem& item);

// Sorts the list and keeps later items in that order as they arrive.
void sortFindings(QListWidget& list, FindingSort sort);
FindingSort findingSort(const QListWidget& list);

// Draws the path on the left and the reason in a column on the right of each row; a warning's
// reason in italics. The rows keep one height, so long lists stay cheap. A row is as wide as the
// list shows, however long its path: the reason keeps its whole text, the path gives way in its middle.
class FindingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The share of a row's width that the reason column takes at least; a longer reason takes more.
    static constexpr double ReasonShare = 0.42;
    // What a row keeps for the path at least, however long its reason.
    static constexpr int LeastPathWidth = 80;
};

} // namespace qvx
