#include "tests/leq/leq_test_support.h"

#include "app/RegKeys.h"
#include "app/basMain_Kes.h"

#include <QMenu>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::file_bytes;

// The 2 x 2 system x1 + x2 = 3, x1 - x2 = 1 titled T, as saved.
const QByteArray kCurrentFile = "T\r\n1\r\nvarsnames==x1,x2,\r\n1\t1\t\r\n1\t-1\t\r\n3\t1\t\r\r\n";
// The same system in the older layout, which is kCurrentFile without its names line.
const QByteArray k4xFile = "T\r\n1\r\n1\t1\t\r\n1\t-1\t\r\n3\t1\t\r\r\n";

class LeqFile : public LeqWindowTest {
protected:
    // Rows hold the coefficients and then the constant. The title command consumes the input
    // answer, so "T" has to be queued before the click.
    kes::frmLEQ* two_by_two_titled_T()
    {
        kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
        dialogs.input_answers.push_back("T");
        leq->mnuEditItem_Click(5);
        return leq;
    }

    // Closes the window without saving whatever it holds.
    void discard(kes::frmLEQ* leq)
    {
        // No answers the question about saving, if close asks it. Clearing afterwards keeps an
        // unused answer from reaching a question in a later test step.
        dialogs.message_answers.assign({MsgResult::No});
        leq->close();
        dialogs.message_answers.clear();
    }
};

// The second argument of chosen picks the filter entry. 1 is the current layout and 2 is the older
// one, matching the order of the filter string.
TEST_F(LeqFile, SaveAsWritesEitherLayoutByteForByte)
{
    kes::frmLEQ* leq = two_by_two_titled_T();
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("current.kes"), 1));
    EXPECT_TRUE(leq->save_problem_as());
    EXPECT_EQ(file_bytes(temp_path("current.kes")), kCurrentFile);
    const kes::FileDialogRequest& asked = dialogs.saves.back();
    EXPECT_EQ(asked.filter, "Kestrane (*.kes)|*.kes|Kestrane 4.x (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(asked.default_ext, "kes");
    EXPECT_TRUE(asked.overwrite_prompt);
    // A problem that was never saved proposes no file name. After the first save, the dialog
    // proposes the path last written, as checked further down.
    EXPECT_TRUE(asked.file_name.isEmpty());
    EXPECT_TRUE(leq->problem_saved());
    EXPECT_EQ(leq->problem_path(), temp_path("current.kes"));
    // Status panel 1 shows the file's name with a trailing blank.
    EXPECT_EQ(panel(1), "current.kes ");

    // The older layout asks first; No writes nothing.
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("old.kes"), 2));
    // This No answers the older-layout warning, which comes after the file has been chosen.
    dialogs.message_answers.push_back(MsgResult::No);
    EXPECT_FALSE(leq->save_problem_as());
    EXPECT_FALSE(QFileInfo::exists(temp_path("old.kes")));
    EXPECT_EQ(dialogs.saves.back().file_name, temp_path("current.kes"));
    EXPECT_EQ(dialogs.messages.back().text,
              "Saving as older Kestrane format may result in losing some formatting data. Do you want to continue ?");
    EXPECT_EQ(dialogs.messages.back().buttons, kes::MsgButtons::YesNo);

    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("old.kes"), 2));
    dialogs.message_answers.push_back(MsgResult::Yes);
    EXPECT_TRUE(leq->save_problem_as());
    EXPECT_EQ(file_bytes(temp_path("old.kes")), k4xFile);

    // The older layout keeps the names the window already has.
    kes::frmLEQ* other = leq_with({{"5", "6", "7"}, {"8", "9", "0"}});
    // The older-layout file carries no names line, so the headers set here survive the load, while
    // the cells and title come from the file.
    other->grdMatrix->setTextMatrix(0, 1, "p");
    other->grdMatrix->setTextMatrix(0, 2, "q");
    other->leq_open(true, temp_path("old.kes"));
    EXPECT_EQ(headers(*other), "p|q|beta");
    EXPECT_EQ(cells(*other), "1|1|3/1|-1|1");
    EXPECT_EQ(other->problem_title(), "T");
}

TEST_F(LeqFile, TheTitleLineIsTheWindowsOwnTitleOrNoTitle)
{
    // A window given no title writes "No Title " with its trailing blank and takes that as its own
    // title.
    kes::frmLEQ* untitled = leq_with({{"1", "0", "1"}, {"0", "1", "2"}});
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("untitled.kes")));
    EXPECT_TRUE(untitled->save_problem_as());
    EXPECT_TRUE(file_bytes(temp_path("untitled.kes")).startsWith("No Title \r\n1\r\n"));
    EXPECT_EQ(untitled->problem_title(), "No Title ");

    // Saved while another window is active, a window still writes its own title.
    kes::frmLEQ* mine = two_by_two_titled_T();
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("mine.kes")));
    ASSERT_TRUE(mine->save_problem_as());
    mine->grdMatrix->setTextMatrix(1, 1, "2");
    // Setting a title in a second window makes it the active one, and status panel 2 follows it.
    kes::frmLEQ* other = new_leq();
    dialogs.input_answers.push_back("Other");
    other->mnuEditItem_Click(5);
    ASSERT_EQ(panel(2), "Other");
    mine->mnuEditCoeffMatrixItem_Click(3);  // a change while inactive
    EXPECT_TRUE(mine->save_problem());
    EXPECT_TRUE(file_bytes(temp_path("mine.kes")).startsWith("T\r\n1\r\n"));
}

// A title that a paste gave a line break would split the title line and the file would not read
// back: the break is written as a blank.
TEST_F(LeqFile, ALineBreakInTheTitleIsWrittenAsABlank)
{
    kes::frmLEQ* leq = leq_with({{"1", "0", "1"}, {"0", "1", "2"}});
    // Each of the two break characters becomes one blank, so "Beams\r\nand columns" is written as
    // "Beams  and columns".
    dialogs.input_answers.push_back("Beams\r\nand columns");
    leq->mnuEditItem_Click(5);
    const QString path = temp_path("beams.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    ASSERT_TRUE(leq->save_problem_as());
    EXPECT_TRUE(file_bytes(path).startsWith("Beams  and columns\r\n1\r\n"));
    kes::frmLEQ* reopened = new_leq();
    reopened->leq_open(true, path);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(cells(*reopened), "1|0|1/0|1|2");
}

// File item 1 is Save. With no file yet it falls back to Save As, which is why exactly one save
// dialog is recorded.
TEST_F(LeqFile, SaveWritesOnlyAnUnsavedProblemAndIsOfferedOnlyThen)
{
    kes::frmLEQ* leq = two_by_two_titled_T();
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("s.kes")));
    leq->mnuFileItem_Click(1);  // unsaved without a file: Save As
    ASSERT_EQ(dialogs.saves.size(), 1u);
    // Emitting aboutToShow runs the menu's update, which sets the enabled state that is checked
    // next.
    leq->mnuFile->aboutToShow();
    EXPECT_FALSE(leq->mnuFileItem(1)->isEnabled());

    // Removing the file lets the next check show whether a write happened.
    QFile::remove(temp_path("s.kes"));
    leq->mnuFileItem_Click(1);  // saved: nothing to do
    EXPECT_FALSE(QFileInfo::exists(temp_path("s.kes")));

    // An edit command marks the problem unsaved, so Save is enabled again and writes to the known
    // path with no dialog.
    leq->mnuEditCoeffMatrixItem_Click(0);
    leq->mnuFile->aboutToShow();
    EXPECT_TRUE(leq->mnuFileItem(1)->isEnabled());
    leq->mnuFileItem_Click(1);  // to its file, without a dialog
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(temp_path("s.kes")));
}

// Cells are written as reading the file back shows them: a number as typed without the blanks
// around it, an empty one as 0. So a problem saved, reopened and saved again is written the same.
TEST_F(LeqFile, TypedCellsAreWrittenAsTheyReadBack)
{
    // The file is written one grid column per line. Column 1 gives "1.50" (blanks trimmed) and "0"
    // (empty), column 2 gives "0" (a blank cell) and "2e3", and the constants line gives "3" and
    // the long decimal unchanged.
    kes::frmLEQ* leq = leq_with({{" 1.50 ", " ", "3"}, {"", "2e3", "0.30000000000000004"}});
    dialogs.input_answers.push_back("T");
    leq->mnuEditItem_Click(5);
    const QString once = temp_path("once.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(once, 1));
    ASSERT_TRUE(leq->save_problem_as());
    EXPECT_EQ(file_bytes(once), "T\r\n1\r\nvarsnames==x1,x2,\r\n1.50\t0\t\r\n0\t2e3\t\r\n3\t0.30000000000000004\t\r\r\n");

    kes::frmLEQ* reopened = new_leq();
    reopened->leq_open(true, once);
    const QString twice = temp_path("twice.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(twice, 1));
    ASSERT_TRUE(reopened->save_problem_as());
    EXPECT_EQ(file_bytes(twice), file_bytes(once));
    EXPECT_TRUE(dialogs.messages.empty());
}

// Numbers keep the form they were written in (so a problem read and saved again is written as it
// was); only what typing leaves unfinished, and empty fields, read as the number they stand for.
TEST_F(LeqFile, LoadingKeepsNumbersAsWritten)
{
    // Each case gives the file bytes, then the expected title, headers joined by "|", and cells
    // joined by "|" within a row and "/" between rows.
    const struct {
        const char* what;
        QByteArray file;
        const char* title;
        const char* headers;
        const char* cells;
    } cases[] = {
        {"typed forms", "Loads, with a comma\r\n1\r\nvarsnames==a,b,\r\n1.50\t2e3\t\r\n\t-0.25\t\r\n 7 \t1E-07\t\r\r\n",
         "Loads, with a comma", "a|b|beta", "1.50|2e3|7/0|-0.25|1E-07"},
        {"unfinished numbers", "T\r\n1\r\n-\t1e\t\r\n.\t 1E+ \t\r\n0.30000000000000004\t\t\r\r\n", "T",
         "x1|x2|beta", "0|1|0.30000000000000004/0|1|0"},
        {"line 2 = 4 is five equations",
         "Five\r\n4\r\n1\t2\t3\t4\t5\t\r\n2\t\t\t\t\t\r\n3\t\t\t\t\t\r\n4\t\t\t\t\t\r\n5\t\t\t\t\t\r\n"
         "6\t7\t8\t9\t10\t\r\r\n",
         "Five", "x1|x2|x3|x4|x5|beta", "1|2|3|4|5|6/2|0|0|0|0|7/3|0|0|0|0|8/4|0|0|0|0|9/5|0|0|0|0|10"},
        {"1.5 rounds half to even", "Two\n1.5\n1\t2\t\n3\t4\t\n5\t6\t\n", "Two", "x1|x2|beta", "1|2|5/3|4|6"},
        {"blanks and tabs around the number of equations", "Two\r\n\t1 \t\r\n1\t2\t\r\n3\t4\t\r\n5\t6\t\r\r\n",
         "Two", "x1|x2|beta", "1|2|5/3|4|6"},
        {"lone line ends, and fields after the n-th are ignored", "Two\r1\r1\t2\t9\t\r3\t4\t\r5\t6\t9\r", "Two",
         "x1|x2|beta", "1|2|5/3|4|6"},
    };
    // Every case loads into a fresh window, which is closed afterwards. Messages are cleared so
    // each case's check for no messages stands alone.
    for (const auto& c : cases) {
        const QString path = write_temp_file("load.kes", c.file);
        kes::frmLEQ* leq = new_leq();
        leq->leq_open(true, path);
        EXPECT_TRUE(dialogs.messages.empty()) << c.what;
        EXPECT_EQ(headers(*leq), c.headers) << c.what;
        EXPECT_EQ(cells(*leq), c.cells) << c.what;
        // The equation combo shows the count with a leading blank, for example " 2".
        EXPECT_EQ(leq->cmbNumEq->currentText(), QString(" %1").arg(leq->equation_count())) << c.what;
        EXPECT_EQ(leq->problem_title(), c.title) << c.what;
        EXPECT_EQ(leq->problem_path(), path);
        EXPECT_TRUE(leq->problem_saved());
        EXPECT_EQ(panel(1), "load.kes ");
        EXPECT_EQ(panel(2), c.title);
        leq->close();
        dialogs.messages.clear();
    }
}

// A file that does not load changes nothing: its reason is told, and the window keeps the problem
// it held, unsaved changes included, with its title, path and saved state.
TEST_F(LeqFile, ADamagedFileIsToldAndChangesNothing)
{
    const struct {
        const char* what;
        QByteArray file;
        const char* reason;
    } cases[] = {
        {"one line", "Title only\r\n", "The file ends before line 2."},
        {"no constants line", "T\r\n1\r\n1\t2\t\r\n3\t4\t\r\n", "The file ends before line 5."},
        {"0 equations less one", "T\r\n0\r\n1\t\r\n1\t\r\r\n", "The file gives 1 equations; a system has 2 to 64."},
        {"64 equations less one", "T\r\n64\r\n1\t\r\n", "The file gives 65 equations; a system has 2 to 64."},
        {"too few names", "T\r\n1\r\nvarsnames==a\r\n1\t2\t\r\n3\t4\t\r\n5\t6\t\r\r\n",
         "Line 3 names 1 unknowns for 2 equations."},
        {"too few fields", "T\r\n1\r\n1\t2\t\r\n3\t4\r\n5\t6\t\r\r\n", "Line 4 holds 1 of the 2 values a row needs."},
        {"a number beyond range", "T\r\n1\r\n1\t2\t\r\n3\t1e400\t\r\n5\t6\t\r\r\n",
         "Value 2 of line 4 is beyond the range of numbers."},
        // A damaged byte (an 8-bit file: read as Windows-1252) or a word is no number, not a 0.
        {"a damaged coefficient", "T\r\n1\r\n1\t-\xCB\t\r\n3\t4\t\r\n5\t6\t\r\r\n",
         "Value 2 of line 3, \"-\u00cb\", is not a number."},
        {"a damaged constant", "T\r\n1\r\n1\t2\t\r\n3\t4\t\r\n5\t6x\t\r\r\n",
         "Value 2 of line 5, \"6x\", is not a number."},
        {"a word", "T\r\n1\r\nvarsnames==x1,x2,\r\nnone\t2\t\r\n3\t4\t\r\n5\t6\t\r\r\n",
         "Value 1 of line 4, \"none\", is not a number."},
        {"a decimal comma", "T\r\n1\r\n1\t2\t\r\n3\t4\t\r\n5\t6,5\t\r\r\n",
         "Value 2 of line 5, \"6,5\", is not a number.\r\"6,5\" has a decimal comma; numbers are written with a point: "
         "6.5."},
    };
    // The good file is loaded fresh in every case and checked unchanged at the end, so no refused
    // load may write to it.
    const QString good = write_temp_file("good.kes", kCurrentFile);
    for (const auto& c : cases) {
        kes::frmLEQ* leq = new_leq();
        leq->leq_open(true, good);
        leq->grdMatrix->setTextMatrix(1, 1, "42");
        // This edit leaves the window unsaved. Opening another file therefore asks about saving
        // first, and the message list is expected to hold that question before the error.
        leq->mnuEditCoeffMatrixItem_Click(3);  // unsaved now
        const QString before = cells(*leq);
        dialogs.messages.clear();
        dialogs.message_answers.push_back(MsgResult::No);  // do not save the change
        const QString bad = write_temp_file("bad.kes", c.file);
        leq->leq_open(true, bad);
        ASSERT_EQ(kes::test::message_words(dialogs),
                  (QStringList{"Problem not saved. Do you wish to save it now ?",
                               "Error while trying to open file " + bad + ".\r" + c.reason}))
            << c.what;
        // Only the error is checked for the critical icon, since it is the last message recorded.
        EXPECT_EQ(dialogs.messages.back().icon, kes::MsgIcon::Critical);
        EXPECT_EQ(leq->problem_title(), "T") << c.what;
        EXPECT_EQ(leq->problem_path(), good) << c.what;
        EXPECT_EQ(cells(*leq), before) << c.what;
        EXPECT_EQ(headers(*leq), "x1|x2|beta") << c.what;
        EXPECT_FALSE(leq->problem_saved()) << c.what;
        EXPECT_EQ(file_bytes(good), kCurrentFile) << c.what;
        // The window is still unsaved, so it must be closed with a No answer.
        discard(leq);
    }
}

TEST_F(LeqFile, OpenDialogAndItsCancel)
{
    // Nothing is queued here. The question takes its default answer, and the Save As it starts
    // finds no queued file and is cancelled.
    kes::frmLEQ* leq = two_by_two_titled_T();
    leq->mnuFileItem_Click(0);  // unsaved: the question comes first
    EXPECT_EQ(kes::test::message_words(dialogs), QStringList{"Problem not saved. Do you wish to save it now ?"});
    EXPECT_TRUE(dialogs.opens.empty()) << "Yes by default, whose Save As was cancelled, stops the command";

    dialogs.messages.clear();
    dialogs.message_answers.push_back(MsgResult::No);
    // With No answered and no open answer queued, the open dialog is shown and cancelled.
    leq->mnuFileItem_Click(0);
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].filter, "Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.opens[0].default_ext, "kes");
    EXPECT_EQ(cells(*leq), "1|1|3/1|-1|1") << "a cancelled dialog changes nothing";
    // Only the save question was recorded, so a cancelled open dialog reports nothing.
    EXPECT_EQ(message_texts().size(), 1);

    const QString path = write_temp_file("picked.kes", kCurrentFile);
    dialogs.message_answers.push_back(MsgResult::No);
    dialogs.open_answers.push_back(ScriptedDialogs::chosen(path));
    leq->mnuFileItem_Click(0);
    EXPECT_EQ(leq->problem_path(), path);
    // The edit makes the problem unsaved again, so the next open asks first and needs the queued
    // No.
    leq->mnuEditCoeffMatrixItem_Click(0);
    dialogs.message_answers.push_back(MsgResult::No);
    leq->mnuFileItem_Click(0);
    EXPECT_EQ(dialogs.opens.back().file_name, path) << "the last name used is proposed";
}

TEST_F(LeqFile, ANonlinearFileGoesToTheWindowOfItsKind)
{
    QStringList routed;
    // The registered kind's load only records the path it was given, which shows where the file
    // was sent.
    kes::WindowKindEntry nle;
    nle.create = [] { return new QWidget; };
    nle.load = [&routed](QWidget*, const QString& path) {
        routed << path;
        return true;
    };
    kes::register_window_kind(kes::WindowKind::NLE, nle);

    // The first line of this file differs from the linear layout, and the window hands the file to
    // the registered kind instead of reading it.
    const QString path = write_temp_file("nle.kes", "Roots |KESVER05_1\r\nf(x) = x^2 - 4\r\n\r\n");
    kes::frmLEQ* leq = two_by_two_titled_T();
    dialogs.message_answers.push_back(MsgResult::No);
    leq->leq_open(true, path);
    EXPECT_EQ(routed, QStringList{path});
    EXPECT_EQ(cells(*leq), "1|1|3/1|-1|1");
    EXPECT_EQ(leq->problem_title(), "T");
    // The window had never been saved, and it stays without a path because the routed file did not
    // load into it.
    EXPECT_TRUE(leq->problem_path().isEmpty());
}

// The active linear window loads the file itself, so no second subwindow appears.
TEST_F(LeqFile, OpenFileRoutesALinearProblemToTheActiveWindow)
{
    kes::frmLEQ* leq = new_leq();
    kes::open_file(write_temp_file("routed.kes", kCurrentFile));
    EXPECT_EQ(cells(*leq), "1|1|3/1|-1|1");
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
}

TEST_F(LeqFile, AFailedSaveKeepsTheOldFileAndTheUnsavedProblem)
{
    const QString path = write_temp_file("keep.kes", kCurrentFile);
    kes::frmLEQ* leq = new_leq();
    leq->leq_open(true, path);
    // Index 0 is 2 equations, so index 62 selects 64.
    leq->cmbNumEq->setCurrentIndex(64 - 2);
    leq->mnuEditItem_Click(6);  // 64 x 65 zeros: more than the limit lets through
    {
        // The size limit holds only inside this block. The kCurrentFile file fits under it, but 64
        // × 65 zeros do not, so the write fails partway.
        kes::test::FileSizeLimit limit(kCurrentFile.size() + 40);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(leq->save_problem());
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The save error is told as the only message, and the text after the break is not fixed here.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    EXPECT_EQ(file_bytes(path), kCurrentFile);
    EXPECT_FALSE(leq->problem_saved());
    EXPECT_EQ(leq->problem_path(), path);
    discard(leq);
}

// A file's number beyond the range of numbers, or a text that is no number, makes it unreadable,
// so a cell holding one (a paste brings it) is not written: Save says where it is and loses
// nothing. What typing leaves in a cell ("-", "1e" until Enter) is no number either: it is not
// written as the number it begins with. A cell of blanks holds nothing, written as 0.
TEST_F(LeqFile, ACellTheReaderWouldRefuseIsNotSaved)
{
    // Each case pastes into row 2, column 3, which is the constant of equation 2. An empty reason
    // means the save must succeed.
    const struct {
        const char* pasted;
        const char* reason;  // empty: written, and read back as read_back
        const char* read_back = "";
    } cases[] = {
        {"-2.5E+400", "The cell in row 2, column 3 holds a number beyond the range of numbers: change it, then "
                      "save again."},
        {"12 apples", "The cell in row 2, column 3 holds \"12 apples\", which is not a number: change it, then "
                      "save again."},
        {" - ", "The cell in row 2, column 3 holds \" - \", which is not a number: change it, then save again."},
        {"1e", "The cell in row 2, column 3 holds \"1e\", which is not a number: change it, then save again."},
        {"3,26", "The cell in row 2, column 3 holds \"3,26\", which is not a number: change it, then save again.\r"
                 "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {"  ", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Each case starts from a fresh copy of the good file, so a refused save can be checked
        // against kCurrentFile.
        const QString path = write_temp_file("keep.kes", kCurrentFile);
        kes::frmLEQ* leq = new_leq();
        leq->leq_open(true, path);
        clipboard.contents = c.pasted;
        leq->grdMatrix->setRow(2);
        leq->grdMatrix->setCol(3);
        leq->mnuEditCoeffMatrixItem_Click(2);
        // The paste stores the clipboard text unchanged, so what Save later checks is exactly the
        // pasted text.
        ASSERT_EQ(leq->grdMatrix->TextMatrix(2, 3), c.pasted);
        dialogs.messages.clear();
        // The blank-only cell is the one case that saves. It reads back as "0".
        if (QString(c.reason).isEmpty()) {
            EXPECT_TRUE(leq->save_problem());
            EXPECT_TRUE(dialogs.messages.empty());
            kes::frmLEQ* again = new_leq();
            again->leq_open(true, path);
            EXPECT_TRUE(dialogs.messages.empty()) << "what was written reads back";
            EXPECT_EQ(again->grdMatrix->TextMatrix(2, 3), c.read_back);
            discard(again);
            discard(leq);
            continue;
        }
        EXPECT_FALSE(leq->save_problem());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Error while trying to save file.\r") + c.reason);
        EXPECT_EQ(file_bytes(path), kCurrentFile);
        EXPECT_FALSE(leq->problem_saved());

        // Save As refuses the same cell. It creates no file and keeps the window's path.
        const QString other = temp_path("other.kes");
        dialogs.save_answers.push_back(ScriptedDialogs::chosen(other));
        EXPECT_FALSE(leq->save_problem_as());
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_EQ(leq->problem_path(), path);
        discard(leq);
    }
}

TEST_F(LeqFile, RecentFilesFollowLoadsAndSavesAndAreStoredAsTheyChange)
{
    // The recent list is stored under numbered values 1, 2, … in this registry subkey.
    const QString subkey = kes::kRegistryRoot + "\\files_leq";
    QStringList paths;
    for (const char* name : {"A", "B", "C", "D", "E"}) paths << write_temp_file(QString(name) + ".kes", kCurrentFile);
    // Four entries are seeded as A to D, and E is left out to be opened later.
    for (int k = 1; k <= 4; ++k) kes::reg_write_string(subkey, QString::number(k), paths[k - 1]);
    const auto listed = [](const kes::frmLEQ& leq) {
        QStringList names;
        for (const auto& [key, path] : leq.recent_files().files()) names << QFileInfo(path).baseName();
        return names.join(',');
    };

    kes::frmLEQ* reopening = new_leq();
    EXPECT_EQ(listed(*reopening), "A,B,C,D");
    reopening->leq_open(true, paths[2]);
    // Opening an entry already in the list moves it to the front and keeps the others in order.
    EXPECT_EQ(listed(*reopening), "C,A,B,D");

    kes::frmLEQ* fresh = new_leq();
    fresh->leq_open(true, paths[4]);
    // A file not in the list goes in at the front. The list holds four entries, so D, the last
    // one, drops off.
    EXPECT_EQ(listed(*fresh), "E,C,A,B");

    // The captions are written as the menu opens, shortened at "/".
    fresh->mnuFile->aboutToShow();
    // The first folder of the absolute temp path. Captions keep that folder and the file name,
    // with "..." in between.
    const QString folder = paths[4].section('/', 1, 1);
    EXPECT_EQ(fresh->mnuFileItem(9)->text(), "&1 /" + folder + "/.../E.kes");
    EXPECT_EQ(fresh->mnuFileItem(12)->text(), "&4 /" + folder + "/.../B.kes");
    // Items 9 to 12 are the four recent entries, and item 13 is shown with them.
    for (const int item : {9, 10, 11, 12, 13}) EXPECT_TRUE(fresh->mnuFileItem(item)->isVisible()) << item;

    // A recent item opens its file; one that has gone does nothing.
    fresh->mnuFileItem_Click(10);
    EXPECT_EQ(fresh->problem_path(), paths[2]);
    EXPECT_EQ(listed(*fresh), "C,E,A,B");
    QFile::remove(paths[0]);
    dialogs.messages.clear();
    // A's file is gone. Its item opens nothing and reports nothing, and the window keeps C.
    fresh->mnuFileItem_Click(11);  // A, gone
    EXPECT_EQ(fresh->problem_path(), paths[2]);
    EXPECT_TRUE(dialogs.messages.empty());

    // The older window's list, closed last, takes nothing away.
    reopening->close();
    EXPECT_EQ(kes::reg_read_string(subkey, "1"), paths[2]);
    EXPECT_EQ(kes::reg_read_string(subkey, "2"), paths[4]);
}

}  // namespace
