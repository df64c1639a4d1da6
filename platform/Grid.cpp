#include "platform/Grid.h"

#include "expr/RuntimeError.h"
#include "platform/GridModel.h"
#include "platform/KeyCodes.h"
#include "platform/Twips.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kes {

namespace {

constexpr int kDefaultColWidth = 975;  // twips

[[noreturn]] void invalid(const char* what)
{
    throw RuntimeError(Grid::kInvalidIndex, what);
}

// The nearest shown line at or after target in direction dir, else before it; from when none.
template <typename Shown>
int settle(int target, int dir, int lo, int hi, int from, Shown shown)
{
    if (lo > hi) return from;
    target = std::clamp(target, lo, hi);
    for (int p = target; p >= lo && p <= hi; p += dir)
        if (shown(p)) return p;
    for (int p = target - dir; p >= lo && p <= hi; p -= dir)
        if (shown(p)) return p;
    return from;
}

// Tab or Shift+Tab (Backtab), without Ctrl or Alt, which are the desktop's own.
bool is_tab_key(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Cells are clipped rather than elided, and never edited in place: the windows edit them.
void set_up_view(QTableView& view, QAbstractItemModel* model)
{
    view.setModel(model);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setTabKeyNavigation(false);
    view.setTextElideMode(Qt::ElideNone);
    view.setWordWrap(false);
    view.setAutoScroll(false);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setAttribute(Qt::WA_InputMethodEnabled, false);
    for (QHeaderView* header : {view.horizontalHeader(), view.verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(1);
        header->setHighlightSections(false);
    }
}

// A header of the scrolled table: an area as large as the fixed lines, covered by the panes
// that show them. Its size is set from them; working a size out of the sections' texts (the
// texts of the first and last hundred rows, each time the rows change) would go for nothing.
class GridTableHeader : public QHeaderView {
public:
    GridTableHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(true);  // as a table's own headers are
    }
    QSize sizeHint() const override { return minimumSize(); }
};

}  // namespace

// The scrolled cells; its header areas are sized to the fixed rows and columns and covered by
// the fixed panes.
class GridTable : public QTableView {
public:
    explicit GridTable(Grid& grid) : QTableView(&grid), grid_(grid)
    {
        setHorizontalHeader(new GridTableHeader(Qt::Horizontal, this));
        setVerticalHeader(new GridTableHeader(Qt::Vertical, this));
        set_up_view(*this, grid.model_);
        setCornerButtonEnabled(false);
    }

    void relayout() { updateGeometries(); }

protected:
    // Tab and Shift+Tab step through the cells, and the grid keeps the focus: they come here
    // before Qt would hand the focus to the next control.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && is_tab_key(*static_cast<QKeyEvent*>(event))) {
            grid_.key_pressed(static_cast<QKeyEvent*>(event));
            event->accept();
            return true;
        }
        return QTableView::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override { grid_.key_pressed(event); }
    void keyReleaseEvent(QKeyEvent* event) override { grid_.key_released(event); }
    void mousePressEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseMoveEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseReleaseEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class may pick a current index of its own on focus; put the grid's back.
        QTableView::focusInEvent(event);
        grid_.sync_selection();
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        grid_.position_panes();
    }

private:
    Grid& grid_;
};

// Shows fixed cells of the table's model, without focus or selection of its own; scrolled by
// the grid in step with the table.
class GridPane : public QTableView {
public:
    GridPane(Grid& grid, bool fixed_rows, bool fixed_cols)
        : QTableView(grid.table_), shows_fixed_rows(fixed_rows), shows_fixed_cols(fixed_cols), grid_(grid)
    {
        set_up_view(*this, fixed_rows ? static_cast<QAbstractItemModel*>(grid.fixed_rows_model_) : grid.model_);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setFocusPolicy(Qt::NoFocus);
        setSelectionMode(QAbstractItemView::NoSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        QPalette grey = palette();
        grey.setColor(QPalette::Base, grey.color(QPalette::Button));
        grey.setColor(QPalette::Text, grey.color(QPalette::ButtonText));
        setPalette(grey);
    }

    const bool shows_fixed_rows;
    const bool shows_fixed_cols;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        grid_.table_->setFocus(Qt::MouseFocusReason);
        grid_.mouse_event(event, this, false);
    }
    void mouseMoveEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, false); }
    void mouseReleaseEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, false); }
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(grid_.table_->viewport(), event); }

private:
    Grid& grid_;
};

Grid::Grid(QWidget* parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    fixed_rows_model_ = new GridFixedRowsModel(*model_, this);
    table_ = new GridTable(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    setFocusProxy(table_);

    top_pane_ = new GridPane(*this, true, false);
    left_pane_ = new GridPane(*this, false, true);
    corner_pane_ = new GridPane(*this, true, true);

    // The panes follow the table's scrolling, also once their own ranges catch up after a change.
    QScrollBar* table_h = table_->horizontalScrollBar();
    QScrollBar* table_v = table_->verticalScrollBar();
    QScrollBar* top_h = top_pane_->horizontalScrollBar();
    QScrollBar* left_v = left_pane_->verticalScrollBar();
    connect(table_h, &QScrollBar::valueChanged, top_h, &QScrollBar::setValue);
    connect(top_h, &QScrollBar::rangeChanged, this, [table_h, top_h] { top_h->setValue(table_h->value()); });
    connect(table_v, &QScrollBar::valueChanged, left_v, &QScrollBar::setValue);
    connect(left_v, &QScrollBar::rangeChanged, this, [table_v, left_v] { left_v->setValue(table_v->value()); });

    default_row_height_ = pixels_to_twips(table_->fontMetrics().height() + 6, table_->logicalDpiY());
    for_each_view([this](QTableView* view, bool, bool) {
        view->horizontalHeader()->setDefaultSectionSize(twips_to_pixels(kDefaultColWidth, table_->logicalDpiX()));
        view->verticalHeader()->setDefaultSectionSize(twips_to_pixels(default_row_height_, table_->logicalDpiY()));
    });

    model_->set_rows(2);
    model_->set_cols(2);
    fixed_rows_model_->set_rows(fixed_rows_);
    row_height_.assign(2, default_row_height_);
    col_width_.assign(2, kDefaultColWidth);
    apply_row(0);
    apply_col(0);
    layout_panes();
    sync_selection();
}

Grid::~Grid()
{
    // The views call back into the grid as they go (a table hidden as its window closes lays
    // itself out again and places the panes): they are deleted here, while the grid is whole,
    // not by the QWidget part's destructor once the grid's own members are gone. The panes
    // first, so that the table's last layout places none.
    for (GridPane** pane : {&corner_pane_, &left_pane_, &top_pane_}) {
        delete *pane;
        *pane = nullptr;
    }
    delete table_;
    table_ = nullptr;
}

// ---- cell space -------------------------------------------------------------------------------

void Grid::check_row(int row) const
{
    if (row < 0 || row >= Rows()) invalid("Invalid row value");
}

void Grid::check_col(int col) const
{
    if (col < 0 || col >= Cols()) invalid("Invalid column value");
}

void Grid::setRows(int rows)
{
    if (rows < 1 || rows < fixed_rows_) invalid("Invalid Rows value");
    if (rows < Rows()) {
        // The current cell leaves the dropped rows first, so its handlers still see them.
        const int last = rows - 1;
        move_to(std::min(row_, last), col_, std::min(row_sel_, last), col_sel_);
    }
    model_->set_rows(rows);
    row_height_.resize(static_cast<std::size_t>(rows), default_row_height_);
    sync_selection();
}

void Grid::setCols(int cols)
{
    if (cols < 1 || cols < fixed_cols_) invalid("Invalid Cols value");
    if (cols < Cols()) {
        const int last = cols - 1;
        move_to(row_, std::min(col_, last), row_sel_, std::min(col_sel_, last));
    }
    model_->set_cols(cols);
    col_width_.resize(static_cast<std::size_t>(cols), kDefaultColWidth);
    sync_selection();
}

void Grid::setFixedRows(int rows)
{
    if (rows < 0 || rows > Rows()) invalid("Invalid FixedRows value");
    const int changed = std::max(rows, fixed_rows_);
    fixed_rows_ = rows;
    fixed_rows_model_->set_rows(rows);
    for (int r = 0; r < changed; ++r) apply_row(r);
    layout_panes();
    sync_selection();
}

void Grid::setFixedCols(int cols)
{
    if (cols < 0 || cols > Cols()) invalid("Invalid FixedCols value");
    const int changed = std::max(cols, fixed_cols_);
    fixed_cols_ = cols;
    for (int c = 0; c < changed; ++c) apply_col(c);
    layout_panes();
    sync_selection();
}

QString Grid::TextMatrix(int row, int col) const
{
    check_row(row);
    check_col(col);
    return model_->text(row, col);
}

QAnyStringView Grid::textView(int row, int col) const
{
    check_row(row);
    check_col(col);
    return model_->text_view(row, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    check_row(row);
    check_col(col);
    model_->set_text(row, col, text);
    repaint_cell(row, col);
}

void Grid::setText(const QString& text)
{
    const CellRange range = fill_range();
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c) model_->set_text(r, c, text);
    repaint_range(range);
}

void Grid::setTextBlock(int row, int col, const QList<QStringList>& rows)
{
    check_row(row);
    check_col(col);
    qsizetype widest = 0;
    for (const QStringList& texts : rows) widest = std::max(widest, texts.size());
    if (rows.size() > Rows() - row || widest > Cols() - col) invalid("Invalid row or column value");
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (qsizetype j = 0; j < rows[i].size(); ++j)
            model_->set_text(row + static_cast<int>(i), col + static_cast<int>(j), rows[i][j]);
    repaint_cells();
}

void Grid::setTextBlock(int row, int col, int rows, int cols, const std::function<QStringView(int i, int j)>& text)
{
    if (rows <= 0 || cols <= 0) return;
    check_row(row);
    check_col(col);
    if (rows > Rows() - row || cols > Cols() - col) invalid("Invalid row or column value");
    // Column by column, as the cells are stored.
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) model_->set_text(row + i, col + j, text(i, j));
    repaint_cells();
}

void Grid::setColumnTexts(int col, int first_row, GridColumnTexts texts)
{
    check_col(col);
    check_row(first_row);
    if (texts.rows() > Rows()) invalid("Invalid row value");
    model_->set_column_texts(col, first_row, std::move(texts));
    repaint_cells();
}

void Grid::AddItem(const QString& item, int index)
{
    const int at = index == -1 ? Rows() : index;
    if (at < fixed_rows_ || at > Rows()) invalid("Invalid row value");
    model_->insert_row(at);
    row_height_.insert(row_height_.begin() + at, default_row_height_);
    const QStringList texts = item.split(QLatin1Char('\t'));
    for (int c = 0; c < std::min(static_cast<int>(texts.size()), Cols()); ++c) setTextMatrix(at, c, texts[c]);
    sync_selection();
}

void Grid::RemoveItem(int index)
{
    check_row(index);
    if (index < fixed_rows_ || Rows() - fixed_rows_ <= 1) invalid("Cannot remove this row");
    const int last = Rows() - 2;
    move_to(std::min(row_, last), col_, std::min(row_sel_, last), col_sel_);
    model_->remove_row(index);
    row_height_.erase(row_height_.begin() + index);
    sync_selection();
}

// ---- current cell and selection ---------------------------------------------------------------

void Grid::setRow(int row)
{
    check_row(row);
    move_to(row, col_, row, col_);
}

void Grid::setCol(int col)
{
    check_col(col);
    move_to(row_, col, row_, col);
}

void Grid::setRowSel(int row)
{
    check_row(row);
    move_to(row_, col_, row, col_sel_);
}

void Grid::setColSel(int col)
{
    check_col(col);
    move_to(row_, col_, row_sel_, col);
}

void Grid::move_to(int row, int col, int row_sel, int col_sel)
{
    const bool moved = row != row_ || col != col_;
    if (!moved && row_sel == row_sel_ && col_sel == col_sel_) return;
    if (moved) emit LeaveCell();
    row_ = row;
    col_ = col;
    row_sel_ = row_sel;
    col_sel_ = col_sel;
    sync_selection();
    if (moved) {
        emit EnterCell();
        emit RowColChange();
    }
    emit SelChange();
}

Grid::CellRange Grid::selection() const
{
    return {std::min(row_, row_sel_), std::min(col_, col_sel_), std::max(row_, row_sel_), std::max(col_, col_sel_)};
}

bool Grid::selection_holds(int row, int col) const
{
    const CellRange range = selection();
    return row >= range.top && row <= range.bottom && col >= range.left && col <= range.right;
}

// The popup menu that follows a right press acts on the current cell or the selection. A press
// outside the selection makes what it points at current first: the clicked cell, or the whole
// column under a clicked column heading, or the whole row beside a clicked row number. So a
// command never falls on cells the user did not point at (perhaps scrolled out of sight). Inside
// the selection it stays, for a command on the whole block.
void Grid::point_at(int row, int col)
{
    const bool heading = row < fixed_rows_;
    const bool number = col < fixed_cols_;
    if (heading && number) return;  // the corner points at no cells
    const int first_row = heading ? fixed_rows_ : row, last_row = heading ? Rows() - 1 : row;
    const int first_col = number ? fixed_cols_ : col, last_col = number ? Cols() - 1 : col;
    if (selection_holds(first_row, first_col) && selection_holds(last_row, last_col)) return;
    move_to(first_row, first_col, last_row, last_col);
}

Grid::CellRange Grid::fill_range() const
{
    return fill_style_ == GridFillStyle::Repeat ? selection() : CellRange{row_, col_, row_, col_};
}

template <typename Change>
void Grid::change_cell_styles(Change change)
{
    const CellRange range = fill_range();
    model_->styles().change(range.top, range.left, range.bottom, range.right, change);
    repaint_range(range);
}

// Mirrors the grid's cell and selection in the table's selection model, which only paints them:
// the scrolled part of the selection is highlighted, fixed cells never are.
void Grid::sync_selection()
{
    const QAbstractItemModel* model = table_->model();
    const CellRange s = selection();
    const int top = std::max(s.top, fixed_rows_);
    const int left = std::max(s.left, fixed_cols_);
    QItemSelection shown;
    if (top <= s.bottom && left <= s.right) shown.select(model->index(top, left), model->index(s.bottom, s.right));
    const bool current_shown = row_ >= fixed_rows_ && col_ >= fixed_cols_;
    QItemSelectionModel* selection_model = table_->selectionModel();
    selection_model->setCurrentIndex(current_shown ? model->index(row_, col_) : QModelIndex(), QItemSelectionModel::NoUpdate);
    selection_model->select(shown, QItemSelectionModel::ClearAndSelect);
}

int Grid::TopRow() const
{
    const int row = table_->rowAt(0);
    return row < 0 ? fixed_rows_ : row;
}

void Grid::setTopRow(int row)
{
    check_row(row);
    // In per-item scrolling the scroll value counts the shown rows above; a row shows unless its
    // height is 0.
    const auto first = row_height_.begin() + fixed_rows_;
    const auto shown_above = std::count_if(first, std::max(first, row_height_.begin() + row), [](int twips) { return twips != 0; });
    table_->verticalScrollBar()->setValue(static_cast<int>(shown_above));
}

// ---- sizes and alignment ----------------------------------------------------------------------

int Grid::col_pixels(int col) const
{
    const int twips = col_width_[static_cast<std::size_t>(col)];
    return twips == 0 ? 0 : std::max(1, twips_to_pixels(twips, table_->logicalDpiX()));
}

int Grid::row_pixels(int row) const
{
    const int twips = row_height_[static_cast<std::size_t>(row)];
    return twips == 0 ? 0 : std::max(1, twips_to_pixels(twips, table_->logicalDpiY()));
}

int Grid::ColWidth(int col) const
{
    check_col(col);
    return col_width_[static_cast<std::size_t>(col)];
}

void Grid::setColWidth(int col, int twips)
{
    check_col(col);
    if (twips < -1) invalid("Invalid ColWidth value");
    col_width_[static_cast<std::size_t>(col)] = twips == -1 ? kDefaultColWidth : twips;
    apply_col(col);
    if (col < fixed_cols_) layout_panes();
}

int Grid::RowHeight(int row) const
{
    check_row(row);
    return row_height_[static_cast<std::size_t>(row)];
}

void Grid::setRowHeight(int row, int twips)
{
    check_row(row);
    if (twips < -1) invalid("Invalid RowHeight value");
    row_height_[static_cast<std::size_t>(row)] = twips == -1 ? default_row_height_ : twips;
    apply_row(row);
    if (row < fixed_rows_) layout_panes();
}

GridAlign Grid::ColAlignment(int col) const
{
    check_col(col);
    return model_->col_alignment(col);
}

void Grid::setColAlignment(int col, GridAlign align)
{
    check_col(col);
    model_->set_col_alignment(col, align);
    repaint_cells();
}

// The table and the three panes, each with whether it shows the fixed rows and fixed columns.
template <typename Visit>
void Grid::for_each_view(Visit visit) const
{
    visit(static_cast<QTableView*>(table_), false, false);
    for (GridPane* pane : {top_pane_, left_pane_, corner_pane_})
        visit(static_cast<QTableView*>(pane), pane->shows_fixed_rows, pane->shows_fixed_cols);
}

namespace {

// A header that repaints as it resizes a section first finds where the section stands, and after
// a resize of an earlier section that is a walk over every section before it: a table that sizes
// each of its 70,000 columns took seconds. With the header's painting held, the resize only
// records the size; the view still hears of it and lays itself out, and the header repaints
// once when painting resumes.
void resize_section(QHeaderView* header, int section, int pixels)
{
    if (header->sectionSize(section) == pixels) return;
    const bool painting = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    header->resizeSection(section, pixels);
    header->setUpdatesEnabled(painting);
}

}  // namespace

// A line is hidden where its size is 0 and, in the views that scroll it, where it is fixed.
// The panes need not hide the scrolled lines: they are cut off at the panes' edges.
void Grid::apply_col(int col)
{
    const int pixels = col_pixels(col);
    const bool fixed = col < fixed_cols_;
    for_each_view([&](QTableView* view, bool, bool shows_fixed_cols) {
        if (pixels > 0) resize_section(view->horizontalHeader(), col, pixels);
        view->setColumnHidden(col, pixels == 0 || (fixed && !shows_fixed_cols));
    });
}

void Grid::apply_row(int row)
{
    const int pixels = row_pixels(row);
    const bool fixed = row < fixed_rows_;
    for_each_view([&](QTableView* view, bool shows_fixed_rows, bool) {
        if (pixels > 0) resize_section(view->verticalHeader(), row, pixels);
        view->setRowHidden(row, pixels == 0 || (fixed && !shows_fixed_rows));
    });
}

// The table reserves its header areas for the fixed lines; the panes are laid over them.
void Grid::layout_panes()
{
    int fixed_height = 0;
    for (int r = 0; r < fixed_rows_; ++r) fixed_height += row_pixels(r);
    int fixed_width = 0;
    for (int c = 0; c < fixed_cols_; ++c) fixed_width += col_pixels(c);
    table_->horizontalHeader()->setFixedHeight(fixed_height);
    table_->verticalHeader()->setFixedWidth(fixed_width);
    table_->relayout();
}

void Grid::position_panes()
{
    if (!corner_pane_) return;  // the table lays itself out while the grid is still being built
    const QRect top = table_->horizontalHeader()->geometry();
    const QRect left = table_->verticalHeader()->geometry();
    top_pane_->setGeometry(top);
    left_pane_->setGeometry(left);
    corner_pane_->setGeometry(left.left(), top.top(), left.width(), top.height());
    for (GridPane* pane : {top_pane_, left_pane_, corner_pane_}) pane->raise();
}

QTableView* Grid::view_for(int row, int col) const
{
    if (row < fixed_rows_) return col < fixed_cols_ ? corner_pane_ : top_pane_;
    return col < fixed_cols_ ? static_cast<QTableView*>(left_pane_) : table_;
}

QSize Grid::size_showing(int rows, int cols) const
{
    const auto sum = [](int fixed, int count, int shown, const std::function<int(int)>& pixels, int fallback) {
        int total = 0;
        for (int i = 0; i < fixed; ++i) total += pixels(i);
        int taken = 0;
        for (int i = fixed; i < count && taken < shown; ++i) {
            const int size = pixels(i);
            if (size == 0) continue;  // a hidden line shows nothing
            total += size;
            ++taken;
        }
        return total + (shown - taken) * fallback;
    };
    const int default_row = twips_to_pixels(default_row_height_, table_->logicalDpiY());
    const int default_col = twips_to_pixels(kDefaultColWidth, table_->logicalDpiX());
    const int bar = table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
    const int frame = 2 * table_->frameWidth();
    return {sum(fixed_cols_, Cols(), cols, [this](int c) { return col_pixels(c); }, default_col) + bar + frame,
            sum(fixed_rows_, Rows(), rows, [this](int r) { return row_pixels(r); }, default_row) + bar + frame};
}

QRect Grid::cellRect(int row, int col) const
{
    check_row(row);
    check_col(col);
    if (row_pixels(row) == 0 || col_pixels(col) == 0) return {};
    const QTableView* view = view_for(row, col);
    return view->visualRect(view->model()->index(row, col)).translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

// ---- repainting -------------------------------------------------------------------------------

void Grid::repaint_cell(int row, int col)
{
    if (!isVisible() || repaint_all_) return;  // a grid is painted whole when it is shown
    // Beyond a screenful of cells, repainting all that shows is as good and cheaper to find.
    constexpr std::size_t kMostCells = 256;
    if (cells_to_repaint_.size() < kMostCells)
        cells_to_repaint_.emplace_back(row, col);
    else
        repaint_all_ = true;
    request_repaint();
}

void Grid::repaint_cells()
{
    if (!isVisible()) return;
    repaint_all_ = true;
    request_repaint();
}

void Grid::request_repaint()
{
    if (repaint_requested_) return;
    repaint_requested_ = true;
    QMetaObject::invokeMethod(this, [this] { repaint_requested(); }, Qt::QueuedConnection);
}

void Grid::repaint_requested()
{
    if (repaint_all_) {
        for_each_view([](QTableView* view, bool, bool) { view->viewport()->update(); });
    } else {
        for (const auto& [row, col] : cells_to_repaint_) {
            QTableView* view = view_for(row, col);
            view->viewport()->update(view->visualRect(view->model()->index(row, col)));  // clipped to what shows
        }
    }
    cells_to_repaint_.clear();
    repaint_all_ = false;
    repaint_requested_ = false;
}

void Grid::repaint_range(const CellRange& range)
{
    if (range.top == range.bottom && range.left == range.right)
        repaint_cell(range.top, range.left);
    else
        repaint_cells();
}

// ---- cell properties --------------------------------------------------------------------------

GridAlign Grid::CellAlignment() const { return model_->alignment(row_, col_); }

void Grid::setCellAlignment(GridAlign align)
{
    change_cell_styles([align](GridCellStyle& style) { style.align = align; });
}

QColor Grid::cell_color(const std::optional<QColor>& own, QPalette::ColorRole view_role) const
{
    return own ? *own : view_for(row_, col_)->palette().color(view_role);
}

QColor Grid::CellBackColor() const { return cell_color(model_->styles().at(row_, col_).back, QPalette::Base); }

void Grid::setCellBackColor(const QColor& color)
{
    change_cell_styles([&color](GridCellStyle& style) { style.back = color; });
}

QColor Grid::CellForeColor() const { return cell_color(model_->styles().at(row_, col_).fore, QPalette::Text); }

void Grid::setCellForeColor(const QColor& color)
{
    change_cell_styles([&color](GridCellStyle& style) { style.fore = color; });
}

QFont Grid::cell_font(int row, int col) const
{
    const std::optional<QFont>& own = model_->styles().at(row, col).font;
    return own ? *own : table_->font();
}

QString Grid::CellFontName() const { return cell_font(row_, col_).family(); }
double Grid::CellFontSize() const { return cell_font(row_, col_).pointSizeF(); }
bool Grid::CellFontBold() const { return cell_font(row_, col_).bold(); }
bool Grid::CellFontItalic() const { return cell_font(row_, col_).italic(); }
bool Grid::CellFontUnderline() const { return cell_font(row_, col_).underline(); }

template <typename Change>
void Grid::change_cell_fonts(Change change)
{
    const QFont plain = table_->font();
    change_cell_styles([&plain, &change](GridCellStyle& style) {
        QFont font = style.font.value_or(plain);
        change(font);
        style.font = font;
    });
}

void Grid::setCellFontName(const QString& name)
{
    change_cell_fonts([&name](QFont& font) { font.setFamily(name); });
}

void Grid::setCellFontSize(double points)
{
    if (!(points > 0)) invalid("Invalid CellFontSize value");
    change_cell_fonts([points](QFont& font) { font.setPointSizeF(points); });
}

void Grid::setCellFontBold(bool bold)
{
    change_cell_fonts([bold](QFont& font) { font.setBold(bold); });
}

void Grid::setCellFontItalic(bool italic)
{
    change_cell_fonts([italic](QFont& font) { font.setItalic(italic); });
}

void Grid::setCellFontUnderline(bool underline)
{
    change_cell_fonts([underline](QFont& font) { font.setUnderline(underline); });
}

// ---- keyboard and mouse -----------------------------------------------------------------------

// A key the grid does not consume (no handler zeroed it and it moved nothing) is left for the
// parent widget, as Qt does with unhandled keys.
void Grid::key_pressed(QKeyEvent* event)
{
    const int shift = shift_state(event->modifiers());
    bool consumed = false;
    int code = key_code(event);
    if (is_tab_key(*event)) {
        // A move to the next or the previous cell, like an arrow: it types nothing.
        emit KeyDown(code, shift);
        if (code != 0) tab_to_cell(event->key() == Qt::Key_Backtab || (shift & 1) != 0);
        event->accept();
        return;
    }
    if (code != 0) {
        emit KeyDown(code, shift);
        consumed = code == 0 || navigate(code, shift);
    }
    int ascii = typed_char(event);
    if (ascii != 0) {
        emit KeyPress(ascii);
        consumed = consumed || ascii == 0;
    }
    event->setAccepted(consumed);
}

void Grid::key_released(QKeyEvent* event)
{
    if (event->isAutoRepeat()) return;
    int code = key_code(event);
    if (code != 0) emit KeyUp(code, shift_state(event->modifiers()));
}

int Grid::page_rows() const
{
    return std::max(1, table_->viewport()->height() / std::max(1, table_->verticalHeader()->defaultSectionSize()) - 1);
}

// Arrows, Page Up/Down, Home and End move the current cell within the scrolled cells, over
// hidden lines; with Shift they move the selection's other corner instead.
bool Grid::navigate(int key_code, int shift)
{
    const bool extend = (shift & 1) != 0;
    const bool whole_grid = (shift & 2) != 0;
    const int from_row = extend ? row_sel_ : row_;
    const int from_col = extend ? col_sel_ : col_;
    const auto shown_row = [this](int r) { return row_pixels(r) > 0; };
    const auto shown_col = [this](int c) { return col_pixels(c) > 0; };
    const auto row_at = [&](int target, int dir) { return settle(target, dir, fixed_rows_, Rows() - 1, from_row, shown_row); };
    const auto col_at = [&](int target, int dir) { return settle(target, dir, fixed_cols_, Cols() - 1, from_col, shown_col); };
    int row = from_row;
    int col = from_col;
    switch (key_code) {
    case 37: col = col_at(from_col - 1, -1); break;
    case 39: col = col_at(from_col + 1, 1); break;
    case 38: row = row_at(from_row - 1, -1); break;
    case 40: row = row_at(from_row + 1, 1); break;
    case 33: row = row_at(from_row - page_rows(), -1); break;
    case 34: row = row_at(from_row + page_rows(), 1); break;
    case 36:
        col = col_at(fixed_cols_, 1);
        if (whole_grid) row = row_at(fixed_rows_, 1);
        break;
    case 35:
        col = col_at(Cols() - 1, -1);
        if (whole_grid) row = row_at(Rows() - 1, -1);
        break;
    default: return false;
    }
    if (extend)
        move_to(row_, col_, row, col);
    else
        move_to(row, col, row, col);
    if (row >= fixed_rows_ && col >= fixed_cols_) table_->scrollTo(table_->model()->index(row, col));
    return true;
}

void Grid::tab_to_cell(bool backward)
{
    const int dir = backward ? -1 : 1;
    const auto shown_row = [this](int r) { return row_pixels(r) > 0; };
    const auto shown_col = [this](int c) { return col_pixels(c) > 0; };
    int row = row_;
    int col = col_ + dir;
    while (true) {
        for (; col >= fixed_cols_ && col < Cols(); col += dir)
            if (shown_col(col)) break;
        if (col >= fixed_cols_ && col < Cols()) break;
        // On to the first cell of the next row (the last of the previous one), over hidden rows.
        do row += dir;
        while (row >= fixed_rows_ && row < Rows() && !shown_row(row));
        if (row < fixed_rows_ || row >= Rows()) return;  // the first or the last cell: it stays
        col = backward ? Cols() - 1 : fixed_cols_;
    }
    move_to(row, col, row, col);
    table_->scrollTo(table_->model()->index(row, col));
}

// A left press on a scrolled cell makes it current (with Shift: extends the selection to it)
// and a drag extends the selection; presses on fixed cells only report the mouse.
void Grid::mouse_event(QMouseEvent* event, QAbstractItemView* view, bool in_cells)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = view->indexAt(position);
    mouse_row_ = index.isValid() ? index.row() : -1;
    mouse_col_ = index.isValid() ? index.column() : -1;
    const QPoint at = view->viewport()->mapTo(this, position);
    const int button = button_code(event->button());
    const int shift = shift_state(event->modifiers());
    const bool left = event->button() == Qt::LeftButton;
    const bool on_cell = in_cells && index.isValid();

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        after_double_click_ = false;
        if (left && on_cell) {
            if (shift & 1)
                move_to(row_, col_, index.row(), index.column());
            else
                move_to(index.row(), index.column(), index.row(), index.column());
            selecting_ = true;
        } else if (event->button() == Qt::RightButton && index.isValid()) {
            point_at(index.row(), index.column());
        }
        emit MouseDown(button, shift, at.x(), at.y());
        break;
    case QEvent::MouseMove:
        if (selecting_ && (event->buttons() & Qt::LeftButton) && on_cell)
            move_to(row_, col_, index.row(), index.column());
        break;
    case QEvent::MouseButtonRelease:
        if (left) selecting_ = false;
        emit MouseUp(button, shift, at.x(), at.y());
        if (left && !after_double_click_) emit Click();
        if (left) after_double_click_ = false;
        break;
    case QEvent::MouseButtonDblClick:
        if (left) {
            after_double_click_ = true;
            emit DblClick();
        } else {
            emit MouseDown(button, shift, at.x(), at.y());
        }
        break;
    default: break;
    }
}

}  // namespace kes
