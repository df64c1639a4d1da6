#include "tests/platform/qstring_printer.h"
#include "tests/app/main_test_support.h"

#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"

#include <QStatusBar>


namespace {

using kes::DocumentKind;
using kes::frmMDIKestrane;
using kes::open_file;
using kes::WindowKind;

QString fixture(const QString& name) { return QStringLiteral(KES_FIXTURES_DIR "/open_file/") + name; }

QString format_message(const QString& path)
{
    return "The file format of " + path + " does not match any of the Kestrane input files format.";
}

QString too_short_message(const QString& path)
{
    return "The file " + path + " is too short to be a Kestrane document: a problem file has at least three lines.";
}

QString folder_message(const QString& path) { return path + " is a folder, not a file."; }

QString optimization_message(const QString& path)
{
    return "The file " + path + " is an optimization problem: open it from the Optimization window's File > Open.";
}

class OpenFileTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        main_window = shown_main_window();
    }

    // The child windows that a loader was called on, as "class: path".
    QStringList loads() const
    {
        QStringList found;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (const auto* w = qobject_cast<const doubles::DoubleWindow*>(frame->widget()))
                for (const QString& path : w->loaded)
                    found << QStringLiteral("%1: %2").arg(kes::unqualified_class_name(*w), path);
        return found;
    }

    frmMDIKestrane* main_window = nullptr;
};

TEST_F(OpenFileTest, EachDocumentGoesToTheWindowOfItsKindOrToItsMessage)
{
    const struct {
        const char* file;
        const char* window;  // the class that loads it; none when a message or nothing is expected
        QString (*message)(const QString& path);
    } routes[] = {
        {"nonlinear.kes", "frmNLE", nullptr},
        {"nonlinear_explicit.kes", "frmNLE", nullptr},
        {"differential.kes", "frmDEQ", nullptr},
        {"linear.kes", "frmLEQ", nullptr},
        {"table.kes", "frmRGT", nullptr},
        {"table_windows_1252.kes", "frmRGT", nullptr},  // other characters, in either encoding
        {"nonlinear_utf8_bom.kes", "frmNLE", nullptr},
        {"graph.kgf", "frmGraph", nullptr},  // another version's tag: known by the extension
        {"report.rtf", "frmSolution", nullptr},
        {"one_line.rtf", "frmSolution", nullptr},
        {"report.txt", "frmSolution", nullptr},
        {"unknown.kes", nullptr, format_message},
        {"two_lines.kes", nullptr, too_short_message},
        {"optimization.kes", nullptr, optimization_message},
        {"optimization_no_rows.kes", nullptr, optimization_message},
        {"missing.kes", nullptr, nullptr},
        {"", nullptr, folder_message},  // the folder itself
    };
    for (const auto& route : routes) {
        const QString path = fixture(QLatin1String(route.file));
        SCOPED_TRACE(path.toStdString());
        main_window->close_all();
        dialogs.messages.clear();

        open_file(path);
        EXPECT_EQ(loads(), route.window ? QStringList{QLatin1String(route.window) + ": " + path} : QStringList{});
        EXPECT_EQ(message_texts(), route.message ? QStringList{route.message(path)} : QStringList{});
        if (route.message) {
            EXPECT_EQ(dialogs.messages.front().title, "Kestrane Guide");
            EXPECT_EQ(dialogs.messages.front().icon, route.message == optimization_message ? kes::MsgIcon::Exclamation
                                                                                             : kes::MsgIcon::Critical);
        }
    }
}

// A problem file is known by its first lines, whatever follows them and however long they are.
TEST_F(OpenFileTest, AProblemFileIsKnownByItsFirstLinesWhateverFollows)
{
    const QByteArray table_lines = "2  1 \r\nx\r\n1\r\n2\r\n*\r\n";
    const QByteArray head_long = QByteArray(64 * 1024 - 2, 'T');  // the head ends between CR and LF
    const struct {
        const char* name;
        QByteArray bytes;
        const char* window;
    } cases[] = {
        {"long title.kes", QByteArray(70000, 'T') + "\r\n" + table_lines, "frmRGT"},
        {"title to the head's end.kes", head_long + "\r\n" + table_lines, "frmRGT"},
        {"other characters later.kes", "T\r\n" + table_lines + QByteArray(70000, 'x') + "\xE9\r\n", "frmRGT"},
        {"other characters first.kes", "\xE9t\xE9\r\nx = 3\r\n\r\n" + QByteArray(70000, ' '), "frmNLE"},
        {"a long third line.kes", "T\r\nf(x) = x\r\n" + QByteArray(70000, '1'), "frmNLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_window->close_all();
        const QString path = write_temp_file(QLatin1String(c.name), c.bytes);
        open_file(path);
        EXPECT_EQ(loads(), QStringList{QLatin1String(c.window) + QStringLiteral(": ") + path});
        EXPECT_EQ(message_texts(), QStringList{});
    }
}

TEST_F(OpenFileTest, AProblemFileGoesToTheActiveWindowOfItsKindOnly)
{
    main_window->tbrKes_Button(5)->trigger();  // NLE
    auto* nle = qobject_cast<doubles::frmNLE*>(main_window->active_child());
    ASSERT_NE(nle, nullptr);
    open_file(fixture("nonlinear.kes"));
    EXPECT_EQ(nle->loaded, QStringList{fixture("nonlinear.kes")});
    EXPECT_TRUE(nle->visible_at_load);
    EXPECT_EQ(children<doubles::frmNLE>(*main_window).size(), 1);

    main_window->tbrKes_Button(7)->trigger();  // REG becomes the active child
    open_file(fixture("nonlinear_explicit.kes"));
    const QList<doubles::frmNLE*> windows = children<doubles::frmNLE>(*main_window);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1]->loaded, QStringList{fixture("nonlinear_explicit.kes")});
    EXPECT_EQ(main_window->active_child(), windows[1]);
    EXPECT_TRUE(children<doubles::frmRGT>(*main_window).front()->loaded.isEmpty());
}

TEST_F(OpenFileTest, GraphsLoadHiddenIntoANewWindowEachTime)
{
    open_file(fixture("graph.kgf"));
    open_file(fixture("graph.kgf"));
    const QList<doubles::frmGraph*> graphs = children<doubles::frmGraph>(*main_window);
    ASSERT_EQ(graphs.size(), 2);
    for (const doubles::frmGraph* graph : graphs) {
        EXPECT_FALSE(graph->visible_at_load);
        EXPECT_TRUE(graph->isVisible());
    }

    // The current marker makes a graph of any name; another version's marker does not.
    const QString marked = write_temp_file("saved graph.txt", (kes::graph_file_first_line() + "\r\nT\r\n").toUtf8());
    open_file(marked);
    EXPECT_EQ(children<doubles::frmGraph>(*main_window).size(), 3);
    open_file(fixture("graph.kgf").replace(".kgf", ".txt"));  // no such file: nothing
    const QString old_marker = write_temp_file("old graph.txt", "KESGRF/V500//40\r\nT\r\n \r\n");
    open_file(old_marker);
    EXPECT_EQ(children<doubles::frmGraph>(*main_window).size(), 3);
    EXPECT_EQ(children<doubles::frmSolution>(*main_window).size(), 1);
}

TEST_F(OpenFileTest, ReportsAreShownCaptionedWithTheirPath)
{
    open_file(fixture("report.rtf"));
    open_file(fixture("old_8bit.txt"));
    const QList<doubles::frmSolution*> reports = children<doubles::frmSolution>(*main_window);
    ASSERT_EQ(reports.size(), 2);

    EXPECT_EQ(reports[0]->windowTitle(), fixture("report.rtf"));
    EXPECT_TRUE(reports[0]->report_rich);
    EXPECT_EQ(reports[0]->report_bytes, kes::test::file_bytes(fixture("report.rtf")));
    EXPECT_TRUE(reports[0]->visible_at_load);

    // The report window decodes the file as it reads it (an older 8-bit one too).
    EXPECT_EQ(reports[1]->windowTitle(), fixture("old_8bit.txt"));
    EXPECT_FALSE(reports[1]->report_rich);
    EXPECT_EQ(reports[1]->report_bytes, kes::test::file_bytes(fixture("old_8bit.txt")));
}

// Shown as rich text, a file that is no RTF would be garbage: it is refused with the reason.
TEST_F(OpenFileTest, AnRtfFileThatIsNoRichTextIsRefusedWithTheReason)
{
    const QString path = write_temp_file("notes.rtf", "Just some notes\r\nwritten by hand\r\n");
    open_file(path);
    EXPECT_TRUE(children<doubles::frmSolution>(*main_window).isEmpty());
    EXPECT_EQ(message_texts(), QStringList{"Error while trying to open file.\rThe file " + path +
                                           " is not a Rich Text document: it does not begin with {\\rtf."});
}

// A report file beyond the size the report window shows is refused with its size, before more of
// it is read than its first line; a graph file is a graph whatever its name and size.
TEST_F(OpenFileTest, AReportTooLargeToShowIsRefusedWithItsSize)
{
    const auto sparse_file = [&](const QString& name, const QByteArray& first_line) {
        const QString path = write_temp_file(name, first_line);
        QFile file(path);
        EXPECT_TRUE(file.resize(qint64{64} * 1024 * 1024 + 1));  // a hole: nothing written
        return path;
    };
    const QString report = sparse_file(QStringLiteral("huge.TXT"), "x = 1\r\n");
    open_file(report);
    EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    EXPECT_EQ(message_texts(), QStringList{"The file " + report +
                                           " is too large to show: 65 MB. Reports of up to 64 MB can be opened."});

    const QString graph = sparse_file(QStringLiteral("huge graph.txt"), kes::graph_file_first_line().toLatin1() + "\r\n");
    open_file(graph);
    EXPECT_EQ(loads(), QStringList{"frmGraph: " + graph});
    EXPECT_EQ(message_texts().size(), 1);
}

// A window made for a document loads it hidden and shows only once it took it: one whose loader
// refuses the document or fails leaves nothing behind, while the active window of the kind that
// refuses it stays as it was.
TEST_F(OpenFileTest, AWindowMadeForADocumentShowsOnlyOnceItTookIt)
{
    const auto refusing = [](QWidget* window) {
        static_cast<doubles::DoubleWindow*>(window)->refuse_load = true;
    };
    kes::WindowKindEntry deq = *kes::window_kind_entry(WindowKind::DEQ);
    const auto create_deq = deq.create;
    deq.create = [&] {
        QWidget* window = create_deq();
        refusing(window);
        return window;
    };
    kes::register_window_kind(WindowKind::DEQ, deq);
    kes::WindowKindEntry graph = *kes::window_kind_entry(WindowKind::Graph);
    const auto create_graph = graph.create;
    graph.create = [&] {
        QWidget* window = create_graph();
        refusing(window);
        return window;
    };
    kes::register_window_kind(WindowKind::Graph, graph);

    main_window->tbrKes_Button(5)->trigger();  // NLE
    QWidget* active = main_window->active_child();
    for (const QString& path : {fixture("differential.kes"), fixture("graph.kgf")}) {
        SCOPED_TRACE(path.toStdString());
        open_file(path);
        EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1) << "no window is left behind";
        EXPECT_EQ(main_window->active_child(), active);
    }
    EXPECT_TRUE(message_texts().isEmpty()) << "the window refusing a document says why itself";

    // A loader that fails: said, and its window is gone too.
    deq.load = [](QWidget*, const QString&) -> bool { throw kes::RuntimeError(13, "Type mismatch"); };
    kes::register_window_kind(WindowKind::DEQ, deq);
    open_file(fixture("differential.kes"));
    EXPECT_EQ(message_texts(),
              QStringList{"The file " + fixture("differential.kes") + " could not be opened: Type mismatch"});
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main_window->active_child(), active);

    // The active window of the kind that refuses the document stays, shown and active.
    auto* nle = qobject_cast<doubles::frmNLE*>(active);
    ASSERT_NE(nle, nullptr);
    nle->refuse_load = true;
    open_file(fixture("nonlinear.kes"));
    EXPECT_EQ(nle->loaded, QStringList{fixture("nonlinear.kes")});
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main_window->active_child(), nle);
    EXPECT_TRUE(nle->isVisible());

    // A window that takes the document was hidden while it loaded, and shows afterwards.
    open_file(fixture("linear.kes"));
    const QList<doubles::frmLEQ*> linear = children<doubles::frmLEQ>(*main_window);
    ASSERT_EQ(linear.size(), 1);
    EXPECT_FALSE(linear.front()->visible_at_load);
    EXPECT_TRUE(linear.front()->isVisible());
    EXPECT_EQ(main_window->active_child(), linear.front());
}

TEST_F(OpenFileTest, ALoaderHandingTheFileBackEndsWithTheFormatMessage)
{
    // The nonlinear window does not take the file and hands it back, as its own Open does with
    // a file of another kind.
    main_window->tbrKes_Button(5)->trigger();
    auto* nle = qobject_cast<doubles::frmNLE*>(main_window->active_child());
    nle->on_load = [](const QString& path) { open_file(path); };
    open_file(fixture("nonlinear_explicit.kes"));
    EXPECT_EQ(nle->loaded.size(), 1);
    EXPECT_EQ(message_texts(), QStringList{format_message(fixture("nonlinear_explicit.kes"))});

    nle->on_load = nullptr;  // the same file opens again afterwards
    open_file(fixture("nonlinear_explicit.kes"));
    EXPECT_EQ(nle->loaded.size(), 2);
}

TEST_F(OpenFileTest, AKindNotRegisteredOpensNothing)
{
    kes::unregister_window_kind(WindowKind::Solution);
    open_file(fixture("report.txt"));
    EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    EXPECT_TRUE(message_texts().isEmpty());
    EXPECT_TRUE(main_window->statusBar()->currentMessage().contains("Report"));
}

TEST_F(MainWindowTest, WithoutAMainWindowDocumentsOpenInWindowsOfTheirOwn)
{
    kes::open_file(fixture("linear.kes"));
    doubles::frmLEQ* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* leq = qobject_cast<doubles::frmLEQ*>(w)) opened = leq;
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->loaded, QStringList{fixture("linear.kes")});
}

TEST(RecogniseDocument, ByExtensionFirstLineAndSecondLine)
{
    const QStringList problem = {"Title", "f(x) = x - 1", "1"};
    const QStringList one_line = {"{\\rtf1 x\\par }"};
    const QString marker = kes::graph_file_first_line();
    const struct {
        const char* path;
        QStringList lines;
        DocumentKind kind;
    } cases[] = {
        // The extension is the file name's own, in any letter case.
        {"/d/a.kgf.bak", problem, DocumentKind::Nonlinear},
        {"/my.dir/g.kgf", one_line, DocumentKind::Graph},
        {"/my.dir/g", {"T", "10 5"}, DocumentKind::Unreadable},
        // A report named otherwise is told by its first line.
        {"/my.dir/g", one_line, DocumentKind::RichTextReport},
        {"/d/r.kes", {"KESTRANE Results", "Pair 03-07-2024", "", "x = 2"}, DocumentKind::PlainTextReport},
        {"/d/r.kes", {"KESTRANE Results", "10 5", ""}, DocumentKind::PlainTextReport},
        {"/d/r.kes", {"KESTRANE Results |KESVER05_1", "f(x) = x", "x(0)=1"}, DocumentKind::Nonlinear},
        {"/d/G.KGF", {}, DocumentKind::Graph},
        {"/d/REPORT.RTF", one_line, DocumentKind::RichTextReport},
        {"/d/notes.Txt", {}, DocumentKind::PlainTextReport},
        {"/d/graph.kes", {marker, "T", ""}, DocumentKind::Graph},
        {"/d/graph.txt", {marker}, DocumentKind::Graph},
        {"/d/old.kes", {"KESGRF/V500//40", "T", ""}, DocumentKind::Unknown},
        // Problem files need three lines; the second decides.
        {"/d/p.kes", {"Title", "f(x) = x - 1"}, DocumentKind::Unreadable},
        {"/d/p.kes", {"T", "x = 3", ""}, DocumentKind::Nonlinear},
        {"/d/p.kes", {"T", "d(y)/d(t) = -y", ""}, DocumentKind::Differential},
        {"/d/p.kes", {"T", "d(y)", ""}, DocumentKind::Differential},
        {"/d/p.kes", {"T", " 3 ", ""}, DocumentKind::Linear},
        {"/d/p.kes", {"T", "\t3 \t", ""}, DocumentKind::Linear},
        {"/d/p.kes", {"T", "-1.5E+2", ""}, DocumentKind::Linear},
        {"/d/p.kes", {"T", "10 5", ""}, DocumentKind::DataTable},
        {"/d/p.kes", {"T", "0 5", ""}, DocumentKind::Unknown},
        {"/d/p.kes", {"T", "10 0", ""}, DocumentKind::Unknown},
        {"/d/p.kes", {"T", "word", ""}, DocumentKind::Unknown},
        {"/d/p.kes", {"T", "", ""}, DocumentKind::Unknown},
        {"/d/p", {"T", "F(x) = 1", ""}, DocumentKind::Nonlinear},
        // An optimization problem: a target expression, then rows with "=", or no rows at all.
        {"/d/p.kes", {"T", "(x-1)^2 + y^2", "x(0) = 2 #"}, DocumentKind::Optimization},
        // A target that begins with numbers is no table's size.
        {"/d/p.kes", {"T", "2*(2*3.14*r^2) + 2*3.14*r*h", "h = 1000/(3.14*r^2) #"}, DocumentKind::Optimization},
        {"/d/p.kes", {"T", "400/v + 2*v", "v(0) = 40 #"}, DocumentKind::Optimization},
        {"/d/p.kes", {"T", "10 5 x", ""}, DocumentKind::Unknown},
        {"/d/p.kes", {"T", "10  5 ", ""}, DocumentKind::DataTable},
        {"/d/p.kes", {"T", "x^2 + h", "h = 3 #"}, DocumentKind::Optimization},
        {"/d/p.kes", {"No Title ", "x^2"}, DocumentKind::Optimization},
        {"/d/p.kes", {"T", "x^2", "a row without an equals sign"}, DocumentKind::Unknown},
        {"/d/p.kes", {"T", "10 5"}, DocumentKind::Unreadable},
        {"/d/p.kes", {"T", "3"}, DocumentKind::Unreadable},
        {"/d/p.kes", {"T", "two words"}, DocumentKind::Unreadable},
        {"/d/p.kes", {"T", ""}, DocumentKind::Unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::recognise_document(QLatin1String(c.path), c.lines), c.kind)
            << c.path << " | " << c.lines.join(" | ").toStdString();
}

}  // namespace
