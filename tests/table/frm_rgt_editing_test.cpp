#include "tests/table/table_test_support.h"

#include "app/NumberCellKeys.h"
#include "platform/Beep.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>

namespace {

using kes::frmRGT;
using kes::MsgResult;

class FrmRgtEditing : public TableWindowTest {
protected:
    static void type_into_box(frmRGT& w, const QString& keys)
    {
        for (const QChar c : keys) kes::test::press_key(w.txtGridCell, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }

    // A key pressed in the box that ends the edit: its release goes to the grid, which has the
    // focus by then.
    static void end_key_in_box(frmRGT& w, int key, const QString& text)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w.txtGridCell, &down);
    }

    static void click(QWidget* picture)
    {
        const QPointF at(2, 2);
        QMouseEvent down(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(picture, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(picture, &up);
    }
};

TEST_F(FrmRgtEditing, KeysTypedIntoTheGridFollowTheNumberRules)
{
    // The first key typed into a cell just come to begins a new value when it can begin a
    // number; the keys after it, and a first key that can only continue one, edit the text.
    const struct Case {
        const char* before;
        const char* keys;
        const char* after;
        bool changes;  // the table is marked unsaved
    } cases[] = {
        {"", "-2e-3", "-2e-3", true}, {"12", "3", "3", true},     {"4", "5", "5", true},
        {"4", "-1", "-1", true},      {"4", ".5", ".5", true},    {"12", "\b3", "13", true},
        {"4", "e5", "4e5", true},     {"1e", "+5", "1e+5", true}, {"12", "\b", "1", true},
        {"", "\b", "", false},       {"4", "4", "4", true},      {"", "1\b\b2", "2", true},
    };
    frmRGT* w = new_window();
    for (const Case& c : cases) {
        w->grdMain->setTextMatrix(1, 1, c.before);
        w->grdMain->setRow(2);
        w->grdMain->setRow(1);  // entering the cell remembers its text
        w->set_table_saved(true);
        type_into_grid(*w, c.keys);
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), c.after) << c.before << " + " << c.keys;
        EXPECT_EQ(w->txtGridCell->text(), c.after) << c.before << " + " << c.keys;
        EXPECT_EQ(w->table_saved(), !c.changes) << c.before << " + " << c.keys;
        EXPECT_NE(QApplication::focusWidget(), w->txtGridCell) << c.before << " + " << c.keys;
    }
}

// A character the number rule cannot take is never dropped: it is told beside the cell, the
// typing goes on in the editor box above the table, which shows all of it, and accepting it there
// asks about the text (OK converts, Cancel gives back what the cell held); the cell keeps its
// number meanwhile.
TEST_F(FrmRgtEditing, TextACellCannotTakeGoesOnInTheBoxAndIsAskedAbout)
{
    const struct {
        const char* before;
        const char* keys;
        char refused;           // the key told beside the cell
        const char* box;        // the box's text after the keys
        const char* cell;       // the cell's text meanwhile
        MsgResult answer;
        const char* accepted;   // the cell's text after Enter and the answer
    } cases[] = {
        {"", "3,14", ',', "3,14", "3", MsgResult::OK, "3"},
        {"7", "3,14", ',', "3,14", "3", MsgResult::Cancel, "7"},
        {"4", "=2*3", '=', "=2*3", "4", MsgResult::Cancel, "4"},
        {"", "1/2", '/', "1/2", "1", MsgResult::OK, "1"},
        {"", "5%", '%', "5%", "5", MsgResult::OK, "5"},
        {"", "1.5.", '.', "1.5.", "1.5", MsgResult::OK, "1.5"},
        {"9", "x", 'x', "x", "9", MsgResult::OK, "0"},
    };
    int beeps = 0;
    kes::set_beeper([&beeps] { ++beeps; });
    frmRGT* w = new_window();
    w->activateWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.keys);
        w->grdMain->setTextMatrix(1, 1, c.before);
        w->grdMain->setRow(2);
        w->grdMain->setRow(1);
        w->grdMain->setFocus();
        w->set_table_saved(true);
        dialogs.messages.clear();
        // Each key goes where the focus is: the box has it from the refused key on, which is told
        // beside the cell (until the next key).
        QString told;
        for (const QChar key : QString::fromLatin1(c.keys)) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == w->grdMain->focusProxy() || focus == w->txtGridCell);
            kes::test::type_text(focus, key);
            if (told.isEmpty()) told = QToolTip::text();
        }
        EXPECT_EQ(QApplication::focusWidget(), w->txtGridCell);
        EXPECT_EQ(told, kes::key_goes_on_in_box_note(c.refused));
        EXPECT_EQ(beeps, 1);
        beeps = 0;
        EXPECT_EQ(w->txtGridCell->text(), c.box);
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), c.cell);
        EXPECT_FALSE(w->table_saved());
        EXPECT_FALSE(w->imgXV[1]->isHidden()) << "accept and cancel are offered";
        dialogs.message_answers.push_back(c.answer);
        end_key_in_box(*w, Qt::Key_Return, "\r");
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith("Data entered is not a numeric value."));
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), c.accepted);
        EXPECT_EQ(w->grdMain->Row(), 2) << "Enter moves on";
    }
    kes::set_beeper({});
}

// An edit that went on in the box ends there, accepted or cancelled: the next key typed on the
// same cell begins a new value, as on a cell just come to.
TEST_F(FrmRgtEditing, AfterTheBoxTheNextKeyOnTheCellBeginsANewValue)
{
    frmRGT* w = new_window();
    w->activateWindow();
    for (const int picture : {1, 0}) {  // accept, cancel
        SCOPED_TRACE(picture);
        w->grdMain->setTextMatrix(1, 1, "12");
        w->grdMain->setRow(2);
        w->grdMain->setRow(1);
        w->grdMain->setFocus();
        type_into_grid(*w, "9,");  // the comma takes the typing to the box
        ASSERT_EQ(w->txtGridCell->text(), "9,");
        dialogs.message_answers.push_back(MsgResult::OK);  // accepting converts "9," to 9
        click(w->imgXV[static_cast<std::size_t>(picture)]);
        ASSERT_EQ(w->grdMain->TextMatrix(1, 1), picture == 1 ? "9" : "12");
        type_into_grid(*w, "5");
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "5");
        type_into_grid(*w, "6");
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "56");
    }
}

TEST_F(FrmRgtEditing, EnterDropsADanglingExponentAndMovesDownExceptOnTheLastRow)
{
    frmRGT* w = new_window();
    type_into_grid(*w, "1e\r");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "1");
    EXPECT_EQ(w->grdMain->Row(), 2);
    EXPECT_EQ(w->grdMain->RowSel(), 2);
    const int last = w->grdMain->Rows() - 1;
    w->grdMain->setRow(last);
    type_into_grid(*w, "7\r");
    EXPECT_EQ(w->grdMain->Row(), last);
    EXPECT_EQ(w->grdMain->TextMatrix(last, 1), "7");
}

TEST_F(FrmRgtEditing, AFormulaColumnTakesNoKeysAndShowsItsFormulaInPlaceOfTheBox)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B"}, {"", "  3 * A - 4 "});
    w->grdMain->setTextMatrix(1, 2, "5");
    w->grdMain->setCol(2);
    EXPECT_EQ(w->lblFormula->text(), "3 * A - 4");
    EXPECT_TRUE(w->txtGridCell->isHidden());
    type_into_grid(*w, "9\b");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "5");
    // The key is told beside the cell, not dropped unseen.
    EXPECT_EQ(QToolTip::text(), "The cells of column B are worked out from its formula; they are not typed.");
    int key = 'x';
    w->txtGridCell_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(w->table_saved());

    w->grdMain->setCol(1);
    EXPECT_EQ(w->lblFormula->text(), "  ");
    EXPECT_FALSE(w->txtGridCell->isHidden());
    w->grdMain->setRow(7);
    w->grdMain->setCol(12);
    EXPECT_EQ(w->lblGridCellPos->text(), " R007 : C012 = ");
}

TEST_F(FrmRgtEditing, TheBoxShowsTheValueInTheCellWhileTypingAndEnterAcceptsAndMovesDown)
{
    frmRGT* w = new_window();
    type_into_box(*w, "1e");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "1");  // "1e" is no number yet: the cell keeps "1"
    type_into_box(*w, "3");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "1000");
    EXPECT_FALSE(w->table_saved());
    end_key_in_box(*w, Qt::Key_Return, "\r");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "1000");
    EXPECT_EQ(w->grdMain->Row(), 2);
    EXPECT_EQ(w->txtGridCell->text(), "");
}

TEST_F(FrmRgtEditing, AcceptingConvertsAsksAboutTextAndEmptiesOnBlanks)
{
    const struct Case {
        const char* typed;
        MsgResult answer;  // when asked
        const char* cell;
        bool asked;
        const char* ok_keeps = "";
        const char* slip = "";  // the line that names what made the text no number
    } cases[] = {
        {"1.50", MsgResult::OK, "1.5", false},     {"   ", MsgResult::OK, "", false},
        {"abc", MsgResult::OK, "0", true, "0"},    {"12abc", MsgResult::OK, "12", true, "12"},
        {"abc", MsgResult::Cancel, "old", true, "0"}, {"3,14", MsgResult::Cancel, "old", true, "3",
                                                      "\"3,14\" has a decimal comma; numbers are written with a "
                                                      "point: 3.14.\r"},
        {" 1.234,5 ", MsgResult::OK, "1.234", true, "1.234",
         "\"1.234,5\" has thousands separators and a decimal comma; numbers are written with a point and without "
         "separators: 1234.5.\r"},
        {"-2.5e1%", MsgResult::OK, "-25", true, "-25"},
    };
    frmRGT* w = new_window();
    for (const Case& c : cases) {
        dialogs.messages.clear();
        w->grdMain->setTextMatrix(1, 1, "old");
        w->grdMain->setRow(2);
        w->grdMain->setRow(1);
        w->txtGridCell->setText(c.typed);
        dialogs.message_answers.push_back(c.answer);
        w->imgXV_Click(1);
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), c.cell) << c.typed;
        ASSERT_EQ(dialogs.messages.size(), c.asked ? 1u : 0u) << c.typed;
        if (c.asked) {
            EXPECT_EQ(dialogs.messages[0].text, "Data entered is not a numeric value. Press OK to convert to numeric "
                                                "value.\r" + QString(c.slip) + "OK keeps " + QString(c.ok_keeps) +
                                                    ".\rPress Cancel to return to previous value.");
            EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
            EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::OKCancel);
            EXPECT_EQ(dialogs.messages[0].default_button, 2);
        }
        dialogs.message_answers.clear();
    }
}

TEST_F(FrmRgtEditing, UpAndDownAcceptAndMoveWithinTheTable)
{
    frmRGT* w = new_window();
    w->txtGridCell->setText("4");
    int up = 38;
    w->txtGridCell_KeyUp(up, 0);
    EXPECT_EQ(w->grdMain->Row(), 1);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "4");
    const int last = w->grdMain->Rows() - 1;
    w->grdMain->setRow(last);
    w->txtGridCell->setText("5");
    int down = 40;
    w->txtGridCell_KeyUp(down, 0);
    EXPECT_EQ(w->grdMain->Row(), last);
    EXPECT_EQ(w->grdMain->TextMatrix(last, 1), "5");
    w->txtGridCell->setText("6");
    w->txtGridCell_KeyUp(up, 0);
    EXPECT_EQ(w->grdMain->Row(), last - 1);
    EXPECT_EQ(w->grdMain->TextMatrix(last, 1), "6");
}

TEST_F(FrmRgtEditing, LeavingAnEditedCellRecomputesItsRowButCancellingDoesNot)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "D"}, {"", "3 * A - 4"});
    put(*w, 1, 1, {{"1", "-1."}});
    w->grdMain->setRow(2);
    w->grdMain->setRow(1);
    type_into_grid(*w, "10");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "-1.");  // not yet
    w->grdMain->setRow(3);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "26.");

    // In the box: typing changes the cell, Escape puts back what the cell held on entry.
    w->grdMain->setRow(1);
    type_into_box(*w, "2");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "102");
    w->grdMain->setTextMatrix(1, 2, "kept");
    end_key_in_box(*w, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "10");
    w->grdMain->setRow(2);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "kept");
}

TEST_F(FrmRgtEditing, ThePicturesShowWhileTheBoxIsInUseAndLookPressedUnderTheMouse)
{
    frmRGT* w = new_window();
    EXPECT_TRUE(w->imgXV[0]->isHidden());
    EXPECT_TRUE(w->imgXV[1]->isHidden());
    w->txtGridCell->setText("8");
    w->txtGridCell_GotFocus();
    EXPECT_FALSE(w->imgXV[1]->isHidden());
    EXPECT_EQ(w->imgXV_picture(1), "v_u");
    w->imgXV_MouseDown(1);
    EXPECT_EQ(w->imgXV_picture(1), "v_d");
    w->imgXV_MouseUp(1);
    EXPECT_EQ(w->imgXV_picture(1), "v_u");
    click(w->imgXV[1]);  // accept
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "8");
    EXPECT_TRUE(w->imgXV[1]->isHidden());
    EXPECT_EQ(w->imgXV_picture(0), "x_u");
}

TEST_F(FrmRgtEditing, TheDeleteKeyClearsTheSelection)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"1", "2"}, {"3", "4"}});
    select(*w, 1, 1, 2, 1);
    kes::test::press_key(w->grdMain->focusProxy(), Qt::Key_Delete);
    EXPECT_EQ(row_texts(*w, 1, 1, 2), QStringList({"", "2"}));
    EXPECT_EQ(row_texts(*w, 2, 1, 2), QStringList({"", "4"}));
    EXPECT_FALSE(w->table_saved());
}

}  // namespace
