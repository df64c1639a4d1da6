/*
 * Builds and fills the about box. The constructor places each control at a twips rectangle
 * converted to pixels, then calls Form_Load. Form_Load sets the title and version texts, widens
 * the labels to fit their text and writes the credits as an RTF fragment into the rich text view.
 * show_modal makes a new box for each showing and blocks until it closes.
 */
#include "app/frmAbout.h"

#include "app/Pictures.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "kes_version.h"
#include "platform/Clock.h"
#include "platform/RichTextView.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kes {

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent),
      imgIcon(new QLabel(this)),
      lblTitle(new QLabel(this)),
      lblVersion(new QLabel(this)),
      Label1(new QLabel(this)),
      cmdOK(new QPushButton(tr("OK"), this)),
      txtCredits(new RichTextView(this))
{
    setWindowTitle(QStringLiteral("About Kestrane"));
    setFixedSize(twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight));

    imgIcon->setGeometry(twips_rect(120, 180, 480, 480));
    // Without an application window icon, the standard information picture is used instead.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? standard_picture(QStyle::SP_MessageBoxInformation)
                           : QApplication::windowIcon();
    // The pixmap is taken at the label's size, so the geometry set above must come first.
    imgIcon->setPixmap(icon.pixmap(imgIcon->size()));

    lblTitle->setGeometry(twips_rect(840, 240, 2115, 390));
    QFont title_font(QStringLiteral("Times New Roman"), 18, QFont::Bold);
    lblTitle->setFont(title_font);
    QPalette title_palette = lblTitle->palette();
    title_palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
    lblTitle->setPalette(title_palette);

    lblVersion->setGeometry(twips_rect(840, 720, 510, 195));
    Label1->setGeometry(twips_rect(840, 1200, 4335, 195));
    Label1->setText(QStringLiteral("Numerical solutions for engineering and science problems."));

    cmdOK->setGeometry(twips_rect(5880, 218, 915, 465));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    txtCredits->setGeometry(twips_rect(0, 3240, 7335, 2475));
    txtCredits->setLineWrapMode(QTextEdit::WidgetWidth);
    txtCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Tab moves from OK to the credits; OK starts with the focus.
    setTabOrder(cmdOK, txtCredits);
    cmdOK->setFocus();
    // Form_Load runs last because it grows each label from its current geometry.
    Form_Load();
}

void frmAbout::show_modal(QWidget* parent)
{
    // The box lives on the stack and is destroyed once exec returns.
    frmAbout box(parent);
    box.exec();
}

void frmAbout::Form_Load()
{
    lblTitle->setText(program_caption());
    lblVersion->setText(
        QStringLiteral("Version %1.%2 build %3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    // Each label at least as large as its text: the design sizes cut the title's last digits
    // and the tagline's descenders with the fonts found here.
    for (QLabel* label : {lblTitle, lblVersion, Label1}) label->resize(label->size().expandedTo(label->sizeHint()));
    build_credits();
}

void frmAbout::build_credits()
{
    // The year is padded to four digits with zeros, so 987 gives "0987".
    const QString year = QStringLiteral("%1").arg(clock().now().date().year(), 4, 10, QLatin1Char('0'));
    // The opening "{" sets the font, size and indent for the whole text and is closed by the final
    // "}".
    const QString body =
        QStringLiteral(R"({\f5\fs19\li40 )") +
        QStringLiteral(R"({\cf2 Copyright \'a9 %1 the Kestrane developers.\par All rights reserved.})").arg(year) +
        QStringLiteral(R"(\par \par )") +
        QStringLiteral(R"(With thanks to the students and staff of the {\i Department of Chemical Engineering}\par )") +
        QStringLiteral(R"(who tried every solver on their own course problems.\par \par )") +
        program_caption() + QStringLiteral(R"( is made for teaching, study and everyday engineering work.})");
    txtCredits->set_rtf(rtf_document(body));
}

void frmAbout::cmdOK_Click()
{
    // show_modal ignores the Accepted result, so OK and Esc end the same way.
    accept();
}

}  // namespace kes
