/*
 * A three-column list whose top-level items are groups and whose children are the rows. A group's
 * number is its position, so groups are appended and not removed here. Whether a group is seen
 * depends on two things, its stored hidden mark and whether it has rows, and UpdateGroupVisibility
 * joins them after a change to either. A fill normally clears the rows, adds new ones and then
 * calls SizeColumns, with a TUpdate around it all to hold back painting.
 */
#include "info/TInfoList.h"

#include "base/ExceptionReport.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace glance {

namespace {

// Whether a group's hidden mark is set, kept on its item.
constexpr int kHiddenMarkRole = Qt::UserRole;

QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// Draws a cell's text as the list shows it: a NUL character (a zero byte of a character field) shows as
// nothing, a CR LF line break as one line break, and the break that ends an exception report as
// nothing. The items keep their texts unchanged.
class TInfoItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        QString text = value.toString();
        // Dropping the CR turns each CR LF into a single LF, and the loop then takes off trailing
        // ones: "a\r\nb\r\n" shows as "a\nb". The size hint uses this text too, so column widths
        // fit what is drawn.
        text.remove(QChar(0)).remove(QLatin1Char('\r'));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return QStyledItemDelegate::displayText(text, locale);
    }
};

} // namespace

TInfoList::TInfoList(QWidget* parent, const std::array<TInfoColumn, 3>& columns,
                     std::initializer_list<QString> groupHeaders)
    : QTreeWidget(parent) {
    setColumnCount(static_cast<int>(columns.size()));
    QTreeWidgetItem* headerRow = headerItem();
    for (int column = 0; column < columnCount(); ++column) {
        const TInfoColumn& definition = columns[static_cast<std::size_t>(column)];
        // Kept because AddRow gives every cell its column's alignment.
        FAlignments[static_cast<std::size_t>(column)] = definition.Alignment | Qt::AlignVCenter;
        headerRow->setText(column, definition.Caption);
        headerRow->setTextAlignment(column, FAlignments[static_cast<std::size_t>(column)]);
    }
    // SizeColumns gives the last column the spare width itself.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, columns[static_cast<std::size_t>(column)].InitialWidth);

    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setRootIsDecorated(false);
    // Together with the expansion in AddGroup this keeps the groups open, as the user has no way
    // to fold them.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    // The view does not take ownership of a delegate; having the list as parent is what gets it
    // deleted.
    setItemDelegate(new TInfoItemDelegate(this));
    for (const QString& groupHeader : groupHeaders)
        AddGroup(groupHeader);
}

void TInfoList::AddGroup(const QString& header) {
    // Giving the list as parent appends the item at once, which the spanning and expanding below
    // rely on.
    auto* group = new QTreeWidgetItem(this, QStringList(header));
    group->setFlags(Qt::ItemIsEnabled);
    QFont font = group->font(0);
    font.setBold(true);
    group->setFont(0, font);
    group->setData(0, kHiddenMarkRole, false);
    group->setFirstColumnSpanned(true);
    group->setExpanded(true);
    // A new group has no rows yet and so starts out of sight.
    UpdateGroupVisibility(group);
}

void TInfoList::SetGroupHeader(int group, const QString& header) {
    Group(group)->setText(0, header);
}

QString TInfoList::GroupHeader(int group) const {
    return Group(group)->text(0);
}

void TInfoList::SetGroupHidden(int group, bool hidden) {
    QTreeWidgetItem* item = Group(group);
    // The mark is kept apart from the item's own hidden state, which is also set for an empty
    // group. That way a group that was hidden for lack of rows appears by itself when it gets
    // some.
    item->setData(0, kHiddenMarkRole, hidden);
    UpdateGroupVisibility(item);
}

bool TInfoList::GroupHidden(int group) const {
    return Group(group)->data(0, kHiddenMarkRole).toBool();
}

bool TInfoList::GroupShown(int group) const {
    return !Group(group)->isHidden();
}

void TInfoList::AddRow(const TInfoRow& row) {
    // Looked up first, so a wrong group number throws before an item is made.
    QTreeWidgetItem* group = Group(row.Group);
    auto* item = new QTreeWidgetItem(group);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    for (int column = 0; column < columnCount(); ++column) {
        item->setText(column, ToQString(row.Texts[static_cast<std::size_t>(column)]));
        item->setTextAlignment(column, FAlignments[static_cast<std::size_t>(column)]);
    }
    // Just the first row can bring a group into view; later ones change nothing.
    if (group->childCount() == 1)
        UpdateGroupVisibility(group);
}

void TInfoList::AddRows(const std::vector<TInfoRow>& rows) {
    for (const TInfoRow& row : rows)
        AddRow(row);
}

// The report goes into the third column, the other two stay empty.
void TInfoList::AddExceptionRow(int group, const std::exception_ptr& exception) {
    AddRow({group, {u"", u"", ExceptionReportText(DescribeException(exception))}});
}

void TInfoList::ClearRows() {
    for (int index = 0; index < topLevelItemCount(); ++index) {
        QTreeWidgetItem* group = topLevelItem(index);
        // takeChildren detaches the items and hands them to the caller, who has to delete them.
        // The group keeps its header and mark.
        qDeleteAll(group->takeChildren());
        UpdateGroupVisibility(group);
    }
}

// Reads the items back group by group, so the order can differ from that of adding. Rows of hidden
// groups are included, and texts come unchanged by the delegate.
std::vector<TInfoRow> TInfoList::Rows() const {
    std::vector<TInfoRow> rows;
    for (int index = 0; index < topLevelItemCount(); ++index) {
        const QTreeWidgetItem* group = topLevelItem(index);
        for (int child = 0; child < group->childCount(); ++child) {
            TInfoRow row{index, {}};
            for (int column = 0; column < columnCount(); ++column)
                row.Texts[static_cast<std::size_t>(column)] =
                    group->child(child)->text(column).toStdU16String();
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void TInfoList::SizeColumns() {
    // The group headers span the row and so take part in no column's width.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int usedWidth = 0;
    for (int column = 0; column < columnCount(); ++column) {
        // Starting from the header's own hint keeps the caption readable in a column with short or
        // no cells.
        int width = header()->sectionSizeHint(column);
        for (int index = 0; index < topLevelItemCount(); ++index) {
            const QTreeWidgetItem* group = topLevelItem(index);
            for (int child = 0; child < group->childCount(); ++child) {
                const QModelIndex cell = indexFromItem(group->child(child), column);
                width = std::max(width, itemDelegateForIndex(cell)->sizeHint(option, cell).width());
            }
        }
        // The last column takes what the others leave: with 400 available and 140 used it gets at
        // least 260, or more if a cell needs it. This is why columns are sized from left to right.
        if (column == columnCount() - 1)
            width = std::max(width, AvailableWidth() - usedWidth);
        setColumnWidth(column, width);
        usedWidth += width;
    }
}

// The width of the viewport once the scroll bars fit the rows now in the list: laid out here and now,
// as the list would only do so at the next turn of the event loop.
int TInfoList::AvailableWidth() {
    executeDelayedItemsLayout();
    // This size assumes that no scroll bars are shown, so the vertical bar's width is taken off
    // below when the rows need one.
    int width = maximumViewportSize().width();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && verticalScrollBar()->maximum() > 0)
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return width;
}

QTreeWidgetItem* TInfoList::Group(int group) const {
    // topLevelItem gives null for a number out of range; throwing here spares the callers a test
    // of their own.
    QTreeWidgetItem* item = topLevelItem(group);
    if (!item)
        throw std::out_of_range("the list has no group " + std::to_string(group));
    return item;
}

void TInfoList::UpdateGroupVisibility(QTreeWidgetItem* group) {
    group->setHidden(group->data(0, kHiddenMarkRole).toBool() || group->childCount() == 0);
}

// The former state is remembered so that updates can nest: an inner one restores "disabled", and
// painting resumes when the outer one ends.
TInfoList::TUpdate::TUpdate(TInfoList& list) : FList(list), FWasEnabled(list.updatesEnabled()) {
    FList.setUpdatesEnabled(false);
}

TInfoList::TUpdate::~TUpdate() {
    FList.setUpdatesEnabled(FWasEnabled);
}

} // namespace glance
