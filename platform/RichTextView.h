#pragma once

#include <QBasicTimer>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace kes {

class TextLines;
class TextLinesReader;
class TextLinesView;

// The read-only rich-text box of the report window, the message window and the about box.
// It shows an RTF document (see read_rtf) and keeps the RTF text it was given, for Save As.
// Lines do not wrap (the report window's right margin is effectively infinite) and the view
// scrolls both ways; an owner that wants wrapping sets QTextEdit's line-wrap mode itself, before
// the text is set: lines then wrap at blanks and after operators, never inside a number.
// The text can be selected with the mouse or whole and copied (Ctrl+C copies with its
// formatting) but not edited: it shows no caret, and the keys move the view.
//
// A document too large to lay out in a blink (more lines, characters or characters on one line
// than the limits below) shows instead as numbered lines that are laid out only as they come
// into sight (TextLinesView, over the whole box): in one fixed-pitch font with its colours,
// emphasis and indents, without wrapping. Such a document is read a slice at a time while the
// window goes on answering; whatever asks for all of it (plain text, Select All, printing)
// reads the rest first.
class RichTextView : public QTextEdit {
    Q_OBJECT

public:
    static constexpr const char* kPlainTextFont = "Courier New";
    static constexpr int kPlainTextPointSize = 10;

    // The largest document still laid out whole.
    static constexpr qsizetype kMaxLaidOutLines = 4096;
    static constexpr qsizetype kMaxLaidOutCharacters = 512 * 1024;
    static constexpr qsizetype kMaxLaidOutLineLength = 8192;
    // A longer RTF text, or file, shows as numbered lines without first being read to see its size.
    static constexpr qsizetype kMaxRtfReadAtOnce = 2 * 1024 * 1024;
    // Numbered lines print up to this size at once; more is refused (print_refusal).
    static constexpr qsizetype kMaxPrintedLines = 20000;
    static constexpr qsizetype kMaxPrintedCharacters = 1000000;

    explicit RichTextView(QWidget* parent = nullptr);
    ~RichTextView() override;

    // The font a plain text shows in.
    static QFont plain_text_font();

    // Replaces the content with what the RTF document shows.
    void set_rtf(const QString& rtf);
    // Adds what the RTF document `addition` shows as further lines after the present content,
    // and takes `rtf` as the view's RTF text. The caller passes an rtf that shows the present
    // content followed by addition: a long document is then not read again for one more line.
    void append_rtf(const QString& rtf, const QString& addition);
    // Replaces the content with plain text in Courier New; rtf_text() then gives an RTF
    // document that shows the same text.
    void set_plain_text(const QString& text);
    // Replaces the content with the text of the report file at path, decoded as decode_text
    // decodes it: RTF (rich_text), or plain text without the line end of its last line. start is
    // what the caller has read of the file from its beginning: all of a file of up to
    // kMaxRtfReadAtOnce bytes, which is shown at once. A larger file is read from the file after
    // start, decoded and read into numbered lines a slice at a time.
    void set_file_text(const QString& path, const QByteArray& start, bool rich_text);

    const QString& rtf_text() const;
    // Lines separated by "\n".
    QString plain_text() const;
    QString selected_text() const;
    bool has_selection() const;
    void select_all();
    // Puts the selection on the clipboard: with its formatting from a laid-out document, as
    // plain text from numbered lines.
    void copy_selection();

    // True while the document shows as numbered lines.
    bool shows_lines() const { return lines_ != nullptr; }
    // The view of numbered lines while it shows; nullptr otherwise.
    TextLinesView* lines_view() const { return shows_lines() ? lines_view_ : nullptr; }
    // True while numbered lines are still being read.
    bool reading() const { return lines_reader_ != nullptr; }
    // The widget the document is painted on, for a repaint.
    QWidget* shown_viewport() const;

    // Why print_selection cannot print what it would print (numbered lines beyond the print
    // limits), in a sentence for the user; empty when it can.
    QString print_refusal() const;
    // Prints the selection, or the whole document when nothing is selected. Paragraphs wrap at
    // the page's width and keep their indents; numbered lines print as plain text in Courier New.
    void print_selection(QPagedPaintDevice* printer) const;
    // What print_selection prints from a laid-out document, laid out on the printer's page.
    std::unique_ptr<QTextDocument> page_document(const QPagedPaintDevice& printer) const;

protected:
    // Enter in the box does nothing, so it never presses a dialog's default button.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void show_text(std::unique_ptr<TextLines> lines, std::unique_ptr<TextLinesReader> reader, qsizetype size,
                   qsizetype read_at_once, const std::function<void()>& lay_out);
    void show_document(QTextDocument* shown);
    void show_lines(std::unique_ptr<TextLines> lines, std::unique_ptr<TextLinesReader> reader);
    void drop_lines();
    void read_lines_on();
    void finish_reading() const;

    mutable QString rtf_;
    mutable std::optional<QString> plain_source_;  // plain text whose RTF is not made yet
    mutable bool rtf_from_lines_ = false;          // the RTF is to be made from the lines' text
    std::unique_ptr<TextLines> lines_;
    mutable std::unique_ptr<TextLinesReader> lines_reader_;
    TextLinesView* lines_view_ = nullptr;
    mutable QBasicTimer reading_;
};

}  // namespace kes
