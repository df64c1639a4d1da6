/*
 * Tests the graph file writer (graph_file_bytes) against the reader (read_graph_file). The tests
 * build the small graph below, write it, and then either compare its lines with a golden list or
 * read it back. Some tests edit single lines of the written text and rejoin them before reading,
 * to check older number forms, stray blanks and tabs, line ends, encodings, and damaged or
 * over-long input. Failures are expected as kes::RuntimeError, checked by error number and by
 * description. The last tests check the helpers for shortest number text and comma lists on their
 * own.
 */
#include <gtest/gtest.h>

#include "expr/RuntimeError.h"
#include "graph/GraphFile.h"

#include <QStringEncoder>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

const QString kFirstLine = QStringLiteral("KESGRF/V500//51");

// A graph of 2 curves over 3 points, no function curve.
kes::GraphState small_graph()
{
    // Indexes are 1-based: element 0 of curve_names and curve_visible is a placeholder that is
    // never written, so names and flags start at index 1.
    kes::GraphState s;
    s.graph_caption = "Test";
    s.n_points = 3;
    s.n_curves = 2;
    s.graph_title = "T";
    s.graph_subtitle = " ";
    s.axis_ticks = 10;
    s.border_width = 2;
    s.curve_width = 1;
    // Comma expressions; each assignment still runs in order, left to right.
    s.margin_top = 180, s.margin_left = 800, s.margin_right = 400, s.margin_bottom = 520;
    // Boxes start with the left edge and then the top (legend_left reads back as 5600), yet the
    // file writes the top first: " 260 " before " 1100 ".
    s.title_box = {1100, 260, 0, 0};
    s.subtitle_box = {1100, 520, 0, 0};
    s.legend_box = {5600, 300, 0, 0};
    s.y_min = -1, s.y_max = 2.5, s.x_min = 0, s.x_max = 1;
    s.x_label_format = "0.00";
    s.y_label_format = "0.00E-0";
    // Fonts are name, bold, italic, size; the file writes bold, italic, name, size in that order.
    s.axis_font = {"Arial", false, false, 6.75};
    s.title_font = {"Arial", true, false, 9.75};
    s.subtitle_font = {"Arial", false, true, 6.75};
    s.x_zoom = true;
    s.y_zoom = false;
    s.sort_by_x = false;
    s.x_grid_lines = false;
    s.y_grid_lines = true;
    s.scatter_connected = true;
    s.draw_points = false;
    // Each inner list is one column, read as data(col, point): column 1 holds the x values,
    // columns 2 and 3 the two curves, so data(3, 2) is 2.5.
    s.curve_data = kes::Mat{{0, 0.5, 1}, {1, 2, 3e-05}, {-1, 2.5, 0.1}};
    s.curve_names = {"", "x", "y1", "y2"};
    s.curve_visible = {false, true, false};
    return s;
}

// Splits the written text at CRLF, checks the text ends with one, and drops the empty piece the
// final line end leaves behind.
QStringList file_lines(const kes::GraphState& s)
{
    const QString text = QString::fromUtf8(kes::graph_file_bytes(s, 6000, 9000, kFirstLine));
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n");
    lines.removeLast();  // after the last line end
    return lines;
}

TEST(GraphFile, GoldenFileOfTwoCurvesAndThreePoints)
{
    // Numbers are written with a blank on each side, except that a minus sign takes the leading
    // blank ("-1 "). The fifth line is the function count 0, so the last line, the function list,
    // is empty.
    const QStringList expected = {
        "KESGRF/V500//51", "Test", "3", "2", "0", "T", " ", "10", "2", "1",
        " 180 ", " 800 ", " 400 ", " 520 ",
        " 260 ", " 1100 ", " 520 ", " 1100 ", " 300 ", " 5600 ", " 6000 ", " 9000 ",
        "-1 ", " 2.5 ", " 0 ", " 1 ",
        "0.00", "0.00E-0",
        "False", "False", "Arial", " 6.75 ",
        "True", "False", "Arial", " 9.75 ",
        "False", "True", "Arial", " 6.75 ",
        "True", "False", "False", "False", "True", "True", "False",
        "0,0.5,1", "1,2,3e-05", "-1,2.5,0.1",
        "x,y1,y2", "True,False", "",
    };
    const QStringList lines = file_lines(small_graph());
    // Checks the count first, so a wrong count stops the test before the long list comparison
    // runs.
    ASSERT_EQ(lines.size(), 53);
    EXPECT_EQ(lines, expected);
}

// func_curves, like the names, is 1-based; functions comes back with an empty element 0.
TEST(GraphFile, ReadsBackWhatItWrites)
{
    kes::GraphState s = small_graph();
    s.n_functions = 2;
    s.func_curves[1] = "x^2";
    s.func_curves[2] = "2*X + 1";
    const kes::GraphFileContents f =
        kes::read_graph_file(kes::graph_file_bytes(s, 6000, 40000, kFirstLine));
    EXPECT_EQ(f.caption, "Test");
    EXPECT_EQ(f.n_points, 3);
    EXPECT_EQ(f.n_curves, 2);
    EXPECT_EQ(f.n_functions, 2);
    EXPECT_EQ(f.title, "T");
    EXPECT_EQ(f.subtitle, " ");
    EXPECT_EQ(f.margin_left, 800);
    EXPECT_EQ(f.legend_left, 5600);
    EXPECT_EQ(f.window_width, 40000);  // wider than 16 bits allowed
    EXPECT_EQ(f.y_min, -1);
    EXPECT_EQ(f.y_max, 2.5);
    EXPECT_EQ(f.y_label_format, "0.00E-0");
    EXPECT_EQ(f.axis_font, (kes::font_spec{"Arial", false, false, 6.75}));  // fractions of points kept
    EXPECT_EQ(f.title_font, (kes::font_spec{"Arial", true, false, 9.75}));
    EXPECT_TRUE(f.y_grid_lines);
    EXPECT_FALSE(f.draw_points);
    EXPECT_EQ(f.data, s.curve_data);
    EXPECT_EQ(f.names, (std::vector<QString>{"", "x", "y1", "y2"}));
    EXPECT_EQ(f.visible, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(f.functions, (std::vector<QString>{"", "x^2", "2*X + 1"}));
}

// Compares the raw bytes, so -0.0 and 0.0 count as different. NaN is checked apart, since a NaN
// read back need not keep the same payload bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GraphFile, EveryDoubleComesBackExactlyInItsShortestText)
{
    // A fixed seed makes the random doubles the same on every run.
    std::mt19937_64 random(11);
    std::vector<double> values = {0.1, 1.0 / 3, 1e-5, 1e300, 5e-324, -0.0, 123456789012345678.0,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 200; ++i) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Random bit patterns can be infinities or NaNs; those are skipped here, as the fixed list
        // already holds one of each.
        if (std::isfinite(v)) values.push_back(v);
    }
    kes::GraphState s = small_graph();
    s.n_points = static_cast<int>(values.size());
    s.n_curves = 1;
    s.curve_data = kes::Mat(2, s.n_points);
    // Both columns get the same value, so the x line and the y line each carry every value.
    for (int p = 1; p <= s.n_points; ++p) s.curve_data(1, p) = s.curve_data(2, p) = values[p - 1];
    s.curve_names = {"", "x", "y"};
    s.curve_visible = {false, true};
    const kes::GraphFileContents f =
        kes::read_graph_file(kes::graph_file_bytes(s, 1, 1, kFirstLine));
    for (int p = 1; p <= s.n_points; ++p) {
        const double v = values[p - 1];
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(f.data(2, p)));
        else
            EXPECT_TRUE(same_bits(f.data(2, p), v)) << kes::shortest_number_text(v).toStdString();
    }
    EXPECT_EQ(kes::shortest_number_text(0.1), "0.1");
    EXPECT_EQ(kes::shortest_number_text(1e-5), "1e-05");
    // The sign of a negative zero is not printed, although the shortest text round trip above
    // keeps its bits.
    EXPECT_EQ(kes::printed_number(-0.0), " 0 ");
    EXPECT_EQ(kes::printed_number(-4), "-4 ");
}

TEST(GraphFile, OlderNumberFormsRead)
{
    QStringList lines = file_lines(small_graph());
    // Indexes here are 0-based: 47 is the x data line and 22 is the y axis minimum.
    lines[47] = ".5,1E-05,-.25";  // the x line as an older writer left it
    lines[22] = " -1.5E+20 ";
    const kes::GraphFileContents f = kes::read_graph_file((lines.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(f.data(1, 1), 0.5);
    EXPECT_EQ(f.data(1, 2), 1e-5);
    EXPECT_EQ(f.data(1, 3), -0.25);
    EXPECT_EQ(f.y_min, -1.5e20);
}

// A hand-edited file may have blanks or tabs around any value: a number, a flag, a label format,
// a font's name. Each reads as without them.
TEST(GraphFile, BlanksAndTabsAroundValuesAreRead)
{
    QStringList lines = file_lines(small_graph());
    lines[7] = "10   ";                    // axis ticks
    lines[8] = "\t2\t";                    // border width
    lines[22] = " \t-1 ";                  // y axis from
    // The size is a whole number here, so the read size should be 6 exactly.
    lines[31] = "6\t";                     // axis font size
    lines[40] = "\tTrue ";                 // x zoom
    lines[47] = "0 ,\t0.5\t, 1";           // the x values
    lines[51] = " True\t,False ";          // visibility flags
    lines[26] = "0.00 ";                   // the x labels' format
    lines[27] = "\t0.00E-0\t";             // the y labels' format
    lines[34] = " Arial\t";                // the title font's name
    const kes::GraphFileContents f = kes::read_graph_file((lines.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(f.x_label_format, "0.00");
    EXPECT_EQ(f.y_label_format, "0.00E-0");
    EXPECT_EQ(f.title_font.name, "Arial");
    EXPECT_EQ(f.axis_ticks, 10);
    EXPECT_EQ(f.border_width, 2);
    EXPECT_EQ(f.y_min, -1);
    EXPECT_EQ(f.axis_font.size, 6);
    EXPECT_TRUE(f.x_zoom);
    EXPECT_EQ(f.data(1, 2), 0.5);
    EXPECT_EQ(f.data(1, 3), 1);
    EXPECT_TRUE(f.visible[1]);
    EXPECT_FALSE(f.visible[2]);
}

// A graph file saved as UTF-16 by another program (told by its byte-order mark) reads as its
// UTF-8 twin.
TEST(GraphFile, AFileInUtf16ReadsAsItsUtf8Twin)
{
    kes::GraphState s = small_graph();
    // A non-ASCII character, so that the UTF-16 bytes differ from the UTF-8 bytes by more than
    // padding.
    s.graph_title = QStringLiteral("\u0394p over time");
    const QByteArray utf8 = kes::graph_file_bytes(s, 6000, 9000, kFirstLine);
    // WriteBom puts the byte-order mark at the front, and the reader tells the encoding by it.
    QStringEncoder encode(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const kes::GraphFileContents wide = kes::read_graph_file(encode(QString::fromUtf8(utf8)));
    const kes::GraphFileContents narrow = kes::read_graph_file(utf8);
    EXPECT_EQ(wide.title, s.graph_title);
    EXPECT_EQ(wide.n_points, narrow.n_points);
    for (int col = 1; col <= 3; ++col)
        for (int p = 1; p <= 3; ++p) EXPECT_EQ(wide.data(col, p), narrow.data(col, p));
    EXPECT_EQ(wide.names, narrow.names);
}

TEST(GraphFile, NamesAndExpressionsHoldingCommasComeBack)
{
    // Element 0 is skipped by text_list(texts, 1, last). The rest include an empty text, a lone
    // comma, a leading quote and doubled quotes, each of which must survive the split.
    const std::vector<QString> texts = {"", "f(a,b)", "plain", "say \"hi\"", "\"quoted", "", ",", "a\"\",b"};
    const QString line = kes::text_list(texts, 1, static_cast<int>(texts.size()) - 1);
    // Only texts holding a comma get quotes: f(a,b) is quoted, while say "hi" keeps its quotes
    // bare.
    EXPECT_TRUE(line.startsWith("\"f(a,b)\",plain,say \"hi\",")) << line.toStdString();
    const std::vector<QString> back = kes::split_text_list(line);
    EXPECT_EQ(back, std::vector<QString>(texts.begin() + 1, texts.end()));
    // A list without commas inside its texts is written as before.
    EXPECT_EQ(kes::text_list({"", "x", "y1", "y2"}, 1, 3), "x,y1,y2");
}

// A text that a paste gave a line break (a title, a curve's name) would split its line and the
// file would not read back: the break is written as a blank.
TEST(GraphFile, LineBreaksInTextsAreWrittenAsBlanks)
{
    kes::GraphState s = small_graph();
    // A CRLF pair turns into two blanks, as the expected "Test  run" shows.
    s.graph_caption = "Test\r\nrun";
    s.graph_title = "Pressure\ndrop";
    s.graph_subtitle = "along\rthe pipe";
    s.curve_names[3] = "y\n2";
    const kes::GraphFileContents f = kes::read_graph_file(kes::graph_file_bytes(s, 6000, 9000, kFirstLine));
    EXPECT_EQ(f.caption, "Test  run");
    EXPECT_EQ(f.title, "Pressure drop");
    EXPECT_EQ(f.subtitle, "along the pipe");
    EXPECT_EQ(f.names[3], "y 2");
    // Data lines come after the caption and title lines, so a break that split a line would shift
    // this value.
    EXPECT_EQ(f.data(3, 2), 2.5);
}

TEST(GraphFile, DamagedFilesRaiseTheirFailureWithoutSizingAnythingFromTheCounts)
{
    const QStringList good = file_lines(small_graph());
    // Each case changes one line, cuts the file short, or both, and names the error number it
    // expects.
    const struct {
        const char* what;
        int line;             // 0-based line to replace, or -1
        const char* text;     // its new text
        int keep;             // lines kept (0: all)
        int error;
    } cases[] = {
        {"missing line", -1, "", 30, 62},
        {"missing data lines", -1, "", 49, 62},
        {"short data line", 47, "0,0.5", 0, 8888},
        {"non-number value", 48, "1,abc,3", 0, 13},
        {"non-number margin", 11, "wide", 0, 13},
        {"margin beyond an int", 11, " 1e12 ", 0, 6},
        {"truth that is no truth", 40, "Maybe", 0, 13},
        {"huge point count", 2, "2000000000", 0, 8888},
        {"a visibility flag short", 51, "True", 0, 8888},
        {"huge curve count", 3, "2000000000", 0, 8888},
        {"more axis ticks than can be drawn", 7, "201", 0, 8888},
        {"count beyond an int", 2, "1e30", 0, 6},
    };
    for (const auto& c : cases) {
        QStringList lines = good;
        if (c.line >= 0) lines[c.line] = c.text;
        // mid(0, keep) keeps the first keep lines.
        if (c.keep > 0) lines = lines.mid(0, c.keep);
        try {
            kes::read_graph_file((lines.join("\r\n") + "\r\n").toUtf8());
            // No exception means the damaged file was read, so the case fails.
            ADD_FAILURE() << c.what << ": read";
        } catch (const kes::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.error) << c.what << ": " << e.description();
            EXPECT_FALSE(e.description().empty()) << c.what;
        }
    }
}

// A text of megabytes would hold the window while it is drawn: each text line, and each text of
// the names and function curves, takes as many characters as a one-line box does and no more.
TEST(GraphFile, TextsLongerThanABoxTakesAreRefusedWithTheirLine)
{
    using Contents = kes::GraphFileContents;
    // Each case has a pair of accessors for one text, set in the state before writing and read
    // from the contents after reading.
    const struct {
        QString& (*written)(kes::GraphState&);
        const QString& (*read)(const Contents&);
        const char* told;  // when one character longer
        bool format = false;  // a label format, which must be one: its text is all "0"
    } cases[] = {
        {[](kes::GraphState& s) -> QString& { return s.graph_caption; },
         [](const Contents& f) -> const QString& { return f.caption; },
         "Line 2 (the caption): a text of at most 32767 characters was expected, not one of 32768."},
        {[](kes::GraphState& s) -> QString& { return s.graph_subtitle; },
         [](const Contents& f) -> const QString& { return f.subtitle; },
         "Line 7 (the subtitle): a text of at most 32767 characters was expected, not one of 32768."},
        {[](kes::GraphState& s) -> QString& { return s.y_label_format; },
         [](const Contents& f) -> const QString& { return f.y_label_format; },
         "Line 28 (the y labels' format): a text of at most 32767 characters was expected, not one of 32768.", true},
        {[](kes::GraphState& s) -> QString& { return s.title_font.name; },
         [](const Contents& f) -> const QString& { return f.title_font.name; },
         "Line 35 (the title font's name): a text of at most 32767 characters was expected, not one of 32768."},
        {[](kes::GraphState& s) -> QString& { return s.curve_names[3]; },
         [](const Contents& f) -> const QString& { return f.names[3]; },
         "Line 51 (the curves' names): texts of at most 32767 characters were expected, not one of 32768 (text 3)."},
        {[](kes::GraphState& s) -> QString& { return s.func_curves[2]; },
         [](const Contents& f) -> const QString& { return f.functions[2]; },
         "Line 53 (the function curves): texts of at most 32767 characters were expected, not one of 32768 "
         "(text 2)."},
    };
    for (const auto& c : cases) {
        kes::GraphState s = small_graph();
        s.n_functions = 2;
        s.func_curves[1] = "x";
        QString& text = c.written(s);
        // Exactly 32767 characters, which must still be read. The comma forces quotes in the name
        // and function lists, so the limit counts the text itself and not its quoted form.
        text = c.format ? QString(32767, u'0') : QString(32766, u'a') + u',';  // a comma: quoted in a list
        // A function count of 2 with func_curves[1] set means the function list line holds both
        // texts.
        EXPECT_EQ(c.read(kes::read_graph_file(kes::graph_file_bytes(s, 6000, 9000, kFirstLine))), text) << c.told;
        // One more character gives 32768, which must be refused with the message naming its
        // 1-based line.
        text += c.format ? u'0' : u'a';
        try {
            kes::read_graph_file(kes::graph_file_bytes(s, 6000, 9000, kFirstLine));
            ADD_FAILURE() << c.told << ": read";
        } catch (const kes::RuntimeError& e) {
            EXPECT_EQ(e.number(), kes::RuntimeError::kUserError) << c.told;
            EXPECT_EQ(e.description(), c.told);
        }
    }
}

TEST(GraphFile, LinesEndAnyWay)
{
    const QStringList lines = file_lines(small_graph());
    // Rejoins the same lines with bare LF, then with bare CR, and each must read like CRLF.
    for (const char* end : {"\n", "\r"}) {
        const kes::GraphFileContents f = kes::read_graph_file((lines.join(end) + end).toUtf8());
        EXPECT_EQ(f.names[3], "y2");
    }
}

TEST(GraphFile, TextLinesReadAsUtf8OrAsOlderWindowsText)
{
    QStringList lines = file_lines(small_graph());
    lines[5] = "Temp \u00b0C";
    lines[50] = "x,\u0394p,y2";
    const QByteArray utf8 = (lines.join("\r\n") + "\r\n").toUtf8();
    const kes::GraphFileContents f = kes::read_graph_file(utf8);
    EXPECT_EQ(f.title, "Temp \u00b0C");
    EXPECT_EQ(f.names[2], "\u0394p");

    // Without valid UTF-8, the reader falls back to one-byte text, where 0xB0 is a degree sign and
    // 0x80 a euro sign.
    QByteArray windows = utf8;
    // The UTF-8 bytes of the delta would read as two other characters once the file is taken as
    // one-byte text, so they are replaced first.
    windows.replace("\u0394p", "dp");
    windows.replace("Temp \xc2\xb0" "C", "Temp \xb0" "C \x80");  // a degree sign and a euro sign, one byte each
    const kes::GraphFileContents old = kes::read_graph_file(windows);
    EXPECT_EQ(old.title, "Temp \u00b0C \u20ac");

    // A sequence cut short by the end of the file makes it no UTF-8 file.
    const kes::GraphFileContents cut = kes::read_graph_file(utf8 + "\xc3");
    // Because the trailing lone 0xC3 makes the whole file invalid UTF-8, the two UTF-8 bytes of
    // the degree sign are each read as one character.
    EXPECT_EQ(cut.title, "Temp \u00c2\u00b0C");
}

}  // namespace
