#pragma once

#include "expr/clsParse.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

namespace kes {

class RichTextView;

// The calculator: one expression of the equation language at a time, its answer in a chosen
// number pattern, and optionally stored under a variable name ("x = 2*3") that later
// expressions use. Beside the answer it keeps a coloured history, the list of variables, the
// answer formats and the language's operators and functions. A window of its own; closing it
// discards the variables and the history.
class frmCal : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStartFormat = 18;  // "#0.########"

    // The answer formats, in the order of cmbformat.
    static const QStringList& answer_formats();

    explicit frmCal(QWidget* parent = nullptr);  // Form_Load

    const QString& current_format() const { return current_format_; }
    bool expression_changed() const { return expression_changed_; }
    // The rich-text body of every calculation since the history was last cleared.
    const QString& history_body() const { return history_body_; }

    // ---- Controls
    QTextEdit* const txtExpression;
    QPushButton* const cmdCalculate;
    QPushButton* const cmdCleanExpr;
    QLineEdit* const txtAnswer;
    QCheckBox* const chkMore;
    QCheckBox* const chkOnTop;
    QPushButton* const cmdExit;
    QTabWidget* const tabMore;
    RichTextView* const txtHistory;
    QPushButton* const cmdCopy;
    QPushButton* const cmdCopyAll;
    QPushButton* const cmdClearHistory;
    QListWidget* const lstVars;
    QLabel* const lblNum_vars;
    QPushButton* const cmdModifyVar;
    QPushButton* const cmdDeleteVar;
    QComboBox* const cmbformat;
    QRadioButton* const optReturnLineFeed;
    QRadioButton* const optReturnSolve;
    QPushButton* const cmdFont;
    QCheckBox* const chkWordWrap;
    QListWidget* const lstFuncs;

    // ---- Event handlers
    void cmdCalculate_Click();
    void cmdCleanExpr_Click();
    void cmbformat_Click();
    void cmdDeleteVar_Click();
    void cmdModifyVar_Click();
    void lstFuncs_DblClick();
    void cmdCopy_Click();
    void cmdCopyAll_Click();
    void cmdClearHistory_Click();
    void chkWordWrap_Click();
    void cmdFont_Click();
    void chkMore_Click();
    void chkOnTop_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    QWidget* build_history_page();
    QWidget* build_variables_page();
    QWidget* build_options_page();
    QWidget* build_rules_page();
    void init_lists();

    void calculate();
    // True when the expression tokenizes and parses (a failure after that is one of evaluation).
    static bool parses(const QString& expression);
    bool check_expression(const QString& expression);
    void store_variable(const QString& name, double value);
    void append_history(const QString& expression_text, const QString& answer_text);
    void show_variable_count();
    void txtExpression_Change();

    clsParse calc_parser_;
    QString current_format_;
    bool expression_changed_ = false;
    QString history_body_;
    // The history box shows history_body_ (not the plain text a modification leaves), so the
    // next entry can be added to it alone.
    bool history_shows_body_ = true;
};

}  // namespace kes
