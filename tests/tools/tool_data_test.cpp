/*
 * Tests the parsing of the unit and constant data and the conversion arithmetic directly through
 * the ToolData functions, with no windows. Hand-made line lists check trimming, refused fields
 * with their messages, and how constants take their categories. The shipped data files are then
 * read from the data folder. They are checked for encoding and line ends, for the unit file's
 * structural rules, and for conversions and constants against values computed or quoted in the
 * tests. The unit lookups below go by name alone, which depends on the uniqueness that one test
 * checks.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "tests/platform/test_support.h"
#include "tools/ToolData.h"

#include <QDir>
#include <QSet>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using kes::ConstantEntry;
using kes::UnitEntry;

// Uses EXPECT rather than ASSERT, so a missing file gives an empty list and the calling test goes
// on to report its own failures.
QStringList shipped_lines(const char* name)
{
    QStringList lines;
    EXPECT_TRUE(kes::read_tool_data_file(QLatin1String(KES_DATA_DIR "/") + name, lines)) << name;
    return lines;
}

// A factor or an offset is a number as a whole: "1.8x" is not 1.8, nor "3,28" 3. A line whose
// factor or offset is no number, or whose factor is 0, is left out and said to be; an offset not
// given is 0.
TEST(UnitData, FieldsAreTrimmedAndALineWhoseNumbersAreNoNumbersIsLeftOutAndTold)
{
    // In the in line, the fifth field becomes the text and the sixth is ignored. The short line
    // has no factor field, so its factor reads as 0. The neg line shows that negative numbers are
    // kept, and yd gives no offset.
    const QStringList lines{
        "  ' a comment",
        "",
        " Length |  in | 39.37 | 0 | inch | dropped",
        "Temperature|F|1.8x|255.37E0",
        "Length | short",
        "Odd | neg | -2 | -1",
        "Length | ft | 3,28 | 0",
        "Length | yd | 1.0936 ",
        "Temperature | Re | 0.8 | 273.15 K",
        "Length | huge | 1e999 | 0",
    };
    const std::vector<UnitEntry> entries = kes::unit_entries_from_lines(lines);
    // Only in, neg and yd survive, in file order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].category, "Length");
    EXPECT_EQ(entries[0].unit, "in");
    EXPECT_EQ(entries[0].factor, 39.37);
    EXPECT_EQ(entries[0].offset, 0);
    EXPECT_EQ(entries[0].text, "inch");
    EXPECT_EQ(entries[1].factor, -2);
    EXPECT_EQ(entries[1].offset, -1);
    EXPECT_EQ(entries[2].unit, "yd");
    EXPECT_EQ(entries[2].factor, 1.0936);
    EXPECT_EQ(entries[2].offset, 0);
    // Each refused line gets one reason, in file order; a number beyond range is told apart from
    // text that is no number.
    EXPECT_EQ(kes::unit_lines_left_out(lines),
              (QStringList{"'F' of Temperature: its factor \"1.8x\" is not a number",
                           "'short' of Length: its factor is 0",
                           "'ft' of Length: its factor \"3,28\" is not a number",
                           "'Re' of Temperature: its offset \"273.15 K\" is not a number",
                           "'huge' of Length: its factor is beyond the range of numbers"}));
}

TEST(UnitData, ConversionGoesThroughTheBaseValue)
{
    // 100 C: 100/1 + 273.15 gives base 373.15, and times 1.8 that is 671.67 R. The reverse divides
    // by 1.8 and subtracts 273.15.
    const UnitEntry c{"T", "C", "", 1, 273.15};
    const UnitEntry r{"T", "R", "", 1.8, 0};
    EXPECT_NEAR(kes::convert_unit_value(100, c, r), 671.67, 1e-12);
    EXPECT_NEAR(kes::convert_unit_value(671.67, r, c), 100, 1e-12);
}

TEST(ConstantData, EntriesCarryTheirCategory)
{
    // A line starting with ':' opens a category and "'" marks a comment. Only the first bar splits
    // a line, so "b|2|3" keeps "2|3" as its value. A line with no bar is all value.
    const std::vector<ConstantEntry> entries = kes::constant_entries_from_lines(
        {"a | 1", ": First", "' note", "b|2|3", ":Second", "  | 4 ", "whole line"});
    ASSERT_EQ(entries.size(), 4u);
    const ConstantEntry expected[] = {
        {"", "a", "1"}, {"First", "b", "2|3"}, {"Second", "", "4"}, {"Second", "", "whole line"}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].category, expected[i].category) << i;
        EXPECT_EQ(entries[i].description, expected[i].description) << i;
        EXPECT_EQ(entries[i].value, expected[i].value) << i;
    }
    // Runs are listed in order, including the empty category before the first heading.
    EXPECT_EQ(kes::category_runs(entries), QStringList({"", "First", "Second"}));
}

// ---- The shipped files

TEST(ShippedFiles, AreUtf8WithCrLfAndLieBesideTheProgram)
{
    // Each file must end in CR LF, hold no lone LF or CR, survive a UTF-8 round trip unchanged,
    // and match its copy in the program folder byte for byte.
    for (const char* name : {kes::kUnitFileName, kes::kConstantFileName}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = kes::test::file_bytes(QLatin1String(KES_DATA_DIR "/") + name);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
        EXPECT_EQ(kes::test::file_bytes(QLatin1String(KES_PROGRAM_DIR "/") + name), bytes);
    }
}

TEST(ShippedFiles, TheUnitFileKeepsItsRules)
{
    const QStringList lines = shipped_lines(kes::kUnitFileName);
    const std::vector<UnitEntry> entries = kes::unit_entries_from_lines(lines);
    // Counts lines that are neither blank nor comments after trimming; each of them must have
    // become an entry.
    int data_lines = 0;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('\'')) ++data_lines;
    EXPECT_EQ(static_cast<int>(entries.size()), data_lines) << "every data line is a unit";
    EXPECT_EQ(kes::unit_lines_left_out(lines), QStringList{});
    // At most 200 units in the whole file.
    EXPECT_LE(entries.size(), 200u);

    QSet<QString> names;
    std::map<QString, int> per_category;
    for (const UnitEntry& e : entries) {
        // Unit names are unique across all categories, which the name lookups in the tests below
        // rely on.
        EXPECT_FALSE(names.contains(e.unit)) << e.unit.toStdString();
        names.insert(e.unit);
        EXPECT_NE(e.factor, 0) << e.unit.toStdString();
        ++per_category[e.category];
    }
    // Every category has at least two units.
    for (const auto& [category, count] : per_category) EXPECT_GE(count, 2) << category.toStdString();
    const QStringList runs = kes::category_runs(entries);
    // A category split into two runs would make the runs outnumber the distinct categories.
    EXPECT_EQ(runs.size(), static_cast<qsizetype>(per_category.size())) << "each category stands together";
    for (const QString& category : runs) {
        bool has_base = false;
        // Each category needs a base unit with factor 1 and offset 0.
        for (const UnitEntry& e : entries) has_base |= e.category == category && e.factor == 1 && e.offset == 0;
        EXPECT_TRUE(has_base) << category.toStdString();
    }
}

// Reference values from the SI and NIST SP 811 definitions, computed here or quoted.
TEST(ShippedFiles, UnitConversionsMatchTheDefinitions)
{
    const std::vector<UnitEntry> entries = kes::unit_entries_from_lines(shipped_lines(kes::kUnitFileName));
    // Looks up by name only; a missing name adds a failure and returns the first entry so the loop
    // goes on.
    const auto unit = [&entries](const char* name) -> const UnitEntry& {
        for (const UnitEntry& e : entries)
            if (e.unit == QLatin1String(name)) return e;
        ADD_FAILURE() << "no unit " << name;
        return entries.front();
    };
    // The pound in kg, standard gravity in m/s² and the foot in m, used to derive expected values
    // below.
    const double lb = 0.45359237;
    const double g0 = 9.80665;
    const double ft = 0.3048;
    struct Case {
        const char* from;
        const char* to;
        double x;
        double expected;
        double relative;  // tolerance
    };
    // Tolerances of 1e-15 demand agreement to the last bits of a double. The 1e-11 cases compare
    // with values quoted to 11 or 12 significant digits.
    const Case cases[] = {
        {"in", "cm", 1, 2.54, 1e-15},
        {"lbf", "N", 1, 4.4482216152605, 1e-15},
        {"atm", "psi", 1, 14.6959487755, 1e-11},  // 101325 / 6894.757293168...
        {"F", "C", 212, 100, 1e-15},
        {"C", "F", -40, -40, 1e-14},
        {"K", "R", 100, 180, 1e-15},
        {"hp", "W", 1, 745.69987158, 1e-11},
        {"Btu/h", "W", 1, 0.29307107017, 1e-11},
        {"Btu", "J", 1, 1055.05585262, 1e-15},
        {"cal(th)", "J", 1, 4.184, 1e-15},
        {"kcal(th)/h", "W", 3.6, 4.184, 1e-15},
        // The International Table calorie, 4.1868 J, is the one the IT Btu goes with:
        // 1 Btu/(lb F) is 1 cal/(g K) exactly, and 1 Btu/lb is 5/9 cal/g.
        {"cal(IT)", "J", 1, 4.1868, 1e-15},
        {"kcal(IT)", "kJ", 1, 4.1868, 1e-15},
        {"Btu/(lb*F)", "cal(IT)/(g*K)", 1, 1, 1e-15},
        {"Btu/lb", "cal(IT)/g", 9, 5, 1e-15},
        {"kcal(IT)/(h*m2*K)", "W/(m2*K)", 1, 1.163, 1e-15},
        {"kcal(IT)/h", "W", 1, 1.163, 1e-15},
        {"Btu/(h*ft*F)", "cal(IT)/(s*cm*K)", 1, 1055.05585262 / 3600 / ft * 1.8 / 418.68, 1e-15},
        {"cal(th)/(g*K)", "kJ/(kg*K)", 1, 4.184, 1e-15},
        {"atm", "Pa", 1, 101325, 1e-15},
        {"atm", "torr", 1, 760, 1e-15},
        {"mmHg", "Pa", 1, 133.322387415, 1e-15},
        {"psi", "Pa", 1, lb * g0 / (0.0254 * 0.0254), 1e-15},
        {"lb", "kg", 1, lb, 1e-15},
        {"mi", "km", 1, 1.609344, 1e-15},
        {"gal", "L", 1, 231 * 0.0254 * 0.0254 * 0.0254 * 1000, 1e-15},
        {"ft*lbf", "J", 1, ft * lb * g0, 1e-15},
        {"Btu/lb", "kJ/kg", 1, 2.326, 1e-15},
        {"Btu/(h*ft*F)", "W/(m*K)", 1, 1055.05585262 / 3600 / ft * 1.8, 1e-15},
        {"kWh", "MJ", 1, 3.6, 1e-15},
        {"deg", "rad", 180, std::numbers::pi, 1e-15},
        {"bar", "atm", 1.01325, 1, 1e-15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const double got = kes::convert_unit_value(c.x, unit(c.from), unit(c.to));
        // The 1e-300 floor keeps the allowed error above zero if an expected value is 0.
        EXPECT_NEAR(got, c.expected, std::abs(c.expected) * c.relative + 1e-300);
    }
}

// The freezing and boiling points of water in every temperature unit to every other: a zero
// comes out as zero, not as what is left of subtracting two offsets.
TEST(ShippedFiles, WatersFixedPointsConvertExactlyBetweenAllTemperatureUnits)
{
    const std::vector<UnitEntry> entries = kes::unit_entries_from_lines(shipped_lines(kes::kUnitFileName));
    const auto unit = [&entries](const QString& name) -> const UnitEntry& {
        for (const UnitEntry& e : entries)
            if (e.unit == name) return e;
        ADD_FAILURE() << "no unit " << name.toStdString();
        return entries.front();
    };
    const QStringList units{"C", "F", "K", "R"};
    // Rows are the freezing and boiling points; columns follow the units C, F, K, R.
    const double points[][4] = {{0, 32, 273.15, 491.67}, {100, 212, 373.15, 671.67}};
    for (const auto& point : points) {
        for (int from = 0; from < 4; ++from) {
            for (int to = 0; to < 4; ++to) {
                SCOPED_TRACE((units[from] + " to " + units[to]).toStdString() + " at " + std::to_string(point[from]));
                const double got = kes::convert_unit_value(point[from], unit(units[from]), unit(units[to]));
                // Where the target is 0, only an exact zero passes. For example, 32 F to C must
                // leave no residue from 32/1.8 + 255.37… − 273.15.
                if (point[to] == 0)
                    EXPECT_EQ(got, 0.0);
                else
                    EXPECT_NEAR(got, point[to], point[to] * 1e-14);
                // The formatted text must also equal that of the exact point.
                EXPECT_EQ(kes::format_number(got), kes::format_number(point[to]));
            }
        }
    }
}

// Constants checked against relations the SI fixes (with the exact h, e, k, NA, c) or CODATA
// 2018 figures quoted here, each to the digits the file gives (CODATA cuts exact values off
// after their last digit rather than rounding them). Each value must read as a number from the
// start of its text, unit and all.
TEST(ShippedFiles, ConstantsAgreeWithCodata2018)
{
    std::map<QString, double> value;
    // Each described constant maps to the number leading its value text. Entries without a
    // description are skipped, and a repeated description keeps the last value.
    for (const ConstantEntry& e : kes::constant_entries_from_lines(shipped_lines(kes::kConstantFileName)))
        if (!e.description.isEmpty()) value[e.description] = kes::leading_number(e.value);
    // A missing description adds a failure and gives 0.
    const auto at = [&value](const char* description) {
        const auto found = value.find(QLatin1String(description));
        if (found != value.end()) return found->second;
        ADD_FAILURE() << "no constant " << description;
        return 0.0;
    };
    const double pi = std::numbers::pi;
    const double h = 6.62607015e-34;
    const double e = 1.602176634e-19;
    const double k = 1.380649e-23;
    const double na = 6.02214076e23;
    const double c = 299792458;
    // Taken from the file itself, so the relations below that use it test the file for
    // consistency.
    const double mu0 = at("Vacuum magnetic permeability");
    // The gas constant as Avogadro's number times Boltzmann's constant.
    const double r = na * k;
    struct Case {
        const char* description;
        double expected;
        double relative;
    };
    // A relative tolerance of 0 is raised to 1e-15 in the check below, so those values must match
    // as quoted. The molar gas constant is checked both as quoted and as derived.
    const Case cases[] = {
        {"Speed of light in vacuum (exact)", c, 0},
        {"Planck constant (exact)", h, 0},
        {"Elementary charge (exact)", e, 0},
        {"Boltzmann constant (exact)", k, 0},
        {"Avogadro constant (exact)", na, 0},
        {"Molar gas constant", 8.314462618, 0},
        {"Molar gas constant", r, 1e-10},
        {"Reduced Planck constant", h / (2 * pi), 1e-9},
        {"Faraday constant", na * e, 1e-10},
        {"Josephson constant", 2 * e / h, 1e-10},
        {"Von Klitzing constant", h / (e * e), 4e-10},
        {"Magnetic flux quantum", h / (2 * e), 1e-9},
        {"Conductance quantum", 2 * e * e / h, 1e-9},
        {"Stefan-Boltzmann constant", 2 * std::pow(pi, 5) * std::pow(k, 4) / (15 * std::pow(h, 3) * c * c), 1e-9},
        {"First radiation constant", 2 * pi * h * c * c, 1e-9},
        {"Second radiation constant", h * c / k, 1e-9},
        {"Molar volume of ideal gas (273.15 K, 101.325 kPa)", r * 273.15 / 101325, 1e-9},
        {"Loschmidt constant (273.15 K, 101.325 kPa)", 101325 / (k * 273.15), 1e-9},
        {"Characteristic impedance of vacuum", mu0 * c, 1e-11},
        {"Vacuum electric permittivity", 1 / (mu0 * c * c), 1e-10},
        {"Vacuum magnetic permeability", 1.25663706212e-6, 0},
        {"Newtonian constant of gravitation", 6.67430e-11, 0},
        {"Fine-structure constant", 7.2973525693e-3, 0},
        {"Electron mass", 9.1093837015e-31, 0},
        {"Proton mass", 1.67262192369e-27, 0},
        {"Proton-electron mass ratio", 1.67262192369e-27 / 9.1093837015e-31, 1e-10},
        {"Standard acceleration of gravity (exact)", 9.80665, 0},
        {"Standard atmosphere (exact)", 101325, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.description);
        EXPECT_NEAR(at(t.description), t.expected, std::abs(t.expected) * std::max(t.relative, 1e-15));
    }
}

}  // namespace
