#include "tests/opt/opt_test_support.h"

#include "app/RegKeys.h"
#include "app/SolutionCounters.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::file_bytes;

const QByteArray kSampleFile = "Sample problem 1\r\n"
                               "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h\r\n"
                               "h = 3012.5 #\r\n"
                               "x(0) = 2 #\r\n"
                               "y(0) = 32 #\r\n"
                               "z(0) = -12 #\r\n";

class FrmOptFiles : public OptWindowTest {
protected:
    kes::frmOPT* sample_window()
    {
        kes::frmOPT* w = new_window();
        w->mnuSample1_Click();
        return w;
    }
};

TEST_F(FrmOptFiles, SavedProblemsReopenAsTheyWere)
{
    kes::frmOPT* w = sample_window();
    const QString path = temp_path("sample.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    w->save_problem_as();
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].filter, "Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.saves[0].default_ext, "kes");
    EXPECT_TRUE(dialogs.saves[0].overwrite_prompt);
    EXPECT_EQ(file_bytes(path), kSampleFile);
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->problem_path(), path);
    EXPECT_EQ(w->recent_files().at(1), path);

    // A comment with a comma and a "#", read back into the same two cells.
    w->grdOPT->setTextMatrix(2, 2, "start, near #1");
    w->txtTarget->setPlainText(w->target_text() + " + 0");
    w->mnuFile_Click();
    EXPECT_TRUE(w->mnuFileItem(1)->isEnabled());
    w->mnuFileItem_Click(1);  // Save goes to the same file
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_TRUE(file_bytes(path).contains("\r\nx(0) = 2 #start, near #1\r\n"));

    kes::frmOPT* reopened = new_window();
    reopened->opt_open(true, path);
    EXPECT_EQ(reopened->problem_title(), "Sample problem 1");
    EXPECT_EQ(reopened->target_text(), "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h + 0");
    EXPECT_EQ(row_texts(*reopened, 1), QStringList({"1", "h = 3012.5", ""}));
    EXPECT_EQ(row_texts(*reopened, 2), QStringList({"2", "x(0) = 2", "start, near #1"}));
    EXPECT_EQ(row_texts(*reopened, 5), QStringList({"", "", ""}));
    EXPECT_TRUE(reopened->problem_saved());
    EXPECT_EQ(reopened->traffic_light(), "traffic_green");

    // Save without a change writes nothing.
    reopened->save_problem();
    EXPECT_EQ(dialogs.saves.size(), 1u);
}

// What is typed into the cell editor belongs to the problem the window's commands see, whether
// or not the editor was closed first: the Save key and File > Save As from the menu write it.
TEST_F(FrmOptFiles, TheCellEditorsTextIsSavedWhileTheEditorIsStillOpen)
{
    kes::frmOPT* w = sample_window();
    const QString path = temp_path("edited.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    w->save_problem_as();
    ASSERT_TRUE(w->problem_saved());

    const auto type_row = [w](int row, const QString& text) {
        select(*w, row, 1);
        w->grdOPT->setFocus();
        type(w->grdOPT->focusProxy(), text.left(1));
        type(w->txtGridCell, text.mid(1));
        ASSERT_TRUE(w->editing());
    };
    type_row(5, "w(0) = 1");
    kes::test::press_key(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier, "\x13");
    EXPECT_TRUE(file_bytes(path).contains("\r\nw(0) = 1 #\r\n"));
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_FALSE(w->editing());
    EXPECT_TRUE(w->problem_saved());

    type_row(6, "v(0) = 2");
    const QString other = temp_path("other.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(other));
    emit w->mnuFile->aboutToShow();
    w->mnuFileItem(2)->trigger();
    EXPECT_TRUE(file_bytes(other).contains("\r\nv(0) = 2 #\r\n"));

    // Closed by its close box, the window asks about the typing it holds.
    type_row(7, "u(0) = 3");
    dialogs.message_answers.push_back(kes::MsgResult::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "OPT Problem not saved. Do you want to save it before closing ?");
    EXPECT_EQ(w->grdOPT->TextMatrix(7, 1), "u(0) = 3");
}

// A row emptied in the middle of the problem ends nothing: the rows below it stay part of the
// problem, which the window analyses, Save writes and Open reads back as the window showed it.
TEST_F(FrmOptFiles, SaveWritesEveryRowTheWindowShowsAfterOneIsEmptied)
{
    const QString path = write_temp_file("sample.kes", kSampleFile);
    kes::frmOPT* w = new_window();
    w->opt_open(true, path);
    w->grdOPT->setTextMatrix(3, 2, "start high");

    // Row 2 ("x(0) = 2") emptied with the cell editor, as the user does it.
    select(*w, 2, 1);
    w->grdOPT->setFocus();
    kes::test::press_key(w->grdOPT->focusProxy(), Qt::Key_F4);
    ASSERT_TRUE(w->editing());
    kes::test::press_key(w->txtGridCell, Qt::Key_Home, Qt::ShiftModifier);
    kes::test::press_key(w->txtGridCell, Qt::Key_Backspace, Qt::NoModifier, "\b");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_FALSE(w->editing());
    ASSERT_TRUE(w->grdOPT->TextMatrix(2, 1).isEmpty());
    // The rows below the emptied one are still analysed: y and z are given initial values.
    const QString analysed = w->variables_summary();
    EXPECT_EQ(w->stbOPT_panel(1), "Initialized Target Variables: 2 ");

    kes::test::press_key(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier, "\x13");
    EXPECT_EQ(file_bytes(path), "Sample problem 1\r\n"
                                "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h\r\n"
                                "h = 3012.5 #\r\n"
                                " #\r\n"
                                "y(0) = 32 #start high\r\n"
                                "z(0) = -12 #\r\n");
    EXPECT_TRUE(w->problem_saved());

    kes::frmOPT* reopened = new_window();
    reopened->opt_open(true, path);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(row_texts(*reopened, row).mid(1), row_texts(*w, row).mid(1)) << "row " << row;
    EXPECT_EQ(reopened->variables_summary(), analysed);
    EXPECT_EQ(reopened->traffic_light(), w->traffic_light());

    // Nothing the window shows is missing from its file, so closing it has nothing to ask.
    dialogs.messages.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs.messages.empty());
}

// The rows below an emptied one can be edited and typed into as any other; typing far below the
// last row still goes to the row after it.
TEST_F(FrmOptFiles, RowsBelowAnEmptiedRowStayEditable)
{
    kes::frmOPT* w = window_with("x + y", {{"x(0) = 1"}, {""}, {"y(0) = 2"}});
    select(*w, 3, 1);
    w->grdOPT_DblClick();
    EXPECT_TRUE(w->editing());
    EXPECT_EQ(w->txtGridCell->text(), "y(0) = 2");
    bool ok = false;
    w->end_cell_edit(ok);

    select(*w, 2, 1);
    w->grdOPT_DblClick();
    EXPECT_TRUE(w->editing()) << "the emptied row can be filled again";
    w->end_cell_edit(ok);

    select(*w, 9, 1);
    w->grdOPT->setFocus();
    type(w->grdOPT->focusProxy(), "z");
    ASSERT_TRUE(w->editing());
    EXPECT_EQ(w->grdOPT->Row(), 4);
    EXPECT_EQ(w->txtGridCell->text(), "z");
}

// Every row a save writes ends in " #" and a line end: a file that stops inside the value of its
// last row opens with what it holds, unsaved, and says so. One written by hand without them, its
// values whole, opens quietly and saved.
TEST_F(FrmOptFiles, OnlyAFileCutInsideItsLastNumberIsToldAsCut)
{
    const QByteArray head = "Bowl\r\n(x-1)^2 + (y-2)^2\r\nx(0) = 2 #\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        bool cut;
    } cases[] = {
        {"whole", head + "y(0) = -12 #\r\n", false},
        {"by hand, without hash and last line end", head + "y(0) = -12", false},
        {"with a comment, its own end unknown", head + "y(0) = -12 #sta", false},
        {"cut after the sign", head + "y(0) = -", true},
        {"cut before the value", head + "y(0) = ", true},
        {"cut after the point", head + "y(0) = 1.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::frmOPT* w = new_window();
        const QString path = write_temp_file("cut.kes", c.bytes);
        dialogs.messages.clear();
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        w->mnuFileItem_Click(0);  // File > Open
        QStringList messages;
        for (const auto& m : dialogs.messages) messages << m.text;
        EXPECT_EQ(messages, c.cut ? QStringList{"The file cut.kes ends early: its last line breaks off inside its "
                                                "value. What it holds is shown, and the problem is marked unsaved."}
                                  : QStringList());
        EXPECT_EQ(w->problem_saved(), !c.cut);
        EXPECT_EQ(w->grdOPT->TextMatrix(2, 1).left(7), c.bytes.mid(head.size(), 7));
        delete w;
    }
}

TEST_F(FrmOptFiles, AnUntitledProblemIsSavedAndStaysNoTitle)
{
    kes::frmOPT* w = window_with("(x-1)^2", {{"x(0) = 3", "guess"}, {""}, {"y = 2"}});
    const QString path = temp_path("untitled.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    w->mnuFileItem_Click(1);  // Save without a path asks for one
    ASSERT_EQ(dialogs.saves.size(), 1u);
    // Every row the window shows, the empty one among them.
    EXPECT_EQ(file_bytes(path), "No Title \r\n(x-1)^2\r\nx(0) = 3 #guess\r\n #\r\ny = 2 #\r\n");
    EXPECT_EQ(w->problem_title(), "No Title ");

    kes::frmOPT* reopened = new_window();
    reopened->opt_open(true, path);
    EXPECT_EQ(reopened->problem_title(), "No Title ");
}

TEST_F(FrmOptFiles, OpenAsksForTheFileAndEveryAnswerIsKept)
{
    const QString path = write_temp_file("p.kes", kSampleFile);
    kes::frmOPT* w = window_with("x", {{"x(0) = 1"}});
    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuFileItem_Click(0);
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Problem not saved. Do you wish to save it now ?");
    EXPECT_TRUE(dialogs.opens.empty());

    // Yes, and the Save As dialog is cancelled: nothing was saved, so nothing is opened.
    dialogs.message_answers.push_back(MsgResult::Yes);
    w->mnuFileItem_Click(0);
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_TRUE(dialogs.opens.empty());
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "x(0) = 1");

    dialogs.message_answers.push_back(MsgResult::No);
    dialogs.open_answers.push_back(ScriptedDialogs::chosen(path));
    w->mnuFileItem_Click(0);
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].filter, "Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.opens[0].default_ext, "kes");
    EXPECT_EQ(w->problem_path(), path);
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "h = 3012.5");

    w->mnuFileItem_Click(0);  // saved: no question; the dialog proposes the path and is cancelled
    EXPECT_EQ(dialogs.opens.back().file_name, path);
    EXPECT_EQ(w->problem_path(), path);
}

// A file that fails to load leaves the window as it was, so a later Save cannot write a
// half-read problem over the window's own file.
TEST_F(FrmOptFiles, AFileThatFailsLeavesTheWindowAsItWas)
{
    QByteArray too_many = "Many\r\nx\r\n";
    for (int i = 1; i <= 250; ++i) too_many += "a" + QByteArray::number(i) + " = 1 #\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;  // empty: no file at all
    };
    const Case cases[] = {{"missing file", {}}, {"250 rows", too_many}};
    for (const Case& c : cases) {
        kes::frmOPT* w = new_window();
        const QString own = write_temp_file("own.kes", kSampleFile);
        w->opt_open(true, own);
        const QString path = c.bytes.isEmpty() ? temp_path("absent.kes") : write_temp_file("bad.kes", c.bytes);
        dialogs.messages.clear();
        w->opt_open(true, path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to open file ")) << c.what;
        EXPECT_TRUE(dialogs.messages[0].text.contains(path)) << c.what;
        EXPECT_TRUE(dialogs.messages[0].text.endsWith(")")) << c.what;
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
        EXPECT_EQ(w->problem_path(), own) << c.what;
        EXPECT_EQ(w->problem_title(), "Sample problem 1") << c.what;
        EXPECT_TRUE(w->problem_saved()) << c.what;
        EXPECT_EQ(w->grdOPT->TextMatrix(4, 1), "z(0) = -12") << c.what;
        EXPECT_EQ(w->recent_files().size(), 1u) << c.what;
        delete w;
    }
}

// A file's row ends its text at the first "#", so a text holding one (only a paste brings it)
// would come back cut there, the rest made a comment. Save refuses it and writes nothing.
TEST_F(FrmOptFiles, ARowTextWithAHashIsNotSaved)
{
    const QString path = write_temp_file("own.kes", kSampleFile);
    kes::frmOPT* w = new_window();
    w->opt_open(true, path);
    clipboard.contents = "y = 2 # x";
    select(*w, 5, 1);
    w->mnuEditItem_Click(2);
    ASSERT_EQ(w->grdOPT->TextMatrix(5, 1), "y = 2 # x");
    dialogs.messages.clear();
    w->mnuFileItem_Click(1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Error while trying to save file.\rRow 5 holds a \"#\", which in a problem file "
                                        "begins the row's comment: remove it, then save again.");
    EXPECT_EQ(file_bytes(path), kSampleFile);
    EXPECT_FALSE(w->problem_saved());

    // Save As writes nothing either; in the comment a "#" is kept.
    const QString other = temp_path("other.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(other));
    w->save_problem_as();
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(w->problem_path(), path);
    w->grdOPT->setTextMatrix(5, 1, "y = 2");
    w->grdOPT->setTextMatrix(5, 2, "# x");
    w->mnuFileItem_Click(1);
    EXPECT_TRUE(file_bytes(path).endsWith("y = 2 ## x\r\n"));
    EXPECT_TRUE(w->problem_saved());
}

TEST_F(FrmOptFiles, DamagedFilesLoadWithoutHarm)
{
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    const QByteArray long_line = "Long\r\nx\r\nx(0) = 1 #" + QByteArray(1 << 20, 'c') + "\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        QString row1;  // column 1 of row 1 afterwards; none checked when empty
    };
    const Case cases[] = {
        {"Windows-1252", "Heizung\r\n(T-20)^2\r\nT(0) = 5 #Temperatur in \xB0" "C\r\n", "T(0) = 5"},
        {"lone CRs", "Title\r(x-1)^2\rx(0) = 0 #\r", "x(0) = 0"},
        {"binary", binary, {}},
    };
    for (const Case& c : cases) {
        kes::frmOPT* w = new_window();
        dialogs.messages.clear();
        w->opt_open(true, write_temp_file("damaged.kes", c.bytes));
        if (!c.row1.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty()) << c.what;
            EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), c.row1) << c.what;
        }
        EXPECT_TRUE(dialogs.messages.size() <= 1u) << c.what;
        delete w;
    }
    // A comment of a megabyte is no row of a problem: refused with its size, the window as it was.
    kes::frmOPT* refused = new_window();
    dialogs.messages.clear();
    const QString long_file = write_temp_file("long.kes", long_line);
    refused->opt_open(true, long_file);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Error while trying to open file " + long_file +
                                            " (line 3 is 1048586 characters long, more than the 65536 a row of a "
                                            "problem may have)");
    EXPECT_TRUE(refused->problem_title().isEmpty());
    EXPECT_TRUE(refused->grdOPT->TextMatrix(1, 1).isEmpty());
    delete refused;

    kes::frmOPT* w = new_window();
    w->opt_open(true, write_temp_file("old.kes", "Heizung\r\n(T-20)^2\r\nT(0) = 5 #Temperatur in \xB0" "C\r\n"));
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 2), QString::fromUtf8("Temperatur in °C"));
    EXPECT_EQ(w->traffic_light(), "traffic_green");
}

TEST_F(FrmOptFiles, AFailedSaveKeepsTheOldFileTitlePathAndState)
{
    kes::frmOPT* w = sample_window();
    const QString path = temp_path("sample.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    w->save_problem_as();
    dialogs.input_answers.push_back("A much longer title than the file can take now");
    w->mnuEditItem_Click(5);
    {
        const kes::test::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set());
        w->save_problem();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    EXPECT_EQ(file_bytes(path), kSampleFile);
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(w->problem_path(), path);
    EXPECT_EQ(w->problem_title(), "A much longer title than the file can take now");

    // A sample asked for after that: "Yes" goes on only once the save succeeds.
    dialogs.message_answers.push_back(MsgResult::Yes);
    {
        const kes::test::FileSizeLimit limit(64);
        w->mnuSample1_Click();
    }
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages[1].text),
              "Previous problem was not saved. Do you wish to save it now ?");
    EXPECT_EQ(w->problem_title(), "A much longer title than the file can take now");
    EXPECT_FALSE(w->problem_saved());
}

TEST_F(FrmOptFiles, RecentFilesKeepTheLastFourAndPutARepeatFirst)
{
    QStringList paths;
    for (const char* name : {"A.kes", "B.kes", "C.kes", "D.kes", "E.kes"}) paths << write_temp_file(name, kSampleFile);
    kes::frmOPT* w = new_window();
    for (const QString& path : paths) w->opt_open(true, path);
    const auto listed = [w] {
        QStringList names;
        for (const auto& [key, path] : w->recent_files()) names << QFileInfo(path).fileName();
        return names;
    };
    EXPECT_EQ(listed(), QStringList({"E.kes", "D.kes", "C.kes", "B.kes"}));
    w->opt_open(true, paths[2]);
    EXPECT_EQ(listed(), QStringList({"C.kes", "E.kes", "D.kes", "B.kes"}));

    w->mnuFile_Click();
    for (int item = 9; item <= 13; ++item) EXPECT_TRUE(w->mnuFileItem(item)->isVisible()) << item;
    EXPECT_EQ(w->mnuFileItem(9)->text(), kes::recent_file_caption(1, paths[2]));
    EXPECT_TRUE(w->mnuFileItem(9)->text().startsWith("&1 /"));
    EXPECT_TRUE(w->mnuFileItem(9)->text().endsWith("/.../C.kes")) << w->mnuFileItem(9)->text().toStdString();

    // Choosing an item opens its file; a file deleted since does nothing.
    w->mnuFileItem_Click(11);  // D.kes
    EXPECT_EQ(w->problem_path(), paths[3]);
    w->mnuFile_Click();
    ASSERT_TRUE(QFile::remove(paths[4]));
    w->mnuFileItem_Click(11);  // E.kes, now at key 3
    EXPECT_EQ(w->problem_path(), paths[3]);
    EXPECT_TRUE(dialogs.messages.empty());

    w->close();
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_opt", "1"), paths[3]);
    kes::frmOPT* later = new_window();
    EXPECT_EQ(later->recent_files().size(), 3u);  // the deleted file is dropped as the list is read
}

TEST_F(FrmOptFiles, ASampleReplacesTheProblemAndItsFile)
{
    const QString path = write_temp_file("p.kes", "P\r\nx\r\nx(0) = 1 #\r\n");
    kes::frmOPT* w = new_window();
    w->cmbMethod->setCurrentIndex(2);
    w->chkComments->setChecked(false);
    w->opt_open(true, path);
    w->txtTarget->setPlainText("x + 1");
    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuSample1_Click();
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Previous problem was not saved. Do you wish to save it now ?");
    EXPECT_EQ(w->target_text(), "x + 1");

    dialogs.message_answers.push_back(MsgResult::No);
    w->mnuSample1_Click();
    EXPECT_EQ(w->target_text(), "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h");
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(w->grdOPT->TextMatrix(row, 0), QString::number(row));
    EXPECT_EQ(w->grdOPT->TextMatrix(4, 1), "z(0) = -12");
    EXPECT_EQ(w->grdOPT->TextMatrix(5, 0), "");
    EXPECT_EQ(w->problem_title(), "Sample problem 1");
    EXPECT_EQ(w->problem_path(), "");
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->traffic_light(), "traffic_green");
    EXPECT_EQ(w->cmbMethod->currentIndex(), 2);
    EXPECT_FALSE(w->chkComments->isChecked());

    // The hidden samples hold their own problems.
    w->mnuSample2_Click();
    EXPECT_EQ(w->target_text(), " 2*x + y - z");
    EXPECT_EQ(w->grdOPT->TextMatrix(3, 1), "z = 12 + t^3 + 13.4*t ");
    EXPECT_EQ(w->stbOPT_panel(2), "Auxiliary Equations: 3 ");
    w->mnuSample3_Click();
    EXPECT_EQ(w->grdOPT->TextMatrix(5, 1), "t(0) = 12");
    EXPECT_EQ(w->problem_title(), "Sample problem 3");
}

// The printed text of a PDF the scripted printer wrote.
QString pdf_text(const QString& path)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!extract.waitForFinished(10000) || extract.exitCode() != 0) return {};
    return QString::fromUtf8(extract.readAllStandardOutput());
}

// The printout lists the rows that hold something, each under its number in the grid, and no
// empty ones: a problem of a few rows prints on one page.
TEST_F(FrmOptFiles, ThePrintoutListsOnlyTheRowsThatHoldSomething)
{
    kes::frmOPT* w = sample_window();
    w->grdOPT->setTextMatrix(2, 2, "the first guess");
    w->mnuFileItem_Click(4);  // the printer dialog is cancelled: nothing is printed
    ASSERT_EQ(dialogs.prints.size(), 1u);

    const auto printed_lines = [&](const QString& pdf) {
        dialogs.print_answers.push_back(pdf);
        w->print_problem();
        QStringList lines = pdf_text(pdf).split(u'\n');
        for (QString& line : lines) line = line.trimmed();
        lines.removeAll(QString());  // blank lines and page breaks
        return lines;
    };
    const QString sample_pdf = temp_path("sample.pdf");
    EXPECT_EQ(printed_lines(sample_pdf),
              QStringList({"Kestrane OPT Program", "Sample problem 1", "Target Function:",
                           "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h", "[1] h = 3012.5", "[2] x(0) = 2",
                           "the first guess", "[3] y(0) = 32", "[4] z(0) = -12"}))
        << "pdftotext (poppler-utils) is needed to read the printout";
    EXPECT_EQ(kes::test::pdf_page_count(sample_pdf), 1);
    // Within a margin of 15 mm, not at the paper's unprintable edge.
    kes::test::expect_within_margins(kes::test::pdf_words(sample_pdf), 15);

    // Thirty rows print thirty; a row further down that holds only a comment keeps its number,
    // and a row of blanks is empty.
    w->clean_grid();
    w->set_target_text("x1^2");
    for (int row = 1; row <= 30; ++row) w->grdOPT->setTextMatrix(row, 1, QStringLiteral("x%1(0) = %1").arg(row));
    w->grdOPT->setTextMatrix(31, 1, "   ");
    w->grdOPT->setTextMatrix(40, 2, "spare");
    const QStringList lines = printed_lines(temp_path("thirty.pdf"));
    QStringList numbered;
    for (const QString& line : lines)
        if (line.startsWith(u'[')) numbered << line;
    ASSERT_EQ(numbered.size(), 31) << lines.join(u'\n').toStdString();
    EXPECT_EQ(numbered.first(), "[1] x1(0) = 1");
    EXPECT_EQ(numbered.at(29), "[30] x30(0) = 30");
    EXPECT_EQ(numbered.last(), "[40]");
    EXPECT_EQ(lines.last(), "spare");
}

// A problem that fails its syntax check is never left behind a green light, and F5 says what is
// wrong instead of doing nothing.
TEST_F(FrmOptFiles, AFileThatFailsItsSyntaxCheckTurnsTheLightRedAndF5SaysWhy)
{
    const struct {
        const char* what;
        bool green_before;
        QByteArray file;
        const char* message;  // how the one box begins
    } cases[] = {
        {"a name no variable may have, into a new window", false,
         "T\r\n\xce\x94x^2\r\n\xce\x94x(0) = 1 #\r\n",
         "Target Function Error.\rSyntax Error: invalid character '\xce\x94'"},
        {"a faulty equation, into a window that was green", true, "T\r\nx^2 + h\r\nh = 2 +* 3 #\r\nx(0) = 1 #\r\n",
         "Error in Equation 1.\rSyntax Error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::frmOPT* w = c.green_before ? sample_window() : new_window();
        ASSERT_EQ(w->traffic_light(), c.green_before ? "traffic_green" : "traffic_red");
        w->opt_open(true, write_temp_file("faulty.kes", c.file));
        EXPECT_EQ(w->traffic_light(), "traffic_red");
        EXPECT_TRUE(w->cmdRun->isHidden());

        dialogs.messages.clear();
        const int solutions = kes::opt_solution_count;
        w->grdOPT->setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(QString::fromUtf8(c.message))) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(kes::opt_solution_count, solutions);
        delete w;
    }
}

}  // namespace

TEST_F(FrmOptFiles, ATargetTooLongForAnyExpressionIsShownWholeOnOneLine)
{
    // Wrapping a line costs Qt time that grows with the square of its length; a damaged file's
    // huge target must not freeze the window, and a target of usual length still wraps.
    const QString long_target = "x" + QString(20000, u'+');
    const QString usual_target = "(x - 1)^2 + " + QString(60, u'1');
    for (const QString& target : {long_target, usual_target}) {
        kes::frmOPT* w = new_window();
        w->resize(400, w->height());
        w->opt_open(true, write_temp_file("target.kes", "Title\r\n" + target.toUtf8() + "\r\nx(0) = 1 #\r\n"));
        EXPECT_EQ(w->target_text(), target);
        QCoreApplication::processEvents();
        const QTextBlock block = w->txtTarget->document()->firstBlock();
        const int lines = block.layout()->lineCount();
        if (target == long_target)
            EXPECT_EQ(lines, 1);
        else
            EXPECT_GT(lines, 1);
        delete w;
    }
}
