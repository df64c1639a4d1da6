#include "tools/ToolData.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kes {

namespace {

// The lines that carry entries: trimmed, neither blank nor a comment.
QStringList entry_lines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'\'')) kept << trimmed;
    }
    return kept;
}

// One data line read as a unit: its entry, or why it is left out.
struct UnitLine {
    UnitEntry entry;
    QString fault;  // empty for a unit taken
};

UnitLine unit_line(const QString& line)
{
    const QStringList fields = line.split(u'|');
    const auto field = [&fields](int n) { return fields.value(n - 1).trimmed(); };
    UnitLine read{UnitEntry{field(1), field(2), field(5), 0.0, 0.0}, {}};
    const auto take_number = [&read](const QString& text, const char* what, double& value) {
        if (!read.fault.isEmpty() || text.isEmpty()) return;  // not given: 0
        const QString name = QLatin1String(what);
        if (const std::optional<double> number = start_value_number(text))
            value = *number;
        else if (leading_number_in_range(text))
            read.fault = QStringLiteral("its ") + name + QStringLiteral(" \"") + text + QStringLiteral("\" is not a number");
        else
            read.fault = QStringLiteral("its ") + name + QStringLiteral(" is beyond the range of numbers");
    };
    take_number(field(3), "factor", read.entry.factor);
    take_number(field(4), "offset", read.entry.offset);
    if (read.fault.isEmpty() && read.entry.factor == 0) read.fault = QStringLiteral("its factor is 0");
    return read;
}

}  // namespace

std::vector<UnitEntry> unit_entries_from_lines(const QStringList& lines)
{
    std::vector<UnitEntry> entries;
    for (const QString& line : entry_lines(lines))
        if (UnitLine read = unit_line(line); read.fault.isEmpty()) entries.push_back(std::move(read.entry));
    return entries;
}

QStringList unit_lines_left_out(const QStringList& lines)
{
    QStringList left_out;
    for (const QString& line : entry_lines(lines))
        if (const UnitLine read = unit_line(line); !read.fault.isEmpty())
            left_out << u'\'' + read.entry.unit + QStringLiteral("' of ") + read.entry.category + QStringLiteral(": ") +
                            read.fault;
    return left_out;
}

double convert_unit_value(double x, const UnitEntry& from, const UnitEntry& to)
{
    const double base = x / from.factor + from.offset;
    const double result = base * to.factor - to.offset * to.factor;
    // An affine conversion subtracts offsets: a result that is zero in decimal (32 F in C) comes
    // out as the round-off of its terms, some 1E-14. A result below 1E-13 of the largest term is
    // that round-off, and is 0.
    const double largest =
        std::max({std::fabs(x / from.factor), std::fabs(from.offset), std::fabs(to.offset)}) * std::fabs(to.factor);
    return std::fabs(result) < 1e-13 * largest ? 0.0 : result;
}

std::vector<ConstantEntry> constant_entries_from_lines(const QStringList& lines)
{
    std::vector<ConstantEntry> entries;
    QString category;
    for (const QString& line : entry_lines(lines)) {
        if (line.startsWith(u':')) {
            category = line.mid(1).trimmed();
            continue;
        }
        const qsizetype bar = line.indexOf(u'|');
        if (bar < 0)
            entries.push_back(ConstantEntry{category, QString(), line});
        else
            entries.push_back(ConstantEntry{category, line.left(bar).trimmed(), line.mid(bar + 1).trimmed()});
    }
    return entries;
}

bool read_tool_data_file(const QString& path, QStringList& lines)
{
    lines.clear();
    if (!file_exists(path)) return false;
    QString text;
    read_text_file(path, text);  // an unreadable file holds nothing
    lines = split_lines(text);
    return true;
}

void data_file_failure(const QString& path, const QString& reason)
{
    msg_box(u'"' + path + u'"' + reason + QStringLiteral("\rThis option cannot be continued."), MsgIcon::Critical,
            QStringLiteral("WinKestrane Guide"));
}

}  // namespace kes
