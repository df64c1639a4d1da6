#include <gtest/gtest.h>

#include "platform/QtDialogs.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <functional>

namespace {

TEST(QtNameFilters, ConvertsDescPatternPairs)
{
    const QStringList filters =
        kes::qt_name_filters("Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    EXPECT_EQ(filters, QStringList({"Kestrane (*.kes)", "Text (*.txt)", "All file (*)"}));
    EXPECT_EQ(kes::qt_name_filters("Rich Text|*.rtf;*.RTF"), QStringList({"Rich Text (*.rtf *.RTF)"}));
}

TEST(QtDisplayText, LoneCarriageReturnsBreakLines)
{
    EXPECT_EQ(kes::qt_display_text("Error while trying to open file.\rNo such file"),
              "Error while trying to open file.\nNo such file");
    EXPECT_EQ(kes::qt_display_text("a\r\nb\nc\r\rd"), "a\nb\nc\n\nd");
}

TEST(MessageBoxButtons, DefaultButtonCountsFromOneAndFallsBackToTheFirst)
{
    const struct {
        kes::MsgButtons buttons;
        int default_button;
        kes::MsgResult result;
    } cases[] = {
        {kes::MsgButtons::OK, 1, kes::MsgResult::OK},
        {kes::MsgButtons::OKCancel, 2, kes::MsgResult::Cancel},
        {kes::MsgButtons::YesNo, 2, kes::MsgResult::No},
        {kes::MsgButtons::YesNoCancel, 3, kes::MsgResult::Cancel},
        {kes::MsgButtons::RetryCancel, 1, kes::MsgResult::Retry},
        {kes::MsgButtons::AbortRetryIgnore, 3, kes::MsgResult::Ignore},
        {kes::MsgButtons::AbortRetryIgnore, 0, kes::MsgResult::Abort},
        {kes::MsgButtons::YesNo, 3, kes::MsgResult::Yes},
    };
    for (const auto& c : cases) {
        kes::MessageBoxRequest request;
        request.buttons = c.buttons;
        request.default_button = c.default_button;
        EXPECT_EQ(kes::default_result(request), c.result)
            << static_cast<int>(c.buttons) << " default " << c.default_button;
    }
}

// The desktop draws a box's title beside the window's icon and its title-bar buttons; a box as
// narrow as a short message would cut it ("Kestra... Guide"). So would an input box asking for a
// short value ("Modify Variable Value").
TEST(QtBoxes, AShortMessageOrPromptLeavesTheTitleBarRoomForTheWholeTitle)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int icon_and_buttons = 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const struct {
        const char* title;
        std::function<void(const QString&)> ask;
    } cases[] = {
        {"Kestrane Guide",
         [](const QString& title) {
             kes::MessageBoxRequest request;
             request.text = QStringLiteral("x");
             request.title = title;
             request.icon = kes::MsgIcon::Exclamation;
             kes::QtDialogs().message_box(request);
         }},
        {"Modify Variable Value",
         [](const QString& title) { kes::QtDialogs().input_box(QStringLiteral("Enter new value for a"), title, "1"); }},
    };
    for (const auto& c : cases) {
        const QString title = QLatin1String(c.title);
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            width = dialog->width();
            dialog->accept();
        });
        c.ask(title);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + icon_and_buttons) << c.title;
    }
}

// The text an input box proposes (a problem's title) shows whole, not scrolled out of its box.
TEST(QtInputBox, TheProposedTextShowsWhole)
{
    const QString proposed = QStringLiteral("Example 2 - Baseball Trajectory in New York");
    int room = 0;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QLineEdit* box = dialog->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        room = box->width();
        needed = box->fontMetrics().horizontalAdvance(proposed) + 8;  // frame and text margins
        dialog->accept();
    });
    EXPECT_EQ(kes::QtDialogs().input_box(QStringLiteral("Enter problem title."), QStringLiteral("Kestrane"), proposed),
              proposed);
    EXPECT_GE(room, needed);
}

// A file dialog without a title of its own is titled as the desktop titles one, not with the
// program's name.
TEST(QtFileDialogs, ADialogWithoutATitleIsCalledOpenOrSaveAs)
{
    QStringList titles;
    const auto note_and_cancel = [&titles] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
        titles << dialog->windowTitle();
        dialog->close();
    };
    kes::FileDialogRequest request;
    request.filter = QStringLiteral("Rich text (*.rtf)|*.rtf");
    QTimer::singleShot(0, note_and_cancel);
    EXPECT_TRUE(kes::QtDialogs().save_file(request).cancelled);
    QTimer::singleShot(0, note_and_cancel);
    EXPECT_TRUE(kes::QtDialogs().open_file(request).cancelled);
    request.title = QStringLiteral("Open Table file");
    QTimer::singleShot(0, note_and_cancel);
    kes::QtDialogs().open_file(request);
    EXPECT_EQ(titles, QStringList({"Save As", "Open", "Open Table file"}));
}

TEST(ScriptedDialogs, InstallsItselfAndRestoresThePrevious)
{
    kes::Dialogs* before = &kes::dialogs();
    {
        kes::ScriptedDialogs outer;
        EXPECT_EQ(&kes::dialogs(), &outer);
        {
            kes::ScriptedDialogs inner;
            EXPECT_EQ(&kes::dialogs(), &inner);
        }
        EXPECT_EQ(&kes::dialogs(), &outer);
    }
    EXPECT_EQ(&kes::dialogs(), before);
}

TEST(ScriptedDialogs, AnswersFromScriptsThenWithDefaults)
{
    kes::ScriptedDialogs fake;
    fake.message_answers.push_back(kes::MsgResult::No);
    kes::MessageBoxRequest question{"Problem not saved. Do you wish to save it now ?", "Kestrane Guide",
                                    kes::MsgIcon::Question, kes::MsgButtons::YesNoCancel, 1, false};
    EXPECT_EQ(kes::dialogs().message_box(question), kes::MsgResult::No);
    question.default_button = 3;
    EXPECT_EQ(kes::dialogs().message_box(question), kes::MsgResult::Cancel);
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[0].title, "Kestrane Guide");

    EXPECT_EQ(kes::dialogs().input_box("Name", "Kestrane", "x"), QString());
    fake.save_answers.push_back(kes::ScriptedDialogs::chosen("/tmp/a.kes", 2));
    const auto saved = kes::dialogs().save_file({});
    EXPECT_FALSE(saved.cancelled);
    EXPECT_EQ(saved.path, "/tmp/a.kes");
    EXPECT_EQ(saved.filter_index, 2);
    EXPECT_TRUE(kes::dialogs().open_file({}).cancelled);

    QColor colour(Qt::red);
    EXPECT_FALSE(kes::dialogs().choose_color(colour, "Colour"));
    EXPECT_EQ(colour, QColor(Qt::red));
}

TEST(ScriptedDialogs, PrintSetupPointsThePrinterAtTheScriptedPdf)
{
    kes::ScriptedDialogs fake;
    fake.print_answers = {"", "/tmp/out.pdf"};
    QPrinter printer;
    EXPECT_FALSE(kes::dialogs().print_setup(printer, {false, true}));  // cancelled
    EXPECT_TRUE(kes::dialogs().print_setup(printer, {}));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), "/tmp/out.pdf");
    EXPECT_FALSE(kes::dialogs().print_setup(printer, {}));  // unscripted: cancelled
    ASSERT_EQ(fake.prints.size(), 3u);
    EXPECT_TRUE(fake.prints[0].selection);
    EXPECT_FALSE(fake.prints[1].selection);
}

TEST(FileDialogRequest, TheAppendedExtensionFollowsTheChosenFilterOnlyWhenAsked)
{
    kes::FileDialogRequest request;
    request.filter = "Rich Text Format (*.rtf)|*.rtf|Text (*.txt)|*.txt|All file (*.*)|*.*";
    request.default_ext = "rtf";
    struct Case {
        bool follow;
        int filter_index;
        const char* typed;
        const char* path;
    };
    const Case cases[] = {
        {false, 2, "/tmp/report", "/tmp/report.rtf"},  // the fixed default, whatever the filter
        {true, 1, "/tmp/report", "/tmp/report.rtf"},
        {true, 2, "/tmp/report", "/tmp/report.txt"},
        {true, 3, "/tmp/report", "/tmp/report.rtf"},   // "*.*" names no extension of its own
        {true, 9, "/tmp/report", "/tmp/report.rtf"},   // no such filter
        {true, 2, "/tmp/report.dat", "/tmp/report.dat"},  // a typed extension stays
        {true, 2, "/tmp/v1.0/report", "/tmp/v1.0/report.txt"},  // a dot in a folder is no extension
    };
    for (const Case& c : cases) {
        request.ext_follows_filter = c.follow;
        EXPECT_EQ(kes::with_default_extension(c.typed, request, c.filter_index), c.path)
            << c.typed << " with filter " << c.filter_index;
    }

    kes::ScriptedDialogs fake;
    request.ext_follows_filter = true;
    fake.save_answers.push_back(kes::ScriptedDialogs::chosen("/tmp/report", 2));
    EXPECT_EQ(kes::dialogs().save_file(request).path, "/tmp/report.txt");
}

}  // namespace

// Escape, and the title bar's close button, cancel a question: a Yes/No/Cancel box (the question
// about unsaved work) answers Cancel, a Yes/No box No, an OK/Cancel box Cancel, an input box the
// empty text its callers take for Cancel.
TEST(QtBoxes, EscapeAndTheCloseButtonAnswerAsCancel)
{
    const auto escape = [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    };
    const auto close_button = [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        box->close();
    };
    const struct {
        kes::MsgButtons buttons;
        kes::MsgResult cancelled;
    } boxes[] = {
        {kes::MsgButtons::YesNoCancel, kes::MsgResult::Cancel},
        {kes::MsgButtons::YesNo, kes::MsgResult::No},
        {kes::MsgButtons::OKCancel, kes::MsgResult::Cancel},
    };
    for (const auto& box : boxes) {
        for (const auto& how : {std::function<void()>(escape), std::function<void()>(close_button)}) {
            kes::MessageBoxRequest request;
            request.text = QStringLiteral("The graph was not saved. Do you want to save it before closing ?");
            request.title = QStringLiteral("Kestrane Guide");
            request.icon = kes::MsgIcon::Question;
            request.buttons = box.buttons;
            request.default_button = 1;  // Escape is no way to the default button
            QTimer::singleShot(0, how);
            EXPECT_EQ(kes::QtDialogs().message_box(request), box.cancelled) << static_cast<int>(box.buttons);
        }
    }
    for (const auto& how : {std::function<void()>(escape), std::function<void()>(close_button)}) {
        QTimer::singleShot(0, how);
        EXPECT_EQ(kes::QtDialogs().input_box(QStringLiteral("Enter x max value."), QStringLiteral("Kestrane"), "6.1"),
                  QString());
    }
}
