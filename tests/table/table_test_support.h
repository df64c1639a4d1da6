#pragma once

#include "tests/platform/qstring_printer.h"
#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "platform/ClipboardFake.h"
#include "platform/Clock.h"
#include "platform/Grid.h"
#include "platform/Twips.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "table/frmRGT.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>

#include <ostream>
#include <vector>

// Texts print as text in failure messages.

// A regression part that counts what the table asks of it, as the regression library's will.
class FakeRegressionTabs : public kes::RegressionTabs {
public:
    explicit FakeRegressionTabs(kes::frmRGT& window) : window_(window) {}

    void initialize_regression() override
    {
        ++regression_fills;
        window_.set_regre_was_initialized(true);
    }
    void initialize_analysis() override
    {
        ++analysis_fills;
        window_.set_analy_was_initialized(true);
    }
    void cmdSolve_Click() override { ++solves; }
    void build_grdNlrGuess(const QString& model, const QString& dep_var) override
    {
        built << model + u'|' + dep_var;
    }
    QRect tab_set_rect(int tab) const override
    {
        return tab == 1 ? QRect(100, 100, 6000, 4000) : QRect();
    }
    void Form_Load() override { ++loads; }

    int regression_fills = 0;
    int analysis_fills = 0;
    int solves = 0;
    int loads = 0;
    QStringList built;

private:
    kes::frmRGT& window_;
};

// A fresh configuration folder, the settings table, scripted dialogs, a fake clipboard and a
// fixed clock; the windows a test makes are deleted afterwards.
class TableWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        kes::install_regression_tabs({});
        TempConfigTest::TearDown();
    }

    // A new window, as File > New shows it (no main window around it).
    kes::frmRGT* new_window()
    {
        auto* window = new kes::frmRGT;
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Writes rows of texts from cell (row, col) on.
    static void put(kes::frmRGT& w, int row, int col, const std::vector<QStringList>& rows)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int j = 0; j < rows[i].size(); ++j)
                w.grdMain->setTextMatrix(row + static_cast<int>(i), col + j, rows[i][j]);
    }

    // Names columns 1, 2, ... and gives the named ones formulas ("" for a plain column).
    static void columns(kes::frmRGT& w, const QStringList& names, const QStringList& formulas = {})
    {
        for (int c = 0; c < names.size(); ++c) {
            w.grdMain->setTextMatrix(0, c + 1, names[c]);
            w.set_col_transpose_functions(c + 1, formulas.value(c));
        }
    }

    // Types the characters into the grid as keys (\b Backspace, \r Enter).
    static void type_into_grid(kes::frmRGT& w, const QString& keys)
    {
        for (const QChar c : keys) {
            const int key = c == u'\b' ? int(Qt::Key_Backspace) : c == u'\r' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            kes::test::press_key(w.grdMain->focusProxy(), key, Qt::NoModifier, QString(c));
        }
    }

    // The first text of the column that its width cuts, as "cut: " and the text; empty when every
    // text shows whole (with the cell's margins).
    static QString cut_text_in(const kes::frmRGT& w, int col)
    {
        const kes::Grid& grid = *w.grdMain;
        const int width = kes::twips_to_pixels(grid.ColWidth(col), grid.logicalDpiX());
        for (int row = 1; row < grid.Rows(); ++row) {
            const QString text = grid.TextMatrix(row, col);
            if (grid.fontMetrics().horizontalAdvance(text) + 6 > width) return "cut: " + text;
        }
        return QString();
    }

    static QStringList row_texts(const kes::frmRGT& w, int row, int first_col, int last_col)
    {
        QStringList texts;
        for (int c = first_col; c <= last_col; ++c) texts << w.grdMain->TextMatrix(row, c);
        return texts;
    }

    static void select(kes::frmRGT& w, int row, int col, int row_sel, int col_sel)
    {
        w.grdMain->setRow(row);
        w.grdMain->setCol(col);
        w.grdMain->setRowSel(row_sel);
        w.grdMain->setColSel(col_sel);
    }

    QStringList message_texts() const
    {
        QStringList texts;
        for (const kes::MessageBoxRequest& m : dialogs.messages) texts << m.text;
        return texts;
    }

    // The report windows shown so far, oldest first.
    static QList<kes::frmSolution*> reports()
    {
        QList<kes::frmSolution*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* report = qobject_cast<kes::frmSolution*>(w)) found << report;
        return found;
    }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    kes::FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
};
