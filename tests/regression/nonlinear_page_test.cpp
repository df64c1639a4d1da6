// The nonlinear regression page: the model dialog and the analysis of the model, the guess grid's
// keys, the run's refusals and failures, and its report, graphs and model column.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "app/basGeneral_Lib.h"
#include "regression/RegressionStatistics.h"
#include "regression/frmREGnlr.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/regression/regression_ui_support.h"

namespace {

using kes::frmREGnlr;

class NonlinearPage : public RegressionWindowTest {
protected:
    // Columns t and y with y = 5 exp(-0.3 t) at t = 0, 0.5, ..., and the empty column m.
    void exponential_table(int points = 12)
    {
        QStringList t, y;
        for (int i = 0; i < points; ++i) {
            t << kes::number_text(0.5 * i);
            y << kes::number_text(5 * std::exp(-0.3 * 0.5 * i));
        }
        table({"t", "y", "m"}, {t, y, {}});
        show_tab(1);
        part->sstReg->setCurrentIndex(2);
    }

    // The rows of the report's parameter table: name, guess, value and half-width as shown.
    std::map<QString, QStringList> report_parameters() const
    {
        std::map<QString, QStringList> rows;
        if (reports().isEmpty())
            return rows;
        const QString rtf = reports().last()->txtSolution->rtf_text();
        for (int r = 1; r < window->grdNlrGuess->Rows(); ++r) {
            const QString name = window->grdNlrGuess->TextMatrix(r, 0);
            for (const QString& line : rtf.split(QStringLiteral("\\par "))) {
                const QStringList fields = line.simplified().split(u' ');
                if (fields.size() == 4 && fields[0] == name)
                    rows[name] = fields;
            }
        }
        return rows;
    }

    // Runs the model on the data from the guesses by the method, after a clean slate of boxes.
    void run_fit(const std::vector<double>& xs, const std::vector<double>& ys, const QString& model,
                 const std::vector<double>& start, int method)
    {
        qDeleteAll(reports());
        QStringList x, y, g;
        for (const double v : xs) x << kes::full_number_text(v);
        for (const double v : ys) y << kes::full_number_text(v);
        for (const double v : start) g << kes::full_number_text(v);
        kes::Grid* grid = window->grdMain;
        if (grid->Rows() < x.size() + 2)
            grid->setRows(static_cast<int>(x.size()) + 2);
        for (int r = 1; r < grid->Rows(); ++r)
            for (const int c : {1, 2})
                grid->setTextMatrix(r, c, QString());
        table({"x", "y"}, {x, y});
        show_tab(1);
        part->sstReg->setCurrentIndex(2);
        enter_model(QStringLiteral("y"), model);
        guesses(g);
        part->cmbNLRMethod->setCurrentIndex(method);
        part->chkReport->setChecked(true);
        part->chkGraph->setChecked(false);
        part->chkResiduals->setChecked(false);
        part->chkAddModelCol->setChecked(false);
        dialogs.messages.clear();
        window->cmdSolve_Click();
    }

    QStringList grid_rows() const
    {
        QStringList rows;
        for (int r = 1; r < window->grdNlrGuess->Rows(); ++r)
            rows << window->grdNlrGuess->TextMatrix(r, 0) + u'=' + window->grdNlrGuess->TextMatrix(r, 1);
        return rows;
    }
};

TEST_F(NonlinearPage, TheDialogEntersAndAnalysesTheModel)
{
    exponential_table();
    ASSERT_TRUE(with_dialog<frmREGnlr>([this] { part->cmdEnterNLR_Click(); }, [&](frmREGnlr& d) {
        EXPECT_EQ(items(d.cmbDepVar), (QStringList{"t", "y"}));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Nonlinear Regression"));
        d.cmbDepVar->setCurrentText(QStringLiteral("y"));
        d.txtModel->setText(QStringLiteral("exp(a +  b/t)\t+ c"));
        d.cmdDone_Click();
    }));
    EXPECT_EQ(window->txtNoneLinearModel->text(), QStringLiteral("y = exp(a + b/t) + c"));
    EXPECT_EQ(window->model_params, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(window->model_indep_vars, QStringList{"t"});
    EXPECT_EQ(grid_rows(), (QStringList{"a=", "b=", "c="}));
    EXPECT_EQ(part->lblModelVars->text(), QStringLiteral("a, b, c"));
    EXPECT_EQ(part->lblnDependentVars->text(), QStringLiteral("t"));
    EXPECT_EQ(part->lblDependentVar->text(), QStringLiteral("y"));
    EXPECT_FALSE(window->table_saved());

    // Re-entering keeps the guesses of the parameters that remain.
    guesses({"1", "2", "3"});
    ASSERT_TRUE(with_dialog<frmREGnlr>([this] { part->cmdEnterNLR_Click(); }, [&](frmREGnlr& d) {
        EXPECT_EQ(d.cmbDepVar->currentText(), QStringLiteral("y"));
        EXPECT_EQ(d.txtModel->text(), QStringLiteral("exp(a + b/t) + c"));
        d.txtModel->setText(QStringLiteral("a/t + k"));
        d.cmdDone_Click();
    }));
    EXPECT_EQ(grid_rows(), (QStringList{"a=1", "k="}));

    // Opening a table empties the window's model; the tab's summaries follow when next shown.
    window->txtNoneLinearModel->clear();
    window->model_params.clear();
    window->model_indep_vars.clear();
    show_tab(0);
    window->invalidate_tab_setup(true);
    show_tab(1);
    EXPECT_EQ(part->lblModelVars->text(), QStringLiteral("unknown"));
    EXPECT_EQ(part->lblnDependentVars->text(), QStringLiteral("unknown"));
    EXPECT_EQ(part->lblDependentVar->text(), QStringLiteral("unknown"));
}

TEST_F(NonlinearPage, ATableFileBringsItsModelAndTheGuessesOfItsParameters)
{
    // The stored guess of q, no longer a parameter, is dropped; b has none.
    window->file_open(true, write_temp_file("decay.kes", "Decay\r\n3  2 \r\nx\ty\r\n0\t7\r\n1\t5.2\r\n2\t4.1\r\n*\r\n"
                                                         "y = a*exp(b*x) + c\r\na=2\tq=9\tc=3\r\n"));
    show_tab(1);
    EXPECT_EQ(grid_rows(), (QStringList{"a=2", "b=", "c=3"}));
    EXPECT_EQ(window->model_indep_vars, QStringList{"x"});
    EXPECT_EQ(part->lblModelVars->text(), QStringLiteral("a, b, c"));
    EXPECT_EQ(part->lblnDependentVars->text(), QStringLiteral("x"));
    EXPECT_EQ(part->lblDependentVar->text(), QStringLiteral("y "));  // as the file has it before "="
}

TEST_F(NonlinearPage, TheDialogRefusesBadModelsAndStaysOpen)
{
    exponential_table();
    const struct {
        const char* dependent;
        const char* model;
        QString message;
    } cases[] = {
        {"t", "a * (y", QString()},  // the checker's own message, whatever it says
        {"t", "a * ty", QStringLiteral("Dependent variable can not be part of the model text (t).")},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        ASSERT_TRUE(with_dialog<frmREGnlr>([this] { part->cmdEnterNLR_Click(); }, [&](frmREGnlr& d) {
            d.cmbDepVar->setCurrentText(QLatin1String(c.dependent));
            d.txtModel->setText(QLatin1String(c.model));
            d.cmdDone_Click();
            EXPECT_TRUE(d.isVisible()) << c.model;
            d.cmdClear_Click();
            EXPECT_EQ(d.txtModel->text(), QString());
        }));
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.model;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.messages[0].text, c.message);
        }
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
        EXPECT_EQ(window->txtNoneLinearModel->text(), QString());
    }

    // The model check on its own, as the syntax check lets no blank model reach it.
    frmREGnlr dialog;
    dialog.cmbDepVar->addItem(QStringLiteral("y"));
    dialog.txtModel->setText(QStringLiteral("   "));
    bool ok = true;
    dialogs.messages.clear();
    dialog.validate_model(false, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(dialogs.messages.empty());
    dialog.validate_model(true, ok);
    EXPECT_EQ(message_texts(), QStringList{"No regression model was entered."});

    // A model whose dependent column is gone opens on the last column.
    window->txtNoneLinearModel->setText(QStringLiteral("gone = a*t"));
    ASSERT_TRUE(with_dialog<frmREGnlr>([this] { part->cmdEnterNLR_Click(); },
                                       [](frmREGnlr& d) { EXPECT_EQ(d.cmbDepVar->currentIndex(), d.cmbDepVar->count() - 1); }));
}

TEST_F(NonlinearPage, GuessCellsKeepWhatIsTypedAndTheRunNamesWhatIsNoNumber)
{
    exponential_table();
    enter_model(QStringLiteral("y"), QStringLiteral("a*exp(-b*t)"));
    kes::Grid* grid = window->grdNlrGuess;
    grid->setRow(1);
    grid->setCol(1);
    const auto type = [this](const char* keys) {
        for (const char* k = keys; *k; ++k) {
            int key = *k == '\n' ? 13 : *k;
            part->grdNlrGuess_KeyPress(key);
            EXPECT_EQ(key, 0);
        }
    };
    window->set_table_saved(true);
    type("1e-5.e+x");
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("1e-5.e+x"));  // as typed, told beside the cell
    EXPECT_FALSE(window->table_saved());
    dialogs.messages.clear();
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{QStringLiteral("Invalid data entry : \rInvalid numeric format for 'a' initial guess\r"
                                                          "<1e-5.e+x> is not a valid number.")});
    EXPECT_TRUE(reports().isEmpty());
    grid->setTextMatrix(1, 1, QStringLiteral("2"));
    window->set_table_saved(true);
    type("E\n");
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_FALSE(window->table_saved());  // from the "E"
    window->set_table_saved(true);
    type("\n");
    EXPECT_TRUE(window->table_saved());  // Enter alone changes nothing

    // A long number widens its column as it is typed, so that none of it is hidden.
    const int width = grid->ColWidth(1);
    grid->setRow(1);
    grid->setTextMatrix(1, 1, QString());
    type("1234567890.1234567890123456789e-123");
    EXPECT_GT(grid->ColWidth(1), width);

    // Back on a guess, the value typed replaces it (4 corrected to 5 is 5); Delete empties the
    // selected guesses as it empties the table's cells.
    grid->setTextMatrix(1, 1, QStringLiteral("4"));
    grid->setRow(2);
    grid->setRow(1);
    type("5");
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("5"));
    grid->setRowSel(2);
    window->set_table_saved(true);
    kes::test::press_key(grid->focusProxy(), Qt::Key_Delete);
    EXPECT_EQ(grid->TextMatrix(1, 1), QString());
    EXPECT_EQ(grid->TextMatrix(2, 1), QString());
    EXPECT_FALSE(window->table_saved());
}

TEST_F(NonlinearPage, RunByLmWithEveryOutput)
{
    exponential_table();
    enter_model(QStringLiteral("y"), QStringLiteral("a*exp(-b*t)"));
    guesses({"1", "0.1"});
    ask_every_output(QStringLiteral("m"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();

    const QString n = QString::number(kes::reg_solution_count);
    EXPECT_EQ(graph_captions(), (QStringList{"Nonlinear Graph, Solution #" + n, "Nonlinear Regression Graph, Solution #" + n,
                                             "Nonlinear Residuals, Solution #" + n}));
    const kes::frmGraph* data = graph("Nonlinear Graph, Solution #" + n);
    EXPECT_EQ(data->state().axis_ticks, 11);
    EXPECT_EQ(data->state().curve_names[2], QStringLiteral("y exp"));
    EXPECT_EQ(data->state().curve_names[3], QStringLiteral("y calc"));
    const kes::frmGraph* parity = graph("Nonlinear Regression Graph, Solution #" + n);
    EXPECT_EQ(parity->state().func_curves[1], QStringLiteral("x"));
    EXPECT_EQ(parity->state().curve_names[1], QStringLiteral("y exp"));
    const kes::frmGraph* residuals = graph("Nonlinear Residuals, Solution #" + n);
    EXPECT_EQ(residuals->state().func_curves[1], QStringLiteral("0"));
    EXPECT_EQ(residuals->state().curve_names[2], QStringLiteral("yexp -ycalc"));

    // The fitted a = 5 and b = 0.3 go into the formula in parentheses.
    const QRegularExpressionMatch formula =
        QRegularExpression(QStringLiteral("^\\(([^()]+)\\)\\*exp\\(-\\(([^()]+)\\)\\*t\\)$"))
            .match(window->get_col_transpose_functions(3).trimmed());
    ASSERT_TRUE(formula.hasMatch()) << window->get_col_transpose_functions(3).toStdString();
    EXPECT_NEAR(formula.captured(1).toDouble(), 5, 1e-9);
    EXPECT_NEAR(formula.captured(2).toDouble(), 0.3, 1e-9);
    EXPECT_EQ(window->grdMain->TextMatrix(1, 3), QStringLiteral("5."));
    EXPECT_EQ(window->grdMain->TextMatrix(13, 3), QString());  // only the rows of the fit
    EXPECT_FALSE(window->table_saved());

    ASSERT_EQ(report_captions(), QStringList{"Nonlinear Report #" + n});
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b\\cf1\\f5\\fs20\\ul Nonlinear regression (L-M) }")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\cf6 y =  a*exp(-b*t)}")));  // the model keeps its leading blank
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Max # iterations = 64\\par ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\f6\\fs18  Sample size  } = 12\\par ")));
    EXPECT_FALSE(rtf.contains(QStringLiteral("Chi-Sq")));
}

TEST_F(NonlinearPage, ModelColumnPutsNegativeValuesInAsOperands)
{
    // y = 3 x^2 at x = -2 .. 2 by mrqmin: a*x^2 at x = -2 must be 12, not a*-2^2 = -12 (or a
    // refusal of a*-2).
    table({"x", "y", "m"}, {{"-2", "-1", "0", "1", "2"}, {"12", "3", "0", "3", "12"}, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("a*x^2 + c*x"));
    guesses({"1", "1"});
    part->cmbNLRMethod->setCurrentIndex(0);
    part->chkAddModelCol->setChecked(true);
    part->cmbModelCol->setCurrentText(QStringLiteral("m"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(column(3, 5), (QStringList{"12.", "3.", "0", "3.", "12."}));
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_TRUE(rtf.contains(QStringLiteral("Chi-Sq")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("Nonlinear regression (mrqmin)")));
}

TEST_F(NonlinearPage, RefusalsBeforeTheFit)
{
    exponential_table(3);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {"no column in the model",
         [this] { enter_model(QStringLiteral("y"), QStringLiteral("a + b")); },
         QStringLiteral("Independent variable/s not specified in the model.")},
        {"no equals sign",
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a*t"));
             window->txtNoneLinearModel->setText(QStringLiteral("a*t"));
         },
         QStringLiteral("The nonlinear model was not entered properly. Use the format: <dep var> = <nonlinear expression>")},
        {"dependent not a column",
         [this] { window->txtNoneLinearModel->setText(QStringLiteral("w = a*t")); },
         QStringLiteral("Y function is not a valid column name.")},
        {"independent column renamed since the model was entered",
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a*t"));
             window->grdMain->setTextMatrix(0, 1, QStringLiteral("time"));
         },
         QStringLiteral("Independent variable t is not a valid column name.")},
        {"fewer points than parameters",
         [this] {
             window->grdMain->setTextMatrix(0, 1, QStringLiteral("t"));
             enter_model(QStringLiteral("y"), QStringLiteral("a*exp(b*t) + c + d"));
         },
         QStringLiteral("Insufficient data sets for regression. Either reduce the number of independent variables or "
                        "add data sets.\rCalculation aborted.")},
        // A cell that holds no number, in an independent or in the dependent column, is named.
        {"a cell of an independent column that is no number",
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a*exp(b*t)"));
             window->grdMain->setTextMatrix(3, 1, QStringLiteral("$Err!"));
         },
         QStringLiteral("Row 3 of column 't' holds \"$Err!\", which is not a number: the regression cannot be run.")},
        {"a cell of the dependent column that is no number",
         [this] {
             window->grdMain->setTextMatrix(3, 1, QStringLiteral("1"));
             window->grdMain->setTextMatrix(3, 2, QStringLiteral("$Err!"));
         },
         QStringLiteral("Row 3 of column 'y' holds \"$Err!\", which is not a number: the regression cannot be run.")},
    };
    for (const Case& c : cases) {
        c.arrange();
        guesses({"1", "1", "1", "1"});
        dialogs.messages.clear();
        window->cmdSolve_Click();
        EXPECT_EQ(message_texts(), QStringList{c.message}) << c.what;
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(NonlinearPage, AFitThatDidNotConvergeSaysSoAndIsNotTakenForTheModel)
{
    // NIST's Eckerle4 by mrqmin: from the far start it wanders off and runs out of iterations;
    // from the near start it converges to the certified values.
    const kes::testing::NistNonlinear eckerle = kes::testing::load_nist_nonlinear("nist_eckerle4.txt", 3);
    QStringList x, y;
    for (int i = 1; i <= eckerle.data.ndata; ++i) {
        x << kes::number_text(eckerle.data.x(i, 1));
        y << kes::number_text(eckerle.data.y(i));
    }
    table({"x", "y", "m"}, {x, y, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("(b1/b2) * exp(-0.5*((x - b3)/b2)^2)"));
    part->cmbNLRMethod->setCurrentIndex(0);
    ask_every_output(QStringLiteral("m"));

    const auto solve_from = [this](const std::vector<double>& start) {
        guesses({kes::number_text(start[0]), kes::number_text(start[1]), kes::number_text(start[2])});
        dialogs.messages.clear();
        part->cmbNLRMethod->setFocus();
        kes::test::press_key(part->cmbNLRMethod, Qt::Key_F5);
    };
    solve_from(eckerle.starts[0]);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // What helps: the values reached as guesses, or more iterations, where the settings window sets them.
    const QString stopped = dialogs.messages[0].text;
    EXPECT_TRUE(stopped.startsWith(QStringLiteral("The nonlinear fit did not converge: the iterations ran out before "
                                                  "it settled. The values where it stopped are not a solution. To go on "
                                                  "from them, enter them as initial guesses (b1 = ")))
        << stopped.toStdString();
    EXPECT_TRUE(stopped.endsWith(QStringLiteral(
        ") and solve again, or allow more iterations (\"Max # iterations\" under Regression > Nonlinear > mrqmin in "
        "File > Setup, now 64).")))
        << stopped.toStdString();
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reports().first()->txtSolution->rtf_text().contains(
        QStringLiteral("{\\cf7  NOTE: The fit did not converge: the iterations ran out before it settled. The values "
                       "below are where it stopped, not a solution. To go on from them, enter them as initial guesses "
                       "and solve again, or allow more iterations (\"Max # iterations\" under Regression > Nonlinear > "
                       "mrqmin in File > Setup, now 64).}\\par ")));
    EXPECT_TRUE(graph_captions().isEmpty());
    EXPECT_EQ(column(3, 2), (QStringList{QString(), QString()}));
    EXPECT_TRUE(window->get_col_transpose_functions(3).isEmpty());

    qDeleteAll(reports());
    solve_from(eckerle.starts[1]);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    EXPECT_FALSE(reports().first()->txtSolution->rtf_text().contains(QStringLiteral("did not converge")));
    EXPECT_EQ(graph_captions().size(), 3);
    EXPECT_FALSE(window->get_col_transpose_functions(3).isEmpty());
}

TEST_F(NonlinearPage, AnEasyFitByTheDefaultMethodIsShownAsTheSolution)
{
    // The first of the easy fits, a*e^(b*x), typed with e written out and guessed a = 1, b = 0.3:
    // L-M reaches its minimum and the tab shows it. Before, its relative step of 1 % held it just
    // outside the minimum check, and the tab called the answer a failure.
    const kes::testing::EasyFit easy = kes::testing::easy_fits().front();
    ASSERT_EQ(easy.model, "a*exp(b*x)");
    QStringList x, y;
    for (int i = 1; i <= easy.data.ndata; ++i) {
        x << kes::number_text(easy.data.x(i, 1));
        y << kes::number_text(easy.data.y(i));
    }
    table({"x", "y", "m"}, {x, y, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("a*2.718281828459045^(b*x)"));
    guesses({"1", "0.3"});
    ask_every_output(QStringLiteral("m"));
    ASSERT_EQ(part->cmbNLRMethod->currentText(), QStringLiteral("L-M"));
    window->cmdSolve_Click();
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(graph_captions().size(), 3);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_FALSE(reports().first()->txtSolution->rtf_text().contains(QStringLiteral("NOTE")));
    EXPECT_FALSE(window->get_col_transpose_functions(3).isEmpty());
}

TEST_F(NonlinearPage, AModelThatOverflowsFromItsGuessesIsToldSo)
{
    // NIST's MGH17 from its far start overflows on the way by either method: the box names the
    // cause, as for a model that cannot be evaluated, and nothing is produced.
    const kes::testing::NistNonlinear mgh17 = kes::testing::load_nist_nonlinear("nist_mgh17.txt", 5);
    QStringList x, y;
    for (int i = 1; i <= mgh17.data.ndata; ++i) {
        x << kes::number_text(mgh17.data.x(i, 1));
        y << kes::number_text(mgh17.data.y(i));
    }
    table({"x", "y", "m"}, {x, y, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("b1 + b2*exp(-x*b4) + b3*exp(-x*b5)"));
    QStringList start;
    for (const double g : mgh17.starts[0]) start << kes::number_text(g);
    guesses(start);
    ask_every_output(QStringLiteral("m"));
    for (const int method : {0, 1}) {
        part->cmbNLRMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        window->cmdSolve_Click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(kes::kNlrOverflowMessage));
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    }
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(graph_captions().isEmpty());
    EXPECT_TRUE(window->get_col_transpose_functions(3).isEmpty());
}

TEST_F(NonlinearPage, AFailedEvaluationIsReportedAndProducesNothing)
{
    table({"x", "y", "m"}, {{"1", "2", "-3", "4", "5"}, {"0.1", "0.8", "1.2", "1.5", "1.7"}, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("a*ln(x) + b"));
    guesses({"1", "0"});
    part->chkGraph->setChecked(true);
    part->chkAddModelCol->setChecked(true);
    part->cmbModelCol->setCurrentText(QStringLiteral("m"));
    for (const int method : {0, 1}) {
        part->cmbNLRMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        window->cmdSolve_Click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("ln"))) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    }
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(graph_captions().isEmpty());
    EXPECT_EQ(column(3, 1), QStringList{QString()});
}

}  // namespace

namespace fits {

std::vector<double> points(int count, double first, double step)
{
    std::vector<double> xs;
    for (int i = 0; i < count; ++i)
        xs.push_back(first + step * i);
    return xs;
}

std::vector<double> values(const std::vector<double>& xs, const std::function<double(double, int)>& f)
{
    std::vector<double> ys;
    for (std::size_t i = 0; i < xs.size(); ++i)
        ys.push_back(f(xs[i], static_cast<int>(i) + 1));
    return ys;
}

}  // namespace fits

// Fits whose least-squares answer is known, each of them simple but for its scale, its start or
// its box: the tab shows the answer as the solution (with a report and no box), or, where a cell
// may fail, says which parameter's bound held it. The answers are those the data were made from
// (exact data) or lie within the noise of them; the report shows four digits.
TEST_F(NonlinearPage, SimpleFitsAtAnyScaleAreReachedOrTold)
{
    using fits::points;
    using fits::values;
    const std::vector<double> decay_x = points(30, 0, 2e6 / 29);
    const std::vector<double> logistic_x = points(41, -5, 0.25);
    const std::vector<double> bench_t = values(points(1000, 1, 1), [](double i, int) { return 5.0 * (i - 0.5) / 1000; });
    const std::vector<double> small_x = points(10, 1, 1);
    const std::vector<double> tenths = points(11, 0, 0.5);
    const std::vector<double> twentieths = points(21, 0, 0.5);
    const auto logistic = [](double x, int) { return 3.0 / (1.0 + std::exp(-1.5 * x)); };
    const struct {
        const char* what;
        std::vector<double> x, y;
        const char* model;
        std::vector<double> start;
        int method;  // 0 mrqmin, 1 L-M
        std::vector<double> answer;
        double tolerance;       // relative, of the largest answer where the answer is 0
        bool may_tell_bound;    // told which parameter's bound held it, instead of the answer
    } cases[] = {
        {"exact decay on 0..2e6 from 1.3e6, 0.7e-6", decay_x,
         values(decay_x, [](double x, int) { return 1e6 * std::exp(-1e-6 * x); }), "a*exp(-b*x)", {1.3e6, 0.7e-6}, 0,
         {1e6, 1e-6}, 1e-3, false},
        {"exact logistic from its answer, centre 0", logistic_x, values(logistic_x, logistic), "a/(1+exp(-b*(x-c)))",
         {3, 1.5, 0}, 1, {3, 1.5, 0}, 1e-3, false},
        {"exact logistic from its answer, centre guessed 1e-30", logistic_x, values(logistic_x, logistic),
         "a/(1+exp(-b*(x-c)))", {3, 1.5, 1e-30}, 1, {3, 1.5, 0}, 1e-3, false},
        {"amplitude 5e12 by mrqmin", twentieths, values(twentieths, [](double x, int) { return 5e12 * std::exp(-0.4 * x); }),
         "a*exp(-b*x)", {4e12, 0.3}, 0, {5e12, 0.4}, 1e-3, false},
        {"decay to 1 from c = 0 by L-M", bench_t,
         values(bench_t,
                [](double t, int i) { return 4 * std::exp(-0.7 * t) + 1 + 0.01 * std::sin(3.3 * i + 0.3 * std::cos(0.7 * i)); }),
         "a*exp(-b*x)+c", {2, 1, 0}, 1, {4, 0.7, 1}, 1e-2, true},
        {"quadratic from 0, 0, 0 by L-M", small_x, values(small_x, [](double x, int) { return 3 + 2 * x + 5 * x * x; }),
         "a + b*x + c*x^2", {0, 0, 0}, 1, {3, 2, 5}, 1e-3, true},
        {"values near 1e200 from the answer by mrqmin", tenths,
         values(tenths, [](double x, int) { return 1e200 * std::exp(-0.3 * x); }), "a*exp(-b*x)", {1e200, 0.3}, 0,
         {1e200, 0.3}, 1e-3, false},
        {"values near 1e200 from the answer by L-M", tenths,
         values(tenths, [](double x, int) { return 1e200 * std::exp(-0.3 * x); }), "a*exp(-b*x)", {1e200, 0.3}, 1,
         {1e200, 0.3}, 1e-3, false},
        {"as many points as parameters by mrqmin", {1, 2}, {3, 5}, "a + b*x", {0.5, 0.5}, 0, {1, 2}, 1e-3, false},
        {"a constant of 3e197 from a guess of 0 by L-M", tenths,
         values(tenths, [](double x, int) { return 1e200 * std::exp(-0.3 * x) + 3e197; }), "a*exp(-b*x)+c",
         {0.7e200, 0.2, 0}, 1, {1e200, 0.3, 3e197}, 1e-3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_fit(c.x, c.y, QString::fromLatin1(c.model), c.start, c.method);
        const std::map<QString, QStringList> rows = report_parameters();
        if (c.may_tell_bound && !dialogs.messages.empty()) {
            EXPECT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("bound"))) << dialogs.messages[0].text.toStdString();
            continue;
        }
        EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
        if (rows.size() != c.answer.size()) {
            ADD_FAILURE() << "no report of the parameters";
            continue;
        }
        double largest = 0;
        for (const double v : c.answer)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t j = 0; j < c.answer.size(); ++j) {
            const QString name = window->grdNlrGuess->TextMatrix(static_cast<int>(j) + 1, 0);
            const double value = rows.at(name)[2].toDouble();
            const double scale = c.answer[j] == 0 ? largest : std::fabs(c.answer[j]);
            EXPECT_NEAR(value, c.answer[j], c.tolerance * scale) << name.toStdString();
        }
    }
}

// Values of 1e-200 that vary are data like any other: their half-widths and R^2 are figures, not
// zeros from squares below the range of numbers.
TEST_F(NonlinearPage, TinyValuesThatVaryAreFittedWithTheirFigures)
{
    const std::vector<double> xs = fits::points(10, 1, 1);
    const std::vector<double> ys =
        fits::values(xs, [](double x, int i) { return 1e-200 * (2 + 3 * x + 0.1 * std::sin(3.3 * i)); });
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        run_fit(xs, ys, QStringLiteral("a*x + b"), {1e-200, 1e-200}, method);
        EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
        const std::map<QString, QStringList> rows = report_parameters();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows.at("a")[2].toDouble(), 3e-200, 0.05e-200);
        EXPECT_GT(rows.at("a")[3].toDouble(), 0.0);
        EXPECT_GT(rows.at("b")[3].toDouble(), 0.0);
        const QString rtf = reports().last()->txtSolution->rtf_text();
        EXPECT_FALSE(rtf.contains(QStringLiteral("do not vary"))) << rtf.toStdString();
    }
}

// The same minimum reached from guesses far apart gives the same figures: the half-widths come
// from the answer's neighbourhood, not from the guess the run began at.
TEST_F(NonlinearPage, HalfWidthsDoNotDependOnTheGuess)
{
    const std::vector<double> xs = fits::points(200, 1, 1);
    const std::vector<double> ys =
        fits::values(xs, [](double x, int i) { return 10 / (1 + 0.002 * x) + 0.05 * std::sin(3.3 * i); });
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        std::vector<std::map<QString, QStringList>> seen;
        for (const double b : {0.001, 100.0}) {
            run_fit(xs, ys, QStringLiteral("a/(1+b*x)"), {5, b}, method);
            EXPECT_TRUE(dialogs.messages.empty()) << b << ": " << message_texts().join(u'|').toStdString();
            seen.push_back(report_parameters());
        }
        for (const char* name : {"a", "b"}) {
            ASSERT_TRUE(seen[0].count(name) && seen[1].count(name));
            EXPECT_EQ(seen[0].at(name)[2], seen[1].at(name)[2]) << name;
            EXPECT_EQ(seen[0].at(name)[3], seen[1].at(name)[3]) << name;
        }
    }
}

// A Lorentzian on a baseline from guesses of 1: mrqmin runs off to a centre of -3.4e7, where its
// covariance has lost every digit (a negative term). That is told as a singular system is, with
// the values reached, not as an internal error, and nothing is produced.
TEST_F(NonlinearPage, HalfWidthsThatCannotBeFormedAreToldWithTheValuesReached)
{
    std::vector<double> xs, ys;
    for (int i = 1; i <= 50; ++i) {
        const double x = 100 + 2.0 * (i - 1);
        const double u = (x - 150) / 8;
        xs.push_back(x);
        ys.push_back(20 / (1 + u * u) + 5 + 0.2 * std::sin(static_cast<double>(i)));
    }
    run_fit(xs, ys, QStringLiteral("A/(1+((x-f0)/g)^2)+c"), {1, 1, 1, 1}, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("singular at A = "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(", f0 = -3"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Internal Error"))) << text.toStdString();
    EXPECT_TRUE(reports().isEmpty());
}

// A parameter on which the model does not depend at the point reached is named with the values
// at which that was seen, by either method, in the user's words (no routine's name).
TEST_F(NonlinearPage, AParameterWithoutInfluenceIsToldWithTheValuesSeen)
{
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        dialogs.messages.clear();
        run_fit({1, 2, 3, 4}, {2, 4, 6, 8}, QStringLiteral("a*x + b*0"), {1.5, 0.25}, method);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("does not depend on parameter b"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("b = 0.25"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("a = 2,"))) << text.toStdString();  // a was fitted
        EXPECT_FALSE(text.contains(QStringLiteral("GAUSSJ"))) << text.toStdString();
    }
}

// Michaelis-Menten from Vmax = 2, Km = 1 reaches Km = -6.06 by either method, which puts the
// model's pole between the readings S = 3.2 and 6.4: the box and the report say that the fit
// failed, and why, show the values reached as such and advise other guesses; nothing is drawn or
// written into the table. (It was shown as the solution, with R^2 of -1.8.)
TEST_F(NonlinearPage, AFitWithAPoleBetweenItsReadingsIsToldWithTheValuesReached)
{
    table({"S", "v", "m"}, {{"0.05", "0.1", "0.2", "0.4", "0.8", "1.6", "3.2", "6.4", "12.8"},
                            {"3.44", "6.38", "10.9", "16.7", "27.8", "33.5", "39.6", "42.0", "44.6"},
                            {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("v"), QStringLiteral("Vmax*S/(Km+S)"));
    ask_every_output(QStringLiteral("m"));
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        qDeleteAll(reports());
        guesses({"2", "1"});
        part->cmbNLRMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        window->cmdSolve_Click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  QStringLiteral("The nonlinear fit failed: its model rises without bound between the readings S = 3.2 "
                                 "and S = 6.4. The values where it stopped are not a solution. Try other initial guesses."));
        ASSERT_EQ(reports().size(), 1);
        const QString rtf = reports().first()->txtSolution->rtf_text();
        EXPECT_TRUE(rtf.contains(QStringLiteral(
            "{\\cf7  NOTE: The fit failed: its model rises without bound between the readings S = 3.2 and S = 6.4. The "
            "values below are where it stopped, not a solution. Try other initial guesses.}\\par ")))
            << rtf.toStdString();
        const std::map<QString, QStringList> rows = report_parameters();
        ASSERT_EQ(rows.count("Km"), 1u);
        EXPECT_NEAR(rows.at("Km")[2].toDouble(), -6.057, 0.001);
        EXPECT_TRUE(graph_captions().isEmpty());
        EXPECT_TRUE(window->get_col_transpose_functions(3).isEmpty());
    }
}

// World population (billions) by year, a cubic in the years from guesses of 1 by L-M: the fit is shown as the solution (before, the guesses were, with R^2 of
// -2e19 and one iteration).
TEST_F(NonlinearPage, ACubicInYearsFromGuessesOfOneIsShownAsTheSolution)
{
    std::vector<double> years;
    for (int i = 0; i < 15; ++i)
        years.push_back(1950 + 5 * i);
    const std::vector<double> population{2.536, 2.773, 3.032, 3.340, 3.700, 4.079, 4.458, 4.871,
                                         5.327, 5.744, 6.143, 6.542, 6.957, 7.380, 7.795};
    run_fit(years, population, QStringLiteral("a+b*x+c*x^2+d*x^3"), {1, 1, 1, 1}, 1);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_FALSE(rtf.contains(QStringLiteral("NOTE"))) << rtf.toStdString();
    const std::map<QString, QStringList> rows = report_parameters();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows.at("a")[2].toDouble(), 51458, 1);
    EXPECT_NEAR(rows.at("d")[2].toDouble(), -6.486e-6, 0.001e-6);
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\f6\\fs18  R^2      } =  0.99988979\\par "))) << rtf.toStdString();
}

namespace {

// A column given a new name takes the nonlinear model with it, as it takes the column formulas:
// whole names only, so that C01 leaves C010 and a parameter C01x alone; the next run fits the
// model under the new names. The menu's Column Name and the right-click menu's item alike. A
// name the model gives a parameter is refused: the column would take the parameter's place.
TEST_F(NonlinearPage, TheModelFollowsAColumnGivenANewName)
{
    QStringList x, z, y;
    for (int i = 0; i < 10; ++i) {
        x << kes::number_text(0.5 * i);
        z << kes::number_text(i % 3);
        y << kes::full_number_text(5 * std::exp(-0.3 * 0.5 * i) + 0.2 * (i % 3) + 1);
    }
    table({"C01", "C010", "y", "C01x"}, {x, z, y, {"a note"}});
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    enter_model(QStringLiteral("y"), QStringLiteral("a*exp(b*C01) + c*C010 + C01x"));
    guesses({"4", "-0.2", "0.1", "1"});
    EXPECT_EQ(window->model_indep_vars, (QStringList{"C01", "C010"}));

    const auto rename = [this](int col, const QString& name, bool by_popup) {
        show_tab(0);
        window->grdMain->setRow(1);
        window->grdMain->setCol(col);
        dialogs.input_answers = {name};
        if (by_popup)
            window->mnuPopupItem(6)->trigger();
        else
            window->mnuColsItem(7)->trigger();
    };
    rename(1, QStringLiteral("time"), false);
    rename(3, QStringLiteral("Y"), true);
    EXPECT_EQ(window->txtNoneLinearModel->text(), QStringLiteral("Y = a*exp(b*time) + c*C010 + C01x"));
    EXPECT_EQ(window->model_indep_vars, (QStringList{"time", "C010"}));
    EXPECT_EQ(grid_rows(), (QStringList{"a=4", "b=-0.2", "c=0.1", "C01x=1"}));
    EXPECT_FALSE(window->table_saved());

    // The run fits the renamed model; its dialog shows it under the new names.
    show_tab(1);
    part->sstReg->setCurrentIndex(2);
    EXPECT_EQ(part->lblnDependentVars->text(), QStringLiteral("time, C010"));
    EXPECT_EQ(part->lblDependentVar->text(), QStringLiteral("Y"));
    part->chkReport->setChecked(true);
    dialogs.messages.clear();
    window->cmdSolve_Click();
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reports().first()->txtSolution->rtf_text().contains(QStringLiteral("a*exp(b*time) + c*C010 + C01x}")));
    ASSERT_TRUE(with_dialog<frmREGnlr>([this] { part->cmdEnterNLR_Click(); }, [](frmREGnlr& d) {
        EXPECT_EQ(d.cmbDepVar->currentText(), QStringLiteral("Y"));
        EXPECT_EQ(d.txtModel->text(), QStringLiteral("a*exp(b*time) + c*C010 + C01x"));
        d.cmdCancel_Click();
    }));

    // A parameter's name for a column: refused, nothing renamed.
    dialogs.messages.clear();
    show_tab(0);
    window->grdMain->setCol(2);
    dialogs.input_answers = {QStringLiteral("b")};
    window->mnuColsItem(7)->trigger();
    EXPECT_EQ(message_texts(), QStringList{"Error: The nonlinear model uses b as a parameter: a column of that name "
                                           "would take its place in the model."});
    EXPECT_EQ(window->grdMain->TextMatrix(0, 2), QStringLiteral("C010"));
    EXPECT_EQ(window->txtNoneLinearModel->text(), QStringLiteral("Y = a*exp(b*time) + c*C010 + C01x"));

    // A column of notes the model takes for its parameter C01x: its name kept as proposed is no
    // refusal, and a new one leaves the parameter as it is.
    dialogs.messages.clear();
    rename(4, QStringLiteral("C01x"), false);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    rename(4, QStringLiteral("notes"), true);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(window->grdMain->TextMatrix(0, 4), QStringLiteral("notes"));
    EXPECT_EQ(window->txtNoneLinearModel->text(), QStringLiteral("Y = a*exp(b*time) + c*C010 + C01x"));
}

}  // namespace
