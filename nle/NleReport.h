#pragma once

#include "nle/NleProblem.h"
#include "numerics/NR_Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kes {

// The pieces every nonlinear solution report is written from. The three solution paths (the
// explicit equations alone, one equation searched over a range, a system) share them and differ
// in their titles, the size of their headings and which sections they use. User texts (names,
// equations, comments, the data file's path) are escaped here, once.

enum class NleReportPath { ExplicitOnly, Single, System };

// The problem as the report lists it, in the order the solve used: the implicit equations in
// grid order, the explicit ones in evaluation order.
struct NleReportProblem {
    QStringList implicit_names;
    QStringList implicit_texts;
    QStringList explicit_names;
    QStringList explicit_texts;

    // From the nonlinear problem tables as they stand.
    static NleReportProblem from_tables();
};

// A table's row of one implicit variable.
struct ImplicitValues {
    double value = 0;
    double residual = 0;
    double guess = 0;
};

inline constexpr char kExplicitOnlyTableHeader[] = R"({\cf1\f6  {\ul Variable}    {\ul Value  }  }  )";
inline constexpr char kSolutionTableHeader[] = R"({\cf1\f6  \ul Variable      Value       f(x)       Ini Guess})";
inline constexpr char kInitialValuesTableHeader[] = R"({\cf3\f6  \ul Variable      Value       f(x)       Ini Guess})";

// The path's solution title or report title, each followed by two line ends. The report title of
// the range search and the system names the method.
QString nle_solution_title(NleReportPath path);
QString nle_report_title(NleReportPath path, const QString& method_text);

// A heading inside the report, in the path's size: "{\f6  }", the group, a line end.
QString nle_heading_line(NleReportPath path, const QString& text);


// A value table: the header line, one row per implicit variable (value, residual, guess), one per
// explicit variable with its value (values 1..m, parallel to the explicit names), an empty line.
QString nle_value_table(const char* header, const NleReportProblem& problem,
                        const std::vector<ImplicitValues>& implicit_rows, const Vec& explicit_values);

// The numbered listings, each with an empty line after it.
QString nle_implicit_listing(const NleReportProblem& problem);
QString nle_explicit_listing(const NleReportProblem& problem);

// Every grid row with both an equation and a comment, under the Comments heading, numbered as
// the grid numbers them; nothing when no row has a comment. rows and numbers are the grid's rows
// 1, 2, ... and their number cells.
QString nle_comments_block(NleReportPath path, const std::vector<NleRow>& rows, const QStringList& numbers);

// The Settings section of a method (0 fastnewt, 1 safenewt, 2 safebroydn, 3 constrained) with the
// values the settings table holds now; the constrained method also shows the iterations it used.
QString nle_settings_section(int method, int iterations_used = 0);

// The search range of a single equation, shown in the General section as the upper bound, the
// variable and the lower bound.
struct SearchRange {
    double lower = 0;
    double upper = 0;
    QString name;
};

// The General section: the search range (range search only), the counts of implicit and explicit
// equations, the data file when there is one and the elapsed time when the clock moved.
QString nle_general_section(NleReportPath path, const std::optional<SearchRange>& range, int implicit_count,
                            int explicit_count, const QString& data_file, const QDateTime& start,
                            const QDateTime& end);

// The whole document: head (title, today's date) then body.
QString nle_report_document(const QString& title, const QString& body);

}  // namespace kes
