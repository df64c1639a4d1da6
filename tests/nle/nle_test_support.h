#pragma once

#include "tests/platform/qstring_printer.h"
#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/clsParse.h"
#include "nle/frmNLE.h"
#include "nle/frmNleEE.h"
#include "nle/frmNleNE.h"
#include "numerics/NR_Hooks.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <initializer_list>


// A grid row as the tests write and read it: equation, guess, comment.
struct Row {
    QString equation;
    QString guess = {};
    QString comment = {};
    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << '{' << row.equation.toStdString() << " | " << row.guess.toStdString() << " | "
               << row.comment.toStdString() << '}';
}

// A fresh configuration folder, scripted dialogs and clipboard, the main window shown and one
// nonlinear equations window inside it, active. Every window left over is deleted afterwards.
class NleWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        kes::register_nle_window_kind();
        window = new_window();
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        TempConfigTest::TearDown();
    }

    kes::frmNLE* new_window()
    {
        auto* w = static_cast<kes::frmNLE*>(main_window->new_window(kes::WindowKind::NLE));
        main_window->show_window(w);
        QCoreApplication::processEvents();
        return w;
    }

    kes::Grid& grid() const { return *window->grdRoots; }

    // Writes the rows from row 1 on, as the editors would have, and runs the analysis.
    void put_rows(std::initializer_list<Row> rows, const QString& lower = {}, const QString& upper = {})
    {
        int i = 0;
        for (const Row& row : rows) {
            ++i;
            if (i >= grid().Rows()) grid().setRows(i + 1);
            grid().setTextMatrix(i, 0, QString::number(i));
            grid().setTextMatrix(i, 1, row.equation);
            grid().setTextMatrix(i, 2, row.guess);
            grid().setTextMatrix(i, 3, row.comment);
        }
        window->update_num_vars();
        window->txtnle_min_ini_guess->setText(lower);
        window->txtnle_max_ini_guess->setText(upper);
    }

    Row row(int i) const { return {grid().TextMatrix(i, 1), grid().TextMatrix(i, 2), grid().TextMatrix(i, 3)}; }

    // Rows 1 to the last equation.
    QList<Row> equations() const
    {
        QList<Row> rows;
        for (int i = 1; i <= window->count_equations(); ++i) rows << row(i);
        return rows;
    }

    QStringList numbers() const
    {
        QStringList n;
        for (int i = 1; i < grid().Rows(); ++i) n << grid().TextMatrix(i, 0);
        return n;
    }

    // The child windows of a kind in the order they were opened.
    template <typename Window>
    QList<Window*> children() const
    {
        QList<Window*> found;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = qobject_cast<Window*>(frame->widget())) found << child;
        return found;
    }

    QList<kes::frmSolution*> reports() const { return children<kes::frmSolution>(); }

    QStringList message_texts() const
    {
        QStringList texts;
        for (const kes::MessageBoxRequest& m : dialogs.messages) texts << m.text;
        return texts;
    }

    // Runs the command, which opens an editor of type Editor modally; act then works the open
    // editor and closes it. False when no such editor opened. An editor of another type, or one
    // that act left open, is cancelled, so that a wrong editor fails the test instead of
    // waiting for a hand that never comes.
    template <typename Editor>
    bool with_editor(const std::function<void()>& command, const std::function<void(Editor&)>& act)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* editor = qobject_cast<Editor*>(modal)) {
                opened = true;
                act(*editor);
            }
            if (auto* left_open = qobject_cast<kes::NleEquationDialog*>(modal); left_open && left_open->isVisible()) {
                ADD_FAILURE() << "an editor was left open";
                left_open->cmdCancel_Click();
            }
        });
        command();
        QCoreApplication::processEvents();  // a timer that found no editor has fired by now
        return opened;
    }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    kes::frmMDIKestrane* main_window = nullptr;
    kes::frmNLE* window = nullptr;
};

// The window with the numerical library's hooks installed, as the program runs its solves, and a
// parser of its own for checking answers.
class NleSolvingTest : public NleWindowTest {
protected:
    void SetUp() override
    {
        NleWindowTest::SetUp();
        kes::install_numerics_hooks();
    }
    void TearDown() override
    {
        kes::set_message_hook(nullptr);
        kes::set_progress_hook(nullptr);
        NleWindowTest::TearDown();
    }

    kes::clsParse parser;
};
