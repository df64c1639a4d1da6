#include "tests/table/table_test_support.h"

#include "app/RegKeys.h"
#include "app/basGeneral_Lib.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "table/TableFile.h"
#include "table/TableFormulas.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <random>

#include <malloc.h>

#include <sys/resource.h>

namespace {

using kes::frmRGT;
using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::file_bytes;

// Columns A and B plain, C = "3 * A - 4" holding a value, "$Err!" and an empty cell; the
// block's farthest cells are row 3 and column 3.
const QByteArray kLabFile = "Lab\r\n"
                            "3  3 \r\n"
                            "A\tB\tC=3 * A - 4\r\n"
                            "1\t\t0.333333333\r\n"
                            "x\t5\t$Err!\r\n"
                            "\t7\t\r\n"
                            "*\r\n"
                            "y = a*x + b\r\n"
                            "a=1\tb=\r\n";

class TableFile : public TableWindowTest {
protected:
    frmRGT* lab_window()
    {
        frmRGT* w = new_window();
        columns(*w, {"A", "B", "C"}, {"", "", "3 * A - 4"});
        put(*w, 1, 1, {{"1", "", "0.333333333"}, {"x", "5", "$Err!"}, {"", "7", ""}});
        dialogs.input_answers.push_back("Lab");
        w->mnuEditItem_Click(6);
        w->txtNoneLinearModel->setText("y = a*x + b");
        w->grdNlrGuess->setRows(3);
        w->grdNlrGuess->setTextMatrix(1, 0, "a");
        w->grdNlrGuess->setTextMatrix(1, 1, "1");
        w->grdNlrGuess->setTextMatrix(2, 0, "b");
        return w;
    }

    // Everything of a window that a failed or refused read must leave as it was.
    struct State {
        QStringList cells;
        QString title, path, model;
        bool saved;
        QStringList formulas;
        bool operator==(const State&) const = default;
    };
    static State state(const frmRGT& w)
    {
        State s{{}, w.table_title(), w.table_path(), w.txtNoneLinearModel->text(), w.table_saved(), {}};
        for (int r = 0; r <= 3; ++r) s.cells << row_texts(w, r, 0, 4);
        for (int c = 1; c <= 4; ++c) s.formulas << w.get_col_transpose_functions(c);
        return s;
    }
};

TEST_F(TableFile, ATableWithFormulasModelAndGuessesIsWrittenAndReadBack)
{
    frmRGT* w = lab_window();
    const QString path = temp_path("lab.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    w->mnuFileItem_Click(2);  // Save without a path goes to Save As
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].title, "Save table File");
    EXPECT_EQ(dialogs.saves[0].filter, "Kestrane table files (*.kes)|*.kes|All files (*.*)|*.*");
    EXPECT_EQ(dialogs.saves[0].default_ext, "kes");
    EXPECT_TRUE(dialogs.saves[0].overwrite_prompt);
    EXPECT_EQ(file_bytes(path), kLabFile);
    EXPECT_TRUE(w->table_saved());
    EXPECT_EQ(w->table_path(), path);
    EXPECT_EQ(w->recent_files().at(1), path);

    frmRGT* reopened = new_window();
    reopened->set_calc_num_digits(8);
    dialogs.open_answers.push_back(ScriptedDialogs::chosen(path));
    reopened->mnuFileItem_Click(1);
    EXPECT_EQ(dialogs.opens.back().title, "Open Table file");
    EXPECT_EQ(dialogs.opens.back().filter, "Kestrane table files (*.kes)|*.kes|All files (*.*)|*.*");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(reopened->table_title(), "Lab");
    EXPECT_EQ(reopened->get_col_transpose_functions(3), "3 * A - 4");
    EXPECT_EQ(row_texts(*reopened, 0, 1, 4), QStringList({"A", "B", "C", "C04"}));
    EXPECT_EQ(row_texts(*reopened, 1, 1, 3), QStringList({"1", "", "0.333333"}));  // the window's digits
    EXPECT_EQ(row_texts(*reopened, 2, 1, 3), QStringList({"x", "5", "$Err!"}));
    EXPECT_EQ(row_texts(*reopened, 3, 1, 3), QStringList({"", "7", ""}));
    EXPECT_EQ(reopened->txtNoneLinearModel->text(), "y = a*x + b");
    ASSERT_EQ(reopened->grdNlrGuess->Rows(), 3);
    EXPECT_EQ(reopened->grdNlrGuess->TextMatrix(2, 0), "b");
    EXPECT_TRUE(reopened->table_saved());
    EXPECT_EQ(reopened->grdMain->Rows(), 301);

    // Saved again unchanged, it writes the same file but for the digits of C.
    reopened->set_table_saved(false);
    reopened->save_table();
    QByteArray expected = kLabFile;
    expected.replace("0.333333333", "0.333333");
    EXPECT_EQ(file_bytes(path), expected);
}

TEST_F(TableFile, SecondLineGivesTheFarthestFilledRowAndColumn)
{
    frmRGT* w = new_window();
    put(*w, 12, 1, {{"", "", "z"}});
    put(*w, 2, 2, {{"b"}});
    w->write_table_file(temp_path("far.kes"));
    const QList<QByteArray> lines = file_bytes(temp_path("far.kes")).split('\n');
    EXPECT_EQ(lines[0], "No Title \r");
    EXPECT_EQ(lines[1], "12  3 \r");
    EXPECT_EQ(lines[2], "C01\tC02\tC03\r");
    EXPECT_EQ(lines[4], "\tb\t\r");
    EXPECT_EQ(lines[14], "\t\tz\r");
    EXPECT_EQ(lines[15], "*\r");
    EXPECT_EQ(w->table_title(), "No Title ");

    frmRGT* empty = new_window();
    empty->write_table_file(temp_path("empty.kes"));
    EXPECT_EQ(file_bytes(temp_path("empty.kes")), "No Title \r\n0  0 \r\n\r\n*\r\n\r\n\r\n");
}

// Every text is written in UTF-8, whatever it holds; a TAB or a line break inside a text, which
// would break the file's lines, is written as a blank.
TEST_F(TableFile, TextsOfAnyCharactersAreWrittenInUtf8OnTheirOwnLines)
{
    kes::Grid grid;
    grid.setRows(4);
    grid.setCols(4);
    const QString cells[2][3] = {{"a\tb", QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xce\xa9")},
                                 {"x\r\ny", "1.5", ""}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) grid.setTextMatrix(r + 1, c + 1, cells[r][c]);
    grid.setTextMatrix(0, 1, QString::fromUtf8("\xc2\xb5m"));
    grid.setTextMatrix(0, 2, "B");
    grid.setTextMatrix(0, 3, "C");
    const kes::TableFileExtras extras{QString::fromUtf8("T\xc3\xa9\tst"), "y = a\n", {"a=1", QString::fromUtf8("\xce\xb2=2")}};
    EXPECT_EQ(kes::table_file_bytes(grid, {QString(), QString(), "A\t+1"}, extras),
              QByteArray("T\xc3\xa9 st\r\n2  3 \r\n\xc2\xb5m\tB=A +1\tC\r\n"
                         "a b\tcaf\xc3\xa9\t\xce\xa9\r\nx  y\t1.5\t\r\n*\r\ny = a \r\na=1\t\xce\xb2=2\r\n"));
}

TEST_F(TableFile, FilesThatAreNoTablesGoToTheGeneralOpenerAndChangeNothing)
{
    frmRGT* w = lab_window();
    const State before = state(*w);
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty_table.kes", "No Title \r\n0  0 \r\n\r\n*\r\n\r\n\r\n"},
        {"no_blank.kes", "T\r\nrows\r\nA\r\n"},
        {"zero_rows.kes", "T\r\n0  3 \r\nA\r\n"},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        const QString path = write_temp_file(c.name, c.bytes);
        w->file_open(true, path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.messages[0].text, "The file format of " + path +
                                                " does not match any of the Kestrane input files format.");
        EXPECT_EQ(state(*w), before) << c.name;
    }
}

TEST_F(TableFile, DamagedTablesAreReadWholeOrNotAtAll)
{
    frmRGT* w = lab_window();
    w->set_table_saved(true);  // no question in between
    const State before = state(*w);
    const struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;  // "" when the file opens
        QStringList row1;     // columns 1 to 4 of row 1 after opening
        const char* notice = "";  // what an opened file is told with, unsaved then
    } cases[] = {
        {"short.kes", "T\r\n2  2 \r\n", "Error while trying to open file (Input past end of file)", {}},
        // Fewer than three lines fail as a read, whatever the second line says.
        {"one_line.kes", "T\r\n", "Error while trying to open file (Input past end of file)", {}},
        {"two_lines.kes", "T\r\nrows", "Error while trying to open file (Input past end of file)", {}},
        {"no_line.kes", "", "Error while trying to open file (Input past end of file)", {}},
        {"overflow.kes", "T\r\n1e999  2 \r\nA\r\n", "Error while trying to open file (Overflow)", {}},
        {"long_title.kes", QByteArray(40000, 'T') + "\r\n1  1 \r\nA\r\n1\r\n",
         "Error while trying to open file (the title on the first line is 40000 characters long, more than the 32767 "
         "a title may have)",
         {}},
        // What no save writes and no table needs: refused with what is wrong, before a grid is made.
        {"header_of_70000.kes", "T\r\n1  1 \r\nA" + QByteArray(69999, '\t') + "\r\n1\r\n*\r\n",
         "Error while trying to open file (the header on line 3 names 70000 columns, where line 2 gives 1 and no data "
         "line fills more than 1)",
         {}},
        {"long_name.kes", "T\r\n1  2 \r\nA\t" + QByteArray(1 << 20, 'n') + "\r\n1\t2\r\n*\r\n",
         "Error while trying to open file (the name of column 2 on line 3 is longer than the 32767 characters a cell "
         "may hold)",
         {}},
        {"long_cell.kes", "T\r\n2  1 \r\nA\r\n1\r\n" + QByteArray(1 << 20, 'c') + "\r\n*\r\n",
         "Error while trying to open file (the text in row 2, column 1 is longer than the 32767 characters a cell may "
         "hold)",
         {}},
        {"huge_counts.kes", "T\r\n99999999  99999 \r\nA\tB\r\n1\t2\r\n", "", {"1", "2", "", ""},
         "The file huge_counts.kes ends early: it holds 1 of the 99999999 rows its second line gives. What it holds "
         "is shown, and the table is marked unsaved."},
        {"wide_line.kes", "T\r\n1  2 \r\nA\tB\r\n1\t2\t3\t4\r\n*\r\n\r\n\r\n", "", {"1", "2", "3", "4"}},
        {"formula_texts.kes", "T\r\n2  2 \r\nA\tB=A*2\r\n1\t$Err!\r\n2\r\n*\r\n\r\n\r\n", "", {"1", "$Err!", "", ""}},
        {"lf_ends.kes", "T\n1  2 \nA\tB=A\n5\t5.00\n*\n\n\n", "", {"5", "5.", "", ""}},
        {"cr_ends.kes", "T\r1  1 \rA\r9\r*\r\r\r", "", {"9", "", "", ""}},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        const QString path = write_temp_file(c.name, c.bytes);
        w->file_open(true, path);
        if (*c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
            // The refusal names the file it is about.
            EXPECT_EQ(dialogs.messages[0].text, QString(c.message).replace("open file (", "open file " + path + " ("));
            EXPECT_EQ(state(*w), before) << c.name;
        } else {
            EXPECT_EQ(message_texts(), *c.notice ? QStringList{c.notice} : QStringList()) << c.name;
            EXPECT_EQ(w->table_saved(), !*c.notice) << c.name;
            EXPECT_EQ(row_texts(*w, 1, 1, 4), c.row1) << c.name;
            EXPECT_EQ(w->table_title(), "T");
            EXPECT_EQ(w->grdMain->Rows(), 301) << c.name;  // sized by what the file holds
            w->set_table_saved(true);
        }
    }
    // A folder is no file that is missing; either leaves the table as it was.
    const State kept = state(*w);
    const QString folder = temp_path("folder.kes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = temp_path("gone.kes");
    for (const auto& [path, description] :
         {std::pair{folder, folder + " is a folder, not a file."}, std::pair{gone, "File not found: " + gone}}) {
        dialogs.messages.clear();
        w->file_open(true, path);
        EXPECT_EQ(message_texts(), QStringList{QString("Error while trying to open file (") + description + ")"});
        EXPECT_EQ(state(*w), kept);
    }
    // An empty formula cell of the last row is kept, and a title in Windows-1252 is read.
    w->file_open(true, write_temp_file("latin.kes", "Caf\xe9\r\n1  1 \r\nA\r\n1\r\n*\r\n\r\n\r\n"));
    EXPECT_EQ(w->table_title(), QString::fromUtf8("Café"));
}

// A table file is told as cut only when it is: fewer rows than its second line gives, a last row
// short of its fields, or a last line without its line end that stops inside its value. A file
// whose data end at the end of the file (a script's, without the "*" line) opens quietly, saved.
TEST_F(TableFile, OnlyAFileThatIsReallyCutIsToldAsCut)
{
    const QByteArray head = "T\r\n2  2 \r\nA\tB\r\n1\t2\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        const char* notice;  // "" when the file opens quietly
        QStringList row2;    // columns 1 and 2 of row 2
    } cases[] = {
        {"no \"*\" line", head + "3\t4\r\n", "", {"3", "4"}},
        {"no \"*\" line and no last line end", head + "3\t4", "", {"3", "4"}},
        {"more rows than the second line gives", head + "3\t4\r\n5\t6\r\n", "", {"3", "4"}},
        {"a text whose point ends it", head + "3\tMr.", "", {"3", "Mr."}},
        {"guesses without the last line end", head + "3\t4\r\n*\r\ny = a*x\r\na=0.5", "", {"3", "4"}},
        {"fewer rows", head, "it holds 1 of the 2 rows its second line gives", {"", ""}},
        {"fewer rows, the size line begun with a blank", "T\r\n 2  2 \r\nA\tB\r\n1\t2\r\n",
         "it holds 1 of the 2 rows its second line gives", {"", ""}},
        {"a last row short of fields", head + "3", "its last row holds 1 of the 2 fields of its header", {"3", ""}},
        {"cut inside the last number", head + "3\t4.", "its last line breaks off inside its value", {"3", "4."}},
        {"cut after a sign", head + "3\t-", "its last line breaks off inside its value", {"3", "-"}},
        {"cut before the last number", head + "3\t", "its last line breaks off inside its value", {"3", ""}},
        {"cut inside the last guess", head + "3\t4\r\n*\r\ny = a*x\r\na=1e", "its last line breaks off inside its value",
         {"3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmRGT* w = new_window();
        const QString path = write_temp_file("script.kes", c.bytes);
        dialogs.messages.clear();
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        w->mnuFileItem_Click(1);  // File > Open
        const QString notice = *c.notice ? QStringLiteral("The file script.kes ends early: ") + c.notice +
                                               ". What it holds is shown, and the table is marked unsaved."
                                         : QString();
        EXPECT_EQ(message_texts(), notice.isEmpty() ? QStringList() : QStringList{notice});
        EXPECT_EQ(w->table_saved(), notice.isEmpty());
        EXPECT_EQ(row_texts(*w, 2, 1, 2), c.row2);
        delete w;
    }
}

// A damaged file whose header names many columns over many lines is refused without making
// room for a table it will never hold: tens of thousands of columns of tens of thousands of rows
// would take gigabytes. The reading is given far less address space than that.
TEST(TableFileReading, ATableTooLargeToHoldIsRefusedWithoutRoomMadeForIt)
{
    QByteArray bytes = "T\r\n1  1 \r\nA";
    for (int j = 1; j < 70000; ++j) bytes += "\tA";
    bytes += "\r\n" + QByteArray(50000, '\n') + QByteArray(69999, '\t') + "1\r\n";
    const auto address_space = [] {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly)) return rlim_t{0};
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) return static_cast<rlim_t>(line.mid(7).trimmed().split(' ').value(0).toLongLong()) * 1024;
        return rlim_t{0};
    };
    const rlim_t in_use = address_space();
    ASSERT_GT(in_use, rlim_t{0});
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = std::min(limit.rlim_max, in_use + (rlim_t{1} << 30));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    kes::TableFileContent content;
    QString fault;
    std::optional<kes::TableFileRead> read;
    try {
        read = kes::read_table_file(bytes, content, fault);
    } catch (...) {  // out of memory; the limit is lifted before anything else runs
    }
    setrlimit(RLIMIT_AS, &before);
    ASSERT_TRUE(read.has_value()) << "out of memory";
    EXPECT_EQ(*read, kes::TableFileRead::Failed);
    EXPECT_EQ(fault, "The table of 50001 rows and 70000 columns is larger than a table may be.");
}

// Ten columns of 600,000 rows lie within the cells a table may have, counted by the file's own
// columns and not by the grid's default width; a file beyond that is refused, and its bytes are
// not held while its box is up.
TEST_F(TableFile, ATableIsMeasuredByItsOwnColumnsAndARefusedOneIsNotKept)
{
    const auto table_file = [](int rows) {
        QByteArray bytes = "Big\r\n" + QByteArray::number(rows) + "  10 \r\nA\tB\tC\tD\tE\tF\tG\tH\tI\tJ\r\n";
        const QByteArray row = "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\r\n";
        bytes.reserve(bytes.size() + row.size() * rows + 16);
        for (int r = 0; r < rows; ++r) bytes += row;
        return bytes + "*\r\n\r\n\r\n";
    };
    frmRGT* w = new_window();
    w->file_open(true, write_temp_file("big.kes", table_file(600000)));
    EXPECT_EQ(message_texts(), QStringList());
    EXPECT_EQ(w->grdMain->Rows(), 600001);
    EXPECT_EQ(w->grdMain->TextMatrix(600000, 10), "10");
    EXPECT_TRUE(w->table_saved());

    // 1,600,000 rows of 10 columns: beyond the limit, 35 MB of file.
    const QString larger = write_temp_file("larger.kes", table_file(1600000));
    // Memory in use by the program's allocations (not what the system lends it, which an
    // allocator keeps after a free).
    const auto in_use_kb = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
    };
    struct InUseAtMessage : kes::ScriptedDialogs {
        std::function<long()> in_use;
        long kb = 0;
        kes::MsgResult message_box(const kes::MessageBoxRequest& request) override
        {
            kb = in_use();
            return ScriptedDialogs::message_box(request);
        }
    } at_message;
    at_message.in_use = in_use_kb;
    const long before = in_use_kb();
    w->file_open(true, larger);
    ASSERT_EQ(at_message.messages.size(), 1u);
    EXPECT_EQ(at_message.messages[0].text,
              "Error while trying to open file " + larger +
                  " (The table of 1600000 rows and 10 columns is larger than a table may be.)");
    EXPECT_LT(at_message.kb - before, 16 * 1024) << "kB more in use while the box is up";
    EXPECT_EQ(w->grdMain->Rows(), 600001) << "the table is kept";
}

TEST_F(TableFile, ATableGrowsToTheRowsItsFileHoldsAndKeepsEveryLine)
{
    frmRGT* big = new_window();
    big->init_grid(3, 600);
    for (int r = 1; r <= 600; ++r) big->grdMain->setTextMatrix(r, 2, QString::number(r));
    const QString path = temp_path("600.kes");
    big->write_table_file(path);

    frmRGT* w = new_window();
    w->file_open(true, path);
    EXPECT_EQ(w->grdMain->Rows(), 601);
    EXPECT_EQ(w->grdMain->TextMatrix(600, 2), "600");
    EXPECT_EQ(w->grdMain->TextMatrix(600, 0), "600");

    // More data lines than line 2 states are kept too.
    w->file_open(true, write_temp_file("more.kes", "T\r\n1  1 \r\nA\r\n1\r\n2\r\n3\r\n*\r\n\r\n\r\n"));
    EXPECT_EQ(row_texts(*w, 3, 0, 1), QStringList({"03", "3"}));
}

TEST_F(TableFile, ACellOfALoneStarIsKeptAsDataNotTakenForTheEndOfTheData)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"1"}, {"*"}, {"3"}});
    w->txtNoneLinearModel->setText("y = a*x");
    const QString path = temp_path("star.kes");
    w->write_table_file(path);
    EXPECT_TRUE(file_bytes(path).contains("\r\n1\r\n*\t\r\n3\r\n*\r\ny = a*x\r\n"));

    frmRGT* reopened = new_window();
    reopened->file_open(true, path);
    EXPECT_TRUE(dialogs.messages.empty());
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(reopened->grdMain->TextMatrix(row, 1), w->grdMain->TextMatrix(row, 1)) << row;
    EXPECT_EQ(reopened->grdMain->TextMatrix(4, 1), "");
    EXPECT_EQ(reopened->txtNoneLinearModel->text(), "y = a*x");
}

// An opened table's cells are read where they lie in the file's bytes, which the table keeps:
// once the file is gone, cells written over, moved up and copied from one another are saved as
// they show.
TEST_F(TableFile, CellsOfAnOpenedFileAreEditedAndSavedAfterTheFileIsGone)
{
    frmRGT* w = new_window();
    const QString path = write_temp_file("kept.kes", "T\r\n3  2 \r\nA\tB\r\n1.5\t2\r\n3\t4\r\n5\t6\r\n");
    w->file_open(true, path);
    ASSERT_EQ(row_texts(*w, 3, 1, 2), QStringList({"5", "6"}));
    ASSERT_TRUE(QFile::remove(path));
    w->grdMain->setTextMatrix(1, 1, "7");
    w->grdMain->RemoveItem(2);
    w->grdMain->setTextMatrix(2, 1, w->grdMain->textView(1, 2).toString());
    w->grdMain->setTextMatrix(1, 2, "20");
    w->grdMain->setTextMatrix(2, 2, w->grdMain->textView(2, 2).toString() + "0");
    w->write_table_file(path);
    EXPECT_EQ(file_bytes(path), "T\r\n2  2 \r\nA\tB\r\n7\t20\r\n2\t60\r\n*\r\n\r\n\r\n");
}

TEST_F(TableFile, FortyThousandRowsSaveAndReopen)
{
    frmRGT* w = new_window();
    w->init_grid(2, 40000);
    QList<QStringList> rows;
    for (int r = 1; r <= 40000; ++r) rows << QStringList{QString::number(r), QString::number(r * 0.5)};
    w->grdMain->setTextBlock(1, 1, rows);
    const QString path = temp_path("40000.kes");
    w->write_table_file(path);
    EXPECT_TRUE(file_bytes(path).startsWith("No Title \r\n40000  2 \r\n"));

    frmRGT* reopened = new_window();
    reopened->file_open(true, path);
    EXPECT_EQ(reopened->grdMain->Rows(), 40001);
    EXPECT_EQ(row_texts(*reopened, 40000, 0, 2), QStringList({"40000", "40000", "20000"}));
}

// The table a file gives, read by the plainest means: the whole text decoded, split into lines
// and fields, the grid sized to the settings' 30 x 300 or the file's size, and every formula
// cell that holds a number written with the window's digits.
struct PlainTable {
    QString title;
    std::vector<QStringList> cells;  // rows of the grid, header and row numbers included
    QStringList formulas;            // of columns 1 on
};

PlainTable read_plainly(const QByteArray& bytes, int digits)
{
    const QStringList lines = kes::split_lines(kes::decode_text(bytes));
    PlainTable table{lines[0], {}, {}};
    const QStringList header = lines[2].isEmpty() ? QStringList() : lines[2].split(u'\t');
    std::vector<QStringList> data;
    qsizetype next = 3;
    for (; next < lines.size() && lines[next] != "*"; ++next) data.push_back(lines[next].split(u'\t'));
    qsizetype width = header.size();
    for (const QStringList& fields : data) width = std::max(width, fields.size());
    const int rows = std::max(300, static_cast<int>(data.size()));
    const int cols = std::max(30, static_cast<int>(width));
    table.cells.assign(static_cast<std::size_t>(rows) + 1, QStringList(cols + 1, QString()));
    for (int r = 1; r <= rows; ++r) table.cells[r][0] = QString("%1").arg(r, 2, 10, QChar(u'0'));
    for (int c = 1; c <= cols; ++c) {
        const QString field = header.value(c - 1);
        const qsizetype equals = field.indexOf(u'=');
        table.cells[0][c] = c <= header.size() ? (equals < 0 ? field : field.left(equals)) : QString("C%1").arg(c, 2, 10, QChar(u'0'));
        table.formulas << (equals < 0 ? QString() : field.mid(equals + 1));
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        for (int j = 0; j < data[i].size(); ++j) {
            QString cell = data[i][j];
            if (!table.formulas[j].isEmpty() && kes::is_numeric_text(cell))
                cell = kes::formula_cell_text(kes::leading_number(cell), digits);
            table.cells[i + 1][j + 1] = cell;
        }
    }
    return table;
}

// Files of every make the reader meets: numbers written every way (formula columns among them),
// error texts and empty fields, lines shorter and longer than the header, any line end, other
// characters as UTF-8 and as Windows-1252, a byte-order mark. The window holds what the plain
// reading gives, cell for cell, with the window's digits.
TEST_F(TableFile, EveryCellReadsAsThePlainReadingOfTheFileGivesIt)
{
    std::mt19937 random(41);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QStringList fields = {"1.5", "-0.25", "150001.5", "1.0E+05", "1e-7", "+3", " 4 ", "1.50", "0", "-0",
                                "12345678.123456789", "$Err!", "", "", "x", QString::fromUtf8("caf\xc3\xa9"),
                                QString::fromUtf8("\xce\xa9 2"), "3.14159265358979", "0.1", "7."};
    frmRGT* w = new_window();
    for (int file = 0; file < 24; ++file) {
        const bool windows_1252 = file % 6 == 5;
        const char* const line_end = file % 3 == 0 ? "\r\n" : (file % 3 == 1 ? "\n" : "\r");
        const int cols = 1 + pick(6);
        const int rows = 1 + pick(file % 4 == 0 ? 400 : 40);
        QStringList header;
        for (int c = 1; c <= cols; ++c) header << QString("N%1").arg(c) + (pick(3) == 0 ? "=N1 * 2" : "");
        QString text = QString("Title %1").arg(file) + (windows_1252 ? QString::fromUtf8(" \xc3\xa9") : "") + line_end;
        text += QString("%1  %2 ").arg(rows).arg(cols) + line_end + header.join(u'\t') + line_end;
        for (int r = 0; r < rows; ++r) {
            QStringList line;
            const int n = std::max(0, cols + pick(3) - 1);  // a field fewer, as many, or one more
            for (int j = 0; j < n; ++j) line << fields[pick(static_cast<int>(fields.size()))];
            // Some files mix their line ends.
            const char* const ends[] = {"\r\n", "\n", "\r"};
            text += line.join(u'\t') + (file % 4 == 2 ? ends[pick(3)] : line_end);
        }
        text += QString("*") + line_end + "y = a*x" + line_end + "a=1" + line_end;
        QByteArray bytes = windows_1252 ? text.toLatin1() : text.toUtf8();
        if (file % 8 == 7) bytes.prepend("\xef\xbb\xbf");
        const int digits = file % 2 ? 10 : 8;
        w->set_calc_num_digits(digits);
        w->set_table_saved(true);
        w->file_open(true, write_temp_file(QString("plain%1.kes").arg(file), bytes));

        const PlainTable plain = read_plainly(bytes, digits);
        ASSERT_TRUE(dialogs.messages.empty()) << file;
        EXPECT_EQ(w->table_title(), plain.title) << file;
        ASSERT_EQ(w->grdMain->Rows(), static_cast<int>(plain.cells.size())) << file;
        ASSERT_EQ(w->grdMain->Cols(), plain.cells[0].size()) << file;
        for (int r = 0; r < w->grdMain->Rows(); ++r)
            ASSERT_EQ(row_texts(*w, r, 0, w->grdMain->Cols() - 1), plain.cells[r]) << "file " << file << " row " << r;
        for (int c = 1; c < w->grdMain->Cols(); ++c) EXPECT_EQ(w->get_col_transpose_functions(c), plain.formulas[c - 1]) << c;
    }
}

TEST_F(TableFile, TheSaveQuestionBeforeOpeningOrNewGoesOnOnlyWhenAllowed)
{
    const QString other = write_temp_file("other.kes", "Other\r\n1  1 \r\nZ\r\n1\r\n");
    frmRGT* w = lab_window();
    const State before = state(*w);
    // Cancel, and Yes with the Save As dialog cancelled, leave everything, the model included.
    for (const MsgResult answer : {MsgResult::Cancel, MsgResult::Yes}) {
        dialogs.messages.clear();
        dialogs.message_answers = {answer};
        w->file_open(true, other);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages[0].text),
                  "Data table not saved. Do you wish to save it now ?");
        EXPECT_EQ(state(*w), before);
        dialogs.message_answers = {answer};
        w->mnuFileItem_Click(0);
        EXPECT_EQ(state(*w), before);
    }
    // No: New empties the table and keeps its title; the new table has no file, so its Save
    // asks for a name instead of writing over the earlier table's file.
    dialogs.message_answers = {MsgResult::No};
    w->mnuFileItem_Click(0);
    EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"", "", ""}));
    EXPECT_EQ(w->grdMain->TextMatrix(0, 3), "C03");
    EXPECT_EQ(w->get_col_transpose_functions(3), "");
    EXPECT_EQ(w->table_title(), "Lab");
    EXPECT_TRUE(w->table_path().isEmpty());
    EXPECT_TRUE(w->table_saved());
}

TEST_F(TableFile, AFailedSaveKeepsTheOldFileAndTheWindowsState)
{
    frmRGT* w = lab_window();
    const QString path = write_temp_file("old.kes", "Old\r\n1  1 \r\nA\r\n1\r\n");
    const State before = state(*w);
    {
        kes::test::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.set());
        w->write_table_file(path);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    EXPECT_EQ(file_bytes(path), "Old\r\n1  1 \r\nA\r\n1\r\n");
    EXPECT_EQ(state(*w), before);
    w->mnuFile_Click();
    EXPECT_TRUE(w->mnuFileItem(2)->isEnabled());
}

TEST_F(TableFile, RecentFilesAreListedSavedAndOpened)
{
    frmRGT* w = new_window();
    const QString first = write_temp_file("first.kes", "F\r\n1  1 \r\nA\r\n1\r\n*\r\n\r\n\r\n");
    const QString second = write_temp_file("second.kes", "S\r\n1  1 \r\nB\r\n2\r\n*\r\n\r\n\r\n");
    w->file_open(true, first);
    w->file_open(true, second);
    w->mnuFile_Click();
    EXPECT_FALSE(w->mnuFileItem(2)->isEnabled());
    EXPECT_TRUE(w->mnuFileItem(14)->isVisible());
    EXPECT_TRUE(w->mnuFileItem(11)->isVisible());
    EXPECT_FALSE(w->mnuFileItem(12)->isVisible());
    w->mnuFileItem_Click(11);  // the older one
    EXPECT_EQ(w->table_path(), first);
    EXPECT_EQ(w->grdMain->TextMatrix(0, 1), "A");
    w->set_table_saved(true);
    ASSERT_TRUE(w->close());
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_rgt", "1"), first);
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_rgt", "2"), second);

    frmRGT* next = new_window();
    EXPECT_EQ(next->recent_files().size(), 2u);
}

TEST_F(TableFile, TheModelIsHandedToTheRegressionPartAfterItsGuesses)
{
    kes::install_regression_tabs([](frmRGT& window) { return std::make_unique<FakeRegressionTabs>(window); });
    frmRGT* w = new_window();
    auto& tabs = static_cast<FakeRegressionTabs&>(*w->regression_tabs());
    const struct {
        const char* model;
        const char* built;  // nullptr: not built
    } cases[] = {{"y = a*x", " a*x|y "}, {"a*exp(x)", "a*exp(x)|"}, {"  ", nullptr}};
    for (const auto& c : cases) {
        tabs.built.clear();
        tabs.regression_fills = 0;
        w->set_regre_was_initialized(true);
        w->file_open(true, write_temp_file("model.kes", QByteArray("M\r\n1  1 \r\nx\r\n1\r\n*\r\n") + c.model +
                                                           "\r\na=2\r\n"));
        EXPECT_EQ(tabs.built, c.built ? QStringList{c.built} : QStringList()) << c.model;
        EXPECT_EQ(w->grdNlrGuess->TextMatrix(1, 1), "2");
        EXPECT_EQ(w->txtNoneLinearModel->text(), c.model);
        // A model is analysed against the table's columns, which fills the regression tab; with
        // none the tab is filled when it is first shown, from the new table.
        EXPECT_EQ(tabs.regression_fills, c.built ? 1 : 0) << c.model;
        EXPECT_EQ(w->regre_was_initialized(), c.built != nullptr) << c.model;
    }
    w->sstMainTable->setCurrentIndex(1);
    EXPECT_EQ(tabs.regression_fills, 1);
    EXPECT_EQ(w->grdNlrGuess->TextMatrix(1, 1), "2");
    w->sstMainTable->setCurrentIndex(0);
    // Without a model part, the regression part is only reset.
    w->file_open(true, write_temp_file("plain.kes", "P\r\n1  1 \r\nx\r\n1\r\n"));
    EXPECT_EQ(w->grdNlrGuess->Rows(), 1);
    EXPECT_EQ(w->txtNoneLinearModel->text(), "");
    EXPECT_FALSE(w->regre_was_initialized());
}

// A reopened table shows its cells as typing and the formulas showed them: a long typed number
// and a formula column's values come back whole, not cut at the columns' first widths.
TEST_F(TableFile, AReopenedTableShowsItsCellsWhole)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B"}, {"", "A/7"});
    type_into_grid(*w, QStringLiteral("1234567890123456\r2\r"));
    w->recalculate_formula_columns();
    ASSERT_EQ(row_texts(*w, 1, 1, 1), QStringList({"1234567890123456"}));
    for (int col : {1, 2}) {
        ASSERT_GT(w->grdMain->ColWidth(col), frmRGT::kDataColWidth) << col << " grew for its texts";
        ASSERT_EQ(cut_text_in(*w, col), QString()) << col;
    }
    const QString path = temp_path("wide.kes");
    w->write_table_file(path);

    frmRGT* reopened = new_window();
    reopened->file_open(true, path);
    ASSERT_EQ(reopened->grdMain->TextMatrix(1, 1), "1234567890123456");
    for (int col : {1, 2}) EXPECT_EQ(cut_text_in(*reopened, col), QString()) << col;
    EXPECT_EQ(reopened->grdMain->ColWidth(3), frmRGT::kDataColWidth) << "an empty column keeps its width";
}

// A column shows its whole name, whether a file or a rename gave it: its width grows to the name,
// and a short name keeps the table's width.
TEST_F(TableFile, ColumnsShowTheirWholeNames)
{
    const QString long_name = "feed_temperature_in_kelvin";
    const auto shows_whole = [](const frmRGT& w, int col) {
        const kes::Grid& grid = *w.grdMain;
        return kes::twips_to_pixels(grid.ColWidth(col)) > grid.fontMetrics().horizontalAdvance(grid.TextMatrix(0, col));
    };
    frmRGT* w = new_window();
    w->file_open(true, write_temp_file("names.kes", ("T\r\n1  2 \r\n" + long_name + "\tB\r\n1\t2\r\n").toUtf8()));
    ASSERT_EQ(w->grdMain->TextMatrix(0, 1), long_name);
    EXPECT_TRUE(shows_whole(*w, 1));
    EXPECT_EQ(w->grdMain->ColWidth(2), frmRGT::kDataColWidth);

    w->grdMain->setCol(2);
    dialogs.input_answers.push_back(long_name + "_2");
    w->mnuColsItem_Click(7);
    ASSERT_EQ(w->grdMain->TextMatrix(0, 2), long_name + "_2");
    EXPECT_TRUE(shows_whole(*w, 2));
}

}  // namespace
