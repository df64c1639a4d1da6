#pragma once

// The grid's cells, as the one item model that its scrolled table and its three fixed panes
// show. Part of the grid's inside: windows use Grid.

#include "platform/Grid.h"
#include "platform/GridColumnTexts.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kes {

// What a cell holds of its own; what it leaves unset comes from its column or its view.
struct GridCellStyle {
    std::optional<GridAlign> align;
    std::optional<QColor> back;
    std::optional<QColor> fore;
    std::optional<QFont> font;

    bool operator==(const GridCellStyle&) const = default;
};

// The cells' own styles, column by column as runs of rows that share one style. Windows style
// a few cells, or whole blocks of a selection at once; runs keep both small, and a row inserted
// or removed only renumbers the runs below it, so a style stays with its row.
class GridCellStyles {
public:
    // The style of a cell; the plain style for a cell never styled.
    const GridCellStyle& at(int row, int col) const;

    // Changes the style of every cell from (top, left) to (bottom, right).
    void change(int top, int left, int bottom, int right, const std::function<void(GridCellStyle&)>& change);

    void insert_row(int at);    // a plain row at at; the rows from at on move down
    void remove_row(int row);   // the rows below move up
    void cut_rows(int rows);    // forgets the rows from rows on, so rows added later are plain
    void cut_cols(int cols);

private:
    // A run covers the rows from first up to the next run's first; the rows before a column's
    // first run, and from its last plain run on, are plain.
    struct Run {
        int first;
        GridCellStyle style;
    };
    using Runs = std::vector<Run>;

    // Makes a run start at row (splitting the one that covers it); returns it.
    static Runs::iterator split(Runs& runs, int row);
    // Joins neighbours of one style and drops plain runs that follow nothing styled.
    static void merge(Runs& runs);

    std::vector<Runs> columns_;  // up to the last column ever styled
};

// The texts live in one GridColumnTexts per column. Changing a text or a style emits nothing:
// the grid repaints what shows of it, as a signal per cell to four views would cost more than the
// write. Changing the cell space goes through the model's insert and remove signals, which the
// views and their selections follow.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString text(int row, int col) const { return columns_[static_cast<std::size_t>(col)].text(row); }
    QAnyStringView text_view(int row, int col) const { return columns_[static_cast<std::size_t>(col)].view(row); }
    void set_text(int row, int col, QStringView text) { columns_[static_cast<std::size_t>(col)].set(row, text); }
    // Column col takes the texts of texts from row first_row on; its rows above keep theirs.
    void set_column_texts(int col, int first_row, GridColumnTexts texts);

    void set_rows(int rows);
    void set_cols(int cols);
    void insert_row(int at);
    void remove_row(int row);

    GridAlign col_alignment(int col) const { return col_align_[static_cast<std::size_t>(col)]; }
    void set_col_alignment(int col, GridAlign align) { col_align_[static_cast<std::size_t>(col)] = align; }
    // The cell's own alignment, else its column's.
    GridAlign alignment(int row, int col) const;

    GridCellStyles& styles() { return styles_; }
    const GridCellStyles& styles() const { return styles_; }

private:
    int rows_ = 0;
    std::vector<GridColumnTexts> columns_;
    std::vector<GridAlign> col_align_;
    GridCellStyles styles_;
};

// The fixed rows of a grid's model, for the panes that show only them. A view keeps a header
// section of its own for every row of its model: over the whole model, the panes above the
// scrolled table would each keep one for every row of a table of 10^5 rows. Its cells are the
// source's cells of the same row and column; its columns follow the source's.
class GridFixedRowsModel : public QAbstractTableModel {
public:
    GridFixedRowsModel(GridModel& source, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : source_.columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() ? source_.data(source_.index(index.row(), index.column()), role) : QVariant();
    }

    // The grid's fixed rows (never more than the source has).
    void set_rows(int rows);

private:
    GridModel& source_;
    int rows_ = 0;
};

}  // namespace kes
