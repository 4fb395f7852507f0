#pragma once

#include "base/TInfoRow.h"

#include <QString>
#include <QTreeWidget>
#include <array>
#include <exception>
#include <initializer_list>
#include <vector>

namespace glance {

// One column of an information list: its header, the alignment of header and cells, its width before
// the first fill.
struct TInfoColumn {
    QString Caption;
    Qt::Alignment Alignment;
    int InitialWidth;
};

// The list of an information window: three columns and numbered groups (a group's number is its ID and
// its position). Each group is a top-level item whose header spans the row, with its rows as children;
// a group shows when its hidden mark is off and it has rows. Read-only, whole rows selected. Owns its
// items; clearing removes rows only, never groups or columns. Naming a group that does not exist throws
// std::out_of_range.
class TInfoList : public QTreeWidget {
    Q_OBJECT
public:
    TInfoList(QWidget* parent, const std::array<TInfoColumn, 3>& columns,
              std::initializer_list<QString> groupHeaders);

    int GroupCount() const { return topLevelItemCount(); }
    // Appends a group, shown and empty; its ID is the group count before the call.
    void AddGroup(const QString& header);
    void SetGroupHeader(int group, const QString& header);
    QString GroupHeader(int group) const;
    // The group's hidden mark (a group without rows does not show either way).
    void SetGroupHidden(int group, bool hidden);
    bool GroupHidden(int group) const;
    // Whether the group shows now: mark off and at least one row.
    bool GroupShown(int group) const;

    // Appends a row to the end of its group; the group must exist.
    void AddRow(const TInfoRow& row);
    void AddRows(const std::vector<TInfoRow>& rows);
    // A row with empty first columns and the exception report text of exception as its last one.
    void AddExceptionRow(int group, const std::exception_ptr& exception);
    void ClearRows();
    // Every row, group by group in their order, each with its group and texts.
    std::vector<TInfoRow> Rows() const;

    // Every column as wide as the wider of its header and its widest row; the last one also fills what
    // the list has left.
    void SizeColumns();

    // Runs guarded; an exception that leaves it becomes one exception row in exceptionGroup.
    template <typename TGuarded> void RunGuarded(int exceptionGroup, TGuarded&& guarded) {
        try {
            guarded();
        } catch (...) {
            AddExceptionRow(exceptionGroup, std::current_exception());
        }
    }

    // The update bracket: the list is not redrawn while one exists; it ends on every path.
    class TUpdate {
    public:
        explicit TUpdate(TInfoList& list);
        ~TUpdate();
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TInfoList& FList;
        bool FWasEnabled;
    };

private:
    QTreeWidgetItem* Group(int group) const;
    void UpdateGroupVisibility(QTreeWidgetItem* group);
    int AvailableWidth();

    std::array<Qt::Alignment, 3> FAlignments;
};

} // namespace glance
