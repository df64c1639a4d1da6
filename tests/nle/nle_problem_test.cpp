/*
 * Tests the NLE problem file layer: constraint suffixes on guesses, the names of implicit and
 * explicit rows, writing a problem as CRLF bytes in the current or older layout, reading those
 * lines back into rows, guesses, method and range, recognizing a problem line, and the printed
 * listing. The round-trip tests read a file, copy its content into an NleProblemFile, write it
 * again and compare bytes, so a change to either reading or writing shows. The helpers turn
 * literal text into lines and each row into one string, so a whole read is compared in one
 * assertion.
 */
#include "nle/NleProblem.h"

#include "platform/TextFile.h"

#include <gtest/gtest.h>

namespace {

using kes::NleFileContent;
using kes::NleFileLayout;
using kes::NleProblemFile;
using kes::NleRow;

// Decodes written bytes as UTF-8 and splits them into lines, so what nle_file_bytes writes can be
// read back as a file would be.
QStringList lines_of(const QByteArray& bytes) { return kes::split_lines(QString::fromUtf8(bytes)); }

NleFileContent read(const char* text) { return kes::read_nle_file(kes::split_lines(QString::fromUtf8(text))); }

// Joins each row's equation, guess and comment with "|", so an empty guess shows as "||" and a
// whole read is compared as one list.
QStringList equations_of(const NleFileContent& content)
{
    QStringList texts;
    for (const NleRow& row : content.rows) texts << row.equation + u'|' + row.guess + u'|' + row.comment;
    return texts;
}

TEST(NleConstraintSuffix, RemovalKeepsTheNumberAndReadingFindsTheConstraint)
{
    // Each case gives a guess as typed, the text left once its suffix is removed, and the
    // constraint read from it.
    const struct {
        const char* guess;
        const char* without;
        kes::Constraint constraint;
    } cases[] = {
        {"2.5 ap", "2.5", kes::Constraint::AlwaysPositive},
        {"2.5 p", "2.5", kes::Constraint::Positive},
        {"2ap", "2", kes::Constraint::AlwaysPositive},  // without a blank the number stays too
        {"0.5ap", "0.5", kes::Constraint::AlwaysPositive},
        {"0.5p", "0.5", kes::Constraint::AnyValue},  // no blank before p: read as no constraint
        {"n.a.", "n.a.", kes::Constraint::AnyValue},
        {" 3 ", " 3 ", kes::Constraint::AnyValue},
        {"-1E-05 ap", "-1E-05", kes::Constraint::AlwaysPositive},
    };
    // Both functions run on the same text, and they need not agree: "0.5p" keeps "0.5" when
    // stripped, yet reads as AnyValue.
    for (const auto& c : cases) {
        EXPECT_EQ(kes::without_constraint_suffix(c.guess), c.without) << c.guess;
        EXPECT_EQ(kes::constraint_of(c.guess), c.constraint) << c.guess;
    }
    // A written suffix has a blank before its letter, the form constraint_of reads as a
    // constraint.
    EXPECT_EQ(kes::constraint_suffix(kes::Constraint::AnyValue), "");
    EXPECT_EQ(kes::constraint_suffix(kes::Constraint::Positive), " p");
    EXPECT_EQ(kes::constraint_suffix(kes::Constraint::AlwaysPositive), " ap");
}

TEST(NleRows, NamesOfImplicitAndExplicitRows)
{
    const struct {
        const char* equation;
        const char* defined;
        const char* implicit_text;
    } cases[] = {
        {"f(x1) = x1^2-4", "x1", "x1"},
        {"f( x ) = x", "x", " x "},
        {"T = 300", "T", ""},
        {"pi=3.1416  ", "pi", ""},
        {"f(x = 1", "", "x "},      // no ")": only a hand-made file has one
        {"a + b", "a + b", ""},     // no "="
        {"d(y)/d(t) = 1", "d(y)/d(t)", ""},  // not a row of this window's kinds: explicit
    };
    // The implicit name text is compared only where is_implicit_row holds, so the empty texts of
    // explicit cases such as "T = 300" are never checked; "f( x ) = x" keeps its blanks there (" x
    // ") while its defined name is trimmed.
    for (const auto& c : cases) {
        EXPECT_EQ(kes::nle_defined_name(c.equation), c.defined) << c.equation;
        if (kes::is_implicit_row(c.equation)) {
            EXPECT_EQ(kes::implicit_name_text(c.equation), c.implicit_text) << c.equation;
        }
    }
}

TEST(NleProblemFile, CurrentLayoutWritesImplicitThenExplicitRowsThenGuessLines)
{
    NleProblemFile problem;
    problem.title = QStringLiteral("Two tanks ");
    problem.method = 3;
    // An explicit row comes first and an empty row last, to show that writing reorders rows and
    // drops the empty one.
    problem.rows = {
        {"a = 2", "n.a.", "a # inside"},
        {"f(x) = x^2-a", "1", "first"},
        {"f(y) = y-x", "2 ap", ""},
        {"", "", ""},
    };
    // Implicit rows come before the explicit one whatever their order; each row carries " #" and
    // its comment, even an empty one; the explicit row's "n.a." guess is not written, and each
    // guess line keeps its suffix. The title's own trailing blank plus the added one give "Two
    // tanks  |".
    EXPECT_EQ(kes::nle_file_bytes(problem, NleFileLayout::Current),
              "Two tanks  |KESVER05_3\r\n"
              "f(x) = x^2-a #first\r\n"
              "f(y) = y-x #\r\n"
              "a = 2 #a # inside\r\n"
              "x(0)=1\r\n"
              "y(0)=2 ap\r\n");
    // The older layout drops the marker and the comments but keeps the same row order and guess
    // lines.
    EXPECT_EQ(kes::nle_file_bytes(problem, NleFileLayout::Older),
              "Two tanks \r\n"
              "f(x) = x^2-a\r\n"
              "f(y) = y-x\r\n"
              "a = 2\r\n"
              "x(0)=1\r\n"
              "y(0)=2 ap\r\n");
}

// A title or comment that a paste gave a line break would split its line and the file would read
// back as another problem: the break is written as a blank, as the other problem files do.
TEST(NleProblemFile, LineBreaksInTextsAreWrittenAsBlanks)
{
    NleProblemFile problem;
    problem.title = QStringLiteral("Two\r\ntanks");
    problem.method = 0;
    problem.rows = {{"f(x) = x - 1", "1", "first\nline"}, {"f(y) = y - 2", "2", "to\rsee"}};
    // The "\r\n" in the title becomes two blanks, one per character, giving "Two  tanks".
    EXPECT_EQ(kes::nle_file_bytes(problem, NleFileLayout::Current),
              "Two  tanks |KESVER05_0\r\n"
              "f(x) = x - 1 #first line\r\n"
              "f(y) = y - 2 #to see\r\n"
              "x(0)=1\r\n"
              "y(0)=2\r\n");
}

TEST(NleProblemFile, ASingleImplicitEquationWritesItsRangeAndItsGuess)
{
    NleProblemFile problem;
    problem.title = QStringLiteral("SRK");
    problem.rows = {{"f(V) = V-b", " .07 ", "volume"}, {"b = 0.05", "n.a.", ""}};
    problem.lower_text = QStringLiteral(" 0.04");
    problem.upper_text = QStringLiteral("0.1 junk");
    // A bound that is no number is never written as the number it begins with.
    EXPECT_EQ(kes::nle_problem_not_writable(problem),
              "The upper boundary guess is not a number: change it, then save again.\r<0.1 junk> is not a valid number.");
    problem.upper_text = QStringLiteral("0.1 ");
    // An empty optional means the problem can be saved.
    EXPECT_EQ(kes::nle_problem_not_writable(problem), std::nullopt);
    const QByteArray bytes = kes::nle_file_bytes(problem, NleFileLayout::Current);
    // With one implicit row the range and the guess share one line after the explicit rows; the
    // texts " 0.04" and " .07 " are written trimmed. The method was not set, yet the marker says
    // 1.
    EXPECT_EQ(bytes, "SRK |KESVER05_1\r\nf(V) = V-b #volume\r\nb = 0.05 #\r\nV(min)=0.04, V(max)=0.1, V(0)=.07\r\n");

    const NleFileContent back = kes::read_nle_file(lines_of(bytes));
    EXPECT_EQ(back.title, "SRK");
    EXPECT_EQ(back.method, 1);
    EXPECT_EQ(equations_of(back), (QStringList{"f(V) = V-b|.07|volume", "b = 0.05|n.a.|"}));
    EXPECT_TRUE(back.has_range);
    EXPECT_EQ(back.lower, 0.04);
    EXPECT_EQ(back.upper, 0.1);
    EXPECT_EQ(back.lower_text, "0.04");
    EXPECT_EQ(back.upper_text, "0.1");

    // A file of the older form, without the guess, starts from the middle of the range.
    const NleFileContent older = read("SRK |KESVER05_1\r\nf(V) = V-b #volume\r\nV(min)=0.04, V(max)=0.1\r\n");
    // The guess is the midpoint of the range, (0.04 + 0.1) / 2 = 0.07, written with a leading
    // blank.
    EXPECT_EQ(equations_of(older), (QStringList{"f(V) = V-b| 0.07|volume"}));
}

// What was read, saved, is the file it was read from; a file a save did not write (by hand, by an
// older version) is written in the save's form once, and then stays as it is.
TEST(NleProblemFile, SavingWhatWasReadWritesTheSameBytes)
{
    const struct {
        const char* what;
        const char* file;
        bool as_saved;  // the file is in the form a save writes
    } cases[] = {
        {"a system with comments and suffixes",
         "Two tanks |KESVER05_3\r\nf(x) = x^2-a #first # root\r\nf(y) = y-x #\r\na = 2 #gain\r\nx(0)=1\r\ny(0)=2 ap\r\n",
         true},
        {"a title and rows ending in blanks",
         "Tank  |KESVER05_1\r\nf(x) = x-a  #\r\nf(a) = a-1 #\r\nb = 1  # c \r\nx(0)=3\r\na(0)=1\r\n", true},
        {"one equation, its range and guess", "V |KESVER05_2\r\nf(V) = V^2-2 #\r\nV(min)=0, V(max)=2, V(0)=0.02\r\n", true},
        {"one equation, an empty guess", "V |KESVER05_2\r\nf(V) = V^2-2 #\r\nV(min)=0, V(max)=2, V(0)=\r\n", true},
        {"the older form of one equation", "V |KESVER05_2\r\nf(V) = V^2-2 #\r\nV(min)=0, V(max)=2\r\n", false},
        {"blanks and tabs around values", "T |KESVER05_0\r\nf(x) = x-y #\r\nf(y) = y-1 #\r\nx(0)= 1\r\ny(0)=\t2 ap \r\n",
         false},
        {"the 4.x layout", "T\r\nf(x) = x-1\r\nb = 2\r\nx(0)=4\r\n", false},
        // An equation whose name is no variable name (a hand-made or damaged file) still reads as
        // it was written.
        {"a name holding \"=\"", "T |KESVER05_0\r\nf(a=b) = x-1 #\r\nf(y) = y #\r\na=b(0)=1\r\ny(0)=2\r\n", true},
        {"a name holding a blank", "T |KESVER05_0\r\nf(a b) = x-1 #\r\nf(y) = y #\r\na b(0)=1\r\ny(0)=2\r\n", true},
        {"names ending in a blank", "T |KESVER05_0\r\nf(a ) = x-1 #\r\nf( y) = y #\r\na (0)=1\r\n y(0)=2\r\n", true},
        {"one equation whose name holds \"=\" and blanks",
         "T |KESVER05_0\r\nf(a= b ) = x-1 #\r\na= b (min)=0, a= b (max)=1, a= b (0)=0.5\r\n", true},
        {"one equation whose name holds a blank",
         "T |KESVER05_0\r\nf(a b) = x-1 #\r\na b(min)=0, a b(max)=1, a b(0)=0.5\r\n", true},
    };
    // Reads bytes, copies what was read into a problem and writes it in the current layout; a file
    // with no marker has no method, so 1 is used.
    const auto saved = [](const QByteArray& bytes) {
        const NleFileContent content = kes::read_nle_file(lines_of(bytes));
        NleProblemFile problem;
        problem.title = content.title;
        problem.method = content.method.value_or(1);
        problem.rows = content.rows;
        problem.lower_text = content.lower_text;
        problem.upper_text = content.upper_text;
        return kes::nle_file_bytes(problem, NleFileLayout::Current);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saving the saved form again must give the same bytes, for every case; only the cases
        // marked as saved must also match their input exactly.
        const QByteArray once = saved(c.file);
        EXPECT_EQ(saved(once), once);
        if (c.as_saved) {
            EXPECT_EQ(once, c.file);
        }
    }
}

TEST(NleProblemFile, ReadingTakesEveryLineForWhatItIs)
{
    const struct {
        const char* name;
        const char* text;
        QStringList rows;
        std::optional<int> method;
    } cases[] = {
        {"suffixes and comments with #",
         "T |KESVER05_3\r\nf(x) = x-1 #c # d\r\nf(y) = y #\r\nx(0)=1 p\r\ny(0)=2 ap\r\n",
         {"f(x) = x-1|1 p|c # d", "f(y) = y|2 ap|"},
         3},
        {"marker followed by 7 keeps the method", "T |KESVER05_7\r\na = 1\r\n", {"a = 1|n.a.|"}, std::nullopt},
        {"no marker: older layout", "T\r\nf(x) = x-1\r\nb = 2\r\nx(0)=4\r\n", {"f(x) = x-1|4|", "b = 2|n.a.|"},
         std::nullopt},
        {"missing guess lines leave guesses empty", "T |KESVER05_0\r\nf(x) = x\r\nf(y) = y\r\nx(0)=5\r\n",
         {"f(x) = x|5|", "f(y) = y||"}, 0},
        {"empty lines are skipped, not the end", "T |KESVER05_2\r\nf(x) = x-a\r\n\r\na = 1\r\n  \r\nb = 2\r\n\r\nx(0)=3\r\n",
         {"f(x) = x-a|3|", "a = 1|n.a.|", "b = 2|n.a.|"}, 2},
        {"a variable called f keeps its guess line", "T |KESVER05_1\r\nf(f) = f^2-4\r\nf(g) = g\r\nf(0)=2\r\ng(0)=3\r\n",
         {"f(f) = f^2-4|2|", "f(g) = g|3|"}, 1},
        {"extra guess lines never reach an explicit row", "T\r\nf(x) = x\r\nf(z) = z\r\na = 1\r\nx(0)=1\r\nz(0)=2\r\nq(0)=3\r\n",
         {"f(x) = x|1|", "f(z) = z|2|", "a = 1|n.a.|"}, std::nullopt},
        {"rows only a hand-made file holds", "T\r\nf(x = 1\r\nnothing here\r\n(0)=7\r\n",
         {"f(x = 1|7|", "nothing here|n.a.|"}, std::nullopt},
        {"8-bit and odd characters stay text", "T\r\nf(\xc3\xa9) = 1\r\n\x01\x02 = 3\r\n",
         {QString::fromUtf8("f(\xc3\xa9) = 1||"), QString::fromUtf8("\x01\x02 = 3|n.a.|")}, std::nullopt},
        // A guess line goes to the row it names, whatever characters the name holds.
        {"a name that is no valid variable name keeps its guess line",
         "T |KESVER05_0\r\nf(\xce\x94x) = \xce\x94x - 2 #\r\nf(y) = y - 1 #\r\n\xce\x94x(0)=1\r\ny(0)=3\r\n",
         {QString::fromUtf8("f(\xce\x94x) = \xce\x94x - 2|1|"), "f(y) = y - 1|3|"}, 0},
        {"guess lines in another order", "T\r\nf(x) = x\r\nf(y) = y\r\nf(z) = z\r\nz(0)=3\r\nx(0)=1\r\n(0)=2\r\n",
         {"f(x) = x|1|", "f(y) = y|2|", "f(z) = z|3|"}, std::nullopt},
    };
    // None of these texts has a min line, so none may report a range.
    for (const auto& c : cases) {
        const NleFileContent content = read(c.text);
        EXPECT_EQ(equations_of(content), c.rows) << c.name;
        EXPECT_EQ(content.method, c.method) << c.name;
        EXPECT_FALSE(content.has_range) << c.name;
    }
}

TEST(NleProblemFile, TheRangeKeepsAllTheDigitsOfItsBounds)
{
    NleProblemFile problem;
    problem.title = QStringLiteral("T");
    // The bound texts hold more digits than a short float print would keep; they are written as
    // typed, so reading back gives the same doubles and texts.
    problem.rows = {{"f(x) = x - 0.3", "0.3", ""}};
    problem.lower_text = QStringLiteral("0.30000000000000004");
    problem.upper_text = QStringLiteral("0.3333333333333333");
    const QByteArray bytes = kes::nle_file_bytes(problem, NleFileLayout::Current);
    EXPECT_TRUE(bytes.endsWith("x(min)=0.30000000000000004, x(max)=0.3333333333333333, x(0)=0.3\r\n"))
        << bytes.toStdString();
    const NleFileContent back = kes::read_nle_file(lines_of(bytes));
    EXPECT_EQ(back.lower, 0.30000000000000004);
    EXPECT_EQ(back.upper, 0.3333333333333333);
    EXPECT_EQ(back.lower_text, "0.30000000000000004");
    EXPECT_EQ(back.upper_text, "0.3333333333333333");
}

TEST(NleProblemFile, TheUpperBoundComesFromTheRangeLineOrElseFromTheNextLine)
{
    const struct {
        const char* text;
        double lower;
        double upper;
        const char* lower_text;
        const char* upper_text;
        const char* midpoint;
    } cases[] = {
        {"T\r\nf(x) = x\r\nx(min)=-3, x(max)=5\r\nleftover line (max)=9\r\n", -3, 5, "-3", "5", " 1"},
        {"T\r\nf(x) = x\r\nx(min)=-4\r\n\r\nx(max)=-2\r\n", -4, -2, "-4", "-2", "-3"},
        {"T\r\nf(x) = x\r\nx(min)=2\r\n", 2, 0, "2", "0", " 1"},
        {"T\r\nf(x) = x\r\nx(min)=1e400, x(max)=1\r\n", 0, 1, "1e400", "1", " 0.5"},  // beyond a double
        // A bound that is no number is shown as the file holds it, for the analysis to name, never
        // as the number it begins with; a comma inside it is no end of it.
        {"T\r\nf(x) = x\r\nx(min)=3,26, x(max)=5\r\n", 0, 5, "3,26", "5", " 2.5"},
        {"T\r\nf(x) = x\r\nx(min)=-1, x(max)=12abc, x(0)=1\r\n", -1, 0, "-1", "12abc", "1"},
        {"T\r\nf(x) = x\r\nx(min)=1.2.3\r\nx(max)=4,5\r\n", 0, 0, "1.2.3", "4,5", " 0"},
        {"T\r\nf(x) = x\r\nx(min)= .5 , x(max)=+2e1\r\n", 0.5, 20, "0.5", "20", " 10.25"},
        {"T\r\nf(\xce\x94x) = 1\r\n\xce\x94x(min)=1, \xce\x94x(max)=3\r\n", 1, 3, "1", "3", " 2"},
    };
    // The midpoint guess is formatted from the bounds read: -3 and 5 give " 1" with a leading
    // blank, -4 and -2 give "-3", a missing upper reads as 0 so 2 and 0 give " 1", and 1e400 reads
    // as 0 with its text kept, so 0 and 1 give " 0.5". ".5" and "+2e1" are normalized to "0.5" and
    // "20", midpoint 10.25.
    for (const auto& c : cases) {
        const NleFileContent content = read(c.text);
        ASSERT_TRUE(content.has_range) << c.text;
        EXPECT_EQ(content.lower, c.lower) << c.text;
        EXPECT_EQ(content.upper, c.upper) << c.text;
        EXPECT_EQ(content.lower_text, c.lower_text) << c.text;
        EXPECT_EQ(content.upper_text, c.upper_text) << c.text;
        ASSERT_EQ(content.rows.size(), 1u) << c.text;
        EXPECT_EQ(content.rows[0].guess, c.midpoint) << c.text;
    }
}

TEST(NleProblemFile, RecognitionBySecondLine)
{
    const struct {
        const char* line;
        bool nonlinear;
    } cases[] = {
        {"f(x) = x-1", true}, {"a = 1", true},    {"  rate_2 = 3", true}, {"f(x)", false},
        {"3", false},         {"2 3", false},     {"1+2 = 3", false},     {"d(y)/d(t) = 1", false},
        {"", false},          {"x\tb = 2", false},
    };
    // A name and "=", or an f(name) row, is a problem line; a bare number, an expression left of
    // "=", a derivative row or a tab inside the name is not.
    for (const auto& c : cases) EXPECT_EQ(kes::is_nle_problem_line(c.line), c.nonlinear) << c.line;
}

TEST(NleProblemListing, ListsRowsUpToTheFirstBlankGuessAndOnlyNumericGuessesAndBounds)
{
    // The empty row ends the listing, so "b = 4" after it is never listed.
    const std::vector<NleRow> rows = {
        {"f(x) = x-a", " 1.5 ", "the root"},
        {"f(y) = y", "2 ap", ""},
        {"a = 3", "n.a.", "  kept as typed"},
        {"", "", ""},
        {"b = 4", "n.a.", "after the end"},
    };
    // Rows are numbered from 1; "Initial guess" appears only for a numeric guess, printed as typed
    // with its blanks, so "2 ap" and "n.a." show none. Each comment follows on its own line,
    // indented by four blanks before its own. Only the numeric lower bound "0" is printed, not the
    // upper "x".
    EXPECT_EQ(kes::nle_problem_listing("Tanks ", "/home/ann/t.kes", rows, "0", "x"),
              "Kestrane NLE Program\r\n\r\nTanks \r\nFile: /home/ann/t.kes\r\n\r\n"
              "[1] f(x) = x-a\r\n    Initial guess:  1.5 \r\n    the root\r\n"
              "[2] f(y) = y\r\n"
              "[3] a = 3\r\n      kept as typed\r\n"
              "\r\nLower limit: 0");
    // With no rows and empty bounds only the header and the title line remain.
    EXPECT_EQ(kes::nle_problem_listing(" ", "", {}, "", ""), "Kestrane NLE Program\r\n\r\n\r\n");
}

}  // namespace
