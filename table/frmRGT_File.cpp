// Table files, New, Save and Save As, and the recent-file list.

#include "table/frmRGT.h"

#include "app/ProblemFiles.h"
#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/TextFile.h"
#include "table/TableFile.h"
#include "table/TableFormulas.h"

#include <QLineEdit>

#include <algorithm>
#include <exception>

namespace kes {

namespace {

const QString kTableFilter = QStringLiteral("Kestrane table files (*.kes)|*.kes|All files (*.*)|*.*");
const QString kNotSavedQuestion = QStringLiteral("Data table not saved. Do you wish to save it now ?");

}  // namespace

void frmRGT::mnuFile_Click()
{
    mnuFileItem(2)->setEnabled(!table_saved_);
    recent_.show_in_menu();
}

void frmRGT::mnuFileItem_Click(int index)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    switch (index) {
    case 0:
        if (new_table()) fill_current_tab();
        break;
    case 1: file_open(false, QString()); break;
    case 2: save_table(); break;
    case 3: save_table_as(); break;
    case 5: copy_table_as_text(); break;
    case 7: close(); break;
    case 8:
        if (main_window) main_window->close_all();
        break;
    case 15:
        if (main_window) main_window->close();
        break;
    default:
        if (recent_.is_file_item(index)) open_recent_file(index);
        break;
    }
}

// ---- New --------------------------------------------------------------------------------------

bool frmRGT::new_table()
{
    if (!saved_or_allowed_to_drop(kNotSavedQuestion)) return false;
    init_default_grid();
    clear_all_cells();
    put_underlines_for_formula_column_captions();
    invalidate_tab_setup(true);  // the tabs show columns of a table that is gone
    // The empty table is a new one: nothing to save yet, and no file, so that its Save must not
    // write over the earlier table's file.
    table_path_.clear();
    table_saved_ = true;
    update_status_panels();
    return true;
}

// ---- Reading ----------------------------------------------------------------------------------

bool frmRGT::file_open(bool use_given_name, const QString& path)
{
    QString file_name = path;
    if (!use_given_name) {
        FileDialogRequest request;
        request.title = QStringLiteral("Open Table file");
        request.filter = kTableFilter;
        request.default_ext = QStringLiteral("kes");
        const FileDialogResult chosen = dialogs().open_file(request);
        if (chosen.cancelled || chosen.path.isEmpty()) return false;
        file_name = chosen.path;
    }

    // The whole file is read and checked before anything changes: a file that fails leaves the
    // table, its title, path and saved state as they were.
    TableFileContent content;
    TableFileRead read = TableFileRead::Failed;
    QString fault;
    {
        const BusyCursor busy;
        QByteArray bytes;
        if (!read_file_bytes(file_name, bytes)) {
            // A folder, or a file this user may not read, is there: only a missing one is not found.
            fault = read_refusal(file_name);
        } else {
            // A formula column's values take this window's digits as they are read.
            read = read_table_file(bytes, content, fault, calc_num_digits_);
            if (const std::optional<QString> refusal = title_line_refusal(content.title);
                read == TableFileRead::Table && refusal) {
                read = TableFileRead::Failed;
                fault = *refusal;
                content = {};
            }
        }
    }
    // The file's bytes are gone by now: a refused file of megabytes is not kept while its box is up.
    switch (read) {
    case TableFileRead::Table: break;
    case TableFileRead::NotATable:
        open_file(file_name);  // another kind of document: its own window takes it
        return false;
    case TableFileRead::Failed:
        tell_open_failed(file_name, fault, OpenFailureForm::Bracketed);
        return false;
    }

    if (!saved_or_allowed_to_drop(kNotSavedQuestion)) return false;
    // A file cut short opens with what it holds, as a table still to be saved.
    const QString ends_early = content.ends_early;
    {
        const BusyCursor busy;
        reset_regression_part();
        load_table_content(content);
        table_path_ = file_name;
        table_saved_ = ends_early.isEmpty();
        add_recent_file(file_name);
        update_status_panels();
    }
    if (!ends_early.isEmpty()) tell_file_ends_early(file_name, ends_early, QStringLiteral("table"));
    return true;
}

void frmRGT::load_table_content(TableFileContent& content)
{
    // A new table of the settings' size, or of the file's when that is larger; the file's columns
    // go to the grid as they were read.
    const int settings_cols = variant_to_int(setting_value(QStringLiteral("table_cols")));
    const int settings_rows = variant_to_int(setting_value(QStringLiteral("table_rows")));
    init_grid(std::max(settings_cols, content.width()), std::max(settings_rows, content.rows()));
    table_title_ = content.title;
    for (qsizetype i = 0; i < content.names.size(); ++i) {
        const int col = static_cast<int>(i) + 1;
        grdMain->setTextMatrix(0, col, content.names.at(i));
        grdMain->setColWidth(col, col_width_for_header(*grdMain, content.names.at(i), kDataColWidth));
        set_col_transpose_functions(col, content.formulas.at(i));
    }
    for (int col = 1; col < grdMain->Cols(); ++col) {
        const auto index = static_cast<std::size_t>(col) - 1;
        grdMain->setColumnTexts(col, 1, index < content.columns.size() ? std::move(content.columns[index]) : GridColumnTexts());
    }
    // The columns fit their texts as typing, pasting and the formulas made them fit.
    widen_columns_for_texts(1, content.width());
    load_regression_part(content);
    put_underlines_for_formula_column_captions();
}

void frmRGT::load_regression_part(const TableFileContent& content)
{
    if (!content.has_model_part) return;
    const QString model = content.model.value_or(QString());
    // The regression tab's lists are filled when the tab is first shown (its set-up flag is
    // clear); only a model to analyse needs the table's column names now.
    const bool has_model = !trim_blanks(model).isEmpty();
    if (has_model) initialize_regression();
    txtNoneLinearModel->setText(model);
    // An empty guesses line lists no parameter.
    const QStringList guesses =
        content.guesses && !content.guesses->isEmpty() ? content.guesses->split(u'\t') : QStringList();
    grdNlrGuess->setRows(static_cast<int>(guesses.size()) + 1);
    for (qsizetype i = 0; i < guesses.size(); ++i) {
        const QString& guess = guesses.at(i);
        const qsizetype equals = guess.indexOf(u'=');
        const int row = static_cast<int>(i) + 1;
        grdNlrGuess->setTextMatrix(row, 0, equals < 0 ? guess : guess.left(equals));
        grdNlrGuess->setTextMatrix(row, 1, equals < 0 ? QString() : guess.mid(equals + 1));
    }
    const qsizetype equals = model.indexOf(u'=');
    if (!has_model) return;
    if (equals >= 0)
        build_grdNlrGuess(model.mid(equals + 1), model.left(equals));
    else
        build_grdNlrGuess(model, QString());
}

// ---- Writing ----------------------------------------------------------------------------------

void frmRGT::save_table()
{
    if (table_saved_) return;
    if (table_path_.isEmpty())
        save_table_as();
    else
        write_table_file(table_path_);
}

void frmRGT::save_table_as()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save table File");
    request.filter = kTableFilter;
    request.default_ext = QStringLiteral("kes");
    request.file_name = table_path_;
    request.overwrite_prompt = true;
    const FileDialogResult chosen = dialogs().save_file(request);
    if (chosen.cancelled || chosen.path.isEmpty()) return;
    write_table_file(chosen.path);
}

void frmRGT::write_table_file(const QString& path)
{
    TableFileExtras extras;
    extras.title = table_title_.isEmpty() ? QStringLiteral("No Title ") : table_title_;
    extras.model = txtNoneLinearModel->text();
    for (int r = 1; r < grdNlrGuess->Rows(); ++r)
        extras.guesses << grdNlrGuess->TextMatrix(r, 0) + u'=' + grdNlrGuess->TextMatrix(r, 1);
    QString error;
    if (!save_file_atomically(path, table_file_bytes(*grdMain, col_transpose_functions_, extras), error)) {
        tell_save_failed(error);
        return;
    }
    table_title_ = extras.title;
    table_path_ = path;
    table_saved_ = true;
    add_recent_file(path);
    update_status_panels();
}

// ---- Recent files -----------------------------------------------------------------------------

void frmRGT::add_recent_file(const QString& path) { recent_.add(path); }

void frmRGT::refresh_recent_files_menu() { recent_.refresh(); }

void frmRGT::open_recent_file(int index)
{
    recent_.open_item(index, [this](const QString& path) { file_open(true, path); });
}

}  // namespace kes
