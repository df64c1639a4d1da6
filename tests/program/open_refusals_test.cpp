#include "tests/program/program_test_support.h"

#include "deq/DeqProblemFile.h"
#include "deq/frmDEQ.h"
#include "leq/LeqProblemFile.h"
#include "leq/frmLEQ.h"
#include "nle/NleProblem.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStringEncoder>

#include <functional>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using kes::ScriptedDialogs;

// Files the program wrote or a user may choose by name, opened as a user opens them: each opens
// in its window, or is refused with a message that says what is wrong with it, and a refused file
// leaves the window that was asked to take it as it was.
class OpenRefusals : public ProgramTest {
protected:
    // Opens a file of every kind with this title, saved in UTF-16 with a mark and without, and
    // expects each in its window as its UTF-8 twin opens.
    void open_utf16_twins(const QString& title);
};

// Small problems of each kind, and the files their windows save of them.
kes::DeqProblemContent decay_problem(const QString& title)
{
    kes::DeqProblemContent problem;
    problem.title = title;
    problem.rows = {{QStringLiteral("d(y)/d(t) = -y"), QStringLiteral("1"), QString()}};
    problem.indep_var = QStringLiteral("t");
    problem.initial_value = QStringLiteral("0");
    problem.final_value = QStringLiteral("1");
    return problem;
}

QByteArray decay_file_bytes(const QString& title)
{
    return kes::deq_problem_file_lines(decay_problem(title), kes::DeqFileLayout::Current)
               .join(QStringLiteral("\r\n"))
               .toUtf8() +
           "\r\n";
}

kes::LeqProblemFile two_by_two_problem(const QString& title)
{
    kes::LeqProblemFile problem;
    problem.title = title;
    problem.n = 2;
    problem.var_names = QStringList{"x", "y"};
    problem.rows = {{"1", "0"}, {"0", "1"}};
    problem.beta = {"3", "4"};
    return problem;
}

QByteArray two_by_two_file_bytes(const QString& title)
{
    return kes::leq_file_bytes(two_by_two_problem(title), kes::LeqLayout::Current);
}

TEST_F(OpenRefusals, EachFileOpensOrIsRefusedWithWhatIsWrongWithIt)
{
    // A nonlinear problem of one explicit equation, as its window writes it: two lines.
    kes::NleProblemFile one_explicit;
    one_explicit.title = QStringLiteral("Constant");
    one_explicit.rows = {{QStringLiteral("x = 3"), QString(), QString()}};
    const QByteArray one_explicit_bytes = kes::nle_file_bytes(one_explicit, kes::NleFileLayout::Current);
    ASSERT_EQ(one_explicit_bytes.count("\r\n"), 2) << one_explicit_bytes.toStdString();

    const QString folder = temp_path("folder.kes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = temp_path("pipe.kes");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString empty = write_temp_file("empty.kes");
    const QByteArray long_title(4 * 1024 * 1024, 'T');
    const QString long_title_file = write_temp_file("long title.kes", long_title + "\r\n(x-1)^2\r\nx(0) = 2 #\r\n");

    enum class Way { MainOpen, OptimizationOpen };
    const struct {
        const char* what;
        Way way;
        QString path;
        QString message;  // "" when the file opens
    } cases[] = {
        {"one explicit equation", Way::MainOpen, write_temp_file("explicit.kes", one_explicit_bytes), ""},
        {"a folder", Way::MainOpen, folder, folder + " is a folder, not a file."},
        {"a pipe", Way::MainOpen, pipe, pipe + " is not a file: it is a pipe, a socket or a device."},
        {"an empty file", Way::MainOpen, empty, "The file " + empty + " is empty."},
        {"a title longer than the title box", Way::OptimizationOpen, long_title_file,
         "Error while trying to open file " + long_title_file +
             " (the title on the first line is 4194304 characters long, more than the 32767 a title may have)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main_window->close_all();
        settle();
        dialogs.messages.clear();
        dialogs.open_answers = {ScriptedDialogs::chosen(c.path)};
        if (c.way == Way::MainOpen) {
            main_window->open_file_dialog();
        } else {
            press_toolbar_button("OPT");
            auto* opt = active<kes::frmOPT>();
            ASSERT_NE(opt, nullptr);
            opt->findChild<QMenuBar*>()->actions().value(0)->menu()->actions().value(0)->trigger();
        }
        settle();
        QStringList messages;
        for (const auto& m : dialogs.messages) messages << m.text;
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        if (c.way == Way::OptimizationOpen) {
            const auto* opt = active<kes::frmOPT>();
            ASSERT_NE(opt, nullptr);
            EXPECT_TRUE(opt->problem_title().isEmpty()) << "the window keeps its own problem";
        } else if (c.message.isEmpty()) {
            const auto* nle = active<kes::frmNLE>();
            if (!nle) {
                ADD_FAILURE() << "no nonlinear equations window";
                continue;
            }
            EXPECT_EQ(nle->problem_path, c.path);
            EXPECT_EQ(nle->problem_title.trimmed(), "Constant");
            EXPECT_EQ(nle->grdRoots->TextMatrix(1, 1).trimmed(), "x = 3");
        } else {
            EXPECT_EQ(main_window->active_child(), nullptr) << "no window is left behind";
        }
    }
}

// The nonlinear, differential and linear equations windows refuse a file whose title is longer
// than the title box takes (4 MB here) with its size, through their own Open, and keep the
// problem they had.
TEST_F(OpenRefusals, EachProblemWindowRefusesATitleLongerThanTheTitleBox)
{
    const QString long_title(4 * 1024 * 1024, u'T');
    const auto refusal = [](const QString& path) {
        return "Error while trying to open file " + path +
               ".\rthe title on the first line is 4194304 characters long, more than the 32767 a title may have";
    };
    struct Shown {
        QString title;
        QString path;
    };
    const struct {
        const char* button;
        std::function<QByteArray(const QString& title)> file;
        std::function<std::optional<Shown>(QWidget*)> shown;
    } kinds[] = {
        {"NLE",
         [](const QString& title) {
             kes::NleProblemFile problem;
             problem.title = title;
             problem.rows = {{QStringLiteral("f(x) = x - 1"), QStringLiteral("2"), QString()}};
             return kes::nle_file_bytes(problem, kes::NleFileLayout::Current);
         },
         [](QWidget* w) -> std::optional<Shown> {
             const auto* nle = qobject_cast<kes::frmNLE*>(w);
             if (!nle) return std::nullopt;
             return Shown{nle->problem_title.trimmed(), nle->problem_path};
         }},
        {"DEQ",
         decay_file_bytes,
         [](QWidget* w) -> std::optional<Shown> {
             const auto* deq = qobject_cast<kes::frmDEQ*>(w);
             if (!deq) return std::nullopt;
             return Shown{deq->problem_title().trimmed(), deq->problem_path()};
         }},
        {"LEQ",
         two_by_two_file_bytes,
         [](QWidget* w) -> std::optional<Shown> {
             const auto* leq = qobject_cast<kes::frmLEQ*>(w);
             if (!leq) return std::nullopt;
             return Shown{leq->problem_title().trimmed(), leq->problem_path()};
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.button);
        main_window->close_all();
        settle();
        press_toolbar_button(kind.button);
        QWidget* window = main_window->active_child();
        const auto open = [&](const QString& path) {
            dialogs.messages.clear();
            dialogs.open_answers = {ScriptedDialogs::chosen(path)};
            window->findChild<QMenuBar*>()->actions().value(0)->menu()->actions().value(0)->trigger();  // File > Open
            settle();
        };
        const QString kept = write_temp_file(QString("kept %1.kes").arg(kind.button), kind.file(QStringLiteral("Kept")));
        open(kept);
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
        const std::optional<Shown> before = kind.shown(main_window->active_child());
        ASSERT_TRUE(before.has_value());
        ASSERT_EQ(before->title, "Kept");
        ASSERT_EQ(before->path, kept);

        const QString long_file = write_temp_file(QString("long %1.kes").arg(kind.button), kind.file(long_title));
        open(long_file);
        QStringList messages;
        for (const auto& m : dialogs.messages) messages << m.text;
        EXPECT_EQ(messages, QStringList{refusal(long_file)});
        const std::optional<Shown> after = kind.shown(main_window->active_child());
        ASSERT_TRUE(after.has_value());
        EXPECT_TRUE(after->title == "Kept") << "the window keeps its problem, not a title of " << after->title.size()
                                            << " characters";
        EXPECT_EQ(after->path, kept);
    }
}

// A row of a megabyte (a comment, a coefficient) is no row of a problem: each problem window
// refuses it with its line and length through its own Open, and keeps the problem it had.
TEST_F(OpenRefusals, EachProblemWindowRefusesARowOfAMegabyte)
{
    const QByteArray megabyte(1 << 20, 'm');
    const struct {
        const char* button;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"NLE", "Root |KESVER05_1\r\nf(x) = x - 1 #" + megabyte + "\r\nx(min)=0, x(max)=2\r\n",
         ".\rline 2 is 1048590 characters long, more than the 65536 a row of a problem "
         "may have"},
        {"DEQ", "Decay |KESVER05_0\r\nd(y)/d(t) = -y #" + megabyte + "\r\nt(0)=0\r\ny(0)=1\r\nt(f)=1\r\n",
         ".\rline 2 is 1048592 characters long, more than the 65536 a row of a problem "
         "may have"},
        {"LEQ", "Two\r\n1\r\nvarsnames==x,y,\r\n1\t0\t" + QByteArray(1 << 20, ' ') + "\r\n0\t1\t\r\n3\t4\t\r\r\n",
         ".\rLine 4 is 1048580 characters long, more than the 65536 a row of a problem "
         "may have."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        main_window->close_all();
        settle();
        press_toolbar_button(c.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        dialogs.messages.clear();
        const QString path = write_temp_file(QStringLiteral("long.kes"), c.bytes);
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        window->findChild<QMenuBar*>()->actions().value(0)->menu()->actions().value(0)->trigger();  // File > Open
        settle();
        QStringList messages;
        for (const auto& m : dialogs.messages) messages << m.text;
        EXPECT_EQ(messages, QStringList{"Error while trying to open file " + path + c.refusal});
        EXPECT_EQ(main_window->active_child(), window);
        EXPECT_EQ(main_window->status_panel(1), "No File  ") << "the window keeps its problem";
    }
}

// A report, plain or rich text, is no problem of any window, whatever it is named: each problem
// window's own Open hands it to a report window and keeps its own problem, and a later Save
// cannot cut the report to a problem's lines. The optimization window offers "Text (*.txt)",
// under which a saved report is found.
TEST_F(OpenRefusals, EveryProblemWindowHandsAReportToTheReportWindow)
{
    const QByteArray plain = "KESTRANE Results\r\nPair 03-07-2024,   Rev5.1.230 \r\n\r\nx = 2\r\ny = 3\r\n";
    const QByteArray rich = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f3\\fswiss Arial;}}\\plain\\f3\\fs18\r\n"
                            "{\\b KESTRANE Results}\\par \r\nPair\\par \r\nx = 2\\par \r\n\\par }";
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
    } reports[] = {
        {"plain text", "report.txt", plain},
        {"rich text", "report.rtf", rich},
        {"rich text named as text", "rich.txt", rich},
        {"plain text named as a problem", "report.kes", plain},
    };
    for (const char* button : {"OPT", "NLE", "DEQ", "LEQ", "REG"}) {
        for (const auto& report : reports) {
            SCOPED_TRACE(std::string(button) + ", " + report.what);
            main_window->close_all();
            settle();
            press_toolbar_button(button);
            QWidget* window = main_window->active_child();
            ASSERT_NE(window, nullptr);
            const QString path = write_temp_file(report.name, report.bytes);
            dialogs.messages.clear();
            dialogs.open_answers = {ScriptedDialogs::chosen(path)};
            const int reports_before = kes::count_forms_named(QStringLiteral("frmSolution"));
            window->findChild<QMenuBar*>()->actions().value(0)->menu()->actions().value(button == QString("REG") ? 1 : 0)
                ->trigger();  // File > Open
            settle();
            QStringList messages;
            for (const auto& m : dialogs.messages) messages << m.text;
            EXPECT_EQ(messages, QStringList{});
            EXPECT_EQ(kes::count_forms_named(QStringLiteral("frmSolution")), reports_before + 1);
            EXPECT_EQ(main_window->active_child()->windowTitle(), path);
            EXPECT_NE(main_window->active_child(), window);
            EXPECT_NE(main_window->status_panel(2), "KESTRANE Results") << "the window did not take the report";
            EXPECT_EQ(kes::test::file_bytes(path), report.bytes);
            if (auto* opt = qobject_cast<kes::frmOPT*>(window)) {
                EXPECT_TRUE(opt->problem_path().isEmpty());
                EXPECT_TRUE(opt->problem_title().isEmpty());
            }
        }
    }
}

// A file saved by another program in UTF-16 (little or big end first, told by its byte-order
// mark or written without one) opens as its UTF-8 twin does, each in its own window: the main Open for every kind, the
// optimization window's own Open for its problems.
void OpenRefusals::open_utf16_twins(const QString& title)
{
    kes::NleProblemFile nle;
    nle.title = title;
    nle.rows = {{QStringLiteral("f(x) = x - 2"), QStringLiteral("1"), QString()}};
    const struct {
        const char* what;
        const char* name;
        QByteArray utf8;
        const char* window;  // the class that shows it
        bool own_open;       // through the optimization window's own Open
    } files[] = {
        {"nonlinear", "nle.kes", kes::nle_file_bytes(nle, kes::NleFileLayout::Current), "frmNLE", false},
        {"differential", "deq.kes", decay_file_bytes(title),
         "frmDEQ", false},
        {"linear", "leq.kes", two_by_two_file_bytes(title), "frmLEQ", false},
        {"data table", "table.kes", title.toUtf8() + "\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n", "frmRGT",
         false},
        {"optimization", "opt.kes", title.toUtf8() + "\r\n(x-1)^2\r\nx(0) = 2 #\r\n", "frmOPT", true},
        {"plain text report", "report.txt", "KESTRANE Results\r\n" + title.toUtf8() + "\r\n\r\nx = 2\r\n",
         "frmSolution", false},
    };
    const struct {
        QStringConverter::Encoding encoding;
        bool marked;
        const char* what;
    } encodings[] = {{QStringConverter::Utf16LE, true, ", UTF-16LE"},
                     {QStringConverter::Utf16BE, true, ", UTF-16BE"},
                     {QStringConverter::Utf16LE, false, ", UTF-16LE without a mark"},
                     {QStringConverter::Utf16BE, false, ", UTF-16BE without a mark"}};
    for (const auto& file : files) {
        for (const auto& [encoding, marked, encoding_name] : encodings) {
            SCOPED_TRACE(std::string(file.what) + encoding_name + ", " + title.toStdString());
            main_window->close_all();
            settle();
            QStringEncoder encode(encoding, marked ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
            const QByteArray wide = encode(QString::fromUtf8(file.utf8));
            const QString path = write_temp_file(QLatin1String(file.name), wide);
            dialogs.messages.clear();
            dialogs.open_answers = {ScriptedDialogs::chosen(path)};
            if (file.own_open) {
                press_toolbar_button("OPT");
                active<kes::frmOPT>()->mnuFileItem(0)->trigger();
            } else {
                main_window->open_file_dialog();
            }
            settle();
            QStringList messages;
            for (const auto& m : dialogs.messages) messages << m.text;
            EXPECT_EQ(messages, QStringList{});
            QWidget* shown = main_window->active_child();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(kes::unqualified_class_name(*shown), QLatin1String(file.window));
            if (QLatin1String(file.window) != QLatin1String("frmSolution")) {
                EXPECT_EQ(main_window->status_panel(2).trimmed(), title);
            }
        }
    }
}

TEST_F(OpenRefusals, FilesInUtf16OpenAsTheirUtf8Twins)
{
    // A title with a Greek letter, and one of ASCII alone, whose UTF-16 without a mark is ASCII
    // bytes with zeros between them.
    for (const QString& title : {QString::fromUtf8("\u0394p tank"), QStringLiteral("Dp tank")})
        open_utf16_twins(title);
}

// A file this user may not read, or one behind a folder this user may not open, is told with
// its path and that cause, by the main Open and by a window's own; a Save into a folder this user
// may not write is told with the file's path and that cause by every window, which keeps its
// problem unsaved and writes nothing.
TEST_F(OpenRefusals, AFileTheUserMayNotReadOrWriteIsToldWithItsPathAndTheCause)
{
    // The test's own folder is open to the ordinary user the test acts as.
    const QFile::Permissions open_to_all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const kes::test::PermissionsFor test_folder(dir_.path(), open_to_all);
    kes::NleProblemFile nle;
    nle.title = QStringLiteral("Root");
    nle.rows = {{QStringLiteral("f(x) = x - 2"), QStringLiteral("1"), QString()}};
    const QByteArray nle_bytes = kes::nle_file_bytes(nle, kes::NleFileLayout::Current);
    const QString secret = write_temp_file("secret.kes", nle_bytes);
    const QString locked = temp_path("locked");
    const QString behind = write_temp_file("locked/inside.kes", nle_bytes);
    const QString read_only = temp_path("read only");
    ASSERT_TRUE(QDir().mkpath(read_only));
    const kes::test::PermissionsFor no_reading(secret, {});
    const kes::test::PermissionsFor no_opening(locked, {});
    const kes::test::PermissionsFor no_writing(read_only, open_to_all & ~QFile::WriteOwner);
    ASSERT_TRUE(no_reading.set() && no_opening.set() && no_writing.set());

    const QString cannot_read = "The file " + secret + " cannot be read: you do not have permission to read it.";
    const QString cannot_open = "The file " + behind + " cannot be read: you do not have permission to open the folder " +
                                locked + ".";
    const auto messages = [this] {
        QStringList texts;
        for (const auto& m : dialogs.messages) texts << m.text;
        return texts;
    };
    // Permissions hold only for an ordinary user who can reach the test's folder: the super-user
    // of a container that may not change its user, or a temporary folder inside one closed to
    // others, leaves nothing to test here.
    {
        const kes::test::AsOrdinaryUser ordinary;
        if (!ordinary.set() || ::faccessat(AT_FDCWD, QFile::encodeName(dir_.path()).constData(), X_OK, AT_EACCESS) != 0)
            GTEST_SKIP() << "no ordinary user for whom permissions hold can reach " << dir_.path().toStdString();
    }
    for (const auto& [path, told] : {std::pair{secret, cannot_read}, std::pair{behind, cannot_open}}) {
        SCOPED_TRACE(path.toStdString());
        main_window->close_all();
        settle();
        dialogs.messages.clear();
        {
            const kes::test::AsOrdinaryUser ordinary;
            ASSERT_TRUE(ordinary.set());  // as it was above
            dialogs.open_answers = {ScriptedDialogs::chosen(path)};
            main_window->open_file_dialog();
            settle();
            press_toolbar_button("NLE");
            dialogs.open_answers = {ScriptedDialogs::chosen(path)};
            active<kes::frmNLE>()->mnuFileItem_Click(0);  // File > Open
            settle();
        }
        EXPECT_EQ(messages(), (QStringList{told, "Error while trying to open file.\r" + told}));
    }

    for (const char* button : {"NLE", "DEQ", "LEQ", "OPT", "REG"}) {
        SCOPED_TRACE(button);
        main_window->close_all();
        settle();
        press_toolbar_button(button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        if (auto* problem = qobject_cast<kes::ProblemWindow*>(window)) problem->set_problem_saved(false);
        if (auto* table = qobject_cast<kes::frmRGT*>(window)) table->set_table_saved(false);
        const QString path = read_only + "/" + button + ".kes";
        dialogs.messages.clear();
        {
            const kes::test::AsOrdinaryUser ordinary;
            dialogs.save_answers = {ScriptedDialogs::chosen(path)};
            main_window->save_active_child();  // the Save button: no file yet, so Save As
            settle();
        }
        ASSERT_EQ(messages().size(), 1);
        const QString told = messages().front();
        EXPECT_TRUE(told.startsWith("Error while trying to save file.\rThe file " + path +
                                    " could not be saved: you do not have permission to write in the folder " +
                                    read_only + " ("))
            << told.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        const auto* problem = qobject_cast<kes::ProblemWindow*>(window);
        const auto* table = qobject_cast<kes::frmRGT*>(window);
        EXPECT_FALSE(problem ? problem->problem_saved() : table->table_saved());
    }
}

// The optimization window's own Open hands the file of another window's problem to that window:
// its own problem, path and saved state stay as they were, and its Save afterwards cannot write
// the other file over in its own layout, which the other window no longer reads.
TEST_F(OpenRefusals, TheOptimizationWindowLeavesTheFilesOfOtherProblemsToTheirWindows)
{
    kes::NleProblemFile nle;
    nle.title = QStringLiteral("Pair");
    nle.rows = {{QStringLiteral("f(x) = x - y"), QStringLiteral("0"), QString()},
                {QStringLiteral("f(y) = y - 2"), QStringLiteral("1"), QString()}};
    const kes::DeqProblemContent deq = decay_problem(QStringLiteral("Decay"));
    const kes::LeqProblemFile leq = two_by_two_problem(QStringLiteral("Two"));
    const struct {
        const char* kind;
        QByteArray bytes;
    } files[] = {
        {"nonlinear", kes::nle_file_bytes(nle, kes::NleFileLayout::Current)},
        {"nonlinear, older layout", kes::nle_file_bytes(nle, kes::NleFileLayout::Older)},
        {"differential",
         kes::deq_problem_file_lines(deq, kes::DeqFileLayout::Current).join(QStringLiteral("\r\n")).toUtf8() + "\r\n"},
        {"linear", kes::leq_file_bytes(leq, kes::LeqLayout::Current)},
        {"linear, older layout", kes::leq_file_bytes(leq, kes::LeqLayout::Version4)},
        {"data table", "Table\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.kind);
        main_window->close_all();
        settle();
        press_toolbar_button("OPT");
        const QPointer<kes::frmOPT> opt = active<kes::frmOPT>();
        ASSERT_FALSE(opt.isNull());
        opt->mnuSample1_Click();
        const QString target = opt->target_text();
        const QString row1 = opt->grdOPT->TextMatrix(1, 1);
        const QString path = write_temp_file(QStringLiteral("other.kes"), file.bytes);

        dialogs.messages.clear();
        dialogs.open_answers = {ScriptedDialogs::chosen(path)};
        opt->mnuFileItem(0)->trigger();  // File > Open
        settle();
        ASSERT_FALSE(opt.isNull());
        EXPECT_EQ(opt->problem_title(), "Sample problem 1");
        EXPECT_EQ(opt->target_text(), target);
        EXPECT_EQ(opt->grdOPT->TextMatrix(1, 1), row1);
        EXPECT_TRUE(opt->problem_path().isEmpty());
        EXPECT_TRUE(opt->problem_saved());

        // A change and a Save: with no file of its own the window asks for a name (cancelled here).
        opt->set_problem_saved(false);
        dialogs.save_answers.clear();
        opt->save_problem();
        settle();
        EXPECT_EQ(kes::test::file_bytes(path), file.bytes) << "the other window's file is left as it was";
        // The change is dropped as the windows close, so that the next file finds none open.
        dialogs.message_answers = {kes::MsgResult::No};
        main_window->close_all();
        settle();
        EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    }
}

}  // namespace

namespace {

// A damaged file of each kind that opens in a window of its own, and a good one of the same kind.
struct DamagedKind {
    const char* kind;
    QByteArray good;  // none for a graph, which always opens in a new window
    QByteArray damaged;
    const char* told;  // the one box's text holds this
};

std::vector<DamagedKind> damaged_kinds()
{
    kes::NleProblemFile nle;
    nle.title = QStringLiteral("Kept");
    nle.rows = {{QStringLiteral("f(x) = x - 1"), QStringLiteral("2"), QString()}};
    const QByteArray graph_damaged = kes::graph_file_first_line().toLatin1() + "\r\nCaption\r\n3\r\n1\r\n0\r\n";
    return {
        {"nonlinear", kes::nle_file_bytes(nle, kes::NleFileLayout::Current),
         "Root |KESVER05_1\r\nf(x) = x - 1 #" + QByteArray(1 << 20, 'm') + "\r\nx(min)=0, x(max)=2\r\n", "line 2 is"},
        {"differential without its t(0)= line", decay_file_bytes(QStringLiteral("Kept")),
         "Decay |KESVER05_0\r\nd(y)/d(t) = -y\r\ny(0)=1\r\nt(f)=1\r\n", "Line 3"},
        {"linear of one equation", two_by_two_file_bytes(QStringLiteral("Kept")), "Title\r\n0\r\n1\r\n1\r\n",
         "equations"},
        {"data table whose header names more columns than it has",
         "Kept\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n", "T\r\n1  1 \r\nA\tB\tC\r\n1\r\n*\r\n",
         "the header on line 3 names 3 columns"},
        {"graph whose header stops before its title", QByteArray(), graph_damaged, "Line 6 (the title)"},
    };
}

// What the active window holds: its title, its file and whether it is saved.
struct Held {
    QString title;
    QString path;
    bool saved = false;
    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& held, std::ostream* os)
{
    *os << '"' << held.title.toStdString() << "\", " << held.path.toStdString() << (held.saved ? ", saved" : ", unsaved");
}

std::optional<Held> held_by(QWidget* window)
{
    if (const auto* nle = qobject_cast<kes::frmNLE*>(window))
        return Held{nle->problem_title.trimmed(), nle->problem_path, nle->problem_saved()};
    if (const auto* deq = qobject_cast<kes::frmDEQ*>(window))
        return Held{deq->problem_title().trimmed(), deq->problem_path(), deq->problem_saved()};
    if (const auto* leq = qobject_cast<kes::frmLEQ*>(window))
        return Held{leq->problem_title().trimmed(), leq->problem_path(), leq->problem_saved()};
    if (const auto* table = qobject_cast<kes::frmRGT*>(window))
        return Held{table->table_title().trimmed(), table->table_path(), table->table_saved()};
    return std::nullopt;
}

}  // namespace

// A damaged file leaves no half-made window behind, whatever its kind and however it is opened:
// the main window's Open with no window of its kind open, or with one active (which keeps its
// problem, its file and its saved state), and another window's own Open that hands it on.
TEST_F(OpenRefusals, ADamagedFileLeavesNoHalfMadeWindowBehind)
{
    for (const DamagedKind& kind : damaged_kinds()) {
        SCOPED_TRACE(kind.kind);
        const QString damaged = write_temp_file(QStringLiteral("damaged %1.kes").arg(kind.kind), kind.damaged);
        const auto open_and_count = [&](const std::function<void()>& open) {
            const int children_before = static_cast<int>(main_window->mdiArea->subWindowList().size());
            QWidget* active_before = main_window->active_child();
            const std::optional<Held> held_before = held_by(active_before);
            const QString panel1 = main_window->status_panel(1);
            const QString panel2 = main_window->status_panel(2);
            dialogs.messages.clear();
            dialogs.open_answers = {ScriptedDialogs::chosen(damaged)};
            open();
            settle();
            QStringList messages;  // besides a question about unsaved work
            for (const auto& m : dialogs.messages)
                if (m.icon != kes::MsgIcon::Question) messages << m.text;
            ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
            EXPECT_TRUE(messages.front().contains(QLatin1String(kind.told))) << messages.front().toStdString();
            EXPECT_EQ(main_window->mdiArea->subWindowList().size(), children_before) << "no window is left behind";
            EXPECT_EQ(main_window->active_child(), active_before);
            EXPECT_EQ(held_by(main_window->active_child()), held_before) << "the active window keeps its problem";
            EXPECT_EQ(main_window->status_panel(1), panel1);
            EXPECT_EQ(main_window->status_panel(2), panel2);
        };

        main_window->close_all();
        settle();
        open_and_count([&] { main_window->open_file_dialog(); });

        // Another window's own Open hands a file of another kind to the general Open.
        press_toolbar_button("OPT");
        open_and_count([&] { active<kes::frmOPT>()->mnuFileItem(0)->trigger(); });

        if (kind.good.isEmpty()) continue;
        // The active window of the kind, holding a problem read from its file, unsaved.
        main_window->close_all();
        settle();
        const QString good = write_temp_file(QStringLiteral("good %1.kes").arg(kind.kind), kind.good);
        dialogs.open_answers = {ScriptedDialogs::chosen(good)};
        main_window->open_file_dialog();
        settle();
        ASSERT_EQ(held_by(main_window->active_child()), (Held{"Kept", good, true}));
        open_and_count([&] { main_window->open_file_dialog(); });
        if (auto* problem = qobject_cast<kes::ProblemWindow*>(main_window->active_child()))
            problem->set_problem_saved(false);
        if (auto* table = qobject_cast<kes::frmRGT*>(main_window->active_child())) table->set_table_saved(false);
        dialogs.message_answers = {kes::MsgResult::No};  // the question about the unsaved problem
        open_and_count([&] { main_window->open_file_dialog(); });
        EXPECT_EQ(held_by(main_window->active_child()), (Held{"Kept", good, false}));
        dialogs.message_answers = {kes::MsgResult::No};
        main_window->close_all();
        settle();
    }
}
