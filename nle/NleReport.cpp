#include "nle/NleReport.h"

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "numerics/NR_NLE.h"

namespace kes {

namespace {

const QString kParEnd = QLatin1String(rtf_line_end);
const QString kIndent = QStringLiteral(R"({\f6  })");
constexpr int kLeastNameWidth = 8;

QString text_of(const std::string& s) { return QString::fromStdString(s); }

QString setting_text(const char* key)
{
    return variant_to_text(setting_value(QLatin1String(key)));
}

struct SettingLine {
    const char* caption;
    const char* key;
};

// The captions are as the report has always shown them, trailing blanks and all.
const std::vector<SettingLine>& setting_lines(int method)
{
    static const std::vector<SettingLine> fastnewt{
        {"Tolerance X ", "mnewt_tolx"}, {"Tolerance F ", "mnewt_tolf"}, {"Max trials ", "mnewt_n"}};
    static const std::vector<SettingLine> safenewt{{"Max iterations ", "newt_MAXITS"},
                                                   {"Tolerance F ", "newt_TOLF"},
                                                   {"Tolerance X", "newt_TOLX"},
                                                   {"Tolerance min", "newt_TOLMIN"}};
    static const std::vector<SettingLine> safebroydn{{"Max iterations ", "broydn_MAXITS"},
                                                     {R"(eps \tab)", "broydn_EPS"},
                                                     {"Tolerance F", "broydn_TOLF"},
                                                     {"Tolerance X ", "broydn_TOLX"},
                                                     {"Tolerance min", "broydn_TOLMIN"}};
    static const std::vector<SettingLine> constrained{{"Convergence tolerance ", "cnle_tol"},
                                                      {"Maximum # of iterations ", "cnle_maxiter"}};
    static const std::vector<SettingLine> none;
    switch (method) {
    case 0: return fastnewt;
    case 1: return safenewt;
    case 2: return safebroydn;
    case 3: return constrained;
    default: return none;
    }
}

// One line per equation, numbered from 1: before, the name, between, the right-hand side,
// after; then an empty line.
QString numbered_listing(const QStringList& names, const QStringList& texts, QLatin1String before,
                         QLatin1String between, QLatin1String after)
{
    QString listing;
    for (qsizetype k = 0; k < names.size(); ++k) {
        listing += QStringLiteral(R"({\cf3\f6  [%1] })").arg(k + 1);
        listing += before;
        listing += rtf_escape(names.at(k));
        listing += between;
        listing += rtf_escape(texts.at(k));
        listing += after;
        listing += kParEnd;
    }
    return listing + kParEnd;
}

// The width of a value table's name column: 8, or the longest name the table shows (the first
// `implicit_rows` implicit names and every explicit name).
int name_width(const NleReportProblem& problem, std::size_t implicit_rows)
{
    return name_column_width(problem.implicit_names.mid(0, static_cast<qsizetype>(implicit_rows)) +
                                 problem.explicit_names,
                             kLeastNameWidth);
}

QString setting_line(const QString& caption, const QString& value)
{
    return kIndent + caption + QStringLiteral(R"(\tab = )") + value + kParEnd;
}

}  // namespace

NleReportProblem NleReportProblem::from_tables()
{
    NleReportProblem p;
    for (int i = 1; i <= nle_eq_count; ++i) {
        p.implicit_names << text_of(nle_var_names[i]);
        p.implicit_texts << text_of(nle_eq_texts[i]);
    }
    for (int j = 1; j <= nle_explicit_count; ++j) {
        p.explicit_names << text_of(nle_explicit_names[j]);
        p.explicit_texts << text_of(nle_explicit_texts[j]);
    }
    return p;
}

QString nle_solution_title(NleReportPath path)
{
    switch (path) {
    case NleReportPath::ExplicitOnly:
        return QStringLiteral(R"({\b\cf1\f5\fs20\ul Explicit Algebraic Equations Solution }\par \par )");
    case NleReportPath::Single: return QStringLiteral(R"({\b\cf1\f5\fs21\ul NLE Solution }\par \par )");
    case NleReportPath::System: break;
    }
    return QStringLiteral(R"({\b\cf1\f5\fs21\ul NLES Solution }\par \par )");
}

QString nle_report_title(NleReportPath path, const QString& method_text)
{
    switch (path) {
    case NleReportPath::ExplicitOnly:
        return QStringLiteral(R"({\b\cf1\f5\fs20\ul Explicit Algebraic Equations Report }\par \par )");
    case NleReportPath::Single:
        return QStringLiteral(R"({\b\cf1\f5\fs21\ul NLE Report ()") + rtf_escape(method_text) +
               QStringLiteral(R"()}\par \par )");
    case NleReportPath::System: break;
    }
    return QStringLiteral(R"({\b\cf1\f5\fs21\ul NLES Report ()") + rtf_escape(method_text) +
           QStringLiteral(R"()}\par \par )");
}

QString nle_heading_line(NleReportPath path, const QString& text)
{
    const QString group = path == NleReportPath::ExplicitOnly ? QStringLiteral(R"({\cf1 )")
                                                              : QStringLiteral(R"({\cf1\fs20 )");
    return kIndent + group + text + u'}' + kParEnd;
}

QString nle_value_table(const char* header, const NleReportProblem& problem,
                        const std::vector<ImplicitValues>& implicit_rows, const Vec& explicit_values)
{
    const QLatin1String gap("   ");
    const QLatin1String row_start(R"({\f6  )");
    const QLatin1String row_end(R"(}\par )");
    const int width = name_width(problem, implicit_rows.size());
    // The numbers by column: a column as wide as its widest number, the headings after it moved
    // as far.
    std::vector<double> values, residuals, guesses;
    for (const ImplicitValues& v : implicit_rows) {
        values.push_back(v.value);
        residuals.push_back(v.residual);
        guesses.push_back(v.guess);
    }
    for (qsizetype j = 0; j < problem.explicit_names.size(); ++j) values.push_back(explicit_values(static_cast<int>(j) + 1));
    const NumberColumn value_column = number_column(values);
    const NumberColumn residual_column = number_column(residuals);
    const NumberColumn guess_column = number_column(guesses);
    QString heading = widen_heading(QLatin1String(header), QLatin1String("Variable"), width - kLeastNameWidth);
    heading = widen_heading(heading, QLatin1String("Value"), value_column.extra());
    heading = widen_heading(heading, QLatin1String("f(x)"), residual_column.extra());
    QString table = heading + kParEnd;
    // About 60 characters a row: reserved once, the table is written without moving it.
    table.reserve(table.size() + 60 * (static_cast<qsizetype>(implicit_rows.size()) + problem.explicit_names.size()) + 8);
    for (std::size_t k = 0; k < implicit_rows.size(); ++k) {
        const auto at = static_cast<qsizetype>(k);
        table += row_start;
        table += name_cell(problem.implicit_names.value(at), width);
        for (const NumberColumn* column : {&value_column, &residual_column, &guess_column}) {
            table += gap;
            table += column->cells.at(at);
        }
        table += row_end;
    }
    for (qsizetype j = 0; j < problem.explicit_names.size(); ++j) {
        table += row_start;
        table += name_cell(problem.explicit_names.at(j), width);
        table += gap;
        table += value_column.cells.at(static_cast<qsizetype>(implicit_rows.size()) + j);
        table += row_end;
    }
    table += kParEnd;
    return table;
}

QString nle_implicit_listing(const NleReportProblem& problem)
{
    return numbered_listing(problem.implicit_names, problem.implicit_texts, QLatin1String("f("), QLatin1String(") = "),
                            QLatin1String(" = 0"));
}

QString nle_explicit_listing(const NleReportProblem& problem)
{
    return numbered_listing(problem.explicit_names, problem.explicit_texts, {}, QLatin1String(" = "), {});
}

QString nle_comments_block(NleReportPath path, const std::vector<NleRow>& rows, const QStringList& numbers)
{
    QString block;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NleRow& row = rows[i];
        if (row.equation.isEmpty() || row.comment.isEmpty()) continue;
        const QString number = trim_blanks(numbers.value(static_cast<qsizetype>(i)));
        block += QStringLiteral(R"({\cf3\f6  [)") + rtf_escape(number) + QStringLiteral("] }") +
                 rtf_escape(trim_blanks(row.equation)) + kParEnd + QStringLiteral(R"({\f6     )") +
                 QString(number.size(), u' ') + u'}' + QStringLiteral(R"({\i\cf6 )") + rtf_escape(row.comment) +
                 QStringLiteral(" }") + kParEnd;
    }
    if (block.isEmpty()) return {};
    return nle_heading_line(path, QStringLiteral("Comments")) + block + kParEnd;
}

QString nle_settings_section(int method, int iterations_used)
{
    QString section = nle_heading_line(NleReportPath::System, QStringLiteral("Settings "));
    for (const SettingLine& line : setting_lines(method))
        section += setting_line(QLatin1String(line.caption), setting_text(line.key));
    if (method == 3) section += setting_line(QStringLiteral("# of iterations used"), QString::number(iterations_used));
    return section + kParEnd;
}

QString nle_general_section(NleReportPath path, const std::optional<SearchRange>& range, int implicit_count,
                            int explicit_count, const QString& data_file, const QDateTime& start,
                            const QDateTime& end)
{
    QString section = nle_heading_line(path, QStringLiteral("General"));
    if (range)
        section += kIndent + QStringLiteral("Search range:  ") + number_text_with_blank(range->upper) +
                   QStringLiteral(" > ") + rtf_escape(range->name) + QStringLiteral(" > ") +
                   number_text_with_blank(range->lower) + kParEnd;
    section += kIndent + QStringLiteral("number of implicit equations: ") + QString::number(implicit_count) + kParEnd;
    section += kIndent + QStringLiteral("number of explicit equations: ") + QString::number(explicit_count) + kParEnd;
    if (!data_file.isEmpty()) section += kIndent + QStringLiteral("Data file: ") + rtf_escape(data_file) + kParEnd;
    return section + elapsed_time_line(start, end, ElapsedLabel::CourierIndent, SameSecond::NoLine);
}

QString nle_report_document(const QString& title, const QString& body)
{
    return rtf_document(report_head(ReportHeadForm::Solution, title), body);
}

}  // namespace kes
