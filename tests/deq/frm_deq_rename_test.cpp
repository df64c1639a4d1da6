#include "tests/deq/deq_test_support.h"

namespace {

class FrmDeqRename : public DeqWindowTest {
protected:
    // The box changed as the user changes it: each text is one change.
    static void type(kes::frmDEQ& w, const QStringList& texts)
    {
        for (const QString& text : texts) w.txtIndVar->setText(text);
    }
};

TEST_F(FrmDeqRename, ANewNameReplacesTheOldOneInHeadersAndExpressions)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        QStringList typed;
        QStringList expected;  // the equations of rows 1, 2, ...
    };
    const Case cases[] = {
        {"headers and whole words",
         {{"d(y)/d(t) = -k*t*y"}, {"k = 2*t + exp(-t) + tt + t2 + rate"}},
         {"x"},
         {"d(y)/d(x) = -k*x*y", "k = 2*x + exp(-x) + tt + t2 + rate"}},
        {"a comparison keeps its name", {{"d(y)/d(t) = if (t>1) then (1) else (t)"}}, {"x"},
         {"d(y)/d(x) = if (t>1) then (1) else (x)"}},
        {"each keystroke is a rename", {{"d(y)/d(t) = t"}}, {"ti", "tim", "time"}, {"d(y)/d(time) = time"}},
        {"each row from its own header; the others from the last header",
         {{"d(y)/d(a) = a"}, {"d(z)/d(b) = b + a"}, {"c = a + b"}},
         {"x"},
         {"d(y)/d(x) = x", "d(z)/d(x) = x + a", "c = a + x"}},
        // The name a new window offers counts as accepted.
        {"no differential row: the offered name", {{"  c = t  "}}, {"x"}, {"c = x"}},
        {"an explicit row defining the old name defines the new one", {{"d(y)/d(t) = t"}, {"  t = 1"}}, {"x"},
         {"d(y)/d(x) = x", "x = 1"}},
        // Texts that are no variable names stay out of the rows until a valid name is typed:
        // "2" over t would otherwise turn every t into 2, and then "2x" every literal 2.
        {"intermediate texts are not applied", {{"d(y)/d(t) = 2*t"}}, {"2", "2x", "x"}, {"d(y)/d(x) = 2*x"}},
        {"a name with blanks is not applied", {{"d(y)/d(t) = t"}}, {" s", "s "}, {"d(y)/d(t) = t"}},
        // A header name that is no variable name (a hand-made file) is not looked for.
        {"an invalid header name", {{"d(y)/d(2) = 2*y"}, {"c = 2"}}, {"x"}, {"d(y)/d(x) = 2*y", "c = 2"}},
        // Differential rows no editor writes, whose variable or right-hand side cannot be read,
        // are left as they are.
        {"rows outside the forms", {{"d(y = t"}, {"d(z)/d(t) t"}, {"d(w)/d(t) = t"}, {"k"}}, {"x"},
         {"d(y = t", "d(z)/d(t) t", "d(w)/d(x) = x", "k"}},
    };
    for (const Case& c : cases) {
        kes::frmDEQ* w = new_window();
        put_rows(*w, c.rows);
        w->write_problem_file(temp_path("p.kes"));
        type(*w, c.typed);
        EXPECT_EQ(equations(*w).mid(0, c.expected.size()), c.expected) << c.what;
        EXPECT_EQ(w->txtIndVar->text(), c.typed.last()) << c.what;
        EXPECT_FALSE(w->problem_saved()) << c.what;
        EXPECT_TRUE(dialogs.messages.empty()) << c.what;
        delete w;
    }
}

TEST_F(FrmDeqRename, ANameARowDefinesIsRefusedAndTheOldNameComesBack)
{
    const std::vector<Row> rows = {{"d(y)/d(t) = -k*t*y", "1", ""}, {"k = 2*t", "n.a.", ""}};
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"y", "Please do not use the same variable name for independent variable and differential variable."},
        {"k", "Please do not use the same variable name for independent variable and explicit variable."},
    };
    for (const Case& c : cases) {
        kes::frmDEQ* w = new_window();
        put_rows(*w, rows);
        dialogs.messages.clear();
        type(*w, {c.typed});
        EXPECT_EQ(w->txtIndVar->text(), "t");
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.typed;
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(equations(*w).mid(0, 2), QStringList({"d(y)/d(t) = -k*t*y", "k = 2*t"}));
        delete w;
    }
}

TEST_F(FrmDeqRename, OnceANameWasAcceptedTheBoxCannotBeEmptied)
{
    kes::frmDEQ* fresh = new_window();
    type(*fresh, {""});
    EXPECT_EQ(fresh->txtIndVar->text(), "t");  // the name a new window offers counts as accepted

    kes::frmDEQ* w = new_window();
    put_rows(*w, {{"d(y)/d(t) = t"}});
    type(*w, {"s", ""});
    EXPECT_EQ(w->txtIndVar->text(), "s");
    EXPECT_EQ(equations(*w).first(), "d(y)/d(s) = s");
}

}  // namespace
