#include "platform/Grid.h"

#include "expr/RuntimeError.h"
#include "platform/KeyCodes.h"
#include "platform/Twips.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kes {

namespace {

constexpr int kDefaultColWidth = 975;  // twips
constexpr int kAlignRole = Qt::UserRole + 1;  // a cell's own GridAlign code

[[noreturn]] void invalid(const char* what)
{
    throw RuntimeError(Grid::kInvalidIndex, what);
}

Qt::Alignment qt_alignment(GridAlign align, const QString& text)
{
    if (align == GridAlign::General) {
        bool number = false;
        QLocale::c().toDouble(text.trimmed(), &number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    const int code = static_cast<int>(align);
    return horizontal[code / 3] | vertical[code % 3];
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

// Paints cells with their own alignment or their column's, clipped rather than elided.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const Grid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant own = index.data(kAlignRole);
        const GridAlign align = own.isValid() ? static_cast<GridAlign>(own.toInt()) : grid_.ColAlignment(index.column());
        option->displayAlignment = qt_alignment(align, option->text);
    }

private:
    const Grid& grid_;
};

void set_up_view(QTableView& view, const Grid& grid)
{
    view.setItemDelegate(new GridDelegate(grid, &view));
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

}  // namespace

// The scrolled cells; its header areas are sized to the fixed rows and columns and covered by
// the fixed panes.
class GridTable : public QTableWidget {
public:
    explicit GridTable(Grid& grid) : QTableWidget(&grid), grid_(grid)
    {
        set_up_view(*this, grid);
        setCornerButtonEnabled(false);
    }

    void relayout() { updateGeometries(); }

protected:
    void keyPressEvent(QKeyEvent* event) override { grid_.key_pressed(event); }
    void keyReleaseEvent(QKeyEvent* event) override { grid_.key_released(event); }
    void mousePressEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseMoveEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseReleaseEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { grid_.mouse_event(event, this, true); }
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class may pick a current index of its own on focus; put the grid's back.
        QTableWidget::focusInEvent(event);
        grid_.sync_selection();
    }
    void updateGeometries() override
    {
        QTableWidget::updateGeometries();
        grid_.position_panes();
    }

private:
    Grid& grid_;
};

// Shows fixed cells of the table's model, without focus or selection of its own; scrolled by
// the grid in step with the table.
class GridPane : public QTableView {
public:
    GridPane(Grid& grid, QAbstractItemModel* model, bool fixed_rows, bool fixed_cols)
        : QTableView(grid.table_), shows_fixed_rows(fixed_rows), shows_fixed_cols(fixed_cols), grid_(grid)
    {
        setModel(model);
        set_up_view(*this, grid);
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
    table_ = new GridTable(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    setFocusProxy(table_);

    QAbstractItemModel* model = table_->model();
    top_pane_ = new GridPane(*this, model, true, false);
    left_pane_ = new GridPane(*this, model, false, true);
    corner_pane_ = new GridPane(*this, model, true, true);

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

    table_->setRowCount(2);
    table_->setColumnCount(2);
    row_height_.assign(2, default_row_height_);
    col_width_.assign(2, kDefaultColWidth);
    col_align_.assign(2, GridAlign::General);
    apply_row(0);
    apply_col(0);
    layout_panes();
    sync_selection();
}

Grid::~Grid() = default;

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
    table_->setRowCount(rows);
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
    table_->setColumnCount(cols);
    col_width_.resize(static_cast<std::size_t>(cols), kDefaultColWidth);
    col_align_.resize(static_cast<std::size_t>(cols), GridAlign::General);
    sync_selection();
}

void Grid::setFixedRows(int rows)
{
    if (rows < 0 || rows > Rows()) invalid("Invalid FixedRows value");
    const int changed = std::max(rows, fixed_rows_);
    fixed_rows_ = rows;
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

QTableWidgetItem* Grid::cell_item(int row, int col)
{
    QTableWidgetItem* item = table_->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        table_->setItem(row, col, item);
    }
    return item;
}

QString Grid::TextMatrix(int row, int col) const
{
    check_row(row);
    check_col(col);
    const QTableWidgetItem* item = table_->item(row, col);
    return item ? item->text() : QString();
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    check_row(row);
    check_col(col);
    if (text.isEmpty() && !table_->item(row, col)) return;
    cell_item(row, col)->setText(text);
}

void Grid::setText(const QString& text)
{
    for_each_fill_cell([&text](QTableWidgetItem* item) { item->setText(text); });
}

void Grid::AddItem(const QString& item, int index)
{
    const int at = index == -1 ? Rows() : index;
    if (at < fixed_rows_ || at > Rows()) invalid("Invalid row value");
    table_->insertRow(at);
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
    table_->removeRow(index);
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

Grid::CellRange Grid::fill_range() const
{
    return fill_style_ == GridFillStyle::Repeat ? selection() : CellRange{row_, col_, row_, col_};
}

template <typename Apply>
void Grid::for_each_fill_cell(Apply apply)
{
    const CellRange range = fill_range();
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c) apply(cell_item(r, c));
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
    // In per-item scrolling the scroll value counts the shown rows above.
    int shown_above = 0;
    for (int r = fixed_rows_; r < row; ++r)
        if (row_pixels(r) > 0) ++shown_above;
    table_->verticalScrollBar()->setValue(shown_above);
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
    return col_align_[static_cast<std::size_t>(col)];
}

void Grid::setColAlignment(int col, GridAlign align)
{
    check_col(col);
    col_align_[static_cast<std::size_t>(col)] = align;
    for_each_view([](QTableView* view, bool, bool) { view->viewport()->update(); });
}

// The table and the three panes, each with whether it shows the fixed rows and fixed columns.
template <typename Visit>
void Grid::for_each_view(Visit visit) const
{
    visit(static_cast<QTableView*>(table_), false, false);
    for (GridPane* pane : {top_pane_, left_pane_, corner_pane_})
        visit(static_cast<QTableView*>(pane), pane->shows_fixed_rows, pane->shows_fixed_cols);
}

// A line is hidden where its size is 0 and, in the views that scroll it, where it is fixed.
// The panes need not hide the scrolled lines: they are cut off at the panes' edges.
void Grid::apply_col(int col)
{
    const int pixels = col_pixels(col);
    const bool fixed = col < fixed_cols_;
    for_each_view([&](QTableView* view, bool, bool shows_fixed_cols) {
        if (pixels > 0) view->setColumnWidth(col, pixels);
        view->setColumnHidden(col, pixels == 0 || (fixed && !shows_fixed_cols));
    });
}

void Grid::apply_row(int row)
{
    const int pixels = row_pixels(row);
    const bool fixed = row < fixed_rows_;
    for_each_view([&](QTableView* view, bool shows_fixed_rows, bool) {
        if (pixels > 0) view->setRowHeight(row, pixels);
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

QRect Grid::cellRect(int row, int col) const
{
    check_row(row);
    check_col(col);
    if (row_pixels(row) == 0 || col_pixels(col) == 0) return {};
    const QTableView* view = view_for(row, col);
    return view->visualRect(view->model()->index(row, col)).translated(view->viewport()->mapTo(this, QPoint(0, 0)));
}

// ---- cell properties --------------------------------------------------------------------------

QVariant Grid::own_data(int row, int col, int role) const
{
    const QTableWidgetItem* item = table_->item(row, col);
    return item ? item->data(role) : QVariant();
}

GridAlign Grid::CellAlignment() const
{
    const QVariant own = own_data(row_, col_, kAlignRole);
    return own.isValid() ? static_cast<GridAlign>(own.toInt()) : col_align_[static_cast<std::size_t>(col_)];
}

void Grid::setCellAlignment(GridAlign align)
{
    for_each_fill_cell([align](QTableWidgetItem* item) { item->setData(kAlignRole, static_cast<int>(align)); });
}

QColor Grid::cell_color(int role, QPalette::ColorRole view_role) const
{
    const QVariant own = own_data(row_, col_, role);
    return own.isValid() ? own.value<QBrush>().color() : view_for(row_, col_)->palette().color(view_role);
}

QColor Grid::CellBackColor() const { return cell_color(Qt::BackgroundRole, QPalette::Base); }

void Grid::setCellBackColor(const QColor& color)
{
    for_each_fill_cell([&color](QTableWidgetItem* item) { item->setBackground(color); });
}

QColor Grid::CellForeColor() const { return cell_color(Qt::ForegroundRole, QPalette::Text); }

void Grid::setCellForeColor(const QColor& color)
{
    for_each_fill_cell([&color](QTableWidgetItem* item) { item->setForeground(color); });
}

QFont Grid::cell_font(int row, int col) const
{
    const QVariant own = own_data(row, col, Qt::FontRole);
    return own.isValid() ? own.value<QFont>() : table_->font();
}

QString Grid::CellFontName() const { return cell_font(row_, col_).family(); }
double Grid::CellFontSize() const { return cell_font(row_, col_).pointSizeF(); }
bool Grid::CellFontBold() const { return cell_font(row_, col_).bold(); }
bool Grid::CellFontItalic() const { return cell_font(row_, col_).italic(); }

template <typename Change>
void Grid::change_cell_fonts(Change change)
{
    for_each_fill_cell([this, &change](QTableWidgetItem* item) {
        QFont font = cell_font(item->row(), item->column());
        change(font);
        item->setFont(font);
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

// ---- keyboard and mouse -----------------------------------------------------------------------

// A key the grid does not consume (no handler zeroed it and it moved nothing) is left for the
// parent widget, as Qt does with unhandled keys.
void Grid::key_pressed(QKeyEvent* event)
{
    const int shift = shift_state(event->modifiers());
    bool consumed = false;
    int code = key_code(event);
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
