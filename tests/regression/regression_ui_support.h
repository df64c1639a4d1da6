#pragma once

// A data table window carrying the regression part, with scripted dialogs, a fixed clock and a
// fresh configuration; the windows it opens (reports, graphs) are found among the top-level
// widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/SolutionCounters.h"
#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "graph/frmGraph.h"
#include "platform/Clock.h"
#include "platform/Grid.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "regression/RegressionPart.h"
#include "regression/frmREGnlr.h"
#include "table/frmRGT.h"
#include "tests/platform/test_support.h"
#include "tests/regression/regression_test_support.h"

class RegressionWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        kes::install_regression_part();
        open_new_window();
        ASSERT_NE(part, nullptr);
    }

    // A new data table window in place of every window open, as a test of one kind of regression
    // after another starts from.
    void open_new_window()
    {
        kes::test::delete_top_level_windows();
        window = new kes::frmRGT;
        window->show();
        QCoreApplication::processEvents();
        part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
    }

    // The regression tab at one of its pages (0 polynomial, 1 multiple linear, 2 nonlinear); the
    // polynomial page fits y over x.
    void show_regression_page(int page) const
    {
        show_tab(1);
        part->sstReg->setCurrentIndex(page);
        if (page == 0) {
            part->cmbPolDepVar->setCurrentText(QStringLiteral("y"));
            part->cmbPolIndepVar->setCurrentText(QStringLiteral("x"));
        }
    }

    // Runs the regression with no box expected: the text of its one report, or "" (a failure
    // added) when it did not open exactly one.
    QString solve_for_its_report()
    {
        dialogs.messages.clear();
        window->cmdSolve_Click();
        EXPECT_EQ(message_texts(), QStringList{});
        if (reports().size() != 1) {
            ADD_FAILURE() << reports().size() << " reports";
            return {};
        }
        return reports().first()->txtSolution->rtf_text();
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::install_regression_tabs({});
        TempConfigTest::TearDown();
    }

    // Names columns 1, 2, ... and fills their rows from row 1: columns[c] holds column c's cells.
    void table(const QStringList& names, const std::vector<QStringList>& columns) const
    {
        for (int c = 0; c < names.size(); ++c) {
            window->grdMain->setTextMatrix(0, c + 1, names[c]);
            const QStringList& cells = columns.at(static_cast<std::size_t>(c));
            for (int r = 0; r < cells.size(); ++r) window->grdMain->setTextMatrix(r + 1, c + 1, cells[r]);
        }
    }

    // Texts of column col, rows 1..n.
    QStringList column(int col, int n) const
    {
        QStringList texts;
        for (int r = 1; r <= n; ++r) texts << window->grdMain->TextMatrix(r, col);
        return texts;
    }

    // Shows tab 1, 2 or 3 as the user would, which fills it from the table.
    void show_tab(int tab) const { window->sstMainTable->setCurrentIndex(tab); }

    // Asks for every output: report, data and residual graphs, the model in the named column.
    void ask_every_output(const QString& model_column) const
    {
        part->chkReport->setChecked(true);
        part->chkGraph->setChecked(true);
        part->chkResiduals->setChecked(true);
        part->chkAddModelCol->setChecked(true);
        part->cmbModelCol->setCurrentText(model_column);
    }

    // The four ways the tab fits the line y = a0 + a1 x: the linear page, the multiple linear page
    // on x alone, and the nonlinear model by mrqmin and by L-M.
    static constexpr const char* kLineFitKinds[] = {"linear", "multiple", "nonlinear by mrqmin", "nonlinear by L-M"};

    // The report of the line fitted the given way (an index of kLineFitKinds) to the columns x and
    // y of a new window; "" (a failure added) when no one report opened.
    QString line_fit_report(int kind, const QStringList& xs, const QStringList& ys)
    {
        open_new_window();
        window->init_grid(2, std::max<int>(static_cast<int>(xs.size()), 20));
        table({"x", "y"}, {xs, ys});
        show_regression_page(std::min(kind, 2));
        if (kind == 0) {
            select_only(part->lstPolDegree, {0});
        } else if (kind == 1) {
            part->cmbMLDepVar->setCurrentText(QStringLiteral("y"));
            part->cmbMLDepVar_Click();
            for (int i = 0; i < part->lstMLIndepVars->count(); ++i)
                part->lstMLIndepVars->item(i)->setSelected(part->lstMLIndepVars->item(i)->text() == "x");
        } else {
            enter_model(QStringLiteral("y"), QStringLiteral("a0 + a1*x"));
            part->cmbNLRMethod->setCurrentIndex(kind - 2);
            guesses({"1", "1"});
        }
        part->chkReport->setChecked(true);
        return solve_for_its_report();
    }

    // Enters the nonlinear model through the dialog.
    void enter_model(const QString& dependent, const QString& model)
    {
        ASSERT_TRUE(with_dialog<kes::frmREGnlr>([this] { part->cmdEnterNLR_Click(); }, [&](kes::frmREGnlr& d) {
            d.cmbDepVar->setCurrentText(dependent);
            d.txtModel->setText(model);
            d.cmdDone_Click();
            EXPECT_FALSE(d.isVisible()) << message_texts().join(u'|').toStdString();
        }));
    }

    // The initial guesses of the nonlinear model's parameters, from the first.
    void guesses(const QStringList& texts)
    {
        for (int r = 1; r < window->grdNlrGuess->Rows(); ++r) window->grdNlrGuess->setTextMatrix(r, 1, texts.value(r - 1));
    }

    // Selects exactly the given rows of a multi-select list.
    static void select_only(QListWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (const int row : rows) list->item(row)->setSelected(true);
    }

    static void select_only(kes::DegreeList* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (const int row : rows) list->setSelected(row, true);
    }

    static QStringList items(const kes::DegreeList* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->model()->index(i, 0).data().toString();
        return texts;
    }

    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }

    static QStringList items(const QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }

    QStringList message_texts() const
    {
        QStringList texts;
        for (const kes::MessageBoxRequest& m : dialogs.messages) texts << m.text;
        return texts;
    }

    template <typename W>
    static QList<W*> windows_of_kind()
    {
        QList<W*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* kind = qobject_cast<W*>(w); kind && kind->isVisible()) found << kind;
        return found;
    }

    static QList<kes::frmSolution*> reports() { return windows_of_kind<kes::frmSolution>(); }

    // The graph window of that caption, or nullptr.
    static kes::frmGraph* graph(const QString& caption)
    {
        for (kes::frmGraph* g : windows_of_kind<kes::frmGraph>())
            if (g->state().graph_caption == caption) return g;
        return nullptr;
    }

    static QStringList graph_captions()
    {
        QStringList captions;
        for (kes::frmGraph* g : windows_of_kind<kes::frmGraph>()) captions << g->state().graph_caption;
        captions.sort();
        return captions;
    }

    static QStringList report_captions()
    {
        QStringList captions;
        for (kes::frmSolution* r : reports()) captions << r->windowTitle();
        captions.sort();
        return captions;
    }

    // Runs command while a modal dialog of type D is open and acts on it; false when none opened.
    template <typename D>
    static bool with_dialog(const std::function<void()>& command, const std::function<void(D&)>& act)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
                opened = true;
                act(*dialog);
                if (dialog->isVisible()) dialog->reject();
            }
        });
        command();
        QCoreApplication::processEvents();
        return opened;
    }

    kes::ScriptedDialogs dialogs;
    kes::FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30))};
    kes::frmRGT* window = nullptr;
    kes::RegressionPart* part = nullptr;
};
