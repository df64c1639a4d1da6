// Documents named on the command line that cannot be opened: the program says why and goes on,
// with no window left behind, also when the document's window goes away before the program's own
// event loop has started.

#include "program_test_support.h"

#include "leq/frmLEQ.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <map>

namespace {

// Message boxes as the real ones behave: each runs an event loop of its own while it shows.
// Before the program's main loop starts that is the first loop of all, and it carries out the
// deletes that were put off until a loop runs.
class BoxesRunTheirOwnLoop : public kes::ScriptedDialogs {
public:
    kes::MsgResult message_box(const kes::MessageBoxRequest& request) override
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        return ScriptedDialogs::message_box(request);
    }
};

// A graph file of one curve y = x^2 over the x values given; lines (1-based) replaced as given.
QByteArray graph_file(const QStringList& xs, const QStringList& ys, const std::map<int, QString>& lines_replaced = {})
{
    QStringList lines{kes::graph_file_first_line(), "Caption", QString::number(xs.size()), "1", "0", "Graph Title", " ",
                      "10", "2", "1", " 180 ", " 800 ", " 400 ", " 520 ", " 100 ", " 2000 ", " 400 ", " 2000 ", " 300 ",
                      " 5000 ", " 4500 ", " 6500 ", " 0 ", " 5 ", " 0 ", " 2 ", "0.00", "0.00", "False", "False",
                      "Arial", " 7 ", "True", "False", "Arial", " 10 ", "False", "False", "Arial", " 7 ", "True",
                      "False", "False", "False", "False", "True", "False", xs.join(u','), ys.join(u','), "x,y",
                      "True", ""};
    for (const auto& [line, text] : lines_replaced) lines[line - 1] = text;
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

// The program started with a command line, as from a shell: nothing has run an event loop yet.
class CommandLineOpenTest : public TempConfigTest {
public:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::set_program_folder(QStringLiteral(KES_PROGRAM_DIR));
        kes::set_program_end([] {});
        kes::register_program_windows();
    }

    void TearDown() override
    {
        forget_program();
        TempConfigTest::TearDown();
    }

    template <typename Window>
    static int children()
    {
        int count = 0;
        for (QMdiSubWindow* frame : kes::frmMDIKestrane::instance()->mdiArea->subWindowList())
            if (qobject_cast<Window*>(frame->widget())) ++count;
        return count;
    }

    BoxesRunTheirOwnLoop dialogs;
};

TEST_F(CommandLineOpenTest, ADocumentThatCannotOpenIsToldAndTheProgramGoesOn)
{
    const QStringList five_x{"0", "0.5", "1", "1.5", "2"};
    struct Case {
        const char* what;
        const char* name;
        QByteArray bytes;
        QString told;  // the one box's text holds this
    };
    const Case cases[] = {
        {"a graph of one point", "onepoint.kgf", graph_file({"1"}, {"1"}),
         "Graph cannot be plotted when all x values are the same."},
        {"a graph whose x values are all equal", "equal.kgf", graph_file({"2", "2", "2"}, {"1", "2", "3"}),
         "Graph cannot be plotted when all x values are the same."},
        {"a graph whose values overflow the axis", "huge.kgf",
         graph_file(five_x, {"1e308", "-1e308", "1e308", "-1e308", "0"}), "Overflow"},
        {"a graph file cut short", "short.kgf", graph_file(five_x, {"0", "1", "2", "3", "4"}).left(200),
         "short.kgf.\rLine 32 (the axis font's size): the file ends before this line."},
        {"a differential problem with a damaged row", "damaged_deq.kes",
         "Title |KESVER05_0\r\nd(y)/d(t) = 1\r\nk 2\r\n", "Line 3"},
        {"a differential problem without its t(0)= line", "no_start.kes",
         "Decay |KESVER05_0\r\nd(y)/d(t) = -y\r\ny(0)=1\r\nt(f)=1\r\n", "Line 3"},
        {"a linear problem of one equation", "one.kes", "Title\r\n0\r\n1\r\n1\r\n", "equations"},
        {"a nonlinear problem with a row of a megabyte", "long.kes",
         "Root |KESVER05_1\r\nf(x) = x - 1 #" + QByteArray(1 << 20, 'm') + "\r\nx(min)=0, x(max)=2\r\n", "line 2 is"},
        {"a table whose header names more columns than it has", "table.kes", "T\r\n1  1 \r\nA\tB\tC\r\n1\r\n*\r\n",
         "the header on line 3"},
        {"a report that is no rich text", "report.rtf", "plain words\r\n", "is not a Rich Text document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write_temp_file(QLatin1String(c.name), c.bytes);
        dialogs.messages.clear();
        kes::Main({path}, kes::EventLoop::Skip);
        // The program's own loop then runs as it starts.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(kes::frmMDIKestrane::instance(), nullptr);
        const QStringList told = kes::test::message_texts(dialogs);
        ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
        EXPECT_TRUE(told.first().contains(c.told)) << told.first().toStdString();
        // No window of any kind is left behind by a document that did not open.
        EXPECT_TRUE(kes::frmMDIKestrane::instance()->mdiArea->subWindowList().isEmpty());
        kes::test::delete_top_level_windows();
    }
}

// A name the desktop can make is a file, whatever it begins with: one beginning with ":" is no
// path into the program's own resources, and a name of the current folder is taken from there.
TEST_F(CommandLineOpenTest, ANameBeginningWithAColonIsAFileOfTheCurrentFolder)
{
    const QString folder = temp_path("docs");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/:x.kes");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Linear\r\n1\r\nvarsnames==x1,x2,\r\n1\t2\t\r\n3\t4\t\r\n5\t6\t\r\r\n");
    file.close();
    const QString working_folder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    kes::Main({QStringLiteral(":x.kes")}, kes::EventLoop::Skip);
    QCoreApplication::processEvents();
    QDir::setCurrent(working_folder);
    EXPECT_EQ(kes::test::message_texts(dialogs), QStringList());
    ASSERT_EQ(children<kes::frmLEQ>(), 1);
    const auto* leq = qobject_cast<kes::frmLEQ*>(kes::frmMDIKestrane::instance()->active_child());
    ASSERT_NE(leq, nullptr);
    EXPECT_EQ(leq->problem_path(), path);
    EXPECT_EQ(leq->problem_title(), "Linear");
    kes::test::delete_top_level_windows();
}

}  // namespace
