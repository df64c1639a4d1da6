#pragma once

#include "expr/ExprProgram.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kes {

class Grid;

// The text a formula cell shows where its evaluation failed.
inline const QString kFormulaErrorText = QStringLiteral("$Err!");

// A computed value as a formula cell shows it: format_number_digits without its blanks.
QString formula_cell_text(double value, int digits);

// What a formula cell that holds text shows with digits digits: the number the text is, written
// by formula_cell_text; nothing when the text is no number ("$Err!", an empty cell) or already
// shows it so.
std::optional<QString> formula_cell_text_of(QAnyStringView text, int digits);

// The column names of a table: names[c] is the header text of column c; names[0] is unused.
QStringList header_names(const Grid& grid);

// One formula evaluated row by row with every reference to a column put in as the text of that
// row's cell in parentheses: the way a row's formula cells are recomputed after an edit, and the
// way the column-definition dialog computes a column. The rules are those of text substitution:
// for each column in turn whose name occurs anywhere in the text (also inside a longer name),
// an empty cell makes the row's result empty, else every whole-word occurrence of the name
// becomes "(" cell text ")". A referenced cell that is no number ("3,26", "2*3") makes the row
// fail, as it does where the whole table is recomputed. An empty name occurs nowhere.
//
// The substitution is worked out once, with a number standing for every cell; a row whose
// referenced cells are plain numbers is then computed from a tree parsed once, with the numbers
// given by slot. Any other row, and every row when a column name could be mistaken for part of
// a number's exponent, is substituted as text and evaluated whole. Both give the same result.
class SubstitutedFormula {
public:
    SubstitutedFormula(const QString& formula, const QStringList& names);
    ~SubstitutedFormula();
    SubstitutedFormula(const SubstitutedFormula&) = delete;
    SubstitutedFormula& operator=(const SubstitutedFormula&) = delete;

    // True when made for this formula and the column names grid has now.
    bool made_for(const QString& formula, const Grid& grid) const;
    const QString& formula() const { return formula_; }

    enum class Outcome {
        EmptyReference,  // a referenced cell of the row is empty
        OwnNameLeft,     // the substituted text still holds the name asked about
        Value,
        Failed,          // the substituted text does not evaluate
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        double value = 0.0;
    };

    // The formula for row of grid. With own_name not empty, a substituted text that still
    // contains own_name is not evaluated (OwnNameLeft).
    Result evaluate(const Grid& grid, int row, const QString& own_name = {});

    // What evaluate gives for each row of grid (indexed by row), for the rows whose referenced
    // cells are empty or plain numbers, worked out at once with the numbers evaluated in columns;
    // nullopt for every row that must have its texts substituted, and for every row when the
    // formula draws from rand, so that evaluate computes those in their turn among the rows.
    std::vector<std::optional<Result>> evaluate_rows(const Grid& grid, const QString& own_name = {});

private:
    Result evaluate_as_text(const Grid& grid, int row, const QString& own_name);
    bool own_name_left(const QString& own_name);

    QString formula_;
    QStringList names_;
    // The columns whose names the substitution meets, in its order, and what stands in for them.
    std::vector<int> referenced_;
    bool by_slots_ = false;
    bool parsed_ = false;        // the prepared tree parsed (else every filled row fails)
    bool own_name_checked_ = false;
    QString own_name_;           // the name the last containment answer is for
    bool own_name_left_ = false;
    QString substituted_;        // the text with "0" for every referenced cell
    ParseTree tree_;
    clsParse slots_;             // one variable per referenced column
    std::vector<int> slot_of_;   // slot of referenced_[k]
    ExprProgram program_;        // tree_ compiled for slots_, at the first evaluation by slots
    clsParse empty_;             // evaluates whole texts: no variables
};

// The prepared formulas of one table's columns, each kept while its formula and the column names
// stay as they were.
class FormulaCache {
public:
    FormulaCache();
    ~FormulaCache();
    SubstitutedFormula& get(int col, const QString& formula, const Grid& grid);

    // While a batch lives (a paste, a cut, a column computed), the column names cannot change:
    // each prepared formula compares them once, not at every cell.
    class Batch {
    public:
        explicit Batch(FormulaCache& cache) : cache_(cache) { cache_.batch_ = ++cache_.last_batch_; }
        ~Batch() { cache_.batch_ = 0; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        FormulaCache& cache_;
    };

private:
    struct Entry {
        std::unique_ptr<SubstitutedFormula> formula;
        int checked_in_batch = 0;
    };
    std::vector<Entry> columns_;
    int batch_ = 0;       // the batch running; 0 for none
    int last_batch_ = 0;
};

// Recomputes every formula cell of grid: in each row the numeric cells of plain columns define
// variables named by their headers, and the formula columns are computed left to right, each
// defining its own name with its unrounded value. An empty formula cell stays empty; a
// reference to a right-hand formula column, an empty or non-numeric plain cell or a failed
// formula cell gives "$Err!". formulas[c] is column c's formula (entries beyond the vector are
// plain); a formula column is one whose formula has more than blanks.
void recalculate_formula_cells(Grid& grid, const std::vector<QString>& formulas, int digits);

// Tests compare the prepared evaluations with the plain ones: with true, every formula is
// evaluated from its whole text, row by row.
void use_text_evaluation_only(bool on);

}  // namespace kes
