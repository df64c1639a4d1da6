#pragma once

#include "app/ClosingQuestion.h"
#include "app/MenuItems.h"
#include "app/NumberCellKeys.h"
#include "app/RecentFilesMenu.h"
#include "app/WorkingArea.h"
#include "numerics/NR_Types.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace kes {

class CellTextGauge;
class Grid;
class frmRGT;
class FormulaCache;
class PastedBlock;
struct TableFileContent;

// ---- The regression and analysis tabs ---------------------------------------------------------
//
// Tabs 1 to 3 of the data table window (regression, analysis, scatter graph) belong to the
// regression library, which installs a factory before the program starts. Every new window
// asks the factory for its own part, which builds its controls into tab_page(1) to tab_page(3)
// and works on the window's table. Without an installed factory the tabs stay empty, and the
// window still keeps a table file's model line and guesses (txtNoneLinearModel, grdNlrGuess), so
// that they are written back unchanged.
//
// What the part uses of the window: grdMain (names in row 0, cells as texts), the tab set-up
// flags regre_was_initialized and analy_was_initialized (it sets them when it has filled its
// tabs; the table part clears them when the table changes), calc_num_digits and the formula
// store with put_underlines_for_formula_column_captions (a fitted model written back as a
// formula column), table_title, set_table_saved, cmdSolve, and the model's controls and lists
// below. It keeps its own expression object for the model's syntax check.
class RegressionTabs {
public:
    virtual ~RegressionTabs() = default;

    // Fills the regression tab's lists from the table and sets regre_was_initialized when it did.
    virtual void initialize_regression() = 0;
    // Fills the analysis and graph tabs and sets analy_was_initialized when it did.
    virtual void initialize_analysis() = 0;
    // The Solve button of tabs 1 to 3 (also F5 on those tabs).
    virtual void cmdSolve_Click() = 0;
    // Splits the model into functions, table columns and parameters: fills model_params and
    // model_indep_vars and rebuilds grdNlrGuess, keeping a listed guess for a parameter of the
    // same name.
    virtual void build_grdNlrGuess(const QString& model, const QString& dep_var) = 0;
    // Where the inner tab set of tab 1 (sstReg) or tab 2 (sstAnalysis) lies in its page, in
    // twips; an empty rectangle for other tabs. The window keeps itself large enough for it.
    virtual QRect tab_set_rect(int tab) const = 0;
    // The window has loaded: each inner tab set goes to its first page.
    virtual void Form_Load() = 0;
};

using RegressionTabsFactory = std::function<std::unique_ptr<RegressionTabs>(frmRGT& window)>;
// Installs (or, with an empty function, removes) the factory; windows made later use it.
void install_regression_tabs(RegressionTabsFactory factory);

// ---- The data table window --------------------------------------------------------------------
//
// A child window of the main window holding a table of named numeric columns in grdMain, some of
// them formula columns computed from others, on tab 0 of sstMainTable. Several may be open at once.
//
// The grid: row 0 the column names, column 0 the row numbers ("01", "02", ..., "100"); data cells
// are rows 1 .. Rows - 1 and columns 1 .. Cols - 1, every cell a text ("" is an empty cell).
// A new table names column c "C" and c in at least two digits (C01, ..., C100).
//
// The formula store: entry c (1-based) holds the formula of column c as typed (only the
// expression, over other columns' names), or "" for a plain data column. It always has at least
// Cols - 1 entries. A formula column's header is dark blue and underlined
// (put_underlines_for_formula_column_captions); its cells hold computed texts, "$Err!" where the
// evaluation failed, and are never typed or pasted into.
//
// Windows that fill a table directly (the differential equations results) make it with
// frmMDIKestrane::new_window(WindowKind::RGT), size and fill grdMain (Rows, Cols, widths,
// alignments, TextMatrix) and clear the formula store with redim_col_transpose_functions(Cols,
// false). A table filled so has no title, no path and counts as saved.
class frmRGT : public QMainWindow, public WorkingArea, public ClosingQuestion {
    Q_OBJECT

public:
    // A few rows and columns of the table below its strip and tabs.
    QSize working_size() const override;

    // Sizes in twips.
    static constexpr int kClientWidth = 11175;
    static constexpr int kClientHeight = 7140;
    static constexpr int kStripHeight = 640;  // the strip above the tab control
    static constexpr int kRowNumberWidth = 460;
    static constexpr int kDataColWidth = 1100;
    static constexpr int kDefaultDigits = 10;

    // Loaded, not shown: Form_Load runs here.
    explicit frmRGT(QWidget* parent = nullptr);
    ~frmRGT() override;

    QSize sizeHint() const override;

    // ---- Public fields, each with a get and a set
    // Significant digits of computed values (format_number_digits width); 10 when loaded.
    int calc_num_digits() const { return calc_num_digits_; }
    void set_calc_num_digits(int digits) { calc_num_digits_ = digits; }
    // The tab set-up flags: the analysis and graph tabs, and the regression tabs, were filled
    // from the table as it stands. The table part clears them whenever the table may change.
    bool analy_was_initialized() const { return analy_was_initialized_; }
    void set_analy_was_initialized(bool filled) { analy_was_initialized_ = filled; }
    bool regre_was_initialized() const { return regre_was_initialized_; }
    void set_regre_was_initialized(bool filled) { regre_was_initialized_ = filled; }

    // ---- The formula store
    // Re-dimensions the store to 1..i; with p the entries 1..min(old, i) stay, else all are "".
    void redim_col_transpose_functions(int i, bool p);
    // The formula of column col (1 .. upper bound); "" for a plain column.
    QString get_col_transpose_functions(int col) const;
    // Stores formula for column col exactly as given (no trimming, no check).
    void set_col_transpose_functions(int col, const QString& formula);
    // The store's upper bound.
    int col_transpose_count() const { return static_cast<int>(col_transpose_functions_.size()) - 1; }
    // Marks the header row: formula columns dark blue and underlined, the others black and plain.
    // Leaves cell (1, 1) current.
    void put_underlines_for_formula_column_captions();

    // Reads a table file: from path with use_given_name, else from the file chosen in the Open
    // dialog. A file that is not a table goes to open_file. The whole file is read and checked
    // before anything changes; a failed read leaves the window as it was. True when the window
    // took the file.
    bool file_open(bool use_given_name, const QString& path);

    // Gives column col the new name when it is a valid variable name and unique among the
    // columns, and rewrites the other columns' formulas for it. True when the name changed. An
    // empty name is refused without a message; the other refusals are told.
    bool change_column_name(const QString& new_name, int col);

    // Sizes the grid for cols data columns and rows data rows, empties the formula store and
    // writes the default names and row numbers. Cell texts are kept.
    void init_grid(int cols, int rows);

    // Recomputes the formula cells of row cur_row other than column cur_col, after cell
    // (cur_row, cur_col) changed. Each reference to a column is put in as that cell's text in
    // parentheses; a formula that refers to an empty cell gives an empty cell, one that fails
    // "$Err!". One pass from left to right; the table is not marked unsaved.
    void check_other_transpose_columns(int cur_row, int cur_col);
    // The prepared formulas of that recomputation; a FormulaCache::Batch over a long run of
    // recomputations (a whole column) spares it checking the column names at every row.
    FormulaCache& formula_cache() { return *formulas_; }

    // ---- The regression part (see RegressionTabs); without one installed these do nothing,
    // except that build_grdNlrGuess keeps the guesses the grid holds.
    void build_grdNlrGuess(const QString& model, const QString& dep_var);
    void initialize_regression();
    void initialize_analysis();
    void cmdSolve_Click();
    RegressionTabs* regression_tabs() const { return regression_.get(); }

    // ---- Table state
    const QString& table_title() const { return table_title_; }
    const QString& table_path() const { return table_path_; }
    bool table_saved() const { return table_saved_; }
    // The regression part marks the table changed (model entered, guesses typed).
    void set_table_saved(bool saved) { table_saved_ = saved; }
    const RecentFiles& recent_files() const { return recent_.files(); }

    // ---- Controls
    QTabWidget* const sstMainTable;  // 0 "Data &Table", 1 "Regres&sion", 2 "A&nalysis", 3 "Prepare &Graph"
    Grid* const grdMain;
    QLabel* const lblGridCellPos;
    QLineEdit* const txtGridCell;
    QLabel* const lblFormula;
    std::array<QLabel*, 2> imgXV{};  // 0 cancel, 1 accept
    QPushButton* const cmdSolve;
    QWidget* const Image1;  // the background of the strip
    // The page of tab 0 to 3, for the controls of the regression part. Pages 1 to 3 place their
    // controls at fixed places and scroll when the window is too small to show them all.
    QWidget* tab_page(int tab) const;

    // The regression part's data that the table file carries: the nonlinear model (dependent
    // variable, "=", expression) and the parameter grid (row 0 headings; column 0 the name,
    // column 1 the initial guess). The window owns them; the regression part shows them.
    QLineEdit* const txtNoneLinearModel;
    Grid* const grdNlrGuess;
    // The model's parameter names and the table columns it uses, in order of first appearance.
    QStringList model_params;
    QStringList model_indep_vars;

    QMenu* const mnuFile;
    QMenu* const mnuPopup;  // never in the menu bar; opened by a right click on the grid
    QMenu* const mnuEdit;
    QMenu* const mnuRows;
    QMenu* const mnuColumns;
    QMenu* const mnuAlign;
    QMenu* const mnuFormat;
    QMenu* const mnuMatrix;
    QMenu* const mnuMatrixSolve;  // "Solve matrix", Matrix item 3
    QMenu* const mnuWindow;
    QMenu* const mnuSamples;
    QMenu* const mnuHelp;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuPopupItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuRowsItem(int index) const;
    QAction* mnuColsItem(int index) const;
    QAction* mnuAlignItem(int index) const;
    QAction* mnuFormatItem(int index) const;
    QAction* mnuMatrixItem(int index) const;
    QAction* mnuMatrixSolveItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuSamplesItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // ---- Operations of the table part
    void clear_all_cells();
    void style_data_cells();
    void style_header_row();
    // The main window's title and file panels show this table.
    void update_status_panels();
    // The note told beside the current cell where a key or command meets cells that their
    // columns' formulas write: "The cells of column B are worked out from its formula; " and the
    // consequence ("they are not typed").
    static QString formula_cells_note(const QStringList& column_names, const QString& consequence);
    // With changed, the tab set-up flags that are set become false.
    void invalidate_tab_setup(bool changed);
    // Recomputes every formula cell of every row from the numeric cells of its row.
    void recalculate_formula_columns();

    // Files (table file, New, Save, recent files). Each save leaves table_saved true only when
    // the file was written.
    // File > New: true when it went on (the question was not cancelled, a wanted save was made).
    bool new_table();
    void save_table();
    void save_table_as();
    void write_table_file(const QString& path);
    void add_recent_file(const QString& path);
    void refresh_recent_files_menu();
    void open_recent_file(int index);

    // Edit, Format and Align: 0 cut, 1 copy, 2 paste, 3 clear. True when a cell's text changed.
    bool grid_edit(int action);
    // Rewrites the selected cells that read as numbers in the number pattern.
    void format_selection(const QString& pattern);

    // Matrices: the selection read as a matrix (cells by their leading number). Overflow
    // raises RuntimeError.
    void read_selection_matrix(Mat& matrix, int& rows, int& cols) const;
    const Mat& matrix_a() const { return matrix_a_; }
    const Mat& matrix_b() const { return matrix_b_; }
    int a_rows() const { return a_rows_; }
    int a_cols() const { return a_cols_; }
    int b_rows() const { return b_rows_; }
    int b_cols() const { return b_cols_; }

    // The statistics report of every column, and the table as text on the clipboard.
    void column_statistics();
    void copy_table_as_text();

    // Examples.
    void make_random_sample();
    void load_sample_table(int n);

    // A cell never shows part of its text as if it were all of it (a cut "1.000E+300" reads
    // "1.000E+30"): the table's own writes (formats, formula values, pastes, typed cells, the
    // regression's model column) widen their columns to the widest text, and a text still too
    // long for its cell (an opened file's) ends in "...". Columns never narrow here. Every
    // column, columns first..last, or column col for one new text.
    void widen_columns_for_texts();
    void widen_columns_for_texts(int first, int last);
    void widen_column_for_text(int col, QAnyStringView text);

    // ---- Event handlers
    void Form_Activate();
    void Form_Resize();
    void Form_KeyDown(int& key_code, int shift);
    void sstMainTable_Click(int previous_tab);
    void grdMain_EnterCell();
    void grdMain_RowColChange();
    void grdMain_LeaveCell();
    void grdMain_KeyPress(int& key_ascii);
    void grdMain_KeyDown(int& key_code, int shift);
    void grdMain_MouseUp(int button, int shift, int x, int y);
    void txtGridCell_GotFocus();
    void txtGridCell_KeyPress(int& key_ascii);
    void txtGridCell_KeyUp(int& key_code, int shift);
    void imgXV_Click(int index);
    void imgXV_MouseDown(int index);
    void imgXV_MouseUp(int index);
    void mnuFile_Click();
    void mnuFileItem_Click(int index);
    void mnuEditItem_Click(int index);
    void mnuPopupItem_Click(int index);
    void mnuRowsItem_Click(int index);
    void mnuColsItem_Click(int index);
    void mnuAlignItem_Click(int index);
    void mnuFormatItem_Click(int index);
    void mnuMatrix_Click();
    void mnuMatrixItem_Click(int index);
    void mnuMatrixSolveItem_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuSamplesItem_Click(int index);
    void mnuHelpItem_Click(int index);

    // The picture shown by imgXV(index): "x_u", "x_d", "v_u" or "v_d".
    const QString& imgXV_picture(int index) const { return img_pictures_[static_cast<std::size_t>(index)]; }

    // The unsaved-changes question, Form_QueryUnload.
    bool ask_before_closing() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_menus();
    void Form_Load();
    // Form_QueryUnload: true when the window may close.
    bool Form_QueryUnload();
    void Form_Unload();

    // Asks question when the table is unsaved: true when the command may go on (No, or Yes and
    // the table was saved).
    bool saved_or_allowed_to_drop(const QString& question);
    // The settings' table size, as New gives it.
    void init_default_grid();
    void number_rows(int first, int last);
    void set_imgXV_picture(int index, const QString& key);
    void show_imgXV(bool shown);
    // Moves the current row from code, as Enter, Up and Down do, and sets RowSel to it.
    void move_to_row(int row);
    void accept_edit();
    void cancel_edit();
    void end_edit();
    // Ends an edit typed into the grid: the other formula cells of its row are recomputed.
    void end_typed_edit();
    // Goes on with typing in the editor box, which then holds text.
    void continue_in_box(const QString& text);
    bool column_has_formula(int col) const;
    // Puts the cell editor's text from the current cell.
    void reload_editor();
    void add_columns();
    void rename_current_column();
    void open_column_dialog();
    // True when a cell's text changed; a paste refused for its size changes none.
    bool paste_into_grid();
    // When the pasted block's first line names its columns over lines of readings: asks whether
    // to take it as the names of the columns from left on, the readings going from row top on;
    // on Yes the names to give them (column, valid and unique name), else none (the line is
    // pasted as it stands).
    std::optional<std::vector<std::pair<int, QString>>> offer_header_line(const PastedBlock& pasted, int top,
                                                                          int left);
    // Tells of the formula cells of the block that a Cut or Clear left showing a value.
    void tell_formula_cells_kept(int top, int left, int bottom, int right);
    void ask_calc_digits();
    void choose_cell_font();
    void choose_cell_color(bool back);
    void align_selection(int index);
    void solve_matrix(int index);
    // Applies a parsed table file to the window (the grid already emptied).
    void load_table_content(TableFileContent& content);
    void load_regression_part(const TableFileContent& content);
    void reset_regression_part();
    void run_sample(int index);
    // Grows the grid to at least rows data rows and cols data columns.
    void ensure_table_size(int rows, int cols);
    // Fills the current tab from the table when it was not filled since the table changed; a
    // command that replaces the table calls it at its end, so that the tab on view never offers
    // the old table's columns.
    void fill_current_tab();

    int calc_num_digits_ = kDefaultDigits;
    bool analy_was_initialized_ = false;
    bool regre_was_initialized_ = false;
    QString table_title_;
    QString table_path_;
    bool table_saved_ = true;
    std::vector<QString> col_transpose_functions_{QString()};  // element 0 unused
    QString edit_old_text_;
    int edit_row_ = 1;
    int edit_col_ = 1;
    bool cell_changed_ = false;
    CellFirstKey first_key_{*grdMain};  // which key typed on the grid begins a new value
    int previous_tab_ = 0;
    int pressed_picture_ = -1;  // imgXV index under a held mouse button
    std::array<QString, 2> img_pictures_;

    // The stored matrices A and B and the last result C (1-based).
    Mat matrix_a_, matrix_b_, matrix_c_;
    int a_rows_ = 0, a_cols_ = 0, b_rows_ = 0, b_cols_ = 0, c_rows_ = 0, c_cols_ = 0;

    std::unique_ptr<FormulaCache> formulas_;
    // Widths of texts in the grid's font, for widen_column_for_text.
    std::unique_ptr<CellTextGauge> gauge_;
    std::unique_ptr<RegressionTabs> regression_;
    std::array<QWidget*, 4> pages_{};

    MenuItems file_items_;
    MenuItems popup_items_;
    MenuItems edit_items_;
    MenuItems rows_items_;
    MenuItems cols_items_;
    MenuItems align_items_;
    MenuItems format_items_;
    MenuItems matrix_items_;
    MenuItems matrix_solve_items_;
    MenuItems window_items_;
    MenuItems samples_items_;
    MenuItems help_items_;
    RecentFilesMenu recent_;
};

// The name a new table gives column col: "C" and at least two digits (C01, C12, C100).
QString default_column_name(int col);

// Registers the window with the window-kind registry: File > New, the toolbar and open_file
// reach it; a table file opens through file_open(true, path).
void register_rgt_window_kind();

}  // namespace kes
