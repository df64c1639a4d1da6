/*
 * Offers the fit degrees as a multi-select list whose model stores only a row count, building each
 * entry's text from its row number on request, so row k shows degree k + 1. fill resets the model,
 * which drops the selection and the current entry; all selection reads and changes go through the
 * view's selection model, using indices from model_.
 */
#include "regression/DegreeList.h"

#include <QAbstractListModel>

#include <algorithm>

namespace kes {

class DegreeModel : public QAbstractListModel {
public:
    explicit DegreeModel(QObject* parent) : QAbstractListModel(parent) {}

    void set_count(int count)
    {
        beginResetModel();
        // A count of zero or less still leaves the single row " 1 Linear".
        count_ = std::max(count, 1);
        endResetModel();
    }

    // Row 0 reads " 1 Linear" and row 4 reads " 5"; static, so text() answers for any row without
    // consulting the count.
    static QString entry(int row) { return row == 0 ? QStringLiteral(" 1 Linear") : u' ' + QString::number(row + 1); }

    // Flat list: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return entry(index.row());
    }

private:
    int count_ = 1;
};

DegreeList::DegreeList(QWidget* parent) : QListView(parent), model_(new DegreeModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setUniformItemSizes(true);  // laid out from one entry's size, not from all of them
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DegreeList::fill(int count) { model_->set_count(count); }

int DegreeList::count() const { return model_->rowCount(); }

QString DegreeList::text(int row) const { return DegreeModel::entry(row); }

bool DegreeList::isSelected(int row) const { return selectionModel()->isRowSelected(row); }

void DegreeList::setSelected(int row, bool selected)
{
    selectionModel()->select(model_->index(row), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

std::vector<int> DegreeList::selected_rows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // selectedRows follows selection order, so the rows are sorted to run first to last.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// With no current entry the index is invalid and its row is -1.
int DegreeList::currentRow() const { return currentIndex().row(); }

void DegreeList::setCurrentRow(int row, QItemSelectionModel::SelectionFlags command)
{
    selectionModel()->setCurrentIndex(model_->index(row), command);
}

}  // namespace kes
