#pragma once

#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "numerics/NR_Hooks.h"
#include "opt/frmOPT.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <vector>

// A grid row as a test gives it: text and comment.
struct OptRow {
    QString text = {};
    QString comment = {};
};

// The sample problem most tests start from.
inline const QString kSampleTarget = QStringLiteral("(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h");
inline const std::vector<OptRow> kSampleRows = {{"h = 3012.5"}, {"x(0) = 2"}, {"y(0) = 32"}, {"z(0) = -12"}};

// A fresh configuration folder, the settings table, scripted dialogs, a fake clipboard, and the
// numerical library's boxes shown through the scripted dialogs as the program shows them; the
// windows a test makes are deleted afterwards.
class OptWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        kes::set_message_hook([](const std::string& text, const std::string& title, kes::MessageIcon icon) {
            const kes::MsgIcon shown = icon == kes::MessageIcon::critical ? kes::MsgIcon::Critical : kes::MsgIcon::None;
            kes::msg_box(QString::fromStdString(text), shown, QString::fromStdString(title));
        });
    }

    void TearDown() override
    {
        kes::set_message_hook({});
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        TempConfigTest::TearDown();
    }

    // A new window, as File > New shows it (no main window around it).
    kes::frmOPT* new_window()
    {
        auto* window = new kes::frmOPT;
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // A window holding the target and rows (from row 1, numbered), analysed as after a load.
    kes::frmOPT* window_with(const QString& target, const std::vector<OptRow>& rows)
    {
        kes::frmOPT* w = new_window();
        put_problem(*w, target, rows);
        return w;
    }

    // A window holding the problem as loaded from a file "Test problem": saved.
    kes::frmOPT* loaded_window_with(const QString& target, const std::vector<OptRow>& rows)
    {
        QByteArray file = "Test problem\r\n" + target.toUtf8() + "\r\n";
        for (const OptRow& row : rows) file += row.text.toUtf8() + " #" + row.comment.toUtf8() + "\r\n";
        kes::frmOPT* w = new_window();
        w->opt_open(true, write_temp_file("loaded.kes", file));
        return w;
    }

    static void put_problem(kes::frmOPT& w, const QString& target, const std::vector<OptRow>& rows)
    {
        w.txtTarget->setPlainText(target);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            w.grdOPT->setTextMatrix(r, 0, QString::number(r));
            w.grdOPT->setTextMatrix(r, 1, rows[i].text);
            w.grdOPT->setTextMatrix(r, 2, rows[i].comment);
        }
        w.update_num_vars(false);
    }

    static QStringList row_texts(const kes::frmOPT& w, int row)
    {
        QStringList texts;
        for (int c = 0; c < 3; ++c) texts << w.grdOPT->TextMatrix(row, c);
        return texts;
    }

    static void select(kes::frmOPT& w, int row, int col)
    {
        w.grdOPT->setRow(row);
        w.grdOPT->setCol(col);
    }

    // Types text into the window's focused control, one key a character.
    static void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
            kes::test::press_key(target, key, Qt::NoModifier, QString(c));
        }
    }

    // The report windows shown so far, oldest first.
    static std::vector<kes::frmSolution*> reports()
    {
        std::vector<kes::frmSolution*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* report = qobject_cast<kes::frmSolution*>(w)) found.push_back(report);
        return found;
    }

    QStringList message_texts() const { return kes::test::message_texts(dialogs); }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
};
