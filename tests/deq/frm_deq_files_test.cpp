/*
 * Tests how the differential-equation window saves, reopens and refuses problem files, through the
 * DeqWindowTest fixture and its scripted dialogs. Each answer a dialog will need (a save or open
 * path, a title, a Yes or No) must be queued in dialogs before the call that raises it;
 * dialogs.saves, opens and messages then record what was asked. Windows come from new_window or
 * tank_window, and files are written to temporary paths and compared byte for byte. Between them
 * the tests cover round trips, the older layout, damaged or cut files, failed saves, files routed
 * to another window kind and the recent-files list.
 */
#include "tests/deq/deq_test_support.h"

#include "app/RegKeys.h"
#include "app/SolutionCounters.h"
#include "deq/frmDeqEE.h"

#include <QAction>
#include <QComboBox>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::file_bytes;

// A problem with its rows out of order: the file puts the differential equations first.
const std::vector<Row> kMixed = {{"k = 0.5", "n.a.", "rate"},
                                 {"d(T)/d(t) = k*(Ts-T)", "20", "temperature"},
                                 {"Ts = 80", "n.a.", ""},
                                 {"d(V)/d(t) = 1e-3", "1.50", ""}};

// The bytes a save of kMixed must give: the title and a version tag, then the differential
// equations ahead of the explicit ones, each followed by " #" and its comment. Next come t(0), one
// initial value per differential equation in the same order, and t(f), each line ending in CR LF.
// Rows whose value is "n.a." get no initial-value line. The tag ends in 2, the method index
// tank_window selects, and reopening restores that index.
const QByteArray kMixedFile = "Tank |KESVER05_2\r\n"
                              "d(T)/d(t) = k*(Ts-T) #temperature\r\n"
                              "d(V)/d(t) = 1e-3 #\r\n"
                              "k = 0.5 #rate\r\n"
                              "Ts = 80 #\r\n"
                              "t(0)=0\r\n"
                              "T(0)=20\r\n"
                              "V(0)=1.50\r\n"
                              "t(f)=10\r\n";

// Fixture for the file tests; it adds one ready-made problem to DeqWindowTest.
class FrmDeqFiles : public DeqWindowTest {
protected:
    // Builds the kMixed window with method 2 and title "Tank"; the title answer is queued before
    // the edit menu item that asks for it. The window still has no path and is unsaved.
    kes::frmDEQ* tank_window()
    {
        kes::frmDEQ* w = window_with(kMixed);
        w->cmbMethod->setCurrentIndex(2);
        dialogs.input_answers.push_back("Tank");
        w->mnuEditItem_Click(1);
        return w;
    }
};

TEST_F(FrmDeqFiles, SavedProblemsReopenWithTheirDifferentialEquationsFirst)
{
    kes::frmDEQ* w = tank_window();
    const QString path = temp_path("tank.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    // The filter list has four entries here, one more than Open offers, because Save can also
    // write the older layout.
    w->mnuFileItem_Click(1);  // Save without a path goes to Save As
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].filter,
              "Kestrane (*.kes)|*.kes|Kestrane 4.x (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.saves[0].default_ext, "kes");
    EXPECT_TRUE(dialogs.saves[0].overwrite_prompt);
    EXPECT_EQ(file_bytes(path), kMixedFile);
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->problem_path(), path);
    // Recent entries count from 1, and the file just saved becomes entry 1.
    EXPECT_EQ(w->recent_files().at(1), path);

    kes::frmDEQ* reopened = new_window();
    reopened->open_deq(true, path);
    EXPECT_EQ(reopened->problem_title(), "Tank");
    EXPECT_EQ(reopened->cmbMethod->currentIndex(), 2);
    EXPECT_EQ(reopened->txtIndVar->text(), "t");
    EXPECT_EQ(reopened->txtInitVal->text(), "0");
    EXPECT_EQ(reopened->txtFinalVal->text(), "10");
    EXPECT_EQ(row_texts(*reopened, 1), QStringList({"1", "d(T)/d(t) = k*(Ts-T)", "20", "temperature"}));
    EXPECT_EQ(row_texts(*reopened, 2), QStringList({"2", "d(V)/d(t) = 1e-3", "1.50", ""}));
    EXPECT_EQ(row_texts(*reopened, 3), QStringList({"3", "k = 0.5", "n.a.", "rate"}));
    EXPECT_EQ(row_texts(*reopened, 4), QStringList({"4", "Ts = 80", "n.a.", ""}));
    // Rows past the read equations stay blank apart from their number.
    EXPECT_EQ(row_texts(*reopened, 10), QStringList({"10", "", "", ""}));
    EXPECT_TRUE(reopened->problem_saved());
    EXPECT_EQ(reopened->traffic_light(), "traffic_green");

    // Saving again without a change writes nothing; after one, Save writes to the same path.
    reopened->save_problem();
    // The save count stays at one: with a known path and no change, no dialog appears.
    EXPECT_EQ(dialogs.saves.size(), 1u);
    reopened->txtFinalVal->setText("20");
    // Opening the File menu refreshes which items are enabled, so the check on item 1 sees the
    // state after the edit.
    reopened->mnuFile_Click();
    EXPECT_TRUE(reopened->mnuFileItem(1)->isEnabled());
    reopened->mnuFileItem_Click(1);
    EXPECT_TRUE(file_bytes(path).endsWith("t(f)=20\r\n"));
}

// A hand-made or damaged file whose names are no variable names ("a=b", "a b") opens as it
// stands, and the window writes it back as it was, save after save.
TEST_F(FrmDeqFiles, NamesThatAreNoVariableNamesAreWrittenBackAsTheyWereRead)
{
    // Names holding "=" or a blank, in the dependent variable, an explicit equation or the
    // independent variable, must survive a read and a write unchanged.
    const QByteArray files[] = {
        "T |KESVER05_0\r\nd(a=b)/d(t) = 1 #\r\nt(0)=0\r\na=b(0)=1\r\nt(f)=1\r\n",
        "T |KESVER05_0\r\nd(a b)/d(t) = -a #c\r\nk l = 2 #\r\nt(0)=0\r\na b(0)=1\r\nt(f)=1\r\n",
        "T |KESVER05_1\r\nd(y)/d(s=t) = -y #\r\ns=t(0)=0\r\ny(0)=1\r\ns=t(f)=2\r\n",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString path = write_temp_file("named.kes", file);
        // The path is reassigned after each read, so the second pass opens the first pass's output
        // and writes named2.kes. Both outputs must equal the original bytes.
        for (int save = 1; save <= 2; ++save) {
            kes::frmDEQ* w = new_window();
            dialogs.messages.clear();
            w->open_deq(true, path);
            EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join("|").toStdString();
            path = temp_path(QStringLiteral("named%1.kes").arg(save));
            w->write_problem_file(path);
            EXPECT_EQ(file_bytes(path), file) << "save " << save;
            delete w;
        }
    }
}

TEST_F(FrmDeqFiles, TheOlderLayoutIsWrittenOnlyAfterTheQuestion)
{
    kes::frmDEQ* w = tank_window();
    const QString path = temp_path("old.kes");
    // The 2 picks the second entry of the save filter, the older layout, which the program warns
    // about before writing.
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path, 2));
    // No to the warning: no file may appear, and the problem stays unsaved.
    dialogs.message_answers.push_back(MsgResult::No);
    w->save_problem_as();
    EXPECT_EQ(dialogs.messages.back().text, "Saving as older Kestrane format may result in losing some formatting "
                                            "data. Do you want to continue ?");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(w->problem_saved());

    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path, 2));
    dialogs.message_answers.push_back(MsgResult::Yes);
    w->save_problem_as();
    // The older layout has no version tag and no " #" comments; the order of the lines is
    // otherwise the same as kMixedFile.
    EXPECT_EQ(file_bytes(path), "Tank\r\nd(T)/d(t) = k*(Ts-T)\r\nd(V)/d(t) = 1e-3\r\nk = 0.5\r\nTs = 80\r\n"
                                "t(0)=0\r\nT(0)=20\r\nV(0)=1.50\r\nt(f)=10\r\n");
    EXPECT_TRUE(w->problem_saved());

    // Read back: the whole first line is the title, the method stays as it was.
    kes::frmDEQ* reopened = new_window();
    // An older file carries no method, so the window's own index 4 must survive the read. The read
    // asks about the method, and that question is answered No.
    reopened->cmbMethod->setCurrentIndex(4);
    dialogs.message_answers.push_back(MsgResult::No);  // to the question about the changed method
    reopened->open_deq(true, path);
    EXPECT_EQ(reopened->problem_title(), "Tank");
    EXPECT_EQ(reopened->cmbMethod->currentIndex(), 4);
    // Comments do not exist in the older layout, so column 3 comes back empty.
    EXPECT_EQ(reopened->grdDiffEq->TextMatrix(1, 3), "");
}

TEST_F(FrmDeqFiles, OpenAsksForTheFileWithTheProblemFilter)
{
    const QString path = write_temp_file("p.kes", kMixedFile);
    kes::frmDEQ* w = new_window();
    dialogs.open_answers.push_back(ScriptedDialogs::chosen(path));
    w->mnuFileItem_Click(0);
    ASSERT_EQ(dialogs.opens.size(), 1u);
    // Open offers three filters; the older layout is not listed separately since both are read
    // through *.kes.
    EXPECT_EQ(dialogs.opens[0].filter, "Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.opens[0].default_ext, "kes");
    EXPECT_EQ(w->problem_path(), path);

    w->txtFinalVal->setText("11");
    dialogs.message_answers.push_back(MsgResult::No);
    // The edit makes the problem unsaved, so Open first asks a question; No is queued for it. No
    // open answer is queued, so the dialog is cancelled and the edited value stays. The dialog
    // still starts at the current file.
    w->mnuFileItem_Click(0);  // No, then the dialog is cancelled: nothing changes
    EXPECT_EQ(dialogs.opens.back().file_name, path);
    EXPECT_EQ(w->txtFinalVal->text(), "11");
}

// A file that fails to read leaves the window as it was, so that a later Save cannot write a
// half-read problem over the window's own file.
TEST_F(FrmDeqFiles, AFileThatFailsLeavesTheWindowAsItWas)
{
    QByteArray many_explicit = "P\r\nd(y)/d(t) = 1\r\n";
    // Writes a0 to a200, which is 201 explicit equations, one over the 200 the reader accepts.
    for (int i = 0; i <= 200; ++i) many_explicit += QByteArray("a") + QByteArray::number(i) + " = 1\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;  // empty: no file at all
    };
    const Case cases[] = {
        {"missing file", {}},
        {"one line", "Title only\r\n"},
        {"differential line without )", "P\r\nd(y = 1\r\nt(0)=0\r\n"},
        {"explicit line without =", "P\r\nd(y)/d(t) = 1\r\nk 1\r\nt(0)=0\r\n"},
        {"over 200 explicit equations", many_explicit},
        {"the start of the independent variable lost", "P |KESVER05_0\r\nd(x)/d(t) = -x #\r\nx(0)=1\r\nt(f)=10\r\n"},
    };
    const QString own = temp_path("own.kes");
    for (const Case& c : cases) {
        kes::frmDEQ* w = tank_window();
        w->write_problem_file(own);
        const QByteArray own_bytes = file_bytes(own);
        // An empty byte case points at a path that is never written.
        const QString path = c.bytes.isEmpty() ? temp_path("absent.kes") : write_temp_file("bad.kes", c.bytes);
        dialogs.messages.clear();
        w->open_deq(true, path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        // The refusal names the file, in its head or in what it says.
        const QString& told = dialogs.messages[0].text;
        // Either wording is accepted as long as the path appears, in the heading or in the body.
        EXPECT_TRUE(told.startsWith("Error while trying to open file " + path + ".\r") ||
                    (told.startsWith("Error while trying to open file.\r") && told.contains(path)))
            << c.what << ": " << told.toStdString();
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
        if (c.bytes.contains("x(0)=1")) {
            EXPECT_TRUE(told.contains("Line 3: \"x(0)=1\" stands where the start of t, the equations' independent "
                                      "variable, belongs (\"t(0)=\")."))
                << told.toStdString();
        }
        EXPECT_EQ(w->problem_path(), own) << c.what;
        EXPECT_EQ(w->problem_title(), "Tank") << c.what;
        EXPECT_TRUE(w->problem_saved()) << c.what;
        EXPECT_EQ(equations(*w).mid(0, 4), QStringList({"k = 0.5", "d(T)/d(t) = k*(Ts-T)", "Ts = 80", "d(V)/d(t) = 1e-3"}))
            << c.what;
        EXPECT_EQ(w->txtFinalVal->text(), "10") << c.what;
        // The path that failed is not added to the recent list.
        EXPECT_EQ(w->recent_files().size(), 1u) << c.what;
        // "12" has the same length as "10", so an unchanged file size shows the save wrote the
        // window's own four equations, not rows from the failed file.
        w->txtFinalVal->setText("12");
        w->save_problem();
        EXPECT_TRUE(file_bytes(own).endsWith("t(f)=12\r\n")) << c.what;
        EXPECT_EQ(file_bytes(own).size(), own_bytes.size()) << c.what;
        delete w;
    }
}

TEST_F(FrmDeqFiles, EightBitFilesAndLoneCarriageReturnsRead)
{
    // Lone CR line ends, no final line end and a byte 0xB0 that is not valid UTF-8; the byte must
    // read as the degree sign.
    const QString path = write_temp_file("old.kes", "Heizung\rd(T)/d(t) = -T #Temperatur in \xB0" "C\rt(0)=0\rT(0)=20\rt(f)=5");
    kes::frmDEQ* w = new_window();
    w->open_deq(true, path);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 3), QString::fromUtf8("Temperatur in °C"));
    EXPECT_EQ(w->txtFinalVal->text(), "5");
    EXPECT_TRUE(dialogs.messages.empty());

    // Saved again as UTF-8, which reads back the same.
    w->txtFinalVal->setText("6");
    w->save_problem();
    // The degree sign is written back as the two UTF-8 bytes C2 B0, and the line end becomes CR
    // LF.
    EXPECT_TRUE(file_bytes(path).contains("Temperatur in \xC2\xB0" "C\r\n"));
}

// A file that ends before the independent variable keeps the window's name (a box that held a
// name cannot be emptied), and its rows are written with it.
TEST_F(FrmDeqFiles, AShortFileLeavesTheMissingBoxesEmpty)
{
    // The file stops after its equations, so no t(0), initial values or t(f) are read; the
    // independent-variable box keeps "t".
    const QString path = write_temp_file("short.kes", "P\r\nd(y)/d(t) = -y #\r\nk = 1 #\r\n");
    kes::frmDEQ* w = new_window();
    w->open_deq(true, path);
    EXPECT_EQ(equations(*w).mid(0, 2), QStringList({"d(y)/d(t) = -y", "k = 1"}));
    EXPECT_EQ(w->txtIndVar->text(), "t");
    EXPECT_EQ(w->txtInitVal->text(), "");
    EXPECT_EQ(w->txtFinalVal->text(), "");
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 2), "");
}

// A file that stops inside its final time (without the line end every save writes) opens with
// what it holds, unsaved, and says so; a whole file, one without that line end or with blanks
// and tabs around its numbers among them, opens quietly and saved.
TEST_F(FrmDeqFiles, OnlyAFileCutInsideItsLastNumberIsToldAsCut)
{
    // Every case shares this head; they differ only in how the final-time line ends.
    const QByteArray head = "Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        bool cut;
        QString initial, final_time, y0;
    } cases[] = {
        {"whole", head + "t(0)=0\r\ny(0)=1\r\nt(f)=10\r\n", false, "0", "10", "1"},
        {"whole without the last line end", head + "t(0)=0\r\ny(0)=1\r\nt(f)=10", false, "0", "10", "1"},
        {"blanks and tabs around the numbers", head + "t(0)= 0\t\r\ny(0)=\t1 \r\nt(f)=10   \r\n", false, "0", "10", "1"},
        {"cut before the final time", head + "t(0)=0\r\ny(0)=1\r\nt(f)=", true, "0", "", "1"},
        {"cut after the point of the final time", head + "t(0)=0\r\ny(0)=1\r\nt(f)=1.", true, "0", "1.", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::frmDEQ* w = new_window();
        const QString path = write_temp_file("cut.kes", c.bytes);
        dialogs.messages.clear();
        // Assigning, not appending, keeps open answers left by earlier cases out of this one.
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        w->mnuFileItem_Click(0);  // File > Open
        // The message names the file by its name alone, not its full path.
        EXPECT_EQ(message_texts(), c.cut ? QStringList{"The file cut.kes ends early: its last line breaks off inside "
                                                       "its value. What it holds is shown, and the problem is marked "
                                                       "unsaved."}
                                         : QStringList());
        EXPECT_EQ(w->problem_saved(), !c.cut);
        EXPECT_EQ(w->txtInitVal->text(), c.initial);
        EXPECT_EQ(w->txtFinalVal->text(), c.final_time);
        EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 2), c.y0);
        if (!c.cut) {
            EXPECT_EQ(w->traffic_light(), "traffic_green");
        }
        delete w;
    }
}

TEST_F(FrmDeqFiles, AFailedSaveKeepsTheOldFileAndTheUnsavedState)
{
    kes::frmDEQ* w = tank_window();
    const QString path = temp_path("tank.kes");
    w->write_problem_file(path);
    const QByteArray old_bytes = file_bytes(path);
    w->txtFinalVal->setText("11");
    {
        // The limit holds only inside this block, so the assertions below run with writing allowed
        // again.
        const kes::test::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set());
        w->save_problem();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    // The old file is left whole, so the failed save did not cut it short before writing.
    EXPECT_EQ(file_bytes(path), old_bytes);
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(w->problem_path(), path);
}

TEST_F(FrmDeqFiles, AFileOfAnotherKindGoesToItsOwnWindow)
{
    QStringList routed;
    kes::WindowKindEntry entry;
    // A stub window kind for nonlinear problems; its loader records each path it is given and
    // reports success.
    entry.create = [] { return new QWidget; };
    entry.load = [&routed](QWidget*, const QString& path) {
        routed << path;
        return true;
    };
    kes::register_window_kind(kes::WindowKind::NLE, entry);

    kes::frmDEQ* w = tank_window();
    const QString own = temp_path("own.kes");
    w->write_problem_file(own);
    // An f(x) line and no t(0) or t(f) lines make this a nonlinear file, which must go to the
    // registered loader.
    const QString nonlinear = write_temp_file("nle.kes", "N |KESVER05_0\r\nf(x) = x - 1 #\r\nx = 1\r\n");
    w->open_deq(true, nonlinear);
    EXPECT_EQ(routed, QStringList({nonlinear}));
    // Handing the file on leaves this window's own problem, path and rows untouched.
    EXPECT_EQ(w->problem_path(), own);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "k = 0.5");
    w->txtFinalVal->setText("12");
    w->save_problem();
    EXPECT_TRUE(file_bytes(own).endsWith("t(f)=12\r\n"));
    // The later save must not have gone to the routed file.
    EXPECT_FALSE(file_bytes(nonlinear).contains("t(f)"));
}

TEST_F(FrmDeqFiles, RecentFilesFollowOpeningAndOutliveTheWindow)
{
    QStringList paths;
    for (const char* name : {"a.kes", "b.kes", "c.kes"}) paths << write_temp_file(name, kMixedFile);
    kes::frmDEQ* w = new_window();
    // Each open puts its file first, so after a, b and c the order is c, b, a.
    for (const QString& path : paths) w->open_deq(true, path);  // c, b, a
    EXPECT_EQ(w->recent_files().at(3), paths[0]);
    w->mnuFile_Click();
    // With three entries, items 11 and 13 show and item 12 stays hidden; item 11 carries the third
    // entry's "&3 " label.
    EXPECT_TRUE(w->mnuFileItem(11)->isVisible());
    EXPECT_FALSE(w->mnuFileItem(12)->isVisible());
    EXPECT_TRUE(w->mnuFileItem(13)->isVisible());
    EXPECT_TRUE(w->mnuFileItem(11)->text().startsWith("&3 ")) << w->mnuFileItem(11)->text().toStdString();

    w->mnuFileItem_Click(11);  // entry 3 becomes entry 1, the others move down
    EXPECT_EQ(w->problem_path(), paths[0]);
    EXPECT_EQ(w->recent_files().at(1), paths[0]);
    EXPECT_EQ(w->recent_files().at(2), paths[2]);
    EXPECT_EQ(w->recent_files().at(3), paths[1]);

    w->close();
    // Closing stores the list under files_deq, most recent as value "1".
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_deq", "1"), paths[0]);
    kes::frmDEQ* later = new_window();
    // A new window reads the stored three entries back, showing from item 9.
    EXPECT_EQ(later->recent_files().size(), 3u);
    EXPECT_TRUE(later->mnuFileItem(9)->isVisible());
}

// A name no variable may have, in a file: each initial value still finds its equation by the
// name its line gives, and F5 on the red light says what is wrong instead of doing nothing.
TEST_F(FrmDeqFiles, AFileWithANameNoVariableMayHaveIsReadAndF5SaysWhy)
{
    // Δ may not start a variable name. The initial values come in the order z, then Δy, the
    // opposite of the equations, so each one must be matched by name.
    const QString path = write_temp_file("decay.kes", QString::fromUtf8("Decay |KESVER05_0\r\n"
                                                                         "d(\u0394y)/d(t) = -\u0394y #\r\n"
                                                                         "d(z)/d(t) = 1 #\r\n"
                                                                         "t(0)=0\r\nz(0)=2\r\n\u0394y(0)=3\r\nt(f)=1\r\n")
                                                          .toUtf8());
    kes::frmDEQ* w = new_window();
    w->open_deq(true, path);
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", QString::fromUtf8("d(\u0394y)/d(t) = -\u0394y"), "3", ""}));
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "d(z)/d(t) = 1", "2", ""}));
    // The file reads without complaint, but the name keeps the light red.
    EXPECT_EQ(w->traffic_light(), "traffic_red");

    // The solution counter is saved so the test can check that F5 started no solution.
    const int solutions = kes::deq_solution_count;
    w->grdDiffEq->setFocus();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
    // F5 on a red light reports the bad character as a warning instead of solving or staying
    // silent.
    ASSERT_EQ(message_texts(), QStringList{QString::fromUtf8("Syntax Error: invalid character '\u0394'")});
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
    EXPECT_EQ(kes::deq_solution_count, solutions);
}

}  // namespace
