/*
 * Tests for the constants window, which reads constant.txt from the fixture's folder when it
 * opens. Lines starting with ":" open categories listed in cmbConstType, and "'" comments and
 * blank lines are skipped. Other lines split at their first "|" into a description and a
 * four-space-indented value in lstConst. A missing file, or one with no data lines, raises one
 * Critical box and the window closes. The KesData button starts the kesdata program only when
 * KesDB.mdb also lies beside it.
 */
#include <gtest/gtest.h>

#include "tests/tools/tool_test_support.h"
#include "tools/frmConstant.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QListWidget>
#include <QThread>

namespace {

using kes::MsgIcon;
using kes::WindowKind;
using kes::frmConstant;

class FrmConstant : public ToolTest {
protected:
    frmConstant* open_with(const QStringList& lines)
    {
        // The file must exist before the window opens, since it is read at open.
        put_data_file("constant.txt", lines);
        return open_tool<frmConstant>(WindowKind::Constant);
    }

    static void choose(frmConstant* w, int index)
    {
        // setCurrentIndex does not emit activated, so the test emits it to make the window list
        // that category.
        w->cmbConstType->setCurrentIndex(index);
        emit w->cmbConstType->activated(index);
    }

    // An executable in the program's folder that leaves the file `marker` when it runs.
    QString put_program(const QString& name, const QString& marker) const
    {
        // The script writes `marker` when run; the path is single-quoted so folders with blanks
        // still work.
        const QString path = write_temp_file(name, ("#!/bin/sh\necho started > '" + marker + "'\n").toUtf8());
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
};

TEST_F(FrmConstant, ListsDescriptionsWithTheirIndentedValues)
{
    frmConstant* w = open_with({": Physical", "' SI values", "Gas constant | 8.31 J/(mol K)", "| 101.325 kPa"});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Constants");
    EXPECT_EQ(item_texts(w->cmbConstType), QStringList{"Physical"});
    // A line with an empty description adds only its value, unindented.
    EXPECT_EQ(item_texts(w->lstConst), QStringList({"Gas constant", "    8.31 J/(mol K)", "101.325 kPa"}));
    EXPECT_EQ(w->lstConst->currentRow(), 0);

    w->lstConst->setCurrentRow(1);
    w->cmdCopy_Click();
    // Copy takes the selected row's text, indentation included.
    EXPECT_EQ(clipboard.contents, "    8.31 J/(mol K)");
}

TEST_F(FrmConstant, CategoriesFollowTheirLinesWhateverStandsBetween)
{
    frmConstant* w = open_with({
        "Before | 1",             // before any category line: the category ""
        "",
        ":  Light ",
        "' a comment between a category and its lines",
        "",
        "c | 299792458 m/s | exact",  // only the first "|" splits
        ": Charge",
        "e | 1.602176634E-19 C",
        ": Light",
        "No bar on this line",    // listed whole, unindented
    });
    // Category names are trimmed. Lines before any category fall under "", and repeated names stay
    // separate entries.
    EXPECT_EQ(item_texts(w->cmbConstType), QStringList({"", "Light", "Charge", "Light"}));
    EXPECT_EQ(item_texts(w->lstConst), QStringList({"Before", "    1"}));
    // Both "Light" entries list the lines of both "Light" sections.
    for (int index : {1, 3}) {
        choose(w, index);
        EXPECT_EQ(item_texts(w->lstConst), QStringList({"c", "    299792458 m/s | exact", "No bar on this line"}));
    }
}

// A table without constants would show nothing: the window says so and goes, as without its file.
TEST_F(FrmConstant, AFileWithoutDataLinesIsTreatedAsMissing)
{
    // An empty file and one holding only a comment, a category and a blank line both count as
    // having no constants.
    for (const QByteArray& content : {QByteArray(), QByteArray("' nothing yet\r\n: Empty\r\n\r\n")}) {
        SCOPED_TRACE(content.toStdString());
        dialogs.messages.clear();
        write_temp_file("constant.txt", content);
        const QPointer<frmConstant> w = open_tool<frmConstant>(WindowKind::Constant);
        expect_one_box('"' + dir_.path() + "/constant.txt\" holds no constants.\rThis option cannot be continued.",
                       "WinKestrane Guide", MsgIcon::Critical);
        settle();
        EXPECT_TRUE(w.isNull());
    }
}

TEST_F(FrmConstant, OddFilesAreReadWithoutHarm)
{
    // A lone CR ends a line, and the byte after "1 " is read as Windows-1252, giving the degree
    // sign.
    write_temp_file("constant.txt", ":Old\rDegree | 1 \xB0" "C\r");  // lone CR, Windows-1252
    frmConstant* w = open_tool<frmConstant>(WindowKind::Constant);
    EXPECT_EQ(item_texts(w->lstConst), QStringList({"Degree", QString::fromUtf8("    1 \u00B0C")}));
    w->close();
    settle();

    QByteArray binary;
    // 4096 bytes following a fixed formula; the window must open on them with no message.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 151 + 7) % 256);
    write_temp_file("constant.txt", binary);
    w = open_tool<frmConstant>(WindowKind::Constant);
    ASSERT_NE(w, nullptr);  // whatever lines it holds are listed
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmConstant, WithoutItsFileTheWindowSaysSoAndDoesNotStay)
{
    const QPointer<frmConstant> w = open_tool<frmConstant>(WindowKind::Constant);
    expect_one_box('"' + dir_.path() + "/constant.txt\" file not found.\rThis option cannot be continued.",
                   "WinKestrane Guide", MsgIcon::Critical);
    settle();
    // After the message the window closes itself; settle lets that finish.
    EXPECT_TRUE(w.isNull());
}

TEST_F(FrmConstant, TheDatabaseStartsOnlyWhenBothItsFilesArePresent)
{
    frmConstant* w = open_with({": Physical", "g | 9.80665 m/s2"});
    const QString marker = temp_path("started.txt");
    const auto not_found = [&] {
        dialogs.messages.clear();
        // Each call must give exactly one "not found" box.
        w->cmdKesData_Click();
        expect_one_box("KesData files not found.", "Kestrane Guide", MsgIcon::Critical);
    };
    not_found();
    // The program alone is not enough.
    put_program("kesdata", marker);
    not_found();
    // Removing the program leaves only the database file.
    QFile::remove(temp_path("kesdata"));
    write_temp_file("KesDB.mdb", "data");
    not_found();
    // No refused attempt ran the program.
    EXPECT_FALSE(QFile::exists(marker));

    put_program("kesdata", marker);
    dialogs.messages.clear();
    w->cmdKesData_Click();
    EXPECT_TRUE(dialogs.messages.empty());
    // The program runs apart from the test, so the marker is polled every 10 ms for up to 5 s.
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(marker) && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(FrmConstant, ADatabaseProgramThatCannotStartIsReported)
{
    frmConstant* w = open_with({": Physical", "g | 9.80665 m/s2"});
    write_temp_file("KesDB.mdb", "data");
    // Both files are present, so the button reaches the launch, which fails because the file is
    // not executable; the box must report that, not "not found".
    write_temp_file("kesdata", "not a program");  // not executable
    w->cmdKesData_Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    EXPECT_NE(dialogs.messages[0].text, "KesData files not found.");
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
}

}  // namespace
