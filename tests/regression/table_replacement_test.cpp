// A table replaced (Examples, File > New, File > Open) while the regression, analysis or graph tab
// is current: the next Solve works on the new table or refuses, never on the old table's columns.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>

#include "app/basGeneral_Lib.h"
#include "tests/regression/regression_ui_support.h"

namespace {

using TableReplacement = RegressionWindowTest;

// The heat capacity example as a table file: T and Cp, 18 rows.
QString heat_capacity_file(const QString& folder)
{
    const QString path = folder + QStringLiteral("/heat.kes");
    QString text = QStringLiteral("Heat capacity\r\n18  2 \r\nT\tCp\r\n");
    const char* const rows[] = {"118.99\t10.79", "120.76\t10.8",  "122.71\t10.86", "125.48\t10.93", "127.31\t10.99",
                                "130.06\t10.96", "132.41\t10.98", "135.89\t11.03", "139.02\t11.08", "140.25\t11.1",
                                "145.61\t11.19", "153.45\t11.25", "158.03\t11.4",  "162.72\t11.61", "167.67\t11.69",
                                "172.86\t11.91", "177.52\t12.07", "182.09\t12.32"};
    for (const char* row : rows) text += QLatin1String(row) + QStringLiteral("\r\n");
    text += QStringLiteral("*\r\n\r\n\r\n");
    kes::test::put_file(path, text.toUtf8());
    return path;
}

TEST_F(TableReplacement, SolveAfterExamplesNewOrOpenUsesTheNewTableOnEveryTab)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString table_file = heat_capacity_file(folder.path());
    const QString empty_table = QStringLiteral(
        "Data has not been entered properly to the table.\rYou must fill in at least two columns starting the first "
        "row, without leaving blank cells between rows.");

    struct Command {
        const char* what;
        std::function<void(kes::ScriptedDialogs&, kes::frmRGT&)> run;
        bool empties;  // the new table is empty: Solve refuses
    };
    const Command commands[] = {
        {"Examples, heat capacity", [](kes::ScriptedDialogs&, kes::frmRGT& w) { w.mnuSamplesItem(3)->trigger(); }, false},
        {"File > New", [](kes::ScriptedDialogs&, kes::frmRGT& w) { w.mnuFileItem(0)->trigger(); }, true},
        {"File > Open",
         [&table_file](kes::ScriptedDialogs& d, kes::frmRGT& w) {
             d.open_answers.push_back(kes::ScriptedDialogs::chosen(table_file));
             w.mnuFileItem(1)->trigger();
         },
         false},
    };
    for (const Command& command : commands) {
        for (const int tab : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << command.what << " on tab " << tab);
            kes::test::delete_top_level_windows();
            window = new kes::frmRGT;
            window->show();
            part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
            dialogs.messages.clear();

            // The old table: heat of hardening, 13 rows of Wpc1 .. Wpc4 and hard_heat.
            window->mnuSamplesItem(4)->trigger();
            show_tab(tab);
            QWidget* focus = tab == 1 ? static_cast<QWidget*>(part->lstPolDegree)
                                      : tab == 2 ? static_cast<QWidget*>(part->cmbIndepVar) : part->lstGraphYVars;
            focus->setFocus();

            command.run(dialogs, *window);
            // Opening a file shows the table itself; F5 there runs nothing, and the tab is shown
            // again to solve.
            if (window->sstMainTable->currentIndex() == 0) {
                kes::test::press_key(window->grdMain->focusProxy(), Qt::Key_F5);
                EXPECT_TRUE(reports().isEmpty());
                EXPECT_TRUE(graph_captions().isEmpty());
                show_tab(tab);
                focus->setFocus();
            }
            kes::test::press_key(focus, Qt::Key_F5);

            if (command.empties) {
                EXPECT_EQ(message_texts(), QStringList{empty_table});
                EXPECT_TRUE(reports().isEmpty());
                EXPECT_TRUE(graph_captions().isEmpty());
                continue;
            }
            ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
            if (tab == 1) {
                ASSERT_EQ(reports().size(), 1);
                const QString rtf = reports().first()->txtSolution->rtf_text();
                EXPECT_TRUE(rtf.contains(QStringLiteral("{\\cf6 Cp = a0 + a1*T}"))) << rtf.toStdString();
                EXPECT_TRUE(rtf.contains(QStringLiteral(" Number of observations = 18\\par ")));
            } else if (tab == 2) {
                // Interpolation at the middle row's T, 139.02: that row's Cp.
                EXPECT_EQ(part->lblN->text(), QStringLiteral("N = 18"));
                EXPECT_EQ(part->txtDepVal->text(), kes::format_number(11.08));
            } else {
                ASSERT_EQ(graph_captions(), QStringList{"Scatter points graph"});
                const kes::GraphState& graph = windows_of_kind<kes::frmGraph>().first()->state();
                EXPECT_EQ(graph.curve_names.at(1), QStringLiteral("T"));
                EXPECT_EQ(graph.n_points, 18);
            }
        }
    }
}

TEST_F(TableReplacement, AListEntryThatNamesNoColumnIsRefusedNotReadAsRowNumbers)
{
    // The lists were filled while the first column was x; it is renamed behind the tab's back.
    const struct {
        int tab;
        int page;  // of the regression tab
        QString message;
    } cases[] = {
        {1, 0, QStringLiteral("Invalid data entry : \r'x' is not a column of the table.")},
        {1, 1, QStringLiteral("Invalid data entry : \r'x' is not a column of the table.")},
        {2, 0, QStringLiteral("'x' is not a column of the table.")},
        {3, 0, QStringLiteral("'x' is not a column of the table.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " page " << c.page);
        kes::test::delete_top_level_windows();
        window = new kes::frmRGT;
        window->show();
        part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
        dialogs.messages.clear();
        table({"x", "y"}, {{"1", "2", "3", "4"}, {"3", "5", "8", "9"}});
        show_tab(c.tab);
        part->sstReg->setCurrentIndex(c.page);
        window->grdMain->setTextMatrix(0, 1, QStringLiteral("z"));
        window->cmdSolve_Click();
        EXPECT_EQ(message_texts(), QStringList{c.message});
        EXPECT_TRUE(reports().isEmpty());
        EXPECT_TRUE(graph_captions().isEmpty());
        EXPECT_TRUE(part->txtDepVal->text().isEmpty());
    }
}

}  // namespace
