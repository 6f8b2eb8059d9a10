// The entries of the window's failure list.
#include "validator/ui/FindingList.h"

#include "common/base/PathText.h"
#include "validator/settings/FailureLogExport.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <algorithm>

namespace qvx {

namespace {

constexpr const char* SortProperty = "qvxFindingSort";

// Compares by the list's chosen key; ties keep the listing order, so a sort is stable and undone
// by sorting in listing order again.
class FindingItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem& other) const override
    {
        const QListWidget* list = listWidget();
        const auto sort = list ? findingSort(*list) : FindingSort::Listing;
        int order = 0;
        if (sort == FindingSort::Path)
            order = QString::compare(text(), other.text(), Qt::CaseInsensitive);
        else if (sort == FindingSort::Reason)
            order = QString::compare(reasonText(*this), reasonText(other), Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        return data(FindingRoles::Order).toInt() < other.data(FindingRoles::Order).toInt();
    }
};

} // namespace

std::unique_ptr<QListWidgetItem> makeFindingItem(const report::ReportEntry& entry, int order)
{
    auto item = std::make_unique<FindingItem>(textFromPath(entry.path));
    const bool warning = entry.kind == FindingKind::Warning;
    item->setData(FindingRoles::ExactPath, FailureLogExport::pathLine(entry.path));
    item->setData(FindingRoles::Reason, QString::fromStdString(entry.reasonText));
    item->setData(FindingRoles::Warning, warning);
    item->setData(FindingRoles::Order, order);
    item->setToolTip(textFromPath(entry.path) + QLatin1Char('\n') +
                     QString::fromStdString(report::entryDetails(entry)));
    return item;
}

bool isWarningItem(const QListWidgetItem& item)
{
    return item.data(FindingRoles::Warning).toBool();
}

QString reasonText(const QListWidgetItem& item)
{
    const QString reason = item.data(FindingRoles::Reason).toString();
    if (reason.isEmpty() || !isWarningItem(item))
        return reason;
    return QApplication::translate("FindingList", "Warning: %1").arg(reason);
}

void sortFindings(QListWidget& list, FindingSort sort)
{
    list.setProperty(SortProperty, static_cast<int>(sort));
    // With sorting on, an item that arrives later goes straight to its place.
    list.setSortingEnabled(false);
    list.sortItems(Qt::AscendingOrder);
    list.setSortingEnabled(sort != FindingSort::Listing);
}

FindingSort findingSort(const QListWidget& list)
{
    return static_cast<FindingSort>(list.property(SortProperty).toInt());
}

namespace {

constexpr int kColumnGap = 8;
constexpr int kReasonRightGap = 4;

QString shownReason(const QModelIndex& index)
{
    const QString reason = index.data(FindingRoles::Reason).toString();
    return index.data(FindingRoles::Warning).toBool()
               ? QApplication::translate("FindingList", "Warning: %1").arg(reason)
               : reason;
}

QFont reasonFont(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QFont font = option.font;
    font.setItalic(index.data(FindingRoles::Warning).toBool());
    return font;
}

// The whole reason with the gaps on either side.
int reasonNeeds(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QFontMetrics(reasonFont(option, index)).horizontalAdvance(shownReason(index)) + kColumnGap +
           kReasonRightGap;
}

} // namespace

void FindingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    if (index.data(FindingRoles::Reason).toString().isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The column starts at the same place on every row, unless a reason needs more room; the path
    // keeps a little whatever the reason.
    const int rowWidth = option.rect.width();
    const int reasonWidth =
        std::max(0, std::min(std::max(static_cast<int>(rowWidth * ReasonShare), reasonNeeds(option, index)),
                             rowWidth - LeastPathWidth));
    // The background, selection and focus span the whole row.
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    row.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
    // The path in the rest, cut in its middle, where the file's name and its top folders stay readable.
    QStyleOptionViewItem path(option);
    path.rect.setRight(option.rect.right() - reasonWidth);
    path.textElideMode = Qt::ElideMiddle;
    QStyledItemDelegate::paint(painter, path, index);

    const QRect reasonRect =
        option.rect.adjusted(rowWidth - reasonWidth + kColumnGap, 0, -kReasonRightGap, 0);
    const QPalette::ColorRole role =
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    const QFont font = reasonFont(option, index);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Active, role));
    painter->drawText(reasonRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(shownReason(index), Qt::ElideRight, reasonRect.width()));
    painter->restore();
}

// Asks for no more width than the reason and a little of the path: a long path must not make the
// row wider than the list and push the reason out of sight.
QSize FindingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!index.data(FindingRoles::Reason).toString().isEmpty())
        size.setWidth(std::min(size.width(), LeastPathWidth + reasonNeeds(option, index)));
    return size;
}

} // namespace qvx
