#pragma once

#include "tests/platform/qstring_printer.h"
#include "app/SolutionCounters.h"
#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "leq/frmLEQ.h"
#include "platform/ClipboardFake.h"
#include "platform/Clock.h"
#include "platform/Grid.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <ostream>
#include <functional>
#include <vector>


// A main window with the linear equations window registered, scripted dialogs, a fake clipboard,
// a clock standing at a fixed moment and a fresh configuration folder. Windows left over are
// deleted afterwards.
class LeqWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        kes::register_leq_window_kind();
        kes::register_report_window_kind();
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        QCoreApplication::processEvents();
        kes::leq_solution_count = 0;
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        TempConfigTest::TearDown();
    }

    // A new linear equations window inside the main window, shown and active.
    kes::frmLEQ* new_leq()
    {
        auto* leq = static_cast<kes::frmLEQ*>(main_window->new_window(kes::WindowKind::LEQ));
        main_window->show_window(leq);
        QCoreApplication::processEvents();
        return leq;
    }

    // A window laid out for the rows given, each holding the coefficients and then the constant.
    kes::frmLEQ* leq_with(const std::vector<QStringList>& rows)
    {
        kes::frmLEQ* leq = new_leq();
        set_system(*leq, rows);
        return leq;
    }

    // Put in place as a test's starting state: the saved flag stays as it was.
    static void set_system(kes::frmLEQ& leq, const std::vector<QStringList>& rows)
    {
        const bool saved = leq.problem_saved();
        const int n = static_cast<int>(rows.size());
        leq.cmbNumEq->setCurrentIndex(n - kes::frmLEQ::kMinEquations);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n + 1; ++j) leq.grdMatrix->setTextMatrix(i, j, rows[i - 1].value(j - 1));
        leq.set_problem_saved(saved);
    }

    // Every cell of the grid below the header row, rows joined with "/" and cells with "|".
    static QString cells(const kes::frmLEQ& leq)
    {
        QStringList rows;
        for (int r = 1; r < leq.grdMatrix->Rows(); ++r) {
            QStringList row;
            for (int c = 1; c < leq.grdMatrix->Cols(); ++c) row << leq.grdMatrix->TextMatrix(r, c);
            rows << row.join(u'|');
        }
        return rows.join(u'/');
    }

    // The header row from column 1 on, joined with "|".
    static QString headers(const kes::frmLEQ& leq)
    {
        QStringList texts;
        for (int c = 1; c < leq.grdMatrix->Cols(); ++c) texts << leq.grdMatrix->TextMatrix(0, c);
        return texts.join(u'|');
    }

    QList<kes::frmSolution*> reports() const
    {
        QList<kes::frmSolution*> found;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* r = qobject_cast<kes::frmSolution*>(frame->widget())) found << r;
        return found;
    }

    QStringList message_texts() const
    {
        QStringList texts;
        for (const kes::MessageBoxRequest& m : dialogs.messages) texts << m.text;
        return texts;
    }

    QString panel(int n) const { return main_window->status_panel(n); }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    kes::FixedClock fixed_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0))};
    kes::frmMDIKestrane* main_window = nullptr;
};
