#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kes {

// The two data files beside the program that the unit converter and the constants table read.
// Both are text files of one entry a line; surrounding blanks are ignored, and blank lines and
// lines beginning with "'" (comments) are skipped.

inline constexpr char kUnitFileName[] = "cnvrtcfg.txt";
inline constexpr char kConstantFileName[] = "constant.txt";

// ---- Units: "category | unit | factor | offset | text" -------------------------------------

// A value u in the unit is the base value u / factor + offset of its category.
struct UnitEntry {
    QString category;
    QString unit;
    QString text;  // a description, not shown
    double factor = 0.0;
    double offset = 0.0;
};

// The entries of the file's lines, in file order. Factor and offset are numbers as a whole
// (blanks around them allowed); an offset not given is 0. A line whose factor or offset is text
// that is no number ("3,28" is not 3), is too large for a number, or whose factor is 0 (or not
// given) would give wrong conversions or break every one it took part in, and is left out.
std::vector<UnitEntry> unit_entries_from_lines(const QStringList& lines);

// Why each line unit_entries_from_lines leaves out is left out, in file order, naming the unit
// and its category: "'ft' of Length: its factor "3,28" is not a number".
QStringList unit_lines_left_out(const QStringList& lines);

// x in the unit `from` expressed in the unit `to`, through the base value of their category. A
// result below 1E-13 of the largest term of the sum is the round-off of the offsets and is 0.
double convert_unit_value(double x, const UnitEntry& from, const UnitEntry& to);

// ---- Constants: ": category" lines, then "description | value" lines ----------------------

struct ConstantEntry {
    QString category;     // of the last category line above it; "" before the first one
    QString description;  // may be empty
    QString value;        // as written: number and unit
};

// The data lines of the file, in file order. A data line without "|" is all value.
std::vector<ConstantEntry> constant_entries_from_lines(const QStringList& lines);

// ---- Both ------------------------------------------------------------------------------

// The category of each run of consecutive entries, in file order: a category whose entries
// stand in two places is listed twice.
template <typename Entry>
QStringList category_runs(const std::vector<Entry>& entries)
{
    QStringList categories;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].category != entries[i - 1].category) categories << entries[i].category;
    return categories;
}

// The data file's lines; false when there is no such file.
bool read_tool_data_file(const QString& path, QStringList& lines);

// The box of a data file the tool cannot work without, titled "WinKestrane Guide": the path in
// double quotes, then the reason (" file not found.") and "This option cannot be continued.".
void data_file_failure(const QString& path, const QString& reason);

// The entries of a data file the tool cannot work without. False, after the box that says why,
// when the file is missing or holds no entry; `entries_name` names them in that box
// (" holds no units.").
// The file's lines are left in lines_read when it is given.
template <typename Entry>
bool load_tool_entries(const QString& path, std::vector<Entry> (*entries_from_lines)(const QStringList&),
                       const QString& entries_name, std::vector<Entry>& entries, QStringList* lines_read = nullptr)
{
    QStringList lines;
    if (!read_tool_data_file(path, lines)) {
        data_file_failure(path, QStringLiteral(" file not found."));
        return false;
    }
    entries = entries_from_lines(lines);
    if (entries.empty()) {
        data_file_failure(path, QStringLiteral(" holds no ") + entries_name + u'.');
        return false;
    }
    if (lines_read) *lines_read = lines;
    return true;
}

}  // namespace kes
