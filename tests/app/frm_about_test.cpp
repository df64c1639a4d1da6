#include <gtest/gtest.h>

#include "app/frmAbout.h"
#include "kes_version.h"
#include "platform/Clock.h"
#include "platform/RichTextView.h"
#include "tests/platform/rich_text_test_support.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

namespace {

using kes::test::family_of;
using kes::test::format_of;
using kes::test::press_key;

TEST(FrmAbout, TitleAndVersionLabels)
{
    kes::frmAbout box;
    EXPECT_EQ(box.windowTitle(), "About Kestrane");
    EXPECT_EQ(box.lblTitle->text(), QStringLiteral("KESTRANE %1.%2").arg(kes::kVersionMajor).arg(kes::kVersionMinor));
    EXPECT_EQ(box.lblVersion->text(), "Version 5.1 build 230");  // the numbers the report heads carry
    EXPECT_EQ(box.Label1->text(), "Numerical solutions for engineering and science problems.");
    EXPECT_TRUE(box.lblTitle->font().bold());
    EXPECT_EQ(box.lblTitle->font().pointSize(), 18);
    EXPECT_EQ(box.size(), QSize(489, 381));  // 7335 by 5715 twips at 96 DPI
    EXPECT_EQ(box.txtCredits->geometry(), QRect(0, 216, 489, 165));
    EXPECT_EQ(box.focusWidget(), box.cmdOK);
    EXPECT_TRUE(box.cmdOK->isDefault());

    // Nothing is cut: every label is as large as its text, and none reaches the OK button.
    for (const QLabel* label : {box.lblTitle, box.lblVersion, box.Label1}) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        EXPECT_FALSE(label->geometry().intersects(box.cmdOK->geometry())) << label->text().toStdString();
        EXPECT_LE(label->geometry().bottom(), box.txtCredits->geometry().top());
    }
}

TEST(FrmAbout, CreditsCarryTheYearAndVersionInTheFixedStructure)
{
    kes::FixedClock clock(QDateTime(QDate(2031, 5, 6), QTime(12, 0)));
    kes::frmAbout box;
    const QTextDocument& credits = *box.txtCredits->document();
    ASSERT_GE(credits.blockCount(), 7);
    EXPECT_TRUE(credits.findBlockByNumber(0).text().contains("2031"));
    EXPECT_EQ(format_of(credits, "2031").foreground().color(), QColor(150, 0, 0));
    EXPECT_EQ(format_of(credits, credits.findBlockByNumber(1).text()).foreground().color(), QColor(150, 0, 0));
    EXPECT_TRUE(credits.findBlockByNumber(2).text().isEmpty());
    EXPECT_FALSE(format_of(credits, credits.findBlockByNumber(3).text().left(8)).fontItalic());
    bool italic_name = false;
    for (auto it = credits.findBlockByNumber(3).begin(); !it.atEnd(); ++it)
        italic_name = italic_name || it.fragment().charFormat().fontItalic();
    EXPECT_TRUE(italic_name);
    EXPECT_TRUE(credits.findBlockByNumber(5).text().isEmpty());
    EXPECT_TRUE(credits.findBlockByNumber(6).text().startsWith(
        QStringLiteral("KESTRANE %1.%2").arg(kes::kVersionMajor).arg(kes::kVersionMinor)));
    const QTextCharFormat body = format_of(credits, "KESTRANE");
    EXPECT_EQ(family_of(body), "Times New Roman");
    EXPECT_DOUBLE_EQ(body.fontPointSize(), 9.5);
    EXPECT_EQ(box.txtCredits->lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST(FrmAbout, EnterOnOkClosesIt)
{
    kes::frmAbout box;
    box.show();
    press_key(box.cmdOK, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

TEST(FrmAbout, ShownModallyUntilClosed)
{
    bool was_modal = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<kes::frmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        was_modal = box->isModal();
        box->cmdOK->click();
    });
    kes::frmAbout::show_modal(nullptr);
    EXPECT_TRUE(was_modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
