#include "tests/program/program_test_support.h"

#include "app/RecentFilesMenu.h"
#include "app/RegKeys.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

using kes::ScriptedDialogs;

// A problem window kind: its toolbar button, its list in the settings file, a file of its kind,
// and the places of Open and Save As in its File menu.
struct RecentFilesKind {
    const char* button;
    const char* subkey;
    const char* file;
    int open_item;
    int save_as_item;
    bool opens_from_the_main_window;  // an optimization file opens only from its own window
};

constexpr RecentFilesKind kKinds[] = {
    {"NLE", "\\files_nle", "Root |KESVER05_1\r\nf(x) = x - 1 #\r\n1\r\n", 0, 2, true},
    {"DEQ", "\\files_deq", "Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\nt(0)=0\r\ny(0)=1\r\nt(f)=1\r\n", 0, 2, true},
    {"LEQ", "\\files_leq", "Pair\r\n1\r\nvarsnames==x,y,\r\n1\t1\t\r\n1\t-1\t\r\n2\t0\t\r\r\n", 0, 2, true},
    {"REG", "\\files_rgt", "Table\r\n2 2\r\nx\ty\r\n1\t2\r\n3\t4\r\n", 1, 3, true},
    {"OPT", "\\files_opt", "Bowl\r\n(x-1)^2\r\nx(0) = 2 #\r\n", 0, 2, false},
};

class RecentFiles : public ProgramTest {
public:
    // The list as the settings file holds it, entry 1 first.
    static QStringList stored(const char* subkey)
    {
        QStringList paths;
        for (int key = 1; key <= kes::RecentFilesMenu::kMaxEntries; ++key) {
            const QString path = kes::reg_read_string(kes::kRegistryRoot + QLatin1String(subkey), QString::number(key));
            if (!path.trimmed().isEmpty()) paths << path;
        }
        return paths;
    }

    // The File menu: the first of the window's menu bar.
    static QMenu* file_menu(QWidget& window)
    {
        return window.findChild<QMenuBar*>()->actions().value(0)->menu();
    }

    // The recent-file items the window's File menu shows as it opens, top first.
    static QStringList shown(QWidget& window)
    {
        QMenu* file_menu = RecentFiles::file_menu(window);
        emit file_menu->aboutToShow();
        QStringList captions;
        for (const QAction* item : file_menu->actions())
            if (item->isVisible() && item->text().size() > 2 && item->text().at(0) == u'&' && item->text().at(1).isDigit())
                captions << item->text();
        return captions;
    }

    static QStringList captions(const QStringList& paths)
    {
        QStringList texts;
        for (int i = 0; i < paths.size(); ++i) texts << kes::recent_file_caption(i + 1, paths[i]);
        return texts;
    }

    // Opens the listed file by its item in the window's File menu, as a click does.
    static void open_listed(QWidget& window, const QString& path)
    {
        QMenu* file_menu = RecentFiles::file_menu(window);
        emit file_menu->aboutToShow();
        for (QAction* item : file_menu->actions())
            if (item->isVisible() && item->text().endsWith(QFileInfo(path).fileName())) {
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no item for " << path.toStdString();
    }


    static QAction* file_item(QWidget& window, int index) { return file_menu(window)->actions().value(index); }
};

// Every way a file comes to a problem window puts it first in the list of its kind, once; the list
// is the same for every window of the kind, whichever of them closes last.
TEST_F(RecentFiles, EveryOpenOrSavePutsThePathFirstAndOnce)
{
    for (const RecentFilesKind& kind : kKinds) {
        SCOPED_TRACE(kind.button);
        const QString prefix = QLatin1String(kind.button) + u'_';
        const QString a = write_temp_file(prefix + "a.kes", kind.file);
        const QString b = write_temp_file(prefix + "b.kes", kind.file);
        const QString saved_as = temp_path(prefix + "c.kes");
        const QString saved_at_closing = temp_path(prefix + "d.kes");

        press_toolbar_button(kind.button);
        const QPointer<QWidget> older = main_window->active_child();  // its list as it was at its start
        press_toolbar_button(kind.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, older.data());

        const struct {
            const char* way;
            std::function<void()> act;
            QStringList listed;
        } ways[] = {
            {"its File > Open",
             [&] {
                 dialogs.open_answers = {ScriptedDialogs::chosen(a)};
                 file_item(*window, kind.open_item)->trigger();
             },
             {a}},
            {"the main window's Open",
             [&] {
                 dialogs.open_answers = {ScriptedDialogs::chosen(b)};
                 if (kind.opens_from_the_main_window)
                     main_window->open_file_dialog();
                 else
                     file_item(*window, kind.open_item)->trigger();
             },
             {b, a}},
            {"its recent-file item", [&] { open_listed(*window, a); }, {a, b}},
            {"Save As",
             [&] {
                 dialogs.save_answers = {ScriptedDialogs::chosen(saved_as)};
                 file_item(*window, kind.save_as_item)->trigger();
             },
             {saved_as, a, b}},
            {"Yes at the closing question",
             [&] {
                 // A new problem, so that Yes saves it through Save As.
                 press_toolbar_button(kind.button);
                 QWidget* fresh = main_window->active_child();
                 if (auto* problem = qobject_cast<kes::ProblemWindow*>(fresh))
                     problem->set_problem_saved(false);
                 else
                     qobject_cast<kes::frmRGT*>(fresh)->set_table_saved(false);
                 dialogs.message_answers = {kes::MsgResult::Yes};
                 dialogs.save_answers = {ScriptedDialogs::chosen(saved_at_closing)};
                 fresh->close();
                 window->close();
                 older->close();  // the oldest window closes last
                 settle();
             },
             {saved_at_closing, saved_as, a, b}},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            way.act();
            settle();
            EXPECT_EQ(stored(kind.subkey), way.listed);
            if (main_window->active_child()) {
                EXPECT_EQ(shown(*main_window->active_child()), captions(way.listed));
            }
        }
        EXPECT_TRUE(older.isNull());
        press_toolbar_button(kind.button);
        EXPECT_EQ(shown(*main_window->active_child()), captions({saved_at_closing, saved_as, a, b}));
        main_window->close_all();
        settle();
    }
}

// A list that names one file twice (or by two spellings) shows it once; a name relative to the
// folder the program was started in, on the command line, is listed by its whole path.
TEST_F(RecentFiles, AFileIsListedOnceByItsWholePath)
{
    const QString a = write_temp_file("a.kes", kKinds[0].file);
    const QString b = write_temp_file("b.kes", kKinds[0].file);
    const QString same_a = temp_path("sub/../a.kes");
    ASSERT_TRUE(QDir().mkpath(temp_path("sub")));
    put_ini(QStringLiteral("[Software\\WinKstr\\files_nle]\n1=%1\n2=%2\n3=%1\n4=%3\n").arg(a, b, same_a).toUtf8());
    press_toolbar_button("NLE");
    EXPECT_EQ(shown(*main_window->active_child()), captions({a, b}));

    main_window->close_all();
    delete main_window;
    const QString started_in = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp_path("sub")));
    kes::Main({QStringLiteral("../b.kes")}, kes::EventLoop::Skip);
    QDir::setCurrent(started_in);
    main_window = kes::frmMDIKestrane::instance();
    settle();
    EXPECT_EQ(stored("\\files_nle"), (QStringList{b, a}));
}

}  // namespace
