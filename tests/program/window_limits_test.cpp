// The limits on open problem windows (10 in all, 3 of them data tables) refuse only what would
// open a new window of a kind at its limit, on every path that opens one, and say which windows
// to close: the toolbar, File > New, the main window's Open, a problem window's own Open handing
// another kind's file on, and the table of a differential solve.

#include "tests/program/program_test_support.h"

#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "nle/frmNLE.h"
#include "table/frmRGT.h"

#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>

namespace {

const QString kRemoveSome =
    QStringLiteral("Please remove some Kestrane problem documents before choosing this option.");
const QByteArray kNonlinearFile = "Roots |KESVER05_1\r\nf(x) = x^2 - 4 #\r\nx(min)=0, x(max)=5\r\n";
const QString kCloseATable = QStringLiteral("close 1 of the 3 data table windows open");

class WindowLimits : public ProgramTest {
protected:
    template <typename Window>
    QList<Window*> windows() const
    {
        QList<Window*> found;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList())
            if (auto* w = qobject_cast<Window*>(frame->widget())) found << w;
        return found;
    }

    // File > Open of the main window, choosing path.
    void open_from_main_window(const QString& path)
    {
        dialogs.open_answers.push_back(kes::ScriptedDialogs::chosen(path));
        main_window->mnuFileItem(2)->trigger();
        settle();
    }

    // The differential sample 2 integrated with its table on, in a new window.
    void solve_with_table()
    {
        press_toolbar_button("DEQ");
        auto* deq = active<kes::frmDEQ>();
        ASSERT_NE(deq, nullptr);
        deq->mnuSample2_Click();
        deq->chkTable->setChecked(true);
        deq->chkGraph->setChecked(false);
        deq->chkReport->setChecked(true);
        deq->mnuSolutionItem_Click(1);
        settle();
    }

    QStringList message_texts() const { return kes::test::message_texts(dialogs); }
};

// Three integrations with their tables on fill the data table limit; after that only what opens a
// table is refused, telling which windows to close, and nothing else is.
TEST_F(WindowLimits, ResultTablesStopOnlyWhatOpensAnotherTable)
{
    kes::install_numerics_hooks();
    for (int i = 0; i < 3; ++i) solve_with_table();
    ASSERT_EQ(windows<kes::frmRGT>().size(), 3);
    ASSERT_TRUE(message_texts().isEmpty()) << message_texts().join("|").toStdString();

    // A nonlinear problem, a report and a problem of another kind open as before.
    const QString nonlinear = write_temp_file("roots.kes", kNonlinearFile);
    const QString report = write_temp_file("old.rtf", "{\\rtf1 Old report\\par }");
    const QString table = write_temp_file("data.kes", "Data\r\n2 2\r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n");
    for (const QString& path : {nonlinear, report}) open_from_main_window(path);
    EXPECT_TRUE(message_texts().isEmpty()) << message_texts().join("|").toStdString();
    ASSERT_EQ(windows<kes::frmNLE>().size(), 1);
    EXPECT_EQ(windows<kes::frmNLE>().front()->problem_path, nonlinear);

    // A table file needs a fourth table: the chooser was shown, and its refusal names the file.
    const int opens = static_cast<int>(dialogs.opens.size());
    open_from_main_window(table);
    EXPECT_EQ(static_cast<int>(dialogs.opens.size()), opens + 1);
    EXPECT_EQ(message_texts(), QStringList{kRemoveSome + "\rThe file " + table +
                                           " opens in a new data table window: " + kCloseATable +
                                           " to make room for it."});
    EXPECT_EQ(windows<kes::frmRGT>().size(), 3);

    // The same from a problem window's own Open, which hands another kind's file on.
    dialogs.messages.clear();
    dialogs.open_answers.push_back(kes::ScriptedDialogs::chosen(table));
    windows<kes::frmNLE>().front()->nles_open(false, QString());
    settle();
    ASSERT_EQ(message_texts().size(), 1);
    EXPECT_TRUE(message_texts().front().startsWith(kRemoveSome + "\rThe file " + table));
    EXPECT_EQ(windows<kes::frmNLE>().front()->problem_path, nonlinear) << "the window keeps its own problem";

    // With a table in front, the file opens into it: no window is added.
    dialogs.messages.clear();
    kes::frmRGT* front_table = windows<kes::frmRGT>().front();
    main_window->show_window(front_table);
    open_from_main_window(table);
    EXPECT_TRUE(message_texts().isEmpty()) << message_texts().join("|").toStdString();
    EXPECT_EQ(front_table->table_path(), table);

    // File > New of a table would open a fourth one too.
    main_window->mnuFileItemP(3)->trigger();
    settle();
    EXPECT_EQ(message_texts(),
              QStringList{"Only 3 concurrent table regression and analysis problem forms are allowed. \rClose 1 of "
                          "the 3 data table windows open to make room for a new one."});
    EXPECT_EQ(windows<kes::frmRGT>().size(), 3);

    // A fourth integration shows its report without the table, and says why.
    dialogs.messages.clear();
    const int reports = static_cast<int>(main_window->findChildren<kes::frmSolution*>().size());
    solve_with_table();
    EXPECT_EQ(message_texts(), QStringList{"The results are not shown in a table: " + kCloseATable +
                                           " and solve again to see them in one."});
    EXPECT_EQ(windows<kes::frmRGT>().size(), 3);
    EXPECT_EQ(static_cast<int>(main_window->findChildren<kes::frmSolution*>().size()), reports + 1);
}

// At ten problem windows a report opens, and a problem whose kind the active window has goes into
// it; a problem that needs its own window is refused, naming all the kinds that count.
TEST_F(WindowLimits, TenProblemWindowsStopOnlyAFileThatNeedsAWindowOfItsOwn)
{
    for (int i = 0; i < 10; ++i) press_toolbar_button("NLE");
    const QString nonlinear = write_temp_file("roots.kes", kNonlinearFile);
    const QString differential =
        write_temp_file("decay.kes", "Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\nt(0)=0\r\ny(0)=1\r\nt(f)=1\r\n");
    const QString report = write_temp_file("old.txt", "KESTRANE Results\r\n");
    auto* active_nle = active<kes::frmNLE>();
    ASSERT_NE(active_nle, nullptr);
    open_from_main_window(nonlinear);
    EXPECT_EQ(active_nle->problem_path, nonlinear);
    open_from_main_window(report);
    EXPECT_TRUE(message_texts().isEmpty()) << message_texts().join("|").toStdString();
    open_from_main_window(differential);
    EXPECT_EQ(message_texts(),
              QStringList{kRemoveSome + "\rThe file " + differential +
                          " opens in a new differential equations window: close 1 of the 10 problem windows "
                          "(nonlinear, linear and differential equations, data tables, optimization) open to make "
                          "room for it."});
    EXPECT_TRUE(windows<kes::frmDEQ>().isEmpty());
}

}  // namespace
