/*
 * Exercises the nonlinear-equation window's file handling: Open, Save and Save As from the File
 * menu through scripted file dialogs, nles_open on a path, the older layout, the clipboard listing
 * and the built-in examples. kSystem is the reference file, whose title marker, comments, suffixed
 * guesses and line ends must survive an open and a save byte for byte. Tests write temporary files
 * and set the saved flag wherever the starting state matters. They then check the grid, the title,
 * the path, the saved flag, the status panels and every message the dialogs record.
 */
#include "tests/nle/nle_test_support.h"

#include "app/basMain_Kes.h"
#include "nle/NleExamples.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::file_bytes;

// A title line with a marker after '|', then one line per row with '#' before its comment, then
// name(0)=guess lines for the implicit rows. Only the first '#' splits a row, as the open shows
// "first # root".
const QByteArray kSystem = "Two tanks |KESVER05_3\r\n"
                           "f(x) = x^2-a #first # root\r\n"
                           "f(y) = y-x #\r\n"
                           "a = 2 #gain\r\n"
                           "x(0)=1\r\n"
                           "y(0)=2 ap\r\n";

class NleFileTest : public NleWindowTest {
protected:
    // Clears the saved flag, so that only a successful write sets it, then scripts the save
    // dialog's path and filter and picks File menu item 2. Filter 1 is the current layout and 2
    // the older one.
    void save_as(const QString& path, int filter = 1)
    {
        window->set_problem_saved(false);
        dialogs.save_answers = {ScriptedDialogs::chosen(path, filter)};
        window->mnuFileItem_Click(2);
    }
};

TEST_F(NleFileTest, OpeningReplacesTheProblemAndSavingWritesItBack)
{
    const QString path = write_temp_file("tanks.kes", kSystem);
    dialogs.open_answers = {ScriptedDialogs::chosen(path)};
    // File menu items: 0 is Open, 1 Save, 2 Save As.
    window->mnuFileItem_Click(0);
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_EQ(dialogs.opens[0].filter, "Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.opens[0].default_ext, "kes");

    EXPECT_EQ(equations(), (QList<Row>{{"f(x) = x^2-a", "1", "first # root"},
                                       {"f(y) = y-x", "2 ap", ""},
                                       {"a = 2", "n.a.", "gain"}}));
    // The method stored with the file is restored, index 3.
    EXPECT_EQ(window->cmbMethod->currentIndex(), 3);
    EXPECT_EQ(row(2).guess, "2 ap") << "the file's method keeps the suffixes";
    EXPECT_EQ(window->problem_title, "Two tanks");
    EXPECT_EQ(window->problem_path, path);
    EXPECT_TRUE(window->problem_saved());
    EXPECT_EQ(main_window->status_panel(1), "tanks.kes ");
    EXPECT_EQ(main_window->status_panel(2), "Two tanks");
    EXPECT_EQ(window->traffic_light(), "traffic_green");

    // Save As proposes the path, and writes the problem read as the file had it.
    const QString copy = temp_path("copy.kes");
    save_as(copy);
    EXPECT_EQ(dialogs.saves[0].filter,
              "Kestrane (*.kes)|*.kes|Kestrane 4.x (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.saves[0].default_ext, "kes");
    // The save dialog proposes the opened file's path.
    EXPECT_EQ(dialogs.saves[0].file_name, path);
    EXPECT_TRUE(dialogs.saves[0].overwrite_prompt);
    // Byte for byte, including the bare "#" of the row with no comment and the CR LF line ends.
    EXPECT_EQ(file_bytes(copy), kSystem);
    EXPECT_EQ(window->problem_path, copy);
    EXPECT_EQ(main_window->status_panel(1), "copy.kes ");

    // Save writes the current layout to the path; an unchanged problem is not written.
    window->set_problem_saved(true);
    // Removing the copy first means its presence afterwards proves a write.
    QFile::remove(copy);
    // Save on a problem marked saved writes nothing.
    window->mnuFileItem_Click(1);
    EXPECT_FALSE(QFile::exists(copy));
    window->set_problem_saved(false);
    window->mnuFileItem_Click(1);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A search bound is written as a number: one that holds text that is no number is never written
// as the number it begins with ("3,26" as 3): the save is refused with what the bound holds, the
// older file stays, and the problem stays unsaved. An empty bound box is written 0.
TEST_F(NleFileTest, ABoundThatIsNoNumberIsNotSavedAsItsLeadingDigits)
{
    const struct {
        const char* lower;
        const char* upper;
        const char* refusal;  // empty: saved, with the range line below
        const char* range_line = "";
    } cases[] = {
        {"3,26", "5",
         "The lower boundary guess is not a number: change it, then save again.\r<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {"0", "12abc", "The upper boundary guess is not a number: change it, then save again.\r<12abc> is not a valid number."},
        {"1.2.3", "5", "The lower boundary guess is not a number: change it, then save again.\r<1.2.3> is not a valid number."},
        {"1e999", "5",
         "The lower boundary guess is not a number: change it, then save again.\r<1e999> is beyond the range of numbers."},
        {" .5 ", "+2e1", "", "V(min)=0.5, V(max)=20, V(0)=1\r\n"},
        {"", "", "", "V(min)=0, V(max)=0, V(0)=1\r\n"},
    };
    const QString path = temp_path("range.kes");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " " + c.upper);
        // put_rows also fills the two bound boxes from the case's texts.
        put_rows({{"f(V) = V-b", "1", ""}, {"b = 0.05", "n.a.", ""}}, QLatin1String(c.lower), QLatin1String(c.upper));
        write_temp_file("range.kes", "the older file");
        dialogs.messages.clear();
        save_as(path);
        if (*c.refusal) {
            EXPECT_EQ(message_texts(), QStringList{QStringLiteral("Error while trying to save file.\r") + c.refusal});
            EXPECT_EQ(file_bytes(path), "the older file");
            EXPECT_FALSE(window->problem_saved());
        } else {
            EXPECT_EQ(message_texts(), QStringList{});
            // The range line is written from the parsed bounds, " .5 " as 0.5 and "+2e1" as 20,
            // followed by the implicit row's guess as V(0)=1.
            EXPECT_TRUE(file_bytes(path).endsWith(c.range_line)) << file_bytes(path).toStdString();
            EXPECT_TRUE(window->problem_saved());
        }
    }
}

// Saving with filter 2 asks first, and No writes no file. Yes writes the older layout: the title
// with no marker, bare equations with no comment or '#', then the range line.
TEST_F(NleFileTest, OlderLayoutIsWrittenAfterItsQuestion)
{
    put_rows({{"f(V) = V-b", "1", "volume"}, {"b = 0.05", "n.a.", "c"}}, "0.04", "0.1");
    const QString path = temp_path("old.kes");
    dialogs.message_answers = {MsgResult::No};
    save_as(path, 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(window->problem_saved());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Saving as older Kestrane format may result in losing some formatting data. Do you want to continue ?");
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);

    dialogs.message_answers = {MsgResult::Yes};
    save_as(path, 2);
    EXPECT_EQ(file_bytes(path), "No Title \r\nf(V) = V-b\r\nb = 0.05\r\nV(min)=0.04, V(max)=0.1, V(0)=1\r\n");
    EXPECT_EQ(window->problem_title, "No Title ");
    EXPECT_TRUE(window->problem_saved());

    // Read back: no marker keeps the method, the range gives the bounds, the guess is the one typed.
    window->cmbMethod->setCurrentIndex(2);
    window->set_problem_saved(true);  // as if the method had been saved with the problem
    window->nles_open(true, path);
    EXPECT_EQ(window->cmbMethod->currentIndex(), 2);
    EXPECT_EQ(equations(), (QList<Row>{{"f(V) = V-b", "1", ""}, {"b = 0.05", "n.a.", ""}}));
    EXPECT_EQ(window->txtnle_min_ini_guess->text(), "0.04");
    EXPECT_EQ(window->txtnle_max_ini_guess->text(), "0.1");
    // The numeric bounds hold the values read from "0.04" and "0.1".
    EXPECT_EQ(window->nle_min_ini_guess, 0.04);
    EXPECT_EQ(window->nle_max_ini_guess, 0.1);
    EXPECT_EQ(window->problem_title, "No Title ");
    EXPECT_TRUE(window->problem_saved());
}

// A save cut short by the size limit keeps the old file, leaves no other file in the folder and
// keeps title, path and the unsaved flag. Save As into a missing folder also keeps the earlier
// path.
TEST_F(NleFileTest, AFailedSaveLeavesTheOldFileAndTheWindowsState)
{
    const QString path = write_temp_file("kept.kes", kSystem);
    window->nles_open(true, path);
    put_rows({{"a = 1", "n.a."}});
    window->set_problem_saved(false);
    window->problem_title = QStringLiteral("Changed");
    {
        const kes::test::FileSizeLimit limit(40);  // the problem is longer: the write fails part way
        // Without the limit the write would succeed and the checks below would say nothing.
        ASSERT_TRUE(limit.set());
        window->mnuFileItem_Click(1);
    }
    EXPECT_EQ(file_bytes(path), kSystem);
    // Only kept.kes remains: a partly written file stays under no name.
    EXPECT_EQ(QDir(temp_path(QString())).entryList(QDir::Files), QStringList{"kept.kes"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    EXPECT_EQ(window->problem_title, "Changed");
    EXPECT_EQ(window->problem_path, path);
    EXPECT_FALSE(window->problem_saved());

    save_as(temp_path("missing folder/p.kes"));
    EXPECT_EQ(window->problem_path, path);
    EXPECT_FALSE(window->problem_saved());
}

// Files the window cannot read as a problem leave the rows, title, path and saved flag unchanged.
// A one-line or empty file gets the window's own message ending in the path, and a missing file
// gets "File not found".
TEST_F(NleFileTest, FilesThatAreNoProblemLeaveTheWindowAsItWas)
{
    put_rows({{"a = 1", "n.a.", "kept"}});
    window->problem_title = QStringLiteral("Kept");
    window->set_problem_saved(true);
    const auto untouched = [this](const char* name) {
        EXPECT_EQ(equations(), (QList<Row>{{"a = 1", "n.a.", "kept"}})) << name;
        EXPECT_EQ(window->problem_title, "Kept") << name;
        EXPECT_EQ(window->problem_path, "") << name;
        EXPECT_TRUE(window->problem_saved()) << name;
    };

    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;  // the window's own message; "" when another window takes the file
    } cases[] = {
        {"one line", "only a title\r\n", "Error while trying to open file.\rThe file holds no equation: "},
        {"empty", "", "Error while trying to open file.\rThe file holds no equation: "},
        {"numbers", "title\r\n3\r\n1 2 3\r\n", ""},
        {"binary", QByteArray("\x00\x01\xff\xfe\r\n\x00\x00 f\r\n\x01", 13), ""},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        const QString path = write_temp_file(QStringLiteral("odd.kes"), c.bytes);
        window->nles_open(true, path);
        untouched(c.name);
        if (*c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.messages[0].text, QLatin1String(c.message) + path) << c.name;
        } else {
            // open_file takes it: the linear equations window is not part of this program, and
            // a file of no kind is refused.
            EXPECT_TRUE(dialogs.messages.size() <= 1u) << c.name;
        }
    }
    window->nles_open(true, temp_path("missing.kes"));
    untouched("missing");
    // The not-found message is the last one recorded.
    EXPECT_TRUE(dialogs.messages.back().text.startsWith("Error while trying to open file.\rFile not found: "));

    // A file open_file sends here that this window does not take ends in open_file's refusal.
    dialogs.messages.clear();
    // The window does not take this file, which open_file sends here, and the test expects exactly
    // one message: open_file's refusal.
    const QString looping = write_temp_file(QStringLiteral("loop.kes"), "title\r\n1+2 = 3\r\n\r\n");
    kes::open_file(looping);
    EXPECT_EQ(message_texts(),
              QStringList{"The file format of " + looping + " does not match any of the Kestrane input files format."});
}

// A file that stops inside its last number (without the line end every save writes) opens with
// what it holds, unsaved, and says so; a whole file, one a hand or a script wrote without that
// line end or with blanks and tabs around its numbers among them, opens quietly and saved.
TEST_F(NleFileTest, OnlyAFileCutInsideItsLastNumberIsToldAsCut)
{
    // range is a title with a marker and one implicit row, followed by each case's range line.
    // pair has two implicit rows and x's guess line, followed by each case's y guess line.
    const QByteArray range = "Volume |KESVER05_0\r\nf(V) = V^2 - 0.01 #\r\n";
    const QByteArray pair = "Pair |KESVER05_0\r\nf(x) = x - y #\r\nf(y) = y - 2 #\r\nx(0)=1\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        bool cut;
        QString lower, upper;  // the bound boxes; not looked at when empty
        int guess_row;         // the row whose guess is looked at, when not 0
        QString guess;
    } cases[] = {
        {"a whole range", range + "V(min)=0, V(max)=0.1\r\n", false, "0", "0.1", 1, " 0.05"},
        {"a whole range without the last line end", range + "V(min)=0, V(max)=0.1", false, "0", "0.1", 0, ""},
        {"blanks and tabs around the bounds", range + "V(min)= 0\t, V(max)=0.1   \r\n", false, "0", "0.1", 0, ""},
        {"a range with its guess", range + "V(min)=0, V(max)=0.1, V(0)=0.02", false, "0", "0.1", 1, "0.02"},
        {"blanks and tabs around the guess of a range", range + "V(min)=0, V(max)=0.1, V(0)=\t0.02 \r\n", false,
         "0", "0.1", 1, "0.02"},
        {"cut after the point of the upper bound", range + "V(min)=0, V(max)=0.", true, "0", "0", 0, ""},
        {"cut before the upper bound", range + "V(min)=0, V(max)=", true, "0", "0", 0, ""},
        {"cut inside the name of the range's guess", range + "V(min)=0, V(max)=0.1, V(", true, "0", "0.1", 0, ""},
        {"cut after the point of the range's guess", range + "V(min)=0, V(max)=0.1, V(0)=0.", true, "0", "0.1", 1,
         "0."},
        {"whole guesses without the last line end", pair + "y(0)=2", false, "", "", 2, "2"},
        {"blanks and tabs around a guess", pair + "y(0)=\t2 \r\n", false, "", "", 2, "2"},
        {"cut after the sign of a guess", pair + "y(0)=-", true, "", "", 2, "-"},
        {"cut in the exponent of a guess", pair + "y(0)=2E", true, "", "", 2, "2E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write_temp_file("cut.kes", c.bytes);
        window->set_problem_saved(true);
        dialogs.messages.clear();
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        window->mnuFileItem_Click(0);  // File > Open
        // Only a cut file brings this message, naming the file without its folder.
        EXPECT_EQ(message_texts(), c.cut ? QStringList{"The file cut.kes ends early: its last line breaks off inside "
                                                       "its value. What it holds is shown, and the problem is marked "
                                                       "unsaved."}
                                         : QStringList());
        EXPECT_EQ(window->problem_saved(), !c.cut);
        if (!c.lower.isEmpty()) {
            EXPECT_EQ(window->txtnle_min_ini_guess->text(), c.lower);
            EXPECT_EQ(window->txtnle_max_ini_guess->text(), c.upper);
        }
        if (c.guess_row > 0) {
            EXPECT_EQ(row(c.guess_row).guess, c.guess);
        }
        if (!c.cut) {
            EXPECT_EQ(window->traffic_light(), "traffic_green");
        }
    }
}

// Opening over an unsaved problem asks to save first. Cancel stops the open, and so does Yes when
// the Save As it starts is cancelled.
TEST_F(NleFileTest, AnUnsavedProblemIsAskedAboutBeforeOpening)
{
    const QString path = write_temp_file("t.kes", kSystem);
    put_rows({{"a = 1", "n.a."}});
    window->set_problem_saved(false);
    dialogs.message_answers = {MsgResult::Cancel, MsgResult::Yes};  // Yes: Save As is cancelled
    window->nles_open(true, path);
    window->nles_open(true, path);
    EXPECT_EQ(equations(), (QList<Row>{{"a = 1", "n.a.", ""}}));
    EXPECT_EQ(kes::test::message_words(dialogs), QStringList(2, "Problem not saved. Do you wish to save it now ?"));

    dialogs.message_answers = {MsgResult::No};
    // No drops the unsaved row and opens kSystem's three rows.
    window->nles_open(true, path);
    EXPECT_EQ(window->count_equations(), 3);
}

// Damaged or unusual files still open. 500 rows grow the grid to 501. An unclosed "f(x" row with
// an overflowing bound loads with a warning in panel 3. A line without '=' stays a row. 8-bit
// bytes are read as Latin-1 characters.
TEST_F(NleFileTest, DamagedFilesLoadWithoutFailing)
{
    QByteArray many = "Many |KESVER05_1\r\n";
    // Names v1 to v500, past the 200 equations the editors allow.
    for (int i = 1; i <= 500; ++i) many += "v" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        int equations;
        const char* panel3;
    } cases[] = {
        {"500 equation lines", many, 500, ""},
        {"unclosed implicit row", "T\r\nf(x = 1 #c\r\nx(min)=0, x(max)=1e400\r\n", 1,
         "Warning: Lower/upper boundary guess is not a valid number"},
        {"explicit row without =", "T\r\na = 1\r\nno equals sign\r\n", 2, ""},
        {"8-bit text", "Caf\xe9 |KESVER05_1\r\nrate = 2 #\xb5" "m\r\nd\xe9" "bit = 3\r\n", 2, ""},
    };
    for (const auto& c : cases) {
        const QString path = write_temp_file(QStringLiteral("damaged.kes"), c.bytes);
        window->nles_open(true, path);
        EXPECT_EQ(window->count_equations(), c.equations) << c.name;
        EXPECT_EQ(window->problem_path, path) << c.name;
        // The grid never has fewer than the eleven rows of an empty one: 2 equations give 11 and
        // 500 give 501.
        EXPECT_EQ(grid().Rows(), std::max(c.equations + 1, 11)) << c.name;
        EXPECT_EQ(window->stbNLE_panel(3), c.panel3) << c.name;
        // The listing must also be built for each damaged problem.
        window->copy_problem_text();
        EXPECT_TRUE(clipboard.contents.startsWith("Kestrane NLE Program")) << c.name;
    }
    // These checks read the last case, whose 8-bit bytes arrive as the characters the test spells
    // in UTF-8.
    EXPECT_EQ(window->problem_title, QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(row(1).comment, QString::fromUtf8("\xc2\xb5m"));
}

// A hand-made or damaged file whose equation names are no variable names ("a=b", "a b") opens
// as it stands, and the window writes it back as it was, save after save.
TEST_F(NleFileTest, NamesThatAreNoVariableNamesAreWrittenBackAsTheyWereRead)
{
    // Names holding '=', blanks or nothing must come back byte for byte. In the KESVER05_1 files
    // the range line repeats the name as it was read.
    const QByteArray files[] = {
        "T |KESVER05_0\r\nf(a=b) = x-1 #\r\nf(y) = y #\r\na=b(0)=1\r\ny(0)=2\r\n",
        "T |KESVER05_0\r\nf(a b) = x-1 #\r\nf(y) = y #\r\na b(0)=1\r\ny(0)=2\r\n",
        "T |KESVER05_1\r\nf(a= b ) = x-1 #\r\na= b (min)=0, a= b (max)=1, a= b (0)=0.5\r\n",
        "T |KESVER05_1\r\nf(a b) = x-1 #\r\nk l = 2 #\r\na b(min)=0, a b(max)=1, a b(0)=0.5\r\n",
        "T |KESVER05_0\r\nf( ) = x-1 #\r\nf() = y #\r\n (0)=1\r\n(0)=2\r\n",
        "T |KESVER05_0\r\nf(x) = x-1 #\r\nf(x y) = y #\r\nx(0)=1\r\nx y(0)=2\r\n",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString path = write_temp_file(QStringLiteral("named.kes"), file);
        for (int save = 1; save <= 2; ++save) {
            window->set_problem_saved(true);
            window->nles_open(true, path);
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
            // Each save goes to a new file, and the next round opens that saved file, so the
            // second save reads the first one's output.
            path = temp_path(QStringLiteral("named%1.kes").arg(save));
            save_as(path);
            EXPECT_EQ(file_bytes(path), file) << "save " << save;
        }
    }
}

TEST_F(NleFileTest, CopyAllPutsTheListingOnTheClipboard)
{
    put_rows({{"f(x) = x-a", "1", "root"}, {"a = 3", "n.a."}}, "0", "1");
    window->problem_title = QStringLiteral("Tank");
    // Edit menu item 3 copies a listing: a header, the title, rows marked [n], and for an implicit
    // row its guess and comment indented four blanks, then the bounds.
    window->mnuEditItem_Click(3);
    EXPECT_EQ(clipboard.contents, "Kestrane NLE Program\r\n\r\nTank\r\n\r\n"
                                  "[1] f(x) = x-a\r\n    Initial guess: 1\r\n    root\r\n"
                                  "[2] a = 3\r\n\r\nLower limit: 0\r\nUpper limit: 1");
}

// Each example replaces the rows, bounds and title, clears the path and leaves the problem saved
// with method 3 kept. Guesses stay as the example writes them, ".07" rather than "0.07".
TEST_F(NleFileTest, ExamplesFillTheGridAsTheyStand)
{
    window->cmbMethod->setCurrentIndex(3);
    put_rows({{"f(x) = x", "1"}}, "2", "7");
    window->set_problem_saved(true);
    const struct {
        void (kes::frmNLE::*load)();
        int number;
        int rows;
        QStringList guesses;  // of the implicit rows
        const char* lower;
        const char* upper;
    } cases[] = {
        {&kes::frmNLE::mnuSample1_Click, 1, 11, {}, "", ""},
        {&kes::frmNLE::mnuSample2_Click, 2, 12, {".07"}, "0.04", "0.1"},
        {&kes::frmNLE::mnuSample3_Click, 3, 12, {"0.01", "0.001"}, "", ""},
        {&kes::frmNLE::mnuSample4_Click, 4, 21, {"0", "1", "1", "0", "100", "0.8"}, "", ""},
    };
    for (const auto& c : cases) {
        (window->*c.load)();
        const kes::NleExample& example = kes::nle_example(c.number);
        EXPECT_EQ(grid().Rows(), c.rows) << c.number;
        QStringList expected_numbers;
        // Every row is numbered, empty ones included, from 1 to rows - 1.
        for (int i = 1; i < c.rows; ++i) expected_numbers << QString::number(i);
        EXPECT_EQ(numbers(), expected_numbers) << c.number;
        ASSERT_EQ(window->count_equations(), static_cast<int>(example.rows.size())) << c.number;
        QStringList guesses;
        for (int i = 1; i <= window->count_equations(); ++i)
            if (row(i).guess != "n.a.") guesses << row(i).guess;
        EXPECT_EQ(guesses, c.guesses) << c.number;
        // Examples without a range empty the bound boxes that held "2" and "7".
        EXPECT_EQ(window->txtnle_min_ini_guess->text(), c.lower) << c.number;
        EXPECT_EQ(window->txtnle_max_ini_guess->text(), c.upper) << c.number;
        EXPECT_EQ(window->problem_title, example.title) << c.number;
        EXPECT_EQ(window->problem_path, "") << c.number;
        EXPECT_TRUE(window->problem_saved()) << c.number;
        EXPECT_EQ(window->cmbMethod->currentIndex(), 3) << c.number;
        EXPECT_EQ(main_window->status_panel(2), example.title) << c.number;
        EXPECT_EQ(window->traffic_light(), "traffic_green") << c.number;
    }
    // Row 9 comes from example 4, the last loaded, with the example's trailing blanks kept.
    EXPECT_EQ(row(9), (Row{"A = 1.7  ", "n.a.", "Van Laar equations constant A"}));
    EXPECT_TRUE(dialogs.messages.empty());

    // Example 3 again: 11 rows split into 2 nonlinear and 9 auxiliary equations in the status
    // panels.
    window->mnuSample3_Click();
    EXPECT_EQ(row(10), (Row{"pi=3.1416  ", "n.a.", ""}));
    EXPECT_EQ(window->stbNLE_panel(1), "Nonlinear Equations: 2 ");
    EXPECT_EQ(window->stbNLE_panel(2), "Auxiliary Equations: 9 ");
}

}  // namespace
