#pragma once

#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "deq/frmDEQ.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

// A grid row as a test gives it: equation, initial value, comment.
struct Row {
    QString equation = {};
    QString value = {};
    QString comment = {};
};

// A fresh configuration folder, the settings table, scripted dialogs and a fake clipboard; the
// differential equations windows a test makes are deleted afterwards, with the main window.
class DeqWindowTest : public TempConfigTest {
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
        TempConfigTest::TearDown();
    }

    // A new window, as File > New shows it (no main window around it).
    kes::frmDEQ* new_window()
    {
        auto* window = new kes::frmDEQ;
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // A window holding rows (from row 1) and the independent variable with its interval, typed
    // in (so the problem counts as changed).
    kes::frmDEQ* window_with(const std::vector<Row>& rows, const QString& indep = QStringLiteral("t"),
                             const QString& initial = QStringLiteral("0"), const QString& final = QStringLiteral("10"))
    {
        kes::frmDEQ* w = new_window();
        w->txtIndVar->setText(indep);
        w->txtInitVal->setText(initial);
        w->txtFinalVal->setText(final);
        put_rows(*w, rows);
        return w;
    }

    static void put_rows(kes::frmDEQ& w, const std::vector<Row>& rows)
    {
        kes::Grid& grid = *w.grdDiffEq;
        grid.setRows(std::max(static_cast<int>(rows.size()) + 1, kes::frmDEQ::kMinGridRows));
        for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 0, QString::number(r));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            grid.setTextMatrix(r, 1, rows[i].equation);
            grid.setTextMatrix(r, 2, rows[i].value);
            grid.setTextMatrix(r, 3, rows[i].comment);
        }
        w.update_num_vars();
    }

    // The equation column of rows 1 .. Rows - 1.
    static QStringList equations(const kes::frmDEQ& w)
    {
        QStringList texts;
        for (int r = 1; r < w.grdDiffEq->Rows(); ++r) texts << w.grdDiffEq->TextMatrix(r, 1);
        return texts;
    }

    static QStringList row_texts(const kes::frmDEQ& w, int row)
    {
        QStringList texts;
        for (int c = 0; c < 4; ++c) texts << w.grdDiffEq->TextMatrix(row, c);
        return texts;
    }

    static void select(kes::frmDEQ& w, int row, int col)
    {
        w.grdDiffEq->setRow(row);
        w.grdDiffEq->setCol(col);
    }

    // Runs action on the next modal dialog of type Dialog that opens; the dialog is cancelled
    // afterwards when the action left it open, so that no test can hang on it.
    template <typename Dialog>
    void on_next_dialog(std::function<void(Dialog&)> action)
    {
        QTimer::singleShot(0, [this, action] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<Dialog*>(modal);
            if (dialog) {
                ++dialogs_seen_;
                action(*dialog);
            } else {
                ADD_FAILURE() << "the expected dialog did not open";
            }
            if (modal && modal->isVisible()) static_cast<QDialog*>(modal)->reject();
        });
    }

    QStringList message_texts() const { return kes::test::message_texts(dialogs); }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    int dialogs_seen_ = 0;
};
