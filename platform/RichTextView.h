#pragma once

#include <QString>
#include <QTextEdit>

#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace kes {

// The read-only rich-text box of the report window, the message window and the about box.
// It shows an RTF document (see read_rtf) and keeps the RTF text it was given, for Save As.
// Lines do not wrap (the report window's right margin is effectively infinite) and the view
// scrolls both ways; an owner that wants wrapping sets QTextEdit's line-wrap mode itself.
// The text can be selected and copied (Ctrl+C copies with its formatting) but not edited.
class RichTextView : public QTextEdit {
    Q_OBJECT

public:
    static constexpr const char* kPlainTextFont = "Courier New";
    static constexpr int kPlainTextPointSize = 10;

    explicit RichTextView(QWidget* parent = nullptr);

    // Replaces the content with what the RTF document shows.
    void set_rtf(const QString& rtf);
    // Adds what the RTF document `addition` shows as further lines after the present content,
    // and takes `rtf` as the view's RTF text. The caller passes an rtf that shows the present
    // content followed by addition: a long document is then not read again for one more line.
    void append_rtf(const QString& rtf, const QString& addition);
    // Replaces the content with plain text in Courier New; rtf_text() then gives an RTF
    // document that shows the same text.
    void set_plain_text(const QString& text);

    const QString& rtf_text() const;
    // Lines separated by "\n".
    QString plain_text() const;
    QString selected_text() const;

    // Prints the selection, or the whole document when nothing is selected. Paragraphs wrap at
    // the page's width and keep their indents.
    void print_selection(QPagedPaintDevice* printer) const;
    // What print_selection prints, laid out on the printer's page.
    std::unique_ptr<QTextDocument> page_document(const QPagedPaintDevice& printer) const;

protected:
    // Enter in the box does nothing, so it never presses a dialog's default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QString shown_lines(const QString& text);

    mutable QString rtf_;
    mutable std::optional<QString> plain_source_;  // plain text whose RTF is not made yet
};

}  // namespace kes
