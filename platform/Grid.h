#pragma once

#include "platform/GridColumnTexts.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QKeyEvent;
class QMouseEvent;
class QTableView;

namespace kes {

class GridModel;
class GridFixedRowsModel;
class GridTable;
class GridPane;

// Cell alignment codes as the windows give them (horizontal part first, then vertical).
// General puts text on the left and numbers on the right, vertically centred.
enum class GridAlign {
    LeftTop = 0, LeftCenter = 1, LeftBottom = 2,
    CenterTop = 3, CenterCenter = 4, CenterBottom = 5,
    RightTop = 6, RightCenter = 7, RightBottom = 8,
    General = 9,
};

// Whether setting Text or a Cell* property changes the current cell only or every selected cell.
enum class GridFillStyle { Single = 0, Repeat = 1 };

// The grid every window holds its tables in: a rectangle of text cells addressed (row, column)
// from 0, shown by Qt's table views over a cell store of its own, so that tables of 10^5 rows
// load, scroll and take rows as quickly as a window needs.
//
// Cell space. Rows() x Cols() cells. The first FixedRows() rows and FixedCols() columns are
// header-like: shown grey, they stay in place while the rest scrolls, and the user cannot make
// them current, but code can (setRow(0) is allowed). Texts are read and written with
// TextMatrix / setTextMatrix for any cell, or Text / setText for the current cell, or a whole
// block at once with setTextBlock. Changing Rows or Cols keeps the texts and properties of the
// cells that remain; new cells are empty and plain.
//
// Current cell and selection. (Row(), Col()) is the current cell; the selection is the
// rectangle from it to (RowSel(), ColSel()), which may lie on any side of it. Setting Row or Col
// moves the current cell and reduces the selection to it; setRowSel / setColSel then move the
// selection's other corner. A click or an arrow key does the same for the user; a drag or
// Shift with a click or an arrow key moves only the other corner.
//
// Events, all fired synchronously, also when code is the one that moves the cell:
//   LeaveCell      the current cell is about to change; Row()/Col() still give the old cell
//   EnterCell      the new cell is current
//   RowColChange   the current cell has changed; it comes after EnterCell, so what a window
//                  remembers on entering a cell is in place when it refreshes its display here
//   SelChange      the current cell or the selection's other corner changed (after the above)
//   Tab and Shift+Tab move to the next and the previous cell (tab_to_cell), and the grid keeps
//       the focus; they fire KeyDown (code 9) and no KeyPress.
//   KeyDown(key_code, shift)  a key went down; key codes are the desktop's virtual key codes
//       (46 Delete, 116 F5, 37-40 arrows Left, Up, Right, Down, 13 Enter, 65-90 letters, ...);
//       shift holds 1 Shift, 2 Ctrl, 4 Alt. A handler that sets key_code to 0 keeps the grid from
//       acting on it (an arrow then does not move the cell).
//   KeyPress(key_ascii)  a character was typed (13 Enter, 8 Backspace, 27 Esc included). The grid
//       has no in-place editor: the windows edit cells themselves. A handler that sets key_ascii
//       to 0 consumes the key.
//   KeyUp(key_code, shift)  a key was released.
//   A key that no handler zeroed and that moved nothing goes on to the grid's parent widget, as
//   Qt does with keys a widget leaves unused.
//   MouseDown / MouseUp(button, shift, x, y)  button 1 left, 2 right, 4 middle; x, y in pixels of
//       this widget (mapToGlobal gives the screen point for a popup menu). A left press moves the
//       current cell first, so MouseDown sees the clicked cell; so does a right press outside
//       the selection (a popup menu then acts on what was pointed at: the cell, or the whole
//       column of a column heading, the whole row of a row number), while one inside the
//       selection keeps it. MouseRow()/MouseCol() give the cell under the mouse (-1 outside the
//       cells).
//   Click (left button released after a press), DblClick (left button).
//
// Sizes. ColWidth / RowHeight are in twips (1440 per inch, 15 per pixel at 96 logical DPI);
// 0 hides the column or row, -1 restores the default size.
//
// Errors. An index outside the cell space (or another invalid value) raises kes::RuntimeError
// with number kInvalidIndex; nothing is changed then.
class Grid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInvalidIndex = 9;

    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // Cell space. Rows >= 1 and >= FixedRows; Cols likewise. Defaults: 2 x 2, one fixed row and
    // one fixed column, current cell (1, 1).
    int Rows() const { return static_cast<int>(row_height_.size()); }
    void setRows(int rows);
    int Cols() const { return static_cast<int>(col_width_.size()); }
    void setCols(int cols);
    int FixedRows() const { return fixed_rows_; }
    void setFixedRows(int rows);
    int FixedCols() const { return fixed_cols_; }
    void setFixedCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString& text);  // follows FillStyle
    // The cell's text without a copy, for readers of many cells (Latin-1 or UTF-16 as stored);
    // valid until the grid's texts next change.
    QAnyStringView textView(int row, int col) const;

    // Writes rows[i][j] into cell (row + i, col + j): the same texts as setTextMatrix cell by
    // cell, and like it no events, but with one repaint for the block, for loaders. A row of
    // fewer texts leaves the cells right of them as they were. The block must lie inside the
    // grid; else kInvalidIndex, and nothing is written.
    void setTextBlock(int row, int col, const QList<QStringList>& rows);
    // Writes text(i, j) into cell (row + i, col + j) for i < rows and j < cols: the same texts as
    // setTextMatrix, no events and one repaint. A text is written where the cell's old one was
    // when it fits there, so a table written over one of its size takes next to no memory.
    void setTextBlock(int row, int col, int rows, int cols, const std::function<QStringView(int i, int j)>& text);
    // Gives column col the texts of texts from row first_row on: cell (r, col) for r >= first_row
    // takes row r of texts (empty beyond its rows); the rows above first_row keep theirs. Like
    // setTextBlock, no events and one repaint. The column is taken over as it is, so a reader
    // that builds its columns hands them over without a copy. texts must not reach beyond
    // Rows(); else kInvalidIndex, and nothing is written.
    void setColumnTexts(int col, int first_row, GridColumnTexts texts);

    // Current cell and selection.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return row_sel_; }
    void setRowSel(int row);
    int ColSel() const { return col_sel_; }
    void setColSel(int col);

    // Inserts a row at index (at the end for -1) holding item's TAB-separated texts from column
    // 0 on; the rows below move down, with their cell properties. The new row's cells are plain.
    // The current cell keeps its row number. Fixed rows cannot be inserted or removed, and the
    // last non-fixed row cannot be removed.
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int index);

    // First non-fixed row shown at the top; setting it scrolls.
    int TopRow() const;
    void setTopRow(int row);

    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    GridAlign ColAlignment(int col) const;
    void setColAlignment(int col, GridAlign align);  // cells without an alignment of their own

    // Cell properties: read from the current cell; set on the current cell or, with FillStyle
    // Repeat, on every selected cell.
    GridFillStyle FillStyle() const { return fill_style_; }
    void setFillStyle(GridFillStyle style) { fill_style_ = style; }
    GridAlign CellAlignment() const;
    void setCellAlignment(GridAlign align);
    QColor CellBackColor() const;
    void setCellBackColor(const QColor& color);
    QColor CellForeColor() const;
    void setCellForeColor(const QColor& color);
    QString CellFontName() const;
    void setCellFontName(const QString& name);
    double CellFontSize() const;  // points
    void setCellFontSize(double points);
    bool CellFontBold() const;
    void setCellFontBold(bool bold);
    bool CellFontItalic() const;
    void setCellFontItalic(bool italic);
    bool CellFontUnderline() const;
    void setCellFontUnderline(bool underline);

    // Where a cell lies, in pixels of this widget (for placing an editor over it); an empty
    // rectangle for a hidden cell. A cell scrolled out of sight lies outside the scrolled area.
    QRect cellRect(int row, int col) const;

    // The size in pixels at which the grid shows its fixed rows and columns and the first rows
    // and cols of the others (rows of the default height where it has fewer), with its frame and
    // both scroll bars: the least size that shows a few rows of a table to work in.
    QSize size_showing(int rows, int cols) const;

    // Tab's move (Shift+Tab's with backward): the current cell goes to the next shown cell of
    // its row, else to the first of the next row (backward: the previous one, else the last of
    // the previous row); at the grid's last (first) cell it stays. The events fire as for an
    // arrow key. The windows' in-cell editors move on by it.
    void tab_to_cell(bool backward);

    int MouseRow() const { return mouse_row_; }
    int MouseCol() const { return mouse_col_; }

signals:
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void KeyDown(int& key_code, int shift);
    void KeyPress(int& key_ascii);
    void KeyUp(int& key_code, int shift);
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void Click();
    void DblClick();

private:
    friend class GridTable;
    friend class GridPane;

    struct CellRange {
        int top, left, bottom, right;
    };

    void check_row(int row) const;
    void check_col(int col) const;
    // Moves the current cell and the selection's other corner, firing the events.
    void move_to(int row, int col, int row_sel, int col_sel);
    void sync_selection();
    CellRange selection() const;
    bool selection_holds(int row, int col) const;
    // A right press at the cell: what it points at becomes current unless the selection holds it.
    void point_at(int row, int col);
    CellRange fill_range() const;
    // Changes the properties of every cell FillStyle reaches.
    template <typename Change>
    void change_cell_styles(Change change);
    // Changes the font of every cell FillStyle reaches, starting from each cell's own font.
    template <typename Change>
    void change_cell_fonts(Change change);

    // The current cell's colour, or its view's where it has none of its own.
    QColor cell_color(const std::optional<QColor>& own, QPalette::ColorRole view_role) const;
    QFont cell_font(int row, int col) const;
    QTableView* view_for(int row, int col) const;
    // Repaints a cell where it shows, once control is back in the event loop: finding where
    // a cell lies costs more than writing it, so a loader's writes are gathered and cells out
    // of sight cost nothing.
    void repaint_cell(int row, int col);
    void repaint_cells();  // all that shows
    void repaint_range(const CellRange& range);
    void request_repaint();
    void repaint_requested();

    int col_pixels(int col) const;
    int row_pixels(int row) const;
    template <typename Visit>
    void for_each_view(Visit visit) const;
    void apply_col(int col);
    void apply_row(int row);
    void layout_panes();
    void position_panes();

    // Input from the table and the fixed panes.
    void key_pressed(QKeyEvent* event);
    void key_released(QKeyEvent* event);
    bool navigate(int key_code, int shift);
    int page_rows() const;
    void mouse_event(QMouseEvent* event, QAbstractItemView* view, bool in_cells);

    GridModel* model_ = nullptr;       // the cells, shown by the table and the panes
    GridFixedRowsModel* fixed_rows_model_ = nullptr;  // the fixed rows, for the panes that show them
    GridTable* table_ = nullptr;
    GridPane* top_pane_ = nullptr;     // fixed rows over the scrolled columns
    GridPane* left_pane_ = nullptr;    // fixed columns beside the scrolled rows
    GridPane* corner_pane_ = nullptr;  // fixed rows of the fixed columns

    std::vector<int> col_width_;   // twips
    std::vector<int> row_height_;  // twips
    int default_row_height_ = 0;   // twips, from the font
    int fixed_rows_ = 1;
    int fixed_cols_ = 1;
    int row_ = 1, col_ = 1, row_sel_ = 1, col_sel_ = 1;
    GridFillStyle fill_style_ = GridFillStyle::Single;
    int mouse_row_ = -1, mouse_col_ = -1;
    bool selecting_ = false;          // a left-button drag extends the selection
    bool after_double_click_ = false;  // the release that ends a double click is no Click
    std::vector<std::pair<int, int>> cells_to_repaint_;  // (row, column)
    bool repaint_all_ = false;
    bool repaint_requested_ = false;
};

}  // namespace kes
