/*
 * Tests the report child window that shows a solution or a reopened report in the main window's
 * MDI area. The fixture builds on the main-window test base and registers the report window kind
 * before the main window is shown. Its helpers open a report, activate a window and read a status
 * panel, each letting pending events run. Save, print and message dialogs are answered from
 * scripted lists in dialogs, and an unscripted dialog counts as cancelled. The tests follow a
 * report through showing and layout, its menus, saving as rich or plain text, reopening, large and
 * eight-bit files, printing to PDF, editing, status panels and closing.
 */
#include <gtest/gtest.h>

#include "app/basReport.h"
#include "app/frmAbout.h"
#include "app/frmSolution.h"
#include "tests/app/main_test_support.h"
#include "platform/Clock.h"
#include "platform/Help.h"
#include "platform/RichTextView.h"
#include "tests/platform/rich_text_test_support.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>

namespace {

using kes::test::file_bytes;
using kes::test::press_key;
using kes::test::put_file;

// A short report in the program's form; each "\par " ends one line of the box.
const QString kBody = QStringLiteral(R"({\b First line}\par {\f6 x = 2}\par \par )");
// The three \par of kBody come back as four. The file holds the header, then each \par followed by
// a CRLF, and closes with "}\r\n". These are the bytes a Save As under a rich-text name is
// expected to write.
const QByteArray kRtfBytes = QByteArray(kes::rtf_header) + R"({\b First line}\par )" "\r\n" R"({\f6 x = 2}\par )"
                             "\r\n" R"(\par )" "\r\n" R"(\par )" "\r\n}\r\n";
// The lines "First line", "x = 2" and two empty ones, then the one line end of the file.
const QByteArray kTextBytes = "First line\r\nx = 2\r\n\r\n\r\n";

// Runs a function when the watched widget is hidden.
class OnHide : public QObject {
public:
    // The filter is installed on the watched widget when this object is built. A test keeps the
    // object in scope around the hide it watches.
    OnHide(QWidget* watched, std::function<void()> run) : run_(std::move(run)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets the hide go on, after run_ has looked at the state at that very
        // moment.
        if (event->type() == QEvent::Hide) run_();
        return false;
    }

private:
    std::function<void()> run_;
};

class FrmSolution : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The report kind is registered before the main window is
        // shown, so that show_report and open_file make frmSolution windows in these tests.
        MainWindowTest::SetUp();
        kes::register_report_window_kind();  // in place of the stand-in
        main_window = shown_main_window();
    }

    kes::frmSolution* report(const QString& caption = QStringLiteral("Nonlinear Equations Solution #1"),
                             const QString& body = kBody)
    {
        // Letting pending events run settles activation and layout before the caller inspects the
        // new report.
        kes::frmSolution* r = kes::show_report(caption, kes::rtf_document(body));
        QCoreApplication::processEvents();
        return r;
    }

    void activate(QWidget* window)
    {
        // The status panels are written on activation, so events run here before a test reads
        // them.
        main_window->show_window(window);
        QCoreApplication::processEvents();
    }

    QString panel(int n) const { return main_window->status_panel(n); }

    kes::frmMDIKestrane* main_window = nullptr;
};

TEST_F(FrmSolution, ShowReportMakesAnActiveCaptionedChildHoldingTheDocument)
{
    kes::frmSolution* r = report();
    // show_report adds exactly one child of this kind and makes it the active one.
    EXPECT_EQ(children<kes::frmSolution>(*main_window), QList<kes::frmSolution*>{r});
    EXPECT_EQ(main_window->active_child(), r);
    EXPECT_EQ(r->windowTitle(), "Nonlinear Equations Solution #1");
    // The box reads the body back as lines joined by "\n". The next check shows the document's RTF
    // is kept exactly as given.
    EXPECT_EQ(r->txtSolution->plain_text(), "First line\nx = 2\n\n");
    EXPECT_EQ(r->txtSolution->rtf_text(), kes::rtf_document(kBody));
    EXPECT_EQ(r->txtSolution->lineWrapMode(), QTextEdit::WidgetWidth);
    // A report made by show_report has no file and counts as unsaved until Save As succeeds.
    EXPECT_TRUE(r->report_path().isEmpty());
    EXPECT_FALSE(r->report_saved());

    // A second report stands beside the first: a new window every time.
    kes::frmSolution* second = report(QStringLiteral("Matrix Calculations"));
    EXPECT_NE(second, r);
    EXPECT_EQ(children<kes::frmSolution>(*main_window).size(), 2);
}

// A report never opens larger than the window area that holds it (at twice the pixel ratio the
// area is half as many pixels).
TEST_F(FrmSolution, ANewReportFitsTheWindowArea)
{
    // The main window is shrunk until the report would like more height than the area has. The
    // first expectation proves this, so the size checks after it test a real clamp.
    main_window->resize(500, 320);
    QCoreApplication::processEvents();
    const QSize area = main_window->mdiArea->viewport()->size();
    kes::frmSolution* r = report();
    // The report's parent is its MDI subwindow frame, and that frame is what must fit inside the
    // viewport.
    const QWidget* frame = r->parentWidget();
    EXPECT_GT(r->sizeHint().height(), area.height()) << "the report would like more room";
    EXPECT_LE(frame->width(), area.width());
    EXPECT_LE(frame->height(), area.height());
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(frame->geometry()));
}

TEST_F(FrmSolution, BoxFillsTheClientAreaAtEveryResize)
{
    // A report built directly, outside the main window, starts with its default title.
    kes::frmSolution r;
    EXPECT_EQ(r.windowTitle(), "Solution");
    r.resize(400, 300);
    r.show();
    QCoreApplication::processEvents();
    // The box starts just below the menu bar and takes the rest of the client area, and it keeps
    // doing so after a second resize.
    const int menu_height = r.menuBar()->height();
    EXPECT_EQ(r.txtSolution->geometry(), QRect(0, menu_height, 400, 300 - menu_height));
    r.resize(250, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.txtSolution->geometry(), QRect(0, menu_height, 250, 420 - menu_height));
}

TEST_F(FrmSolution, MenusWithTheirIndexesCaptionsAndShortcuts)
{
    kes::frmSolution* r = report();
    const QList<QAction*> menus = r->menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), "&Report");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    EXPECT_EQ(menus[2]->text(), "&Window");
    EXPECT_EQ(menus[3]->text(), "&Help");

    using Item = QAction* (kes::frmSolution::*)(int) const;
    // Each row gives the lookup, an index within that menu, the caption, and the shortcut. An
    // empty shortcut must equal an empty key sequence.
    const struct {
        Item menu;
        int index;
        const char* caption;  // "-" for a separator
        const char* shortcut;
    } items[] = {
        {&kes::frmSolution::mnuFileItem, 0, "&Refresh", ""},
        {&kes::frmSolution::mnuFileItem, 1, "Save &As...", "Ctrl+S"},
        {&kes::frmSolution::mnuFileItem, 2, "-", ""},
        {&kes::frmSolution::mnuFileItem, 3, "&Print...", "Ctrl+P"},
        {&kes::frmSolution::mnuFileItem, 4, "-", ""},
        {&kes::frmSolution::mnuFileItem, 5, "&Close", ""},
        {&kes::frmSolution::mnuFileItem, 6, "Close All", ""},
        {&kes::frmSolution::mnuFileItem, 7, "-", ""},
        {&kes::frmSolution::mnuFileItem, 8, "E&xit", ""},
        {&kes::frmSolution::mnuEditItem, 1, "&Copy", ""},
        {&kes::frmSolution::mnuEditItem, 2, "Select All", "Ctrl+A"},
        {&kes::frmSolution::mnuWindowItem, 0, "&Cascade", ""},
        {&kes::frmSolution::mnuWindowItem, 1, "Tile &Horizontal", ""},
        {&kes::frmSolution::mnuWindowItem, 2, "Tile &Vertical", ""},
        {&kes::frmSolution::mnuWindowItem, 3, "&Arrange Icons", ""},
        {&kes::frmSolution::mnuWindowItem, 4, "-", ""},
        {&kes::frmSolution::mnuWindowItem, 5, "Windows", ""},
        {&kes::frmSolution::mnuHelpItem, 0, "&Contents", "F3"},
        {&kes::frmSolution::mnuHelpItem, 1, "&About...", ""},
    };
    for (const auto& item : items) {
        // A null action stops the test at that row, with its caption named.
        const QAction* action = (r->*item.menu)(item.index);
        ASSERT_NE(action, nullptr) << item.caption;
        if (QLatin1String(item.caption) == QLatin1String("-")) {
            EXPECT_TRUE(action->isSeparator()) << item.index;
            continue;
        }
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(item.shortcut))) << item.caption;
    }
    // The Edit items start at index 1: nothing answers index 0, Copy is 1 and Select All is 2.
    EXPECT_EQ(r->mnuEditItem(0), nullptr);
    // The counts include separators, so the menus hold nothing beyond the rows above.
    EXPECT_EQ(r->mnuFile->actions().size(), 9);
    EXPECT_EQ(r->mnuWindow->actions().size(), 6);
}

// ---- Save As

TEST_F(FrmSolution, SaveAsWritesTheFormTheFileNameAsks)
{
    // Each case gives the name chosen in the dialog and the bytes expected on disk.
    // "result.txt.rtf" writes plain text although it ends in .rtf. "report.TXT" writes rich text,
    // so the test for ".txt" is case-sensitive.
    const struct {
        const char* name;
        const QByteArray& bytes;
    } cases[] = {
        {"report.rtf", kRtfBytes},
        {"report.txt", kTextBytes},
        {"result.txt.rtf", kTextBytes},  // ".txt" is tested first
        {"report.TXT", kRtfBytes},       // exact letter case: neither, so rich text
        {"report.dat", kRtfBytes},
    };
    kes::frmSolution* r = report();
    for (const auto& c : cases) {
        const QString path = temp_path(QLatin1String(c.name));
        dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
        // Item 1 of the Report menu is Save As.
        r->mnuFileItem_Click(1);
        EXPECT_EQ(file_bytes(path), c.bytes) << c.name;
        // Every successful save records the new path and marks the report saved.
        EXPECT_EQ(r->report_path(), path);
        EXPECT_TRUE(r->report_saved());
    }
    // Five names give five files, so each write lands under its own name and leaves nothing beside
    // it.
    EXPECT_EQ(QDir(temp_path(QString())).entryList(QDir::Files).size(), 5) << "no temporary file is left";

    // Only the file's own name counts, not a folder's.
    ASSERT_TRUE(QDir().mkpath(temp_path(QStringLiteral("notes.txt.d"))));
    const QString in_folder = temp_path(QStringLiteral("notes.txt.d/report.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(in_folder));
    r->mnuFileItem_Click(1);
    EXPECT_EQ(file_bytes(in_folder), kRtfBytes);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmSolution, SaveDialogAsksWithTheFilterAndProposesThePreviousName)
{
    kes::frmSolution* r = report();
    const QString path = temp_path(QStringLiteral("first.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    r->mnuFileItem_Click(1);
    // This second dialog is the one that proposes the path saved to first.
    r->mnuFileItem_Click(1);  // unscripted: cancelled
    ASSERT_EQ(dialogs.saves.size(), 2u);
    // The filter is a single string of label and pattern pairs, separated by pipes.
    EXPECT_EQ(dialogs.saves[0].filter, "Rich text (*.rtf)|*.rtf|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(dialogs.saves[0].default_ext, "rtf");
    // ext_follows_filter has the dialog add the chosen filter's extension to a bare name, which
    // the next test relies on.
    EXPECT_TRUE(dialogs.saves[0].ext_follows_filter);
    EXPECT_TRUE(dialogs.saves[0].title.isEmpty());
    // The first save proposes no name; later ones propose the last path written.
    EXPECT_TRUE(dialogs.saves[0].file_name.isEmpty());
    EXPECT_EQ(dialogs.saves[1].file_name, path);
}

// A name typed without an extension takes the chosen filter's: "Text" writes name.txt in plain
// text, never RTF under an .rtf name.
TEST_F(FrmSolution, ANameWithoutExtensionFollowsTheChosenFilter)
{
    kes::frmSolution* r = report();
    const struct {
        const char* typed;
        int filter;
        const char* written;
        const QByteArray& bytes;
    } cases[] = {
        {"as_text", 2, "as_text.txt", kTextBytes},
        {"as_rich", 1, "as_rich.rtf", kRtfBytes},
        {"as_any", 3, "as_any.rtf", kRtfBytes},  // "*.*" has no extension of its own
    };
    for (const auto& c : cases) {
        dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(temp_path(QLatin1String(c.typed)), c.filter));
        r->mnuFileItem_Click(1);
        EXPECT_EQ(file_bytes(temp_path(QLatin1String(c.written))), c.bytes) << c.typed;
        // The recorded path is the name with the extension added, not the name as typed.
        EXPECT_EQ(r->report_path(), temp_path(QLatin1String(c.written)));
    }
}

TEST_F(FrmSolution, CancelledSaveAsWritesNothingAndKeepsThePath)
{
    kes::frmSolution* r = report();
    // This gives the report a path and title, as a saved report would have. The cancelled dialog
    // must leave both in place.
    r->update_prog_sol(true, QStringLiteral("/reports/old.rtf"), QStringLiteral("KESTRANE Report "));
    r->mnuFileItem_Click(1);
    EXPECT_EQ(r->report_path(), "/reports/old.rtf");
    // The temp folder stays empty.
    EXPECT_TRUE(QDir(temp_path(QString())).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmSolution, FailedSaveIsShownAndLeavesTheOldFileAndThePath)
{
    kes::frmSolution* r = report();
    // The folder does not exist, so the file cannot be created there at all.
    const QString missing_folder = temp_path(QStringLiteral("no such folder/report.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(missing_folder));
    r->mnuFileItem_Click(1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error");
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    EXPECT_TRUE(dialogs.messages[0].text.contains(missing_folder)) << dialogs.messages[0].text.toStdString();
    // A failed save leaves the report unsaved, without a path, and still open.
    EXPECT_TRUE(r->report_path().isEmpty());
    EXPECT_FALSE(r->report_saved());
    EXPECT_TRUE(r->isVisible());

    // A write that fails part way (the file-size limit stands in for a full disk) leaves the
    // earlier file whole.
    const QString old_file = temp_path(QStringLiteral("old.rtf"));
    put_file(old_file, "old report\r\n");
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(old_file));
    {
        // The limit holds only inside this block and is lifted before the checks below. At 100
        // bytes, the report of several hundred bytes cannot be written whole.
        const kes::test::FileSizeLimit limit(100);  // the report is several hundred bytes
        ASSERT_TRUE(limit.set());
        r->mnuFileItem_Click(1);
    }

    // The old contents survive, and old.rtf is the only file in the folder afterwards.
    EXPECT_EQ(file_bytes(old_file), "old report\r\n");
    EXPECT_EQ(QDir(temp_path(QString())).entryList(QDir::Files), QStringList{"old.rtf"});
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title, "Error");
    EXPECT_TRUE(r->report_path().isEmpty());
}

// ---- Reopening saved reports

TEST_F(FrmSolution, SavedRichTextReopensWithTheSameTextAndSavesAgainAlike)
{
    // Braces and the backslash are RTF's own control characters. The title must come through the
    // head, the save and the reopening intact.
    const QString title = QStringLiteral(R"(Flash {drum} \ 2)");
    // The fixed clock makes anything the head takes from the time the same in every run.
    kes::FixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(9, 30)));
    kes::frmSolution* r =
        report(QStringLiteral("Nonlinear Equations Solution #3"),
               kes::report_head(kes::ReportHeadForm::Solution, title) + QStringLiteral(R"(x = 2\par )"));
    const QString shown = r->txtSolution->plain_text();
    ASSERT_TRUE(shown.startsWith(QStringLiteral("KESTRANE Results\n") + title));

    const QString path = temp_path(QStringLiteral("flash.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    r->mnuFileItem_Click(1);
    const QByteArray saved = file_bytes(path);
    // Equal counts mean every \par in the saved file is followed by a CRLF.
    EXPECT_EQ(saved.count("\\par "), saved.count("\\par \r\n")) << "a line break after every \\par";
    EXPECT_TRUE(saved.endsWith("}\r\n"));

    // Opening the saved file makes a second report, titled with its path and counted as saved.
    kes::open_file(path);
    const QList<kes::frmSolution*> reports = children<kes::frmSolution>(*main_window);
    ASSERT_EQ(reports.size(), 2);
    kes::frmSolution* reopened = reports[1];
    EXPECT_EQ(reopened->windowTitle(), path);
    EXPECT_EQ(reopened->txtSolution->plain_text(), shown);
    EXPECT_EQ(reopened->report_path(), path);
    EXPECT_TRUE(reopened->report_saved());
    EXPECT_EQ(reopened->report_title(), "KESTRANE Report ");

    const QString again = temp_path(QStringLiteral("again.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(again));
    reopened->mnuFileItem_Click(1);
    // The two files being byte-equal shows the CRLFs read back are not turned into extra line
    // breaks.
    EXPECT_EQ(file_bytes(again), saved) << "saving a reopened report adds no second line break";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmSolution, OneLineReportOfAnOlderSaveReopensAndSavesWithLineBreaks)
{
    // The fixture is an older save with the whole report on one line.
    kes::open_file(QStringLiteral(KES_FIXTURES_DIR "/reports/one_line.rtf"));
    const QList<kes::frmSolution*> reports = children<kes::frmSolution>(*main_window);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0]->txtSolution->plain_text(), "KESTRANE Results\nx =  2.0000\n");

    const QString path = temp_path(QStringLiteral("resaved.rtf"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    reports[0]->mnuFileItem_Click(1);
    // Resaving puts each \par on its own line and adds a final \par, the same shape as kRtfBytes.
    EXPECT_EQ(file_bytes(path), QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f3\fswiss Arial;}}\plain\f3\fs18 )"
                                           R"({\b KESTRANE Results}\par )" "\r\n"
                                           R"(x =  2.0000\par )" "\r\n"
                                           R"(\par )" "\r\n}\r\n"));
}

TEST_F(FrmSolution, SavedPlainTextReopensInCourierNew)
{
    kes::frmSolution* r = report();
    const QString path = temp_path(QStringLiteral("plain.txt"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    r->mnuFileItem_Click(1);
    kes::open_file(path);
    const QList<kes::frmSolution*> reports = children<kes::frmSolution>(*main_window);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1]->txtSolution->plain_text(), "First line\nx = 2\n\n");
    // Plain text that is read back shows in Courier New, whatever fonts the report had before it
    // was saved.
    EXPECT_EQ(kes::test::family_of(kes::test::format_of(*reports[1]->txtSolution->document(), "First")),
              "Courier New");
}

// ---- Large reports

// A report of one line of a megabyte, and one of a million lines, opens with every line there,
// saves as text to the very bytes it was read from, and refuses to print whole.
struct LargeFile {
    // The name becomes the test instance's suffix.
    const char* name;
    // The bytes come from a function, so each large file is built only when its own test runs.
    QByteArray (*bytes)();
};

class LargeTextReport : public FrmSolution, public ::testing::WithParamInterface<LargeFile> {};

TEST_P(LargeTextReport, OpensWholeAndSavesAsItWasRead)
{
    const QByteArray bytes = GetParam().bytes();
    const QString path = temp_path(QStringLiteral("large.txt"));
    put_file(path, bytes);
    kes::open_file(path);
    auto* r = qobject_cast<kes::frmSolution*>(main_window->active_child());
    ASSERT_NE(r, nullptr);
    // shows_lines must hold even for a report this large.
    EXPECT_TRUE(r->txtSolution->shows_lines());
    // chopped(2) drops the file's last CRLF, which starts no empty line, and the rest splits at
    // CRLF into the lines the box shows. Comparing with == inside EXPECT_TRUE keeps a failure from
    // printing megabytes of text.
    EXPECT_TRUE(r->txtSolution->plain_text() == QString::fromLatin1(bytes.chopped(2)).split(QLatin1String("\r\n")).join(u'\n'));

    const QString saved = temp_path(QStringLiteral("saved.txt"));
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(saved));
    r->mnuFileItem_Click(1);
    // Saved as text, each line gets its CRLF back, including the last one.
    EXPECT_TRUE(file_bytes(saved) == bytes) << "saved as text, the report is the file it was read from";

    // Item 3 is Print. A report this large is refused with a message before any print dialog
    // opens.
    r->mnuFileItem_Click(3);
    EXPECT_TRUE(dialogs.prints.empty()) << "no print dialog";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("The report is too large to print")))
        << dialogs.messages[0].text.toStdString();
}

QByteArray one_megabyte_line()
{
    // The run of 11 bytes is appended until the line reaches at least 1024 * 1024 bytes, so it
    // ends with a whole run. One CRLF then ends the file.
    QByteArray line;
    while (line.size() < 1024 * 1024) line += "alpha 12.5 ";
    return line + "\r\n";
}

QByteArray a_million_lines()
{
    QByteArray lines;
    // Room is reserved up front, so the million appends seldom regrow the array.
    lines.reserve(7 * 1000000);
    // The lines are 0 to 999999, each ended by a CRLF, so the file's last line end starts no empty
    // line.
    for (int i = 0; i < 1000000; ++i) lines += QByteArray::number(i) + "\r\n";
    return lines;
}

INSTANTIATE_TEST_SUITE_P(Reports, LargeTextReport,
                         ::testing::Values(LargeFile{"OneLineOfAMegabyte", one_megabyte_line},
                                           LargeFile{"AMillionLines", a_million_lines}),
                         [](const ::testing::TestParamInfo<LargeFile>& info) { return std::string(info.param.name); });

// A report file in the 8-bit code page of older saves shows its characters, a large one read a
// slice at a time as well as a short one; its last line end starts no empty line.
TEST_F(FrmSolution, OlderEightBitReportsShowTheirCharacters)
{
    // Three megabytes of filler push the eight-bit lines beyond the first slice, so they are
    // decoded in a later one.
    const QByteArray filler(3 * 1024 * 1024, 'x');  // beyond what is decoded at once
    // The first round reads the short file alone. The second reads the same lines after one long
    // filler line.
    for (const QByteArray& head : {QByteArray(), filler + "\r\n"}) {
        const QString path = temp_path(QStringLiteral("old.txt"));
        put_file(path, head + "Temperature \x93T\x94 in \xB0""C\r\nCost \x80 5\r\n");
        kes::open_file(path);
        auto* r = qobject_cast<kes::frmSolution*>(main_window->active_child());
        ASSERT_NE(r, nullptr);
        // The expected text turns each CRLF into "\n" and drops the last line end. The string
        // literal gives the character each high byte must show as.
        EXPECT_EQ(r->txtSolution->plain_text(),
                  QString::fromLatin1(head).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
                      QStringLiteral("Temperature \u201CT\u201D in \u00B0""C\nCost \u20AC 5"));
        // Closing lets the next round open the same path as a fresh active report.
        r->close();
    }
}

// ---- Print

TEST_F(FrmSolution, PrintsTheWholeReportOrOnlyTheSelection)
{
    QString body;
    // A hundred and fifty lines fill more than one page.
    for (int line = 1; line <= 150; ++line) body += QStringLiteral("Line %1\\par ").arg(line);
    kes::frmSolution* r = report(QStringLiteral("Long"), body);

    const QString whole = temp_path(QStringLiteral("whole.pdf"));
    // The scripted answer is the PDF file the print goes to.
    dialogs.print_answers.push_back(whole);
    r->mnuFileItem_Click(3);
    ASSERT_EQ(dialogs.prints.size(), 1u);
    // With no selection, the dialog opens with neither Selection nor a page range chosen.
    EXPECT_FALSE(dialogs.prints[0].selection);
    EXPECT_FALSE(dialogs.prints[0].page_range);
    EXPECT_TRUE(file_bytes(whole).startsWith("%PDF"));
    const int whole_pages = kes::test::pdf_page_count(whole);
    EXPECT_GE(whole_pages, 2);

    // The first line is selected, from the start of the document to the end of its block.
    QTextCursor cursor = r->txtSolution->textCursor();
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    r->txtSolution->setTextCursor(cursor);
    const QString part = temp_path(QStringLiteral("selection.pdf"));
    dialogs.print_answers.push_back(part);
    r->mnuFileItem_Click(3);
    ASSERT_EQ(dialogs.prints.size(), 2u);
    EXPECT_TRUE(dialogs.prints[1].selection) << "the dialog opens with Selection chosen";
    EXPECT_TRUE(file_bytes(part).startsWith("%PDF"));
    // Only the selected line is printed, so it fits on one page.
    EXPECT_EQ(kes::test::pdf_page_count(part), 1);

    // Within a margin of 15 mm, not at the paper's unprintable edge.
    kes::test::expect_within_margins(kes::test::pdf_words(whole), 15);

    // Cancelled: nothing printed, nothing said.
    r->mnuFileItem_Click(3);
    // The third dialog was shown but had no answer, so it counts as cancelled. Only the two
    // earlier PDFs exist, and no message was given.
    EXPECT_EQ(dialogs.prints.size(), 3u);
    EXPECT_EQ(QDir(temp_path(QString())).entryList({"*.pdf"}, QDir::Files).size(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The words of a PDF with their boxes in points, as poppler's pdftotext reads them, and the
// page width. Text drawn beyond the page's edge is not on the page and so not among them.
struct PdfWords {
    double page_width = 0;
    QList<std::pair<QString, QRectF>> words;
};

PdfWords pdf_words(const QString& pdf)
{
    QProcess pdftotext;
    // With -bbox, pdftotext writes an HTML page with a box for every word; "-" sends it to
    // standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A process that does not finish within 20 seconds, or that exits with an error, records a
    // failure and returns empty results. The caller's page-width assertion then stops the test.
    if (!pdftotext.waitForFinished(20000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) could not read " << pdf.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    PdfWords result;
    static const QRegularExpression page(QStringLiteral(R"re(<page width="([0-9.]+)")re"));
    // Only the first page's width is read, so every page is taken to share it.
    result.page_width = page.match(html).captured(1).toDouble();
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    // Each match gives one word and its box, from (xMin, yMin) at the top left to (xMax, yMax), in
    // points.
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result.words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return result;
}

// A long indented paragraph wraps at the page's edge and keeps its indent, on paper as on screen.
TEST_F(FrmSolution, PrintedParagraphsWrapWithinThePageAndKeepTheirIndent)
{
    QString paragraph;
    for (int word = 1; word <= 150; ++word) paragraph += QStringLiteral("w%1 ").arg(word);
    // \li1440 indents the paragraph by 1440 twips, which is one inch or 72 points. "flush" above
    // it and "after" below it have no indent.
    kes::frmSolution* r = report(QStringLiteral("Long"), QStringLiteral("flush\\par {\\li1440 ") + paragraph +
                                                           QStringLiteral("\\par }after\\par "));
    const QString pdf = temp_path(QStringLiteral("indented.pdf"));
    dialogs.print_answers.push_back(pdf);
    r->mnuFileItem_Click(3);
    const PdfWords printed = pdf_words(pdf);
    ASSERT_GT(printed.page_width, 0);

    QStringList seen;
    double flush_left = -1;
    QList<double> line_starts;  // left edges of the paragraph's lines
    double last_top = -1;
    // Words come in reading order. A paragraph word more than one point lower than the previous
    // one starts a new line, and its left edge is recorded. The first such word always counts,
    // since last_top starts at -1.
    for (const auto& [text, box] : printed.words) {
        // A word whose right edge passed the page width would be cut off on paper.
        EXPECT_LE(box.right(), printed.page_width) << text.toStdString();
        if (text == QLatin1String("flush")) flush_left = box.left();
        if (!text.startsWith(u'w')) continue;
        seen << text;
        if (box.top() > last_top + 1) line_starts << box.left();
        last_top = box.top();
    }
    EXPECT_EQ(seen.size(), 150) << "every word of the paragraph is on the page";
    ASSERT_GE(line_starts.size(), 3) << "the paragraph wraps";
    // Every line of the paragraph, the first and each wrapped one, starts 72 points right of
    // "flush", within 2 points.
    for (const double start : line_starts) EXPECT_NEAR(start - flush_left, 72.0, 2.0);  // one inch
}

// ---- Edit

TEST_F(FrmSolution, CopyIsEnabledOnlyWithASelectionAndCopiesWithFormatting)
{
    kes::frmSolution* r = report();
    // Emitting aboutToShow runs the menu's enabling update without opening the menu.
    emit r->mnuEdit->aboutToShow();
    EXPECT_FALSE(r->mnuEditItem(1)->isEnabled());
    EXPECT_TRUE(r->mnuEditItem(2)->isEnabled());

    // Select All spans the document from 0 to the length of its plain text.
    r->mnuEditItem_Click(2);
    EXPECT_EQ(r->txtSolution->textCursor().selectionStart(), 0);
    EXPECT_EQ(r->txtSolution->textCursor().selectionEnd(), r->txtSolution->plain_text().size());
    emit r->mnuEdit->aboutToShow();
    EXPECT_TRUE(r->mnuEditItem(1)->isEnabled());

    QGuiApplication::clipboard()->clear();
    // Copy puts both the plain text and HTML on the clipboard.
    r->mnuEditItem_Click(1);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), r->txtSolution->plain_text());
    EXPECT_TRUE(copied->hasHtml()) << "the formatting goes along";
}

TEST_F(FrmSolution, ShortcutsWorkFromTheBox)
{
    kes::frmSolution* r = report();
    r->txtSolution->setFocus();
    QCoreApplication::processEvents();

    // Keys pressed in the box must reach the report's menu shortcuts.
    press_key(r->txtSolution, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(r->txtSolution->selected_text(), r->txtSolution->plain_text());

    // Ctrl+S opens Save As, which is cancelled since it has no answer. The main window's Save then
    // reaches the same dialog a second time.
    press_key(r->txtSolution, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.saves.size(), 1u);
    main_window->save_active_child();  // the main window's Save button
    EXPECT_EQ(dialogs.saves.size(), 2u);

    // F3 is the main window's Help Contents key too; the report's own item takes it. Help
    // Contents opens kestrane.chm beside the program, which the tests do not have.
    press_key(r->txtSolution, Qt::Key_F3);
    // The only message is the help error, and it ends with the help file's path.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(kes::help_file_path())) << dialogs.messages[0].text.toStdString();
}

// A report is read, not typed into: its box shows no caret that would promise typing, typed
// keys change nothing, and the arrows and pages move the view; Ctrl+C still copies what the
// mouse selected.
TEST_F(FrmSolution, TheBoxShowsNoCaretAndItsKeysMoveTheView)
{
    QString body;
    // Two hundred lines leave room to scroll.
    for (int i = 1; i <= 200; ++i) body += QStringLiteral("line %1\\par ").arg(i);
    kes::frmSolution* r = report(QStringLiteral("Long"), body);
    kes::RichTextView* box = r->txtSolution;
    // The box gets mouse focus, as a click would give it.
    box->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), box);
    // A box with neither editing nor keyboard selection shows no caret.
    EXPECT_FALSE(box->textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)) << "no caret";
    const QString text = box->plain_text();

    press_key(box, Qt::Key_Down);
    // From the top, one Down scrolls by exactly one single step, instead of moving a caret.
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->singleStep()) << "Down moves the view";
    press_key(box, Qt::Key_PageDown);
    EXPECT_GT(box->verticalScrollBar()->value(), box->verticalScrollBar()->singleStep());
    press_key(box, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
    kes::test::type_text(box, QStringLiteral("typed"));
    // The key event carries the text a real keyboard would send, so the box meets it as a typed
    // key.
    press_key(box, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(box->plain_text(), text) << "typing changes nothing";

    QTextCursor cursor(box->document());
    cursor.setPosition(0);
    cursor.setPosition(6, QTextCursor::KeepAnchor);  // as a drag of the mouse selects
    box->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();
    press_key(box, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line 1");
}

TEST_F(FrmSolution, AboutIsShownModally)
{
    kes::frmSolution* r = report();
    bool about_shown = false;
    // The zero-delay timer fires inside the About box's modal loop. It finds the box as the active
    // modal widget and clicks OK, so the menu call returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<kes::frmAbout*>(QApplication::activeModalWidget());
        about_shown = box != nullptr;
        if (box) box->cmdOK->click();
    });
    r->mnuHelpItem_Click(1);
    EXPECT_TRUE(about_shown);
}

// ---- Status panels and closing

TEST_F(FrmSolution, StatusPanelsAtEveryActivation)
{
    kes::frmSolution* problem_report = report();
    // Panel 1 shows the file name and a space, or "No File  " with two spaces. Panel 2 shows the
    // report's title.
    EXPECT_EQ(panel(1), "No File  ");
    EXPECT_EQ(panel(2), "KESTRANE Report ");

    const QString path = temp_path(QStringLiteral("saved.rtf"));
    put_file(path, kRtfBytes);
    kes::open_file(path);
    // The opened file becomes the second report, at index 1.
    kes::frmSolution* reopened = children<kes::frmSolution>(*main_window).value(1);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(panel(1), "No File  ") << "the reopened file shows from the next activation";

    // Activating the other report and then the reopened one gives the reopened report a fresh
    // activation, which writes its panels.
    activate(problem_report);
    activate(reopened);
    EXPECT_EQ(panel(1), "saved.rtf ");
    EXPECT_EQ(panel(2), "KESTRANE Report ");

    // Save As leaves the panel until the window is activated again.
    activate(problem_report);
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(temp_path(QStringLiteral("new.txt"))));
    problem_report->mnuFileItem_Click(1);
    // The Save As under a new name does not touch the panel by itself.
    EXPECT_EQ(panel(1), "No File  ");
    activate(reopened);
    activate(problem_report);
    EXPECT_EQ(panel(1), "new.txt ");

    // A title of the window's own shows in panel 2.
    reopened->update_prog_sol(true, path, QStringLiteral("Flash drum"));
    activate(reopened);
    EXPECT_EQ(panel(2), "Flash drum");
}

TEST_F(FrmSolution, ClosingWritesNoFileAndNoTitleBeforeTheNextWindowWritesItsOwn)
{
    const QString path = temp_path(QStringLiteral("kept.rtf"));
    put_file(path, kRtfBytes);
    kes::open_file(path);
    kes::frmSolution* kept = children<kes::frmSolution>(*main_window).value(0);
    ASSERT_NE(kept, nullptr);
    // The QPointer turns null once the report is deleted; deferred deletions run in
    // sendPostedEvents.
    QPointer<kes::frmSolution> closing = report();

    // The panels as the closing report leaves them, before the next active window writes its own.
    QString at_close;
    // The snapshot is taken while the report hides, before the next active window writes its own
    // panels.
    OnHide watch(closing.data(), [&] { at_close = panel(1) + u'|' + panel(2); });
    // Item 5 is Close. It asks nothing, and the report's deletion waits for the deferred-delete
    // events.
    closing->mnuFileItem_Click(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "a closed report is discarded";
    // While hiding, the closing report writes "No File" and "No Title". After it, the remaining
    // report's activation writes its own file and title.
    EXPECT_EQ(at_close, "No File  |No Title  ");
    EXPECT_EQ(panel(1), "kept.rtf ");
    EXPECT_EQ(panel(2), "KESTRANE Report ");

    // When the last report closes, no window replaces the blank panels.
    kept->mnuFileItem_Click(5);
    EXPECT_EQ(panel(1), "No File  ");
    EXPECT_EQ(panel(2), "No Title  ");
    EXPECT_TRUE(dialogs.messages.empty()) << "no question before a report closes";
}

// ---- Window menu, Close All and Exit

TEST_F(FrmSolution, WindowMenuArrangesAndListsTheChildWindows)
{
    kes::frmSolution* first = report(QStringLiteral("First"));
    kes::frmSolution* second = report(QStringLiteral("Second"));
    // The frame is the report's MDI subwindow, which the arrangements move.
    const auto frame = [](QWidget* w) { return w->parentWidget()->geometry(); };

    // Item 1, Tile Horizontal, stacks the frames at one left edge. Item 2, Tile Vertical, sets
    // them side by side at one top edge.
    second->mnuWindowItem_Click(1);  // one above the other
    EXPECT_EQ(frame(first).left(), frame(second).left());
    EXPECT_NE(frame(first).top(), frame(second).top());
    second->mnuWindowItem_Click(2);  // side by side
    EXPECT_EQ(frame(first).top(), frame(second).top());
    EXPECT_NE(frame(first).left(), frame(second).left());
    const QRect before = frame(first);
    // Item 5 is the Windows list, and clicking it arranges nothing.
    second->mnuWindowItem_Click(5);  // not an arrangement
    EXPECT_EQ(frame(first), before);

    QMenu* list = second->mnuWindowItem(5)->menu();
    ASSERT_NE(list, nullptr);
    // The list is built when it is about to show. Entries are numbered from 1 in opening order,
    // and only the active window is checked.
    emit list->aboutToShow();
    const QList<QAction*> entries = list->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "&1 First");
    EXPECT_EQ(entries[1]->text(), "&2 Second");
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    // Triggering an entry activates that window.
    entries[0]->trigger();
    EXPECT_EQ(main_window->active_child(), first);
}

TEST_F(FrmSolution, CloseAllAndExitGoThroughTheMainWindow)
{
    // Toolbar button 5 opens a problem window, whose refuse_close flag decides whether it lets
    // itself be closed.
    main_window->tbrKes_ButtonClick(main_window->tbrKes_Button(5));  // a problem window
    auto* problem = children<doubles::frmNLE>(*main_window).value(0);
    ASSERT_NE(problem, nullptr);
    kes::frmSolution* r = report();

    problem->refuse_close = true;  // as after Cancel at its unsaved-changes question
    // Item 8 is Exit. A single child that refuses ends it, and the program keeps running.
    r->mnuFileItem_Click(8);
    EXPECT_EQ(program_ends, 0) << "a child that refuses stops the exit";
    ASSERT_EQ(children<doubles::frmNLE>(*main_window).size(), 1);

    kes::frmSolution* other = report();
    // Item 6 is Close All. The reports close, and the refusing problem window stays open.
    other->mnuFileItem_Click(6);  // Close All: the refusing window stays, the others close
    // Running the deferred deletions is needed before the children are counted, since closed
    // reports still exist until then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(children<kes::frmSolution>(*main_window).isEmpty());
    EXPECT_EQ(children<doubles::frmNLE>(*main_window).size(), 1);

    problem->refuse_close = false;
    report()->mnuFileItem_Click(8);
    // program_ends counts exits, so one proves Exit went through once no child refused.
    EXPECT_EQ(program_ends, 1);
}

}  // namespace
