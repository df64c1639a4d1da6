// The sorting of a nonlinear model's names and the checks of its entry and of its syntax.

#include <gtest/gtest.h>

#include "expr/clsParse.h"
#include "regression/NlrModel.h"
#include "tests/regression/regression_test_support.h"

namespace {

const QStringList kColumns{QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("x2")};

TEST(AnalyseModel, ParametersColumnsAndFunctions)
{
    const struct {
        const char* model;
        QStringList params;
        QStringList indep;
    } cases[] = {
        {"exp(a + b/t) + c", {"a", "b", "c"}, {"t"}},
        {"a*t + b*x2 + a*t^2", {"a", "b"}, {"t", "x2"}},     // repeats count once, in first order
        {"exp + sin(t)", {}, {"t"}},                         // a function name is never a parameter
        {"Exp(t) + Exp", {"Exp"}, {"t"}},                    // other letter case: a call is not, a name is
        {"myfun(t) * k", {"k"}, {"t"}},                      // an unknown name before "(" is not
        {"a + b", {"a", "b"}, {}},
        {"if t > k then q else 2*T", {"k", "q", "T"}, {"t"}},  // column names compare in exact case
        {"3.5 * w", {"w"}, {}},
    };
    for (const auto& c : cases) {
        const kes::ModelNames names = kes::analyse_model(QString::fromUtf8(c.model), kColumns);
        EXPECT_EQ(names.params, c.params) << c.model;
        EXPECT_EQ(names.indep_vars, c.indep) << c.model;
    }
    EXPECT_EQ(kes::names_caption({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QStringLiteral("a, b, c"));
    EXPECT_EQ(kes::names_caption({}), QStringLiteral("unknown"));
}

TEST(ModelEntry, DependentInsideTheModelOrNoModel)
{
    EXPECT_EQ(kes::model_entry_problem(QStringLiteral("k"), QStringLiteral("kA * t")),
              QStringLiteral("Dependent variable can not be part of the model text (k)."));
    EXPECT_EQ(kes::model_entry_problem(QStringLiteral("y"), QStringLiteral("   ")),
              QStringLiteral("No regression model was entered."));
    EXPECT_EQ(kes::model_entry_problem(QStringLiteral("y"), QStringLiteral("Y * t")), QString());  // exact case
}

TEST(ModelSyntax, TheTextAfterTheFirstEquals)
{
    kes::clsParse parser;
    QString message;
    bool ok = false;
    kes::check_nlr_model_syntax(QStringLiteral("y = a*exp(b*t)"), parser, message, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, QString());
    kes::check_nlr_model_syntax(QStringLiteral("y = a*(t"), parser, message, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Syntax Error: "))) << message.toStdString();
    kes::check_nlr_model_syntax(QStringLiteral("a * t + b"), parser, message, ok);  // no "=": all of it
    EXPECT_TRUE(ok);
}

}  // namespace
