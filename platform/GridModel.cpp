/*
 * Serves the grid's cells to its views: data() reads a cell's text from that column's
 * GridColumnTexts and its colour, font and alignment from GridCellStyles, whose per-column runs
 * are kept by split() and merge(). A cell with General alignment is right-aligned when its text
 * reads as a number. Each change to the row or column count runs between the model's matching
 * begin and end calls, updating texts, count and styles together. GridFixedRowsModel passes on the
 * source's column signals and keeps its own row count.
 */
#include "platform/GridModel.h"

#include <QBrush>
#include <QLocale>

#include <algorithm>
#include <iterator>

namespace kes {

namespace {

// For General, a text that parses as a C-locale number after trimming goes right, any other text
// left. Otherwise the code is read as three horizontal by three vertical choices: code 5 gives
// horizontal[1] and vertical[2].
Qt::Alignment qt_alignment(GridAlign align, QAnyStringView text)
{
    if (align == GridAlign::General) {
        bool number = false;
        QLocale::c().toDouble(text.toString().trimmed(), &number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    const int code = static_cast<int>(align);
    return horizontal[code / 3] | vertical[code % 3];
}

// at() returns references to this, so it lives as long as the program.
const GridCellStyle kPlain{};

}  // namespace

// ---- cell styles ------------------------------------------------------------------------------

GridCellStyles::Runs::iterator GridCellStyles::split(Runs& runs, int row)
{
    // The run before the first run that starts after row is the one covering row. Example: runs
    // {2:A, 6:B} split at 4 give {2:A, 4:A, 6:B}, the new run copying A; a row before every run
    // copies the plain style.
    const auto after = std::upper_bound(runs.begin(), runs.end(), row, [](int r, const Run& run) { return r < run.first; });
    if (after != runs.begin() && std::prev(after)->first == row) return std::prev(after);
    GridCellStyle style = after == runs.begin() ? kPlain : std::prev(after)->style;
    return runs.insert(after, Run{row, std::move(style)});
}

void GridCellStyles::merge(Runs& runs)
{
    // Compacts in place, keeping a run only when its style differs from the last kept run's, or
    // from the plain style when none is kept yet: {2:A, 4:A, 6:plain} becomes {2:A, 6:plain}.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const GridCellStyle& before = kept == 0 ? kPlain : runs[kept - 1].style;
        if (runs[i].style == before) continue;
        if (kept != i) runs[kept] = std::move(runs[i]);
        ++kept;
    }
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
}

const GridCellStyle& GridCellStyles::at(int row, int col) const
{
    if (static_cast<std::size_t>(col) >= columns_.size()) return kPlain;
    const Runs& runs = columns_[static_cast<std::size_t>(col)];
    const auto after = std::upper_bound(runs.begin(), runs.end(), row, [](int r, const Run& run) { return r < run.first; });
    return after == runs.begin() ? kPlain : std::prev(after)->style;
}

void GridCellStyles::change(int top, int left, int bottom, int right, const std::function<void(GridCellStyle&)>& change)
{
    // Only grows, so every column up to right has its own runs.
    if (columns_.size() <= static_cast<std::size_t>(right)) columns_.resize(static_cast<std::size_t>(right) + 1);
    for (int c = left; c <= right; ++c) {
        Runs& runs = columns_[static_cast<std::size_t>(c)];
        // An insert into the vector invalidates its iterators, so this split must come first. It
        // also ends the change at bottom, because the run from bottom + 1 keeps the old style.
        split(runs, bottom + 1);  // before top's split, whose iterator is the one used
        for (auto run = split(runs, top); run != runs.end() && run->first <= bottom; ++run) change(run->style);
        merge(runs);
    }
}

void GridCellStyles::insert_row(int at)
{
    for (Runs& runs : columns_) {
        if (runs.empty()) continue;
        // No insert happens between this split and the loop, so moved stays valid. Example: {2:A}
        // with a row inserted at 4 becomes {2:A, 4:A}, then {2:A, 5:A}, then {2:A, 4:plain, 5:A}.
        const auto moved = split(runs, at);
        for (auto run = moved; run != runs.end(); ++run) ++run->first;
        runs.insert(moved, Run{at, kPlain});
        merge(runs);
    }
}

void GridCellStyles::remove_row(int row)
{
    for (Runs& runs : columns_) {
        if (runs.empty()) continue;
        split(runs, row + 1);
        // The two splits leave row with a run of its own, which is erased. Example: {2:A, 6:B}
        // with row 4 removed becomes {2:A, 5:B}, so rows 2 to 4 stay A.
        for (auto run = runs.erase(split(runs, row)); run != runs.end(); ++run) --run->first;
        merge(runs);
    }
}

void GridCellStyles::cut_rows(int rows)
{
    for (Runs& runs : columns_) {
        if (runs.empty()) continue;
        const auto dropped = std::lower_bound(runs.begin(), runs.end(), rows, [](const Run& run, int r) { return run.first < r; });
        runs.erase(dropped, runs.end());
        // The plain run at rows keeps rows added later plain; merge drops it when the run before
        // it is plain too.
        runs.push_back(Run{rows, kPlain});
        merge(runs);
    }
}

void GridCellStyles::cut_cols(int cols)
{
    // Only shrinks; a column styled later grows the list again in change().
    if (columns_.size() > static_cast<std::size_t>(cols)) columns_.resize(static_cast<std::size_t>(cols));
}

// ---- model ------------------------------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

GridAlign GridModel::alignment(int row, int col) const
{
    const std::optional<GridAlign>& own = styles_.at(row, col).align;
    return own ? *own : col_alignment(col);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int row = index.row();
    const int col = index.column();
    const auto brush = [](const std::optional<QColor>& color) { return color ? QVariant(QBrush(*color)) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole: return text(row, col);
    // Computed on each call, since General alignment depends on the cell's current text.
    case Qt::TextAlignmentRole: return static_cast<int>(qt_alignment(alignment(row, col), text_view(row, col)));
    case Qt::BackgroundRole: return brush(styles_.at(row, col).back);
    case Qt::ForegroundRole: return brush(styles_.at(row, col).fore);
    case Qt::FontRole: {
        const std::optional<QFont>& font = styles_.at(row, col).font;
        return font ? QVariant(*font) : QVariant();
    }
    default: return {};
    }
}

void GridModel::set_column_texts(int col, int first_row, GridColumnTexts texts)
{
    GridColumnTexts& column = columns_[static_cast<std::size_t>(col)];
    // The rows above first_row are copied from the current column into texts before it replaces
    // the column; texts supplies only the rows from first_row on.
    for (int r = 0; r < first_row; ++r) texts.set(r, column.text(r));
    column = std::move(texts);
}

void GridModel::set_rows(int rows)
{
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;  // the new rows are empty, which costs their columns nothing
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        // The texts are cut between beginRemoveRows and endRemoveRows, so views never read removed
        // rows.
        for (GridColumnTexts& column : columns_) column.truncate(rows);
        rows_ = rows;
        styles_.cut_rows(rows);
        endRemoveRows();
    }
}

void GridModel::set_cols(int cols)
{
    const int old_cols = columnCount();
    const auto size = static_cast<std::size_t>(cols);
    if (cols > old_cols) {
        beginInsertColumns({}, old_cols, cols - 1);
        // New columns hold no text and start with General alignment.
        columns_.resize(size);
        col_align_.resize(size, GridAlign::General);
        endInsertColumns();
    } else if (cols < old_cols) {
        beginRemoveColumns({}, cols, old_cols - 1);
        columns_.resize(size);
        col_align_.resize(size);
        styles_.cut_cols(cols);
        endRemoveColumns();
    }
}

GridFixedRowsModel::GridFixedRowsModel(GridModel& source, QObject* parent) : QAbstractTableModel(parent), source_(source)
{
    // Only column changes are passed on; this model's row count changes only through set_rows.
    connect(&source, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
    connect(&source, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
    connect(&source, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveColumns({}, first, last); });
    connect(&source, &QAbstractItemModel::columnsRemoved, this, [this] { endRemoveColumns(); });
}

void GridFixedRowsModel::set_rows(int rows)
{
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
}

void GridModel::insert_row(int at)
{
    // Texts, row count and styles all move the row before endInsertRows, so views see one
    // consistent model.
    beginInsertRows({}, at, at);
    for (GridColumnTexts& column : columns_) column.insert_row(at);
    ++rows_;
    styles_.insert_row(at);
    endInsertRows();
}

void GridModel::remove_row(int row)
{
    beginRemoveRows({}, row, row);
    for (GridColumnTexts& column : columns_) column.remove_row(row);
    --rows_;
    styles_.remove_row(row);
    endRemoveRows();
}

}  // namespace kes
