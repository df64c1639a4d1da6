#pragma once

#include "tests/platform/qstring_printer.h"
#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "platform/Beep.h"
#include "platform/ClipboardFake.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"
#include "tools/ToolWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>

#include <ostream>

// Texts in failure messages as text.

// The tool windows registered, their data files in a temporary folder that stands for the
// program's folder, scripted dialogs, a clipboard in memory, and the program's ending and the
// beeps counted. Every window left over is deleted afterwards.
class ToolTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::set_program_folder(dir_.path());
        kes::set_program_end([this] { ++program_ends; });
        kes::set_beeper([this] { ++beeps; });
        kes::register_tool_window_kinds();
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        kes::set_program_folder(QString());
        kes::set_program_end(nullptr);
        kes::set_beeper(nullptr);
        TempConfigTest::TearDown();
    }

    // The kind's window as the main window shows it: the default window, shown. Nullptr when
    // the window did not stay.
    template <typename Window>
    static Window* open_tool(kes::WindowKind kind)
    {
        const QPointer<Window> window = qobject_cast<Window*>(kes::default_window(kind));
        if (window) window->show();
        settle();
        return window.data();
    }

    // Lets queued calls and deletions run.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A data file in the program's folder, with CR LF line ends.
    QString put_data_file(const char* name, const QStringList& lines) const
    {
        return write_temp_file(QLatin1String(name), (lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
    }

    // Exactly one box was shown (since the list was last cleared), as given.
    void expect_one_box(const QString& text, const QString& title, kes::MsgIcon icon) const
    {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, text);
        EXPECT_EQ(dialogs.messages[0].title, title);
        EXPECT_EQ(dialogs.messages[0].icon, icon);
    }

    static QStringList item_texts(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        return texts;
    }

    static QStringList item_texts(const QListWidget* list)
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
        return texts;
    }

    QStringList message_texts() const { return kes::test::message_texts(dialogs); }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    int program_ends = 0;
    int beeps = 0;
};
