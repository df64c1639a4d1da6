#include "tools/frmCal.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/Pictures.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/frmMDIKestrane.h"
#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "platform/AlwaysOnTop.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/KeyCodes.h"
#include "platform/MsgBox.h"
#include "platform/RichTextView.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "tools/ToolControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

constexpr int kStartHeight = 2500;  // twips
constexpr int kMinHeight = 2250;    // without the extra panel
constexpr int kMinHeightWithPanel = 5290;
constexpr int kMinWidth = 5325;
constexpr int kPanelHeight = 3040;
constexpr int kF5 = 116;

// The expression as the history shows it: operators in dark blue, parentheses in red. The
// rest is the user's text, escaped so that it cannot break the document.
QString history_markup(const QString& expression)
{
    QString marked;
    QString plain;
    const auto flush = [&] {
        marked += rtf_escape(plain);
        plain.clear();
    };
    for (const QChar c : expression) {
        if (QStringLiteral("+-/*^").contains(c)) {
            flush();
            marked += QStringLiteral("{\\cf1 ") + c + u'}';
        } else if (c == u')' || c == u'(') {
            flush();
            marked += QStringLiteral("{\\cf7 ") + c + u'}';
        } else {
            plain += c;
        }
    }
    flush();
    return marked;
}

// The history document around a body of entries: Courier New (font 6) throughout.
QString history_document(const QString& body) { return rtf_document(QStringLiteral("\\f6 ") + body); }

// The answer in the chosen format. A fixed format ("#0.##", "0.000") would write a number from
// 1E+15 up with all its hundreds of digits, and one below 1E-08 as 0 without its sign: those are
// shown in the exponent form instead.
QString answer_text(double value, const QString& format)
{
    const double a = std::fabs(value);
    const bool fixed = !format.contains(u'E') && !format.contains(u'e');
    if (fixed && a != 0 && std::isfinite(a) && (a >= 1e15 || a < 1e-8)) return number_text(value);
    return format_pattern(value, format);
}

// A variable line is the name, " = " and the value's text.
QString name_part(const QString& line) { return line.section(u'=', 0, 0).trimmed(); }
QString value_part(const QString& line) { return line.section(u'=', 1).trimmed(); }

// The selected line of a list; nullptr when none is.
QListWidgetItem* selected_line(const QListWidget& list)
{
    QListWidgetItem* line = list.currentItem();
    return line && line->isSelected() ? line : nullptr;
}

// A page of a box that takes the room, with a column of controls at its right.
QWidget* page_with_column(QWidget* box, QVBoxLayout* column)
{
    auto* page = new QWidget;
    column->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(box, 1);
    layout->addLayout(column);
    return page;
}

}  // namespace

const QStringList& frmCal::answer_formats()
{
    static const QStringList formats{
        "0",          "0.0",        "0.00",        "0.000",        "0.0000",         "0.00000",
        "0.000000",   "0.0000000",  "0.00000000",  "#.#",          "#0.#",           "#0.#",
        "#0.##",      "#0.###",     "#0.####",     "#0.#####",     "#0.######",      "#0.#######",
        "#0.########", "0.00E+00",  "0.000E+00",   "0.000#E+00",   "0.000##E+00",    "0.000###E+00",
        "0.0000###E+00", "0.00000###E+000",
    };
    return formats;
}

frmCal::frmCal(QWidget* parent)
    : QWidget(parent, Qt::Window),
      txtExpression(new QTextEdit),
      cmdCalculate(new QPushButton),
      cmdCleanExpr(new QPushButton),
      txtAnswer(new QLineEdit),
      chkMore(new QCheckBox(QStringLiteral("&More"))),
      chkOnTop(new QCheckBox(QStringLiteral("On Top"))),
      cmdExit(new QPushButton(QStringLiteral("E&xit"))),
      tabMore(new QTabWidget),
      txtHistory(new RichTextView),
      cmdCopy(new QPushButton(QStringLiteral("Copy"))),
      cmdCopyAll(new QPushButton(QStringLiteral("Copy All"))),
      cmdClearHistory(new QPushButton(QStringLiteral("Clear"))),
      lstVars(new QListWidget),
      lblNum_vars(new QLabel(QStringLiteral("0"))),
      cmdModifyVar(new QPushButton(QStringLiteral("Modify"))),
      cmdDeleteVar(new QPushButton(QStringLiteral("Delete"))),
      cmbformat(new QComboBox),
      optReturnLineFeed(new QRadioButton(QStringLiteral("Line Feed"))),
      optReturnSolve(new QRadioButton(QStringLiteral("Solve"))),
      cmdFont(new QPushButton(QStringLiteral("Change Font..."))),
      chkWordWrap(new QCheckBox(QStringLiteral("Word Wrap"))),
      lstFuncs(new QListWidget)
{
    setAttribute(Qt::WA_DeleteOnClose);  // variables and history go with the window
    setWindowTitle(QStringLiteral("Calculator"));
    build_controls();
    if (tool_alone_start()) end_program_when_closed(*this);

    // Form_Load
    randomize_rand();  // rand draws other numbers in every run
    tabMore->hide();
    // In today's fonts the strip's controls need more than the design's widths: the window never
    // gets narrower than they need, so none is drawn over another.
    tabMore->setCurrentIndex(0);
    init_lists();
    // So does the hidden panel's: More shows its pages whole, the rules' longest line and every
    // function name included.
    lstFuncs->setMinimumWidth(lstFuncs->sizeHintForColumn(0) + 2 * lstFuncs->frameWidth() +
                              lstFuncs->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QMargins margins = layout()->contentsMargins();
    const int strip_width = std::max(layout()->minimumSize().width(),
                                     tabMore->minimumSizeHint().width() + margins.left() + margins.right());
    setMinimumSize(std::max(twips_to_pixels(kMinWidth), strip_width), twips_to_pixels(kMinHeight));
    resize(std::max(twips_to_pixels(7200), strip_width), twips_to_pixels(kStartHeight));
    current_format_ = cmbformat->currentText();
    // Connected only now: filling the lists is no change of the expression.
    connect(txtExpression, &QTextEdit::textChanged, this, &frmCal::txtExpression_Change);
    connect(cmbformat, &QComboBox::activated, this, &frmCal::cmbformat_Click);
}

// ---- Building

void frmCal::build_controls()
{
    const QFont courier = courier_new();
    for (QWidget* w : {static_cast<QWidget*>(txtExpression), static_cast<QWidget*>(txtAnswer),
                       static_cast<QWidget*>(txtHistory), static_cast<QWidget*>(lstVars),
                       static_cast<QWidget*>(lstFuncs)})
        w->setFont(courier);
    txtExpression->setAcceptRichText(false);
    txtExpression->setTabChangesFocus(true);
    txtAnswer->setReadOnly(true);
    txtAnswer->setMinimumWidth(twips_to_pixels(2400));
    cmdCalculate->setIcon(frmMDIKestrane::imlToolbar(QStringLiteral("calc")));
    cmdCalculate->setToolTip(QStringLiteral("Solve expression (F5)"));
    cmdCleanExpr->setIcon(standard_picture(QStyle::SP_DialogResetButton));
    cmdCleanExpr->setToolTip(QStringLiteral("Clear expression"));
    chkMore->setToolTip(QStringLiteral("Provides listing of calculations, variables, and options"));
    chkOnTop->setToolTip(QStringLiteral("Maintain calculator window visible"));

    auto* picFrame = new QHBoxLayout;
    picFrame->addWidget(cmdCalculate);
    picFrame->addWidget(cmdCleanExpr);
    picFrame->addWidget(new QLabel(QStringLiteral("Solution")));
    picFrame->addWidget(txtAnswer, 1);
    picFrame->addWidget(chkMore);
    picFrame->addWidget(chkOnTop);
    picFrame->addWidget(cmdExit);

    tabMore->addTab(build_history_page(), QStringLiteral("History"));
    tabMore->addTab(build_variables_page(), QStringLiteral("Variables"));
    tabMore->addTab(build_options_page(), QStringLiteral("Options"));
    tabMore->addTab(build_rules_page(), QStringLiteral("Rules"));
    tabMore->setFixedHeight(twips_to_pixels(kPanelHeight));

    // The expression box takes whatever height the window has beyond the strip and the panel.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter algebraic expression")));
    layout->addWidget(txtExpression, 1);
    layout->addLayout(picFrame);
    layout->addWidget(tabMore);

    connect(cmdCalculate, &QPushButton::clicked, this, &frmCal::cmdCalculate_Click);
    connect(cmdCleanExpr, &QPushButton::clicked, this, &frmCal::cmdCleanExpr_Click);
    connect(chkMore, &QCheckBox::clicked, this, &frmCal::chkMore_Click);
    connect(chkOnTop, &QCheckBox::clicked, this, &frmCal::chkOnTop_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdCopy, &QPushButton::clicked, this, &frmCal::cmdCopy_Click);
    connect(cmdCopyAll, &QPushButton::clicked, this, &frmCal::cmdCopyAll_Click);
    connect(cmdClearHistory, &QPushButton::clicked, this, &frmCal::cmdClearHistory_Click);
    connect(cmdModifyVar, &QPushButton::clicked, this, &frmCal::cmdModifyVar_Click);
    connect(cmdDeleteVar, &QPushButton::clicked, this, &frmCal::cmdDeleteVar_Click);
    connect(cmdFont, &QPushButton::clicked, this, &frmCal::cmdFont_Click);
    connect(chkWordWrap, &QCheckBox::clicked, this, &frmCal::chkWordWrap_Click);
    connect(lstFuncs, &QListWidget::itemDoubleClicked, this, &frmCal::lstFuncs_DblClick);
    // Form_KeyUp sees every key of the window; the boxes also answer keys of their own.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

QWidget* frmCal::build_history_page()
{
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdCopyAll);
    buttons->addWidget(cmdClearHistory);
    return page_with_column(txtHistory, buttons);
}

QWidget* frmCal::build_variables_page()
{
    lstVars->setSortingEnabled(true);
    lblNum_vars->setToolTip(QStringLiteral("Number of variables defined"));
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("n =")));
    count->addWidget(lblNum_vars, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(count);
    column->addWidget(cmdModifyVar);
    column->addWidget(cmdDeleteVar);
    return page_with_column(lstVars, column);
}

QWidget* frmCal::build_options_page()
{
    auto* page = new QWidget;
    auto* returns = new QGroupBox(QStringLiteral("Return used for "));
    auto* return_layout = new QVBoxLayout(returns);
    return_layout->addWidget(optReturnLineFeed);
    return_layout->addWidget(optReturnSolve);
    optReturnSolve->setChecked(true);
    chkWordWrap->setChecked(true);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Numeric format")), 0, 0);
    layout->addWidget(cmbformat, 1, 0);
    layout->addWidget(returns, 0, 1, 3, 1);
    layout->addWidget(cmdFont, 2, 0);
    layout->addWidget(chkWordWrap, 3, 0);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget* frmCal::build_rules_page()
{
    auto* page = new QWidget;
    lstFuncs->setSortingEnabled(true);
    const auto fixed = [](const char* text) {
        auto* label = new QLabel(QLatin1String(text));
        label->setFont(courier_new());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    auto* rules = new QVBoxLayout;
    rules->addWidget(new QLabel(QStringLiteral("Operators")));
    rules->addWidget(fixed(" +  -  *  /  ^  and  or"));
    rules->addWidget(new QLabel(QStringLiteral("Comparison operators")));
    rules->addWidget(fixed(" >   <   ==   >=   <=   <>  "));
    rules->addWidget(new QLabel(QStringLiteral("If-then-else structure:")));
    rules->addWidget(fixed(" if (condition) then (expression 1) else (expression 2)"));
    rules->addStretch();
    auto* functions = new QVBoxLayout;
    functions->addWidget(new QLabel(QStringLiteral("Legal functions:")));
    functions->addWidget(lstFuncs, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(rules, 1);
    layout->addLayout(functions);
    return page;
}

void frmCal::init_lists()
{
    for (const QString& piece : QString::fromLatin1(function_list.data(), function_list.size()).split(u' '))
        if (!piece.trimmed().isEmpty()) lstFuncs->addItem(piece + QStringLiteral("()"));
    cmbformat->addItems(answer_formats());
    cmbformat->setCurrentIndex(kStartFormat);
}

// ---- Keys

bool frmCal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && key_code(static_cast<QKeyEvent*>(event)) == kF5) {
        cmdCalculate_Click();  // Form_KeyUp
        return true;
    }
    const int typed = typed_char_of(event);
    if (watched == txtExpression && typed == 13 && optReturnSolve->isChecked()) {
        cmdCalculate_Click();
        return true;
    }
    if (typed == 3 && (watched == txtHistory || watched == txtAnswer)) {
        // Nothing selected, nothing copied: the clipboard keeps what it holds.
        const QString selected = watched == txtHistory ? with_crlf_line_ends(txtHistory->selected_text())
                                                       : txtAnswer->selectedText();
        if (!selected.isEmpty()) clipboard().set_text(selected);
        return true;
    }
    return false;
}

// ---- Calculation

void frmCal::cmdCalculate_Click()
{
    try {
        calculate();
    } catch (const std::exception& failure) {
        const auto* error = dynamic_cast<const RuntimeError*>(&failure);
        guide_message(QStringLiteral("Internal Error trapped (%1)\r%2")
                          .arg(error ? error->number() : 0)
                          .arg(QString::fromUtf8(failure.what())));
    }
}

void frmCal::calculate()
{
    if (!expression_changed_) return;  // F5 twice adds one history entry
    const QString text = normalize_spaces(txtExpression->toPlainText());
    QString name;
    QString expression = text.trimmed();
    if (const qsizetype equals = text.indexOf(u'='); equals >= 0) {
        name = text.left(equals).trimmed();
        expression = text.mid(equals + 1).trimmed();
        // Not a name: the "=" is part of the expression ("2*3 = 6"), and the checker says why
        // it cannot stand there.
        if (!name.isEmpty() && !is_valid_variable_name(name.toStdString())) {
            expression = text;
            name.clear();
        }
    }
    if (!check_expression(expression)) return;

    bool ok = false;
    std::string message;
    double value = 0;
    calc_parser_.Solve_expression(expression.toStdString(), ok, message, value);
    if (!ok) {
        // The box names the stage that failed: reading the expression, or working it out.
        msg_box(QString::fromStdString(message), MsgIcon::Critical,
                parses(expression) ? QStringLiteral("Expression evaluation error")
                                   : QStringLiteral("Expression Parsing Error"));
        return;
    }
    txtAnswer->setText(answer_text(value, current_format_));
    append_history(text, txtAnswer->text());
    expression_changed_ = false;
    if (!name.isEmpty()) store_variable(name, value);
}

bool frmCal::parses(const QString& expression)
{
    TokenList tokens;
    ParseTree tree;
    std::string message;
    tokenize(expression.toStdString(), tokens);
    parse_tokens(1, tree, tokens, message);
    return message.empty();
}

bool frmCal::check_expression(const QString& expression)
{
    int var_count = 0;
    std::vector<std::string> var_names;
    bool ok = false;
    std::string message;
    check_syntax(expression.toStdString(), var_count, var_names, ok, message, calc_parser_, true);
    if (!ok) guide_message(QString::fromStdString(message), MsgIcon::Exclamation);
    return ok;
}

void frmCal::store_variable(const QString& name, double value)
{
    const std::string key = name.toStdString();
    bool found = false;
    calc_parser_.get_var(key, found);
    if (found) {
        calc_parser_.Remove_var(key);
        for (int row = 0; row < lstVars->count(); ++row) {
            if (name_part(lstVars->item(row)->text()) == name) {
                delete lstVars->takeItem(row);
                break;
            }
        }
    }
    if (!calc_parser_.Add_new_var(key, value)) {
        msg_box(QStringLiteral("Variable not added."), MsgIcon::Critical, QStringLiteral("Kestrane Guide"));
        return;
    }
    lstVars->addItem(name + QStringLiteral(" = ") + format_number(value));
    show_variable_count();
}

void frmCal::show_variable_count() { lblNum_vars->setText(QString::number(calc_parser_.count_variables())); }

void frmCal::append_history(const QString& expression_text, const QString& answer_text)
{
    const QString entry = QStringLiteral("{\\cf3\\f2\\b > }") + history_markup(expression_text) +
                          QStringLiteral("{\\par }{\\cf6\\tab  = ") + answer_text + u'}';
    const bool first = history_body_.isEmpty();
    if (!first) history_body_ += QStringLiteral("{\\par }");
    history_body_ += entry;
    // Reading a long history again for every entry would cost more than the calculation.
    if (first || !history_shows_body_)
        txtHistory->set_rtf(history_document(history_body_));
    else
        txtHistory->append_rtf(history_document(history_body_), history_document(entry));
    history_shows_body_ = true;
    txtHistory->moveCursor(QTextCursor::End);
    txtHistory->viewport()->update();
}

void frmCal::txtExpression_Change()
{
    expression_changed_ = true;
    txtAnswer->clear();
}

void frmCal::cmdCleanExpr_Click() { txtExpression->clear(); }

void frmCal::cmbformat_Click()
{
    current_format_ = cmbformat->currentText();
    expression_changed_ = true;
}

// ---- Variables

void frmCal::cmdDeleteVar_Click()
{
    QListWidgetItem* line = selected_line(*lstVars);
    if (!line) return;
    const QString name = name_part(line->text());
    const MsgResult answer =
        msg_box(QStringLiteral("Are you sure you want to remove the variable '") + name + QStringLiteral("' ?"),
                MsgIcon::Question, QStringLiteral("Kestrane Guide"), MsgButtons::YesNo, 2);
    if (answer != MsgResult::Yes) return;
    if (!calc_parser_.Remove_var(name.toStdString())) {
        msg_box(QStringLiteral("Variable not removed.") + name, MsgIcon::Critical, QStringLiteral("Kestrane"));
        return;
    }
    delete line;
    show_variable_count();
    expression_changed_ = true;
}

void frmCal::cmdModifyVar_Click()
{
    if (lstVars->count() == 0) return;
    if (!selected_line(*lstVars)) lstVars->setCurrentRow(0);
    QListWidgetItem* line = selected_line(*lstVars);
    if (!line) return;
    const QString name = name_part(line->text());
    // The list shows the value in ten characters; the box proposes all of it, so that OK without
    // a change leaves the variable as it is.
    bool found = false;
    const double current = calc_parser_.get_var(name.toStdString(), found);
    const std::optional<QString> answer = ask_until_accepted(
        QStringLiteral("Enter new value for ") + name, QStringLiteral("Modify Variable Value"),
        found ? full_number_text(current) : value_part(line->text()), [&](const QString& text) {
            // "3,26" is not 3: the variable keeps its value, and the user is told why.
            if (is_numeric_text(text)) return true;
            guide_message(
                field_number_refusal(name + QStringLiteral(" keeps its value: the new value must be a number."), text),
                MsgIcon::Exclamation);
            return false;
        });
    if (!answer) return;  // Cancel
    const QString& reply = *answer;

    const double value = leading_number(reply);
    delete line;
    lstVars->addItem(name + QStringLiteral(" = ") + reply.trimmed());
    calc_parser_.modify_add_var_value(name.toStdString(), value);
    txtAnswer->clear();
    // The new value is noted in plain text; the colours come back with the next calculation,
    // which shows the history from its body again, without this note.
    QString history = txtHistory->plain_text();
    if (!history.isEmpty()) history += QStringLiteral("\r\n");
    history += name + QStringLiteral("\r\n        = ") + answer_text(value, current_format_);
    txtHistory->set_plain_text(history);
    history_shows_body_ = false;
    expression_changed_ = true;
}

// ---- Functions, copies, options

void frmCal::lstFuncs_DblClick()
{
    const QListWidgetItem* function = lstFuncs->currentItem();
    if (!function) return;
    const QString item = function->text();
    const int caret = txtExpression->textCursor().selectionStart();  // a selection stays
    const QString text = txtExpression->toPlainText();
    txtExpression->setPlainText(text.left(caret) + item + text.mid(caret));
    QTextCursor between = txtExpression->textCursor();
    between.setPosition(caret + static_cast<int>(item.size()) - 1);  // between the parentheses
    txtExpression->setTextCursor(between);
    txtExpression->setFocus();
}

void frmCal::cmdCopy_Click()
{
    // With nothing chosen in the history the button copies the answer, rather than emptying the
    // clipboard.
    QString text = with_crlf_line_ends(txtHistory->selected_text());
    if (text.isEmpty()) text = txtAnswer->text().trimmed();
    if (!text.isEmpty()) clipboard().set_text(text);
}

void frmCal::cmdCopyAll_Click() { clipboard().set_text(with_crlf_line_ends(txtHistory->plain_text())); }

void frmCal::cmdClearHistory_Click()
{
    txtHistory->set_rtf(QString());
    history_body_.clear();
    history_shows_body_ = true;
}

void frmCal::chkWordWrap_Click()
{
    txtExpression->setLineWrapMode(chkWordWrap->isChecked() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void frmCal::cmdFont_Click()
{
    QFont font = txtExpression->font();
    dialogs().choose_font(font, QString());  // a cancelled dialog leaves the font as it was
    for (QWidget* w : {static_cast<QWidget*>(txtExpression), static_cast<QWidget*>(lstFuncs),
                       static_cast<QWidget*>(txtHistory), static_cast<QWidget*>(lstVars),
                       static_cast<QWidget*>(txtAnswer)})
        w->setFont(font);
    // The history's own text takes the font too, until the next calculation shows the history
    // from its body again.
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    QTextCursor all(txtHistory->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    history_shows_body_ = false;
}

void frmCal::chkMore_Click()
{
    const bool more = chkMore->isChecked();
    // The expression box keeps its height: the window grows or shrinks by the panel.
    const int panel = tabMore->height() + layout()->spacing();
    const int new_height = more ? height() + panel : height() - panel;
    setMinimumHeight(twips_to_pixels(more ? kMinHeightWithPanel : kMinHeight));
    tabMore->setVisible(more);
    resize(width(), new_height);
    txtHistory->moveCursor(QTextCursor::End);
}

void frmCal::chkOnTop_Click() { put_always_on_top(*this, chkOnTop->isChecked()); }

}  // namespace kes
