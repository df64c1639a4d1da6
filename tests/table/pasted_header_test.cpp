#include <gtest/gtest.h>

#include "app/basGridHelpers.h"
#include "table/PastedHeader.h"

#include <QStringList>

namespace {

// A first line of texts over lines of readings names columns; anything else is pasted as it is.
TEST(PastedHeader, AFirstLineOfTextsOverReadingsNamesColumns)
{
    const struct {
        const char* text;
        QStringList names;  // none: no line of names
    } cases[] = {
        {"L (m)\tT (s)\r\n0.2\t0.9\r\n0.4\t1.27\r\n", {"L (m)", "T (s)"}},
        {" x \ty\n1\t2", {"x", "y"}},                          // blanks around, LF, no last line end
        {"x\t\tz\r\n1\t2\t3\r\n", {"x", "", "z"}},            // an empty field names nothing
        {"L (m)\tT (s)\r\n0,20\t0,90\r\n", {"L (m)", "T (s)"}},  // readings with a decimal comma
        {"t\r\n\r\n5\r\n", {"t"}},                             // an empty line among the readings
        {"1\t2\r\n3\t4\r\n", {}},                              // numbers
        {"x\t2\r\n3\t4\r\n", {}},                              // a number among the names
        {"3,26\r\n4,5\r\n", {}},                               // a reading with a decimal comma
        {"x\ty\r\n", {}},                                       // no readings
        {"x\ty\r\n\t\r\n", {}},                                 // only empty fields below
        {"x\ty\r\n1\tn/a\r\n", {}},                             // a text among the readings
        {"\t\r\n1\t2\r\n", {}},                                 // a first line of empty fields
        {"f,A,B\r\n1000,2.5,3\r\n", {}},                        // lines without tabs
        {"1,5;2\r\n3\r\n", {}},                                  // a line of readings without tabs
        {"x\t%\r\n1\t2\r\n", {}},                               // a text without a letter
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::header_line_texts(kes::PastedBlock(QString::fromUtf8(c.text))), c.names) << c.text;
}

TEST(PastedHeader, ColumnNamesKeepLettersDigitsAndUnderscores)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"L (m)", "L_m"},       {"T (s)", "T_s"},          {"Temp [°C]", "Temp_C"}, {"1/T", "C_1_T"},
        {"Été (h)", "Ete_h"},   {"Größe", "Gro_e"},        {"x_1", "x_1"},          {"  __y__ ", "y"},
        {"p/kPa", "p_kPa"},     {"time", "time"},          {"%", ""},               {"°", ""},
        {"2", "C_2"},           {"a  -  b", "a_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::column_name_from_text(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

}  // namespace
