#include "tests/table/table_test_support.h"

#include "table/frmColTranspose.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

namespace {

using kes::frmColTranspose;
using kes::frmRGT;
using kes::MsgResult;

const QString kUniqueMessage = "Error: Column name must be unique.";
const QString kNameMessage = "Error: The variable name must start with a letter and may contain only a combination "
                             "of letters, numbers and \"_\" sign.";

class FrmColTranspose : public TableWindowTest {
protected:
    // The dialog the Column menu opens over the current column.
    frmColTranspose* open_dialog(frmRGT& w)
    {
        w.mnuColsItem_Click(6);
        const QList<frmColTranspose*> dialogs_open = w.findChildren<frmColTranspose*>();
        return dialogs_open.isEmpty() ? nullptr : dialogs_open.last();
    }

    static void evaluate(frmColTranspose& d, const QString& formula, const QString& typed_name = {})
    {
        if (!typed_name.isNull()) d.cmbCol->setEditText(typed_name);
        d.txtTranspose->setText(formula);
        d.cmdOK_Click();
    }

    static bool marked(frmRGT& w, int col)
    {
        w.grdMain->setRow(0);
        w.grdMain->setCol(col);
        const bool underlined = w.grdMain->CellFontUnderline();
        w.grdMain->setRow(1);
        w.grdMain->setCol(1);
        return underlined;
    }
};

TEST_F(FrmColTranspose, AddColumnsAsksUntilTheAnswerLiesFromOneToTwenty)
{
    frmRGT* w = new_window();
    // Cancel, Escape or an empty answer adds nothing and asks no more.
    w->mnuColsItem_Click(4);
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(w->grdMain->Cols(), 31);
    EXPECT_TRUE(w->table_saved());
    EXPECT_TRUE(dialogs.messages.empty());

    // An answer that is no number from 1 to 20 is told and asked again, proposed as typed; Cancel
    // still ends the command there.
    dialogs.inputs.clear();
    dialogs.input_answers = {"0", "21", "abc"};
    w->mnuColsItem_Click(4);
    ASSERT_EQ(dialogs.inputs.size(), 4u);
    EXPECT_EQ(w->grdMain->Cols(), 31);
    EXPECT_EQ(message_texts(), QStringList({"\"0\" is no number of columns from 1 to 20.",
                                            "\"21\" is no number of columns from 1 to 20.",
                                            "\"abc\" is no number of columns from 1 to 20."}));
    EXPECT_EQ(dialogs.inputs[3].default_text, "abc");

    dialogs.inputs.clear();
    dialogs.input_answers = {"x", "1"};
    w->mnuColsItem_Click(4);
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "How many columns to add? (1-20)");
    EXPECT_EQ(dialogs.inputs[0].title, "KESTRANE");
    EXPECT_EQ(dialogs.inputs[0].default_text, "2");
    EXPECT_EQ(w->grdMain->Cols(), 32);
    EXPECT_EQ(w->grdMain->TextMatrix(0, 31), "C31");
    EXPECT_EQ(w->col_transpose_count(), 31);
    EXPECT_FALSE(w->table_saved());

    const struct {
        const char* answer;
        int added;
    } cases[] = {{"2.5", 2}, {"3.5", 4}, {"20", 20}};
    for (const auto& c : cases) {
        const int before = w->grdMain->Cols();
        dialogs.input_answers = {c.answer};
        w->mnuColsItem_Click(4);
        EXPECT_EQ(w->grdMain->Cols() - before, c.added) << c.answer;
    }
    EXPECT_EQ(w->grdMain->TextMatrix(0, w->grdMain->Cols() - 1), "C57");
    EXPECT_EQ(w->grdMain->ColWidth(57), 1100);
}

TEST_F(FrmColTranspose, ANewColumnNameMustBeAUniqueVariableName)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "AB", "C", "D"}, {"", "", "3 * A - 4", "AB+1"});
    const struct Case {
        const char* answer;
        const char* message;  // nullptr: renamed without a message
        const char* name;     // column 1's name afterwards
    } cases[] = {
        {"AB", "unique", "A"},    {" AB", "name", "A"}, {"1x", "name", "A"},
        {"", nullptr, "A"},       {"Z", nullptr, "Z"},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        w->set_table_saved(true);
        w->set_regre_was_initialized(true);
        w->grdMain->setCol(1);
        dialogs.input_answers = {c.answer};
        w->mnuColsItem_Click(7);
        EXPECT_EQ(dialogs.inputs.back().prompt, "Enter column name.");
        EXPECT_EQ(dialogs.inputs.back().title, "KESTRANE");
        EXPECT_EQ(w->grdMain->TextMatrix(0, 1), c.name) << c.answer;
        if (c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.answer;
            EXPECT_EQ(dialogs.messages[0].text, QString(c.message) == "unique" ? kUniqueMessage : kNameMessage);
            EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
            EXPECT_EQ(dialogs.inputs.back().default_text, c.answer);  // asked again as typed
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << c.answer;
        }
        EXPECT_EQ(w->table_saved(), QString(c.name) == "A") << c.answer;  // only a rename changes the table
        EXPECT_FALSE(w->regre_was_initialized());
    }
    // Every formula was rewritten for the new name, and comes back with a blank at each end.
    EXPECT_EQ(w->get_col_transpose_functions(3), " 3 * Z - 4 ");
    EXPECT_EQ(w->get_col_transpose_functions(4), " AB+1 ");
}

TEST_F(FrmColTranspose, EvaluateComputesTheColumnInEveryFilledRowAndStoresTheFormula)
{
    frmRGT* w = new_window();
    columns(*w, {"C01", "C02", "C03", "D"}, {"", "", "", "C03 * 10"});
    put(*w, 1, 1, {{"4", "1", "", ""}, {"6", "", "keep", ""}, {"-2", "2", "", ""}});
    w->grdMain->setCol(3);
    frmColTranspose* d = open_dialog(*w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Column definition");
    EXPECT_EQ(d->cmbCol->count(), 30);
    EXPECT_EQ(d->cmbCol->itemText(3), "D");
    EXPECT_EQ(d->lblColName->text(), "C03");
    EXPECT_EQ(d->chosen_column(), 3);
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->table_saved());  // opening the dialog changes nothing

    evaluate(*d, "C01 - (C01+2*C02)/2");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(row_texts(*w, 1, 3, 4), QStringList({"1.", "10."}));  // the row's other formulas follow
    EXPECT_EQ(row_texts(*w, 2, 3, 4), QStringList({"keep", ""}));    // C02 empty: the cell stays
    EXPECT_EQ(row_texts(*w, 3, 3, 4), QStringList({"-3.", "-30."}));
    EXPECT_EQ(w->get_col_transpose_functions(3), "C01 - (C01+2*C02)/2");
    EXPECT_TRUE(marked(*w, 3));
    EXPECT_FALSE(w->table_saved());
}

TEST_F(FrmColTranspose, EvaluateRefusesCircularAndUndefinedReferences)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B", "x", "C10", "C1"}, {"", "A * 2", "", "", ""});
    put(*w, 1, 1, {{"1", "2", "3", "4", "old"}});
    frmColTranspose* d = open_dialog(*w);
    ASSERT_NE(d, nullptr);
    const struct Case {
        int col;
        const char* formula;
        const char* message;
        const char* title;
    } cases[] = {
        {1, "B + 1", "Circular column definitions not allowed.", "Kestrane Guide"},
        {3, "exp(A)", "Circular column definitions not allowed.", "Kestrane Guide"},
        {5, "C10 + 1", "Circular column definitions not allowed.", "Kestrane Guide"},
        {3, "A + q", "Syntax Error: variable name not defined 'q'", "Error"},
        {3, "", "Syntax Error: No expression entered.", "Error"},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        d->cmbCol->setCurrentIndex(c.col - 1);
        d->cmbCol_Click();
        evaluate(*d, c.formula);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.formula;
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].title, c.title);
        EXPECT_EQ(w->get_col_transpose_functions(c.col), c.col == 2 ? "A * 2" : "") << c.formula;
    }
    EXPECT_EQ(row_texts(*w, 1, 1, 5), QStringList({"1", "2", "3", "4", "old"}));
}

TEST_F(FrmColTranspose, ANameTypedIntoTheListIsGivenFirstAndStaysWhenTheFormulaIsRefused)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B", "C"}, {"", "", "A + B"});
    frmColTranspose* d = open_dialog(*w);
    ASSERT_NE(d, nullptr);
    evaluate(*d, "A + q", "First");
    EXPECT_EQ(w->grdMain->TextMatrix(0, 1), "First");
    EXPECT_EQ(w->get_col_transpose_functions(3), " First + B ");
    EXPECT_EQ(d->cmbCol->itemText(0), "First");
    EXPECT_EQ(d->txtTranspose->text(), "A + q");  // the typed formula, not the stored one
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Syntax Error: variable name not defined 'A'");

    for (const char* refused : {"B", ""}) {
        dialogs.messages.clear();
        evaluate(*d, "2", refused);
        EXPECT_EQ(dialogs.messages.back().text, "Column definition was not changed.");
        EXPECT_EQ(w->grdMain->TextMatrix(0, 1), "First");
    }
    EXPECT_EQ(dialogs.messages.size(), 1u);  // an empty name gets no message of its own
}

TEST_F(FrmColTranspose, ClearAndClearAllRemoveFormulasButKeepValues)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B", "C"}, {"", "A", "A"});
    put(*w, 1, 1, {{"1", "1.", "1."}});
    w->grdMain->setCol(2);
    frmColTranspose* d = open_dialog(*w);
    ASSERT_NE(d, nullptr);
    d->cmbCol->setEditText("typed");  // no list entry chosen: Clear does nothing
    d->cmdClear_Click();
    EXPECT_EQ(w->get_col_transpose_functions(2), "A");
    d->cmbCol->setCurrentIndex(1);
    d->cmdClear_Click();
    EXPECT_EQ(w->get_col_transpose_functions(2), "");
    EXPECT_EQ(d->txtTranspose->text(), "");
    EXPECT_FALSE(marked(*w, 2));

    dialogs.message_answers = {MsgResult::No};
    d->cmdClearMemory_Click();
    EXPECT_EQ(w->get_col_transpose_functions(3), "A");
    EXPECT_EQ(dialogs.messages.back().text,
              "All formulas for column transpose will be deleted. Do you want to continue ?");
    EXPECT_EQ(dialogs.messages.back().default_button, 2);
    dialogs.message_answers = {MsgResult::Yes};
    d->cmdClearMemory_Click();
    EXPECT_EQ(w->get_col_transpose_functions(3), "");
    EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"1", "1.", "1."}));
}

TEST_F(FrmColTranspose, TheDialogClosesWithItsTableAndRefusesAColumnTheTableLost)
{
    frmRGT* w = new_window();
    dialogs.input_answers = {"5"};
    w->mnuColsItem_Click(4);
    w->grdMain->setCol(35);
    frmColTranspose* d = open_dialog(*w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->chosen_column(), 35);
    w->set_table_saved(true);
    w->mnuFileItem_Click(0);  // New: back to 30 columns
    evaluate(*d, "1");
    EXPECT_EQ(dialogs.messages.back().text, "Column definition was not changed.");
    EXPECT_EQ(w->col_transpose_count(), 30);

    QPointer<frmColTranspose> watched = d;
    w->set_table_saved(true);
    ASSERT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(FrmColTranspose, TheDialogOpensAboveEveryWindowOverItsTableAndWhollyOnTheScreen)
{
    frmRGT* w = new_window();
    const QRect area = w->screen()->availableGeometry();
    const struct Case {
        const char* where;
        QRect table;
        bool centred;  // there is room for the dialog all round the table's centre
    } cases[] = {
        {"mid-screen", QRect(area.center() - QPoint(200, 150), QSize(400, 300)), true},
        {"near the top-left corner", QRect(area.topLeft(), QSize(120, 90)), false},
        {"partly off the bottom-right corner", QRect(area.bottomRight() - QPoint(100, 80), QSize(400, 300)), false},
    };
    for (const Case& c : cases) {
        w->setGeometry(c.table);
        QCoreApplication::processEvents();
        frmColTranspose* d = open_dialog(*w);
        ASSERT_NE(d, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->isVisible()) << c.where;
        EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.where;
        EXPECT_EQ(d->size(), d->sizeHint()) << c.where;
        EXPECT_TRUE(area.contains(d->frameGeometry())) << c.where;
        EXPECT_TRUE(d->frameGeometry().intersects(w->frameGeometry())) << c.where;
        if (c.centred) {
            EXPECT_LE((d->frameGeometry().center() - w->geometry().center()).manhattanLength(), 2) << c.where;
        }
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
