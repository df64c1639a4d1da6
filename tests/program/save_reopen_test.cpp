// Every kind of file the program saves reads back as it was written: a problem, table or graph
// opened, saved, opened again and saved again gives the same bytes the second time, and a file in
// the form a save writes comes back from its first save unchanged. Through the windows as a user
// works them: File > Open (the main window's, or the optimization window's own), then Save As.

#include "tests/program/program_test_support.h"

#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "table/frmRGT.h"

namespace {

using kes::ScriptedDialogs;

using kes::test::file_bytes;

const QString kOlderLayoutQuestion =
    QStringLiteral("Saving as older Kestrane format may result in losing some formatting data. Do you want to continue ?");

class SaveReopenTest : public ProgramTest {
protected:
    // Opens the file as the user does: the optimization window by its own File > Open, every
    // other kind by the main window's. The window that took it.
    QWidget* open(const QString& path, bool optimization)
    {
        if (optimization) {
            press_toolbar_button(QStringLiteral("OPT"));
            auto* window = active<kes::frmOPT>();
            if (!window) return nullptr;
            window->opt_open(true, path);
        } else {
            kes::open_file(path);
        }
        settle();
        return main_window->active_child();
    }

    // Save As under path, with the dialog's filter (2 the older layout, which is asked about first).
    void save_as(QWidget* window, const QString& path, int filter)
    {
        dialogs.save_answers.push_back(ScriptedDialogs::chosen(path, filter));
        if (filter == 2) dialogs.message_answers.push_back(kes::MsgResult::Yes);
        if (auto* nle = qobject_cast<kes::frmNLE*>(window)) {
            nle->save_problem_as();
        } else if (auto* deq = qobject_cast<kes::frmDEQ*>(window)) {
            deq->save_problem_as();
        } else if (auto* leq = qobject_cast<kes::frmLEQ*>(window)) {
            leq->save_problem_as();
        } else if (auto* opt = qobject_cast<kes::frmOPT*>(window)) {
            opt->save_problem_as();
        } else if (auto* table = qobject_cast<kes::frmRGT*>(window)) {
            table->save_table_as();
        } else if (auto* graph = qobject_cast<kes::frmGraph*>(window)) {
            graph->save_graph_as();
        } else {
            ADD_FAILURE() << "no window took the file";
        }
        settle();
    }
};

TEST_F(SaveReopenTest, EveryKindOfFileSavedAgainIsWrittenTheSame)
{
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes;
        bool as_saved;  // the form a save writes
        int filter = 1;
        bool optimization = false;
    } cases[] = {
        {"nonlinear system", "tanks.kes",
         "Two tanks |KESVER05_3\r\nf(x) = x^2-a #first # root\r\nf(y) = y-x #\r\na = 2 #gain\r\nx(0)=1\r\ny(0)=2 ap\r\n",
         true},
        {"one nonlinear equation", "volume.kes",
         "Volume |KESVER05_1\r\nf(V) = V^2 - 0.0004*b #volume\r\nb = 2 #\r\nV(min)=0, V(max)=0.5, V(0)=0.02\r\n", true},
        {"one nonlinear equation in the older form", "older.kes",
         "Volume |KESVER05_1\r\nf(V) = V^2 - 0.0004 #\r\nV(min)=0, V(max)=0.5\r\n", false},
        {"nonlinear, the 4.x layout", "v4.kes", "Volume\r\nf(V) = V^2 - 0.0004\r\nV(min)=0, V(max)=0.5, V(0)=0.02\r\n",
         true, 2},
        {"differential", "tank.kes",
         "Tank |KESVER05_2\r\nd(T)/d(t) = k*(Ts-T) #temperature\r\nd(V)/d(t) = 1e-3 #\r\nk = 0.5 #rate\r\nTs = 80 #\r\n"
         "t(0)=0\r\nT(0)=20\r\nV(0)=1.50\r\nt(f)=10\r\n",
         true},
        {"differential, the 4.x layout", "tank4.kes",
         "Tank\r\nd(T)/d(t) = k*(Ts-T)\r\nk = 0.5\r\nTs = 80\r\nt(0)=0\r\nT(0)=20\r\nt(f)=10\r\n", true, 2},
        {"linear", "pair.kes", "T\r\n1\r\nvarsnames==x1,x2,\r\n1\t1\t\r\n1\t-1\t\r\n3\t1\t\r\r\n", true},
        {"linear, the 4.x layout", "pair4.kes", "T\r\n1\r\n1\t1\t\r\n1\t-1\t\r\n3\t1\t\r\r\n", true, 2},
        {"optimization", "sample.kes",
         "Sample\r\n(x-1.124)^2 + (y-2.033)^2 - h\r\nh = 3012.5 #height\r\nx(0) = 2 #\r\ny(0) = 32 #\r\n", true, 1, true},
        {"table", "lab.kes", "Lab\r\n3  2 \r\nx\ty\r\n1\t2.5\r\n2\t5\r\n\t7\r\n*\r\ny = a*x + b\r\na=1\tb=\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        QWidget* window = open(write_temp_file(QLatin1String(c.name), c.bytes), c.optimization);
        ASSERT_NE(window, nullptr);
        const QString once = temp_path(QStringLiteral("once_") + QLatin1String(c.name));
        save_as(window, once, c.filter);
        QWidget* reopened = open(once, c.optimization);
        ASSERT_NE(reopened, nullptr);
        const QString twice = temp_path(QStringLiteral("twice_") + QLatin1String(c.name));
        save_as(reopened, twice, c.filter);
        // Nothing is said but the question before the older layout is written.
        QStringList said = kes::test::message_texts(dialogs);
        said.removeAll(kOlderLayoutQuestion);
        EXPECT_EQ(said, QStringList());
        ASSERT_FALSE(file_bytes(once).isEmpty());
        EXPECT_EQ(file_bytes(twice), file_bytes(once)) << file_bytes(twice).toStdString();
        if (c.as_saved) {
            EXPECT_EQ(file_bytes(once), c.bytes) << file_bytes(once).toStdString();
        }
    }
}

// A hand-edited file may have blanks and tabs around any value: it opens as the file without them,
// and is saved as that one is.
TEST_F(SaveReopenTest, BlanksAndTabsAroundValuesReadAsWithoutThem)
{
    const struct {
        const char* what;
        QByteArray plain;
        QByteArray padded;
    } cases[] = {
        {"nonlinear guesses", "Pair |KESVER05_0\r\nf(x) = x - y #\r\nf(y) = y - 2 #\r\nx(0)=1\r\ny(0)=2 ap\r\n",
         "Pair |KESVER05_0\r\nf(x) = x - y #\r\nf(y) = y - 2 #\r\nx(0)= 1\t\r\ny(0)=\t2 ap \r\n"},
        {"nonlinear range and guess", "V |KESVER05_1\r\nf(V) = V - 0.1 #\r\nV(min)=0, V(max)=0.5, V(0)=0.02\r\n",
         "V |KESVER05_1\r\nf(V) = V - 0.1 #\r\nV(min)= 0\t, V(max)=\t0.5 , V(0)= 0.02\t\r\n"},
        {"differential values", "Tank |KESVER05_2\r\nd(T)/d(t) = -T #\r\nt(0)=0\r\nT(0)=20\r\nt(f)=10\r\n",
         "Tank |KESVER05_2\r\nd(T)/d(t) = -T #\r\nt(0)= 0\r\nT(0)=\t20 \r\nt(f)=10\t\r\n"},
        {"linear coefficients", "T\r\n1\r\nvarsnames==x1,x2,\r\n1\t1\t\r\n1\t-1\t\r\n3\t1\t\r\r\n",
         "T\r\n 1 \r\nvarsnames==x1,x2,\r\n 1\t1 \t\r\n1\t -1\t\r\n3 \t1\t\r\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        QWidget* plain = open(write_temp_file(QStringLiteral("plain.kes"), c.plain), false);
        const QString plain_saved = temp_path(QStringLiteral("plain_saved.kes"));
        save_as(plain, plain_saved, 1);
        QWidget* padded = open(write_temp_file(QStringLiteral("padded.kes"), c.padded), false);
        const QString padded_saved = temp_path(QStringLiteral("padded_saved.kes"));
        save_as(padded, padded_saved, 1);
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList());
        ASSERT_FALSE(file_bytes(plain_saved).isEmpty());
        EXPECT_EQ(file_bytes(padded_saved), file_bytes(plain_saved));
    }

    // An optimization row keeps its text as written; its value reads all the same.
    auto* opt = qobject_cast<kes::frmOPT*>(
        open(write_temp_file(QStringLiteral("padded_opt.kes"), "S\r\n(x-1)^2\r\nx(0) =\t2 \t#\r\n"), true));
    ASSERT_NE(opt, nullptr);
    EXPECT_EQ(kes::test::message_texts(dialogs), QStringList());
    EXPECT_EQ(opt->traffic_light(), "traffic_green");
}

TEST_F(SaveReopenTest, AGraphSavedAgainIsWrittenTheSame)
{
    kes::frmGraph* graph = kes::show_new_graph_window();
    graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9, 16}}, kes::Vec{1, 2, 3, 4}, 4, 1, QStringLiteral("Squares"),
                                      QStringLiteral("x"), {QString(), QStringLiteral("y")}, 1,
                                      {QString(), QStringLiteral("2*x")}, true, true);
    settle();
    const QString once = temp_path(QStringLiteral("once.kgf"));
    save_as(graph, once, 1);
    QWidget* reopened = open(once, false);
    ASSERT_NE(reopened, graph);
    const QString twice = temp_path(QStringLiteral("twice.kgf"));
    save_as(reopened, twice, 1);
    EXPECT_EQ(kes::test::message_texts(dialogs), QStringList());
    ASSERT_FALSE(file_bytes(once).isEmpty());
    EXPECT_EQ(file_bytes(twice), file_bytes(once)) << file_bytes(once).toStdString() << "\n----\n"
                                                   << file_bytes(twice).toStdString();
}

}  // namespace
