#include "deq/DeqProblemFile.h"

#include "app/EquationRows.h"

#include <gtest/gtest.h>

namespace {

kes::DeqProblemContent tank()
{
    kes::DeqProblemContent p;
    p.title = "Tank";
    p.method = 2;
    p.rows = {{"d(T)/d(t) = k*(Ts-T)", "20", "temperature"}, {"k = 0.5", "n.a.", ""}};
    p.indep_var = "t";
    p.initial_value = "0";
    p.final_value = "10";
    return p;
}

TEST(DeqProblemFile, WritesTheCurrentAndTheOlderLayout)
{
    EXPECT_EQ(kes::deq_problem_file_lines(tank(), kes::DeqFileLayout::Current),
              QStringList({"Tank |KESVER05_2", "d(T)/d(t) = k*(Ts-T) #temperature", "k = 0.5 #", "t(0)=0",
                           "T(0)=20", "t(f)=10"}));
    EXPECT_EQ(kes::deq_problem_file_lines(tank(), kes::DeqFileLayout::Older4x),
              QStringList({"Tank", "d(T)/d(t) = k*(Ts-T)", "k = 0.5", "t(0)=0", "T(0)=20", "t(f)=10"}));

    kes::DeqProblemContent untitled = tank();
    untitled.title.clear();
    EXPECT_EQ(kes::deq_problem_file_lines(untitled, kes::DeqFileLayout::Current).first(), "No Title  |KESVER05_2");
}

TEST(DeqProblemFile, WriterTakesEachRowOnceByItsKindDifferentialFirst)
{
    // Rows in any order, an empty row between them and an explicit row whose value column is
    // not "n.a.": every equation is written once, the differential ones first.
    kes::DeqProblemContent p = tank();
    p.rows = {{"a = 1", "", "first"},
              {"d(x)/d(t) = a", "1", ""},
              {"", "", ""},
              {"d(y)/d(t) = x", "2", ""},
              {"b = 2", "n.a.", ""}};
    EXPECT_EQ(kes::deq_problem_file_lines(p, kes::DeqFileLayout::Current),
              QStringList({"Tank |KESVER05_2", "d(x)/d(t) = a #", "d(y)/d(t) = x #", "a = 1 #first", "b = 2 #",
                           "t(0)=0", "x(0)=1", "y(0)=2", "t(f)=10"}));
}

// Rows and values are written as reading the file back shows them (rows in the editors' form,
// values without the blanks around them), so a problem read and saved again is written as it was.
TEST(DeqProblemFile, WrittenAsReadBack)
{
    kes::DeqProblemContent p = tank();
    p.rows = {{"d(T)/d(t)=k*(Ts-T)", " 20\t", "hot"}, {"k=0.5", "n.a.", ""}};
    p.initial_value = " 0";
    p.final_value = "10 ";
    const QStringList once = kes::deq_problem_file_lines(p, kes::DeqFileLayout::Current);
    EXPECT_EQ(once, QStringList({"Tank |KESVER05_2", "d(T)/d(t) = k*(Ts-T) #hot", "k = 0.5 #", "t(0)=0", "T(0)=20",
                                 "t(f)=10"}));
    kes::DeqFileProblem read;
    QString fault;
    ASSERT_TRUE(kes::read_deq_problem(once, read, fault)) << fault.toStdString();
    kes::DeqProblemContent again = p;
    again.initial_value = *read.initial_value;
    again.final_value = *read.final_value;
    again.rows = {{kes::differential_equation_row(read.differential[0].name, "t", read.differential[0].expression),
                   read.differential[0].initial_value, read.differential[0].comment},
                  {kes::explicit_equation_row(read.explicit_equations[0].name, read.explicit_equations[0].expression),
                   "n.a.", read.explicit_equations[0].comment}};
    EXPECT_EQ(kes::deq_problem_file_lines(again, kes::DeqFileLayout::Current), once);
}

TEST(DeqProblemFile, LineBreaksInsideTextsNeverSplitALine)
{
    kes::DeqProblemContent p = tank();
    p.title = "Two\r\nlines";
    p.rows[0].comment = "hot\nwater";
    const QStringList lines = kes::deq_problem_file_lines(p, kes::DeqFileLayout::Current);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Two  lines |KESVER05_2");
    EXPECT_EQ(lines[1], "d(T)/d(t) = k*(Ts-T) #hot water");
}

TEST(DeqProblemFile, ReadsWhatTheWriterWrote)
{
    kes::DeqFileProblem read;
    QString fault;
    ASSERT_TRUE(kes::read_deq_problem(kes::deq_problem_file_lines(tank(), kes::DeqFileLayout::Current), read, fault));
    EXPECT_EQ(read.title, "Tank");
    EXPECT_EQ(read.method, 2);
    ASSERT_EQ(read.differential.size(), 1u);
    EXPECT_EQ(read.differential[0].name, "T");
    EXPECT_EQ(read.differential[0].expression, "k*(Ts-T)");
    EXPECT_EQ(read.differential[0].comment, "temperature");
    EXPECT_EQ(read.differential[0].initial_value, "20");
    ASSERT_EQ(read.explicit_equations.size(), 1u);
    EXPECT_EQ(read.explicit_equations[0].name, "k");
    EXPECT_EQ(read.explicit_equations[0].expression, "0.5");
    EXPECT_EQ(read.explicit_equations[0].comment, "");
    EXPECT_EQ(read.indep_var, "t");
    EXPECT_EQ(read.initial_value, "0");
    EXPECT_EQ(read.final_value, "10");

    // The older layout: the whole first line is the title, no method, no comments.
    ASSERT_TRUE(kes::read_deq_problem(kes::deq_problem_file_lines(tank(), kes::DeqFileLayout::Older4x), read, fault));
    EXPECT_EQ(read.title, "Tank");
    EXPECT_FALSE(read.method.has_value());
    EXPECT_EQ(read.differential[0].comment, "");
    EXPECT_EQ(read.differential[0].initial_value, "20");
}

TEST(DeqProblemFile, TheCharacterAfterTheMarkerNamesTheMethod)
{
    struct Case {
        const char* line;
        std::optional<int> method;
        const char* title;
    };
    const Case cases[] = {
        {"Tank |KESVER05_4", 4, "Tank"},
        {"Tank |KESVER05_0", 0, "Tank"},
        {"Tank |KESVER05_9", std::nullopt, "Tank"},  // no such method: the choice stays
        {"Tank |KESVER05_x", 0, "Tank"},             // not a digit: reads as 0
        {"Tank |KESVER05_", 0, "Tank"},              // nothing after the marker
        {"No Title  |KESVER05_1", 1, "No Title "},
        {"Tank |KESVER04_3", std::nullopt, "Tank |KESVER04_3"},
    };
    for (const Case& c : cases) {
        kes::DeqFileProblem read;
        QString fault;
        ASSERT_TRUE(kes::read_deq_problem({c.line, "d(y)/d(t) = 1"}, read, fault)) << c.line;
        EXPECT_EQ(read.method, c.method) << c.line;
        EXPECT_EQ(read.title, c.title) << c.line;
    }
}

TEST(DeqProblemFile, InitialValuesFindTheirEquationsByNameElseByPosition)
{
    const struct {
        const char* what;
        QStringList lines;
        QStringList values;  // of the differential equations, in file order
    } cases[] = {
        {"named in another order", {"P", "d(a)/d(x) = 1", "d(b)/d(x) = 2", "d(c)/d(x) = 3", "x(0)=1", "c(0)=5", "a(0)=6", "x(f)=2"},
         {"6", "", "5"}},
        {"no name, or one no equation has: the place decides",
         {"P", "d(a)/d(x) = 1", "d(b)/d(x) = 2", "x(0)=1", "q(0)=4", "(0)=5", "x(f)=2"}, {"4", "5"}},
        {"a name no variable may have",
         {"P", "d(\u0394y)/d(x) = -\u0394y", "d(z)/d(x) = 1", "x(0)=1", "z(0)=2", "\u0394y(0)=3", "x(f)=2"}, {"3", "2"}},
        {"surplus values are read and dropped", {"P", "d(a)/d(x) = 1", "x(0)=1", "a(0)=6", "b(0)=7", "x(f)=2"}, {"6"}},
    };
    for (const auto& c : cases) {
        kes::DeqFileProblem read;
        QString fault;
        ASSERT_TRUE(kes::read_deq_problem(c.lines, read, fault)) << c.what;
        QStringList values;
        for (const kes::DeqFileEquation& equation : read.differential) values << equation.initial_value;
        EXPECT_EQ(values, c.values) << c.what;
        EXPECT_EQ(read.indep_var, "x") << c.what;
        EXPECT_EQ(read.initial_value, "1") << c.what;
        EXPECT_EQ(read.final_value, "2") << c.what;
    }
}

TEST(DeqProblemFile, AShortFileGivesWhatItHas)
{
    kes::DeqFileProblem read;
    QString fault;
    ASSERT_TRUE(kes::read_deq_problem({"P |KESVER05_1", "d(y)/d(t) = -y #decay", "k = 2"}, read, fault));
    EXPECT_EQ(read.differential.size(), 1u);
    EXPECT_EQ(read.explicit_equations.size(), 1u);
    EXPECT_FALSE(read.indep_var.has_value());
    EXPECT_FALSE(read.initial_value.has_value());
    EXPECT_FALSE(read.final_value.has_value());

    ASSERT_TRUE(kes::read_deq_problem({"P", "d(y)/d(t) = -y", "t(0)=0"}, read, fault));
    EXPECT_EQ(read.indep_var, "t");
    EXPECT_FALSE(read.final_value.has_value());
}

TEST(DeqProblemFile, ACommentMentioningAnInitialValueStaysAComment)
{
    kes::DeqFileProblem read;
    QString fault;
    ASSERT_TRUE(kes::read_deq_problem(
        {"P", "d(T)/d(t) = -k*T #cooling", "k = 0.1 #chosen so that T(0)=20 halves", "t(0)=0", "T(0)=20", "t(f)=5"},
        read, fault));
    ASSERT_EQ(read.explicit_equations.size(), 1u);
    EXPECT_EQ(read.explicit_equations[0].comment, "chosen so that T(0)=20 halves");
    EXPECT_EQ(read.indep_var, "t");
    EXPECT_EQ(read.differential[0].initial_value, "20");
    EXPECT_EQ(read.final_value, "5");
}

TEST(DeqProblemFile, DamagedFilesAreRefusedWithTheirFault)
{
    QStringList too_many_differential = {"P"};
    QStringList too_many_explicit = {"P", "d(y)/d(t) = 1"};
    QStringList too_many_values = {"P", "d(y)/d(t) = 1", "t(0)=0"};
    for (int i = 0; i <= 200; ++i) {
        too_many_differential << QStringLiteral("d(y%1)/d(t) = 1").arg(i);
        too_many_explicit << QStringLiteral("a%1 = 1").arg(i);
        too_many_values << QStringLiteral("y%1(0)=1").arg(i);
    }
    struct Case {
        const char* what;
        QStringList lines;
        const char* fault;
    };
    const Case cases[] = {
        {"one line", {"P |KESVER05_0"}, "end of file"},
        {"differential line without )", {"P", "d(y = 1 #note)"}, "Line 2: a differential equation without"},
        {"explicit line without =", {"P", "d(y)/d(t) = 1", "k 0.5 # k = 1"}, "Line 3: an explicit equation without"},
        {"201 differential equations", too_many_differential, "Line 202: more than 200 differential"},
        {"201 explicit equations", too_many_explicit, "Line 203: more than 200 explicit"},
        {"201 initial values", too_many_values, "Line 204: more than 200 initial values"},
        // A file that would read otherwise than it was written: the first initial value taken for
        // the start of the independent variable, or equations of two.
        {"the start of the independent variable lost", {"P |KESVER05_0", "d(x)/d(t) = -x #", "x(0)=1", "t(f)=10"},
         "Line 3: \"x(0)=1\" stands where the start of t, the equations' independent variable, belongs (\"t(0)=\")."},
        {"the start of another variable", {"P", "d(x)/d(t) = -x", "k = 2", "s(0)=0", "x(0)=1", "s(f)=10"},
         "Line 4: \"s(0)=0\" stands where the start of t"},
        {"equations of two independent variables",
         {"P", "d(x)/d(t) = -x", "d(y)/d(s) = -y", "t(0)=0", "x(0)=1", "y(0)=1", "t(f)=1"},
         "Line 3: \"d(y)/d(s) = -y\" is an equation of s, line 2 one of t: the equations have one independent "
         "variable."},
    };
    for (const Case& c : cases) {
        kes::DeqFileProblem read;
        QString fault;
        EXPECT_FALSE(kes::read_deq_problem(c.lines, read, fault)) << c.what;
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.fault))) << c.what << ": " << fault.toStdString();
    }

    // Exactly 200 of a kind are read.
    kes::DeqFileProblem read;
    QString fault;
    too_many_differential.removeLast();
    ASSERT_TRUE(kes::read_deq_problem(too_many_differential, read, fault)) << fault.toStdString();
    EXPECT_EQ(read.differential.size(), 200u);
}

}  // namespace
