#include "platform/LineBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace kes {

namespace {

bool is_operator(QChar c)
{
    return QStringView(u"+-*/^=,;<>&|").contains(c);
}

// A character that ends an operand: a name, a number or a bracketed part.
bool ends_operand(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u')'; }

// True when text[at] is the sign of a number's exponent: "1.5E-08", ".5e+3", not "x1e-5".
bool is_exponent_sign(QStringView text, qsizetype at)
{
    if (at < 2 || (text.at(at - 1) != u'e' && text.at(at - 1) != u'E')) return false;
    qsizetype start = at - 1;
    while (start > 0 && (text.at(start - 1).isDigit() || text.at(start - 1) == u'.')) --start;
    if (start == at - 1) return false;  // no digits before the "e"
    // The digits begin the token: a name such as x1e takes its digits with it.
    return start == 0 || !(text.at(start - 1).isLetter() || text.at(start - 1) == u'_');
}

}  // namespace

bool may_break_after(QStringView text, qsizetype at)
{
    if (at < 0 || at + 1 >= text.size()) return false;
    const QChar c = text.at(at);
    if (c == u' ' || c == u'\t') return true;
    if (!is_operator(c)) return false;
    const QChar next = text.at(at + 1);
    if ((c == u'<' || c == u'>') && (next == u'=' || next == u'>')) return false;
    if (c == u'+' || c == u'-') {
        // A sign, not an operator: it belongs to what follows.
        if (at == 0 || !ends_operand(text.at(at - 1))) return false;
        if (is_exponent_sign(text, at)) return false;
    }
    return true;
}

qsizetype line_break_length(QStringView text, qsizetype fitting)
{
    if (fitting >= text.size()) return text.size();
    if (fitting < 1) return 1;
    // A blank just past the line breaks it as well as one inside.
    if (text.at(fitting) == u' ') return fitting;
    for (qsizetype at = fitting - 1; at >= 0; --at)
        if (may_break_after(text, at)) return at + 1;
    return fitting;
}

void mark_line_breaks(QTextDocument& document)
{
    std::vector<int> marks;  // positions in the document, ascending
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = 0; at + 1 < text.size(); ++at)
            if (text.at(at) != u' ' && text.at(at) != u'\t' && text.at(at + 1) != u' ' &&
                text.at(at + 1) != QChar(kBreakMark) && may_break_after(text, at))
                marks.push_back(block.position() + static_cast<int>(at) + 1);
    }
    if (marks.empty()) return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so that the positions before stay where they were.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
        cursor.setPosition(*mark);
        cursor.insertText(QString(QChar(kBreakMark)));
    }
    cursor.endEditBlock();
}

QString without_break_marks(QString text)
{
    text.remove(QChar(kBreakMark));
    return text;
}

}  // namespace kes
