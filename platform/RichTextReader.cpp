#include "platform/RichTextReader.h"

#include "platform/RichTextScan.h"
#include "platform/TextFile.h"
#include "platform/TextLines.h"
#include "platform/Twips.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kes {

namespace {

constexpr int kDefaultHalfPoints = 24;       // RTF's default font size, 12 points
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;         // 1638 points
constexpr int kMaxIndentTwips = 31680;       // 22 inches
constexpr int kDefaultTabTwips = 720;
// Real documents nest a handful of groups; deeper ones are skipped so that hostile input
// costs neither stack nor memory.
constexpr std::size_t kMaxGroupDepth = 1000;

enum class Destination { Text, FontTable, ColorTable, Skip };

struct CharProps {
    int font = -1;  // -1: the document's default font
    int half_points = kDefaultHalfPoints;
    int color = -1;  // index into the colour table; -1: the default text colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QTextCharFormat::VerticalAlignment script = QTextCharFormat::AlignNormal;
    int highlight = 0;  // index into the colour table; 0: none

    bool operator==(const CharProps&) const = default;
};

struct GroupState {
    CharProps chars;
    int left_indent = 0;  // twips
    Qt::Alignment alignment = Qt::AlignLeft;
    Destination destination = Destination::Text;
};

struct FontEntry {
    QString name;
    QFont::StyleHint hint = QFont::AnyStyle;
};

enum class Word {
    Deff, Deftab, FontTable, ColorTable, SkipDestination,
    Plain, Pard, Par, Line, Tab,
    Font, FontSize, Color, Bold, Italic, Underline, UnderlineNone, LeftIndent,
    AlignLeft, AlignCenter, AlignRight, AlignJustify,
    Strike, Superscript, Subscript, NoSuperSub, Highlight,
    Unicode,
    FamilyNone, FamilyRoman, FamilySwiss, FamilyModern, FamilyScript, FamilyDecor,
    Red, Green, Blue,
    Special,  // a word that stands for one character
};

struct WordInfo {
    Word word;
    char16_t character = 0;  // for Word::Special
};

// Looked up by the word as it stands in the text, without making a string of it: a large
// document has millions of control words.
const std::unordered_map<std::u16string_view, WordInfo>& word_table()
{
    static const std::unordered_map<std::u16string_view, WordInfo> table = [] {
        std::unordered_map<std::u16string_view, WordInfo> t{
            {u"deff", {Word::Deff}}, {u"deftab", {Word::Deftab}},
            {u"fonttbl", {Word::FontTable}}, {u"colortbl", {Word::ColorTable}},
            {u"plain", {Word::Plain}}, {u"pard", {Word::Pard}}, {u"par", {Word::Par}},
            {u"sect", {Word::Par}}, {u"row", {Word::Par}}, {u"line", {Word::Line}},
            {u"tab", {Word::Tab}}, {u"cell", {Word::Tab}},
            {u"f", {Word::Font}}, {u"fs", {Word::FontSize}}, {u"cf", {Word::Color}},
            {u"b", {Word::Bold}}, {u"i", {Word::Italic}}, {u"ul", {Word::Underline}},
            {u"uld", {Word::Underline}}, {u"uldb", {Word::Underline}}, {u"ulw", {Word::Underline}},
            {u"ulnone", {Word::UnderlineNone}}, {u"li", {Word::LeftIndent}},
            {u"ql", {Word::AlignLeft}}, {u"qc", {Word::AlignCenter}}, {u"qr", {Word::AlignRight}},
            {u"qj", {Word::AlignJustify}}, {u"strike", {Word::Strike}}, {u"super", {Word::Superscript}},
            {u"sub", {Word::Subscript}}, {u"nosupersub", {Word::NoSuperSub}},
            {u"highlight", {Word::Highlight}},
            {u"u", {Word::Unicode}},
            {u"fnil", {Word::FamilyNone}}, {u"froman", {Word::FamilyRoman}},
            {u"fswiss", {Word::FamilySwiss}}, {u"fmodern", {Word::FamilyModern}},
            {u"fscript", {Word::FamilyScript}}, {u"fdecor", {Word::FamilyDecor}},
            {u"ftech", {Word::FamilyNone}},
            {u"red", {Word::Red}}, {u"green", {Word::Green}}, {u"blue", {Word::Blue}},
            {u"emdash", {Word::Special, u'\u2014'}}, {u"endash", {Word::Special, u'\u2013'}},
            {u"bullet", {Word::Special, u'\u2022'}}, {u"lquote", {Word::Special, u'\u2018'}},
            {u"rquote", {Word::Special, u'\u2019'}}, {u"ldblquote", {Word::Special, u'\u201C'}},
            {u"rdblquote", {Word::Special, u'\u201D'}}, {u"emspace", {Word::Special, u'\u2003'}},
            {u"enspace", {Word::Special, u'\u2002'}},
        };
        // Destinations whose text is not part of the document.
        for (const char16_t* name :
             {u"stylesheet", u"info", u"pict", u"object", u"header", u"headerl", u"headerr", u"headerf",
              u"footer", u"footerl", u"footerr", u"footerf", u"footnote", u"annotation", u"fldinst",
              u"listtable", u"listoverridetable", u"revtbl", u"rsidtbl", u"filetbl", u"generator",
              u"xmlnstbl", u"latentstyles", u"themedata", u"colorschememapping", u"datastore", u"title",
              u"author", u"operator", u"subject", u"keywords", u"comment", u"doccomm", u"company",
              u"template", u"bkmkstart", u"bkmkend", u"nonshppict", u"txe", u"xe", u"tc"})
            t.emplace(name, WordInfo{Word::SkipDestination});
        return t;
    }();
    return table;
}

int clamp_int(long long value, int low, int high)
{
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

double twips_to_document_units(int twips)
{
    return twips * screen_logical_dpi() / kTwipsPerInch;
}

// What the document has declared so far: its font table, default font and colour table.
struct Tables {
    std::map<int, FontEntry> fonts;
    int default_font = 0;
    std::vector<QColor> colors;
    int colors_version = 0;  // counts changes of the colour table
};

// Where the reader puts what it reads: a laid-out document, or numbered lines.
class Output {
public:
    virtual ~Output() = default;
    virtual void set_tab_distance(double units) = 0;
    virtual void insert_text(const QString& text, const CharProps& props) = 0;
    // Starts a new paragraph after the current one.
    virtual void insert_paragraph() = 0;
    // The current paragraph's properties, as they stand where it ends.
    virtual void format_paragraph(const GroupState& state) = 0;
    virtual void finish() {}
};

class DocumentOutput : public Output {
public:
    DocumentOutput(QTextDocument& document, const Tables& tables)
        : document_(document), tables_(tables), cursor_(&document)
    {
        // One edit block: a view showing the document lays it out once, not after every run.
        cursor_.beginEditBlock();
    }

    void set_tab_distance(double units) override
    {
        QTextOption option = document_.defaultTextOption();
        option.setTabStopDistance(units);
        document_.setDefaultTextOption(option);
    }
    void insert_text(const QString& text, const CharProps& props) override { cursor_.insertText(text, char_format(props)); }
    void insert_paragraph() override { cursor_.insertBlock(); }
    void format_paragraph(const GroupState& state) override
    {
        QTextBlockFormat block;
        block.setLeftMargin(twips_to_document_units(state.left_indent));
        block.setAlignment(state.alignment);
        cursor_.setBlockFormat(block);
        cursor_.setBlockCharFormat(char_format(state.chars));  // the format of an empty line
    }
    void finish() override { cursor_.endEditBlock(); }

private:
    QTextCharFormat char_format(const CharProps& props) const;

    QTextDocument& document_;
    const Tables& tables_;
    QTextCursor cursor_;
};

// Numbered lines keep the text, its colours and emphasis and the paragraphs' indents; fonts,
// sizes and alignment are left to the view, which shows one fixed-pitch font.
class LinesOutput : public Output {
public:
    LinesOutput(TextLines& lines, const Tables& tables) : lines_(lines), tables_(tables) {}

    void set_tab_distance(double units) override { lines_.set_tab_distance(units); }
    void insert_text(const QString& text, const CharProps& props) override { lines_.append(text, style_of(props)); }
    void insert_paragraph() override
    {
        lines_.end_line();
        paragraph_first_line_ = lines_.line_count() - 1;
    }
    void format_paragraph(const GroupState& state) override
    {
        lines_.set_indent_from(paragraph_first_line_, twips_to_document_units(state.left_indent));
    }

private:
    int style_of(const CharProps& props);

    TextLines& lines_;
    const Tables& tables_;
    qsizetype paragraph_first_line_ = 0;
    // The style last asked for: runs mostly repeat it.
    CharProps last_props_;
    int last_colors_version_ = -1;
    int last_style_ = 0;
};

class Reader {
public:
    // The text must look like RTF: reading starts at its first brace.
    explicit Reader(QString rtf) : rtf_(std::move(rtf)), pos_(rtf_.indexOf(u'{')) { stack_.emplace_back(); }
    qsizetype source_size() const { return rtf_.size(); }

    // Reads on for about `budget` characters of the text into output; true once the whole
    // document is read. Every call goes to the same output.
    bool read_some(qsizetype budget, Output& output);
    const Tables& tables() const { return tables_; }

private:
    GroupState& state() { return stack_.back(); }

    void open_group();
    bool close_group();  // false once the document's outermost group has closed
    void read_control();
    void control_word(QStringView word, bool has_number, long long number);
    void control_symbol(QChar symbol);
    void put_char(char16_t c);
    void text_char(char16_t c);
    void end_paragraph();
    void start_content();
    void flush_text();
    void apply_block_format();
    void store_font_entry();

    const QString rtf_;
    Output* output_ = nullptr;
    qsizetype pos_;
    bool done_ = false;

    std::vector<GroupState> stack_;
    int skipped_depth_ = 0;   // groups open beyond kMaxGroupDepth
    rich_text::UnicodeFallback fallback_;
    bool group_start_ = false; // nothing read yet in the group just opened

    Tables tables_;
    int font_entry_number_ = 0;
    FontEntry font_entry_;

    int red_ = 0, green_ = 0, blue_ = 0;
    bool color_given_ = false;

    QString pending_text_;
    CharProps pending_props_;
    // The current paragraph has ended; the next one starts only when content follows, so a
    // document's final \par adds no empty line.
    bool paragraph_ended_ = false;
};

bool Reader::read_some(qsizetype budget, Output& output)
{
    output_ = &output;
    const qsizetype n = rtf_.size();
    const qsizetype stop = std::min(n, pos_ + std::max<qsizetype>(budget, 1));
    while (!done_ && pos_ < stop) {
        const QChar c = rtf_[pos_];
        if (c == u'{') {
            ++pos_;
            open_group();
        } else if (c == u'}') {
            ++pos_;
            done_ = !close_group();
        } else if (c == u'\\') {
            read_control();
            group_start_ = false;
        } else {
            ++pos_;
            if (c == u'\r' || c == u'\n')
                continue;
            group_start_ = false;
            if (fallback_.skip() || skipped_depth_ > 0)
                continue;
            if (c == u'\t')
                control_word(u"tab", false, 0);
            else if (c.unicode() >= 0x20)
                put_char(c.unicode());
        }
    }
    if (done_ || pos_ >= n) {
        done_ = true;  // at the end of the text, missing closing braces are supplied
        flush_text();
        if (!paragraph_ended_)
            apply_block_format();
        output.finish();
        pos_ = n;
        return true;
    }
    return false;
}

void Reader::open_group()
{
    fallback_.open_group();
    if (skipped_depth_ > 0 || stack_.size() > kMaxGroupDepth) {
        ++skipped_depth_;
        return;
    }
    stack_.push_back(stack_.back());
    group_start_ = true;
}

bool Reader::close_group()
{
    fallback_.close_group();
    if (skipped_depth_ > 0) {
        --skipped_depth_;
        return true;
    }
    if (stack_.size() <= 1)
        return false;
    if (state().destination == Destination::FontTable && !font_entry_.name.isEmpty())
        store_font_entry();  // an entry whose ";" is missing
    stack_.pop_back();
    return stack_.size() > 1;
}

void Reader::read_control()
{
    const qsizetype n = rtf_.size();
    ++pos_;  // the backslash
    if (pos_ >= n)
        return;
    const QChar first = rtf_[pos_];
    if (!rich_text::is_ascii_letter(first)) {
        ++pos_;
        control_symbol(first);
        return;
    }
    const rich_text::ControlWord control = rich_text::scan_control_word(rtf_, pos_);
    pos_ = control.end;
    if (fallback_.skip())
        return;
    fallback_.control_word(control);
    if (skipped_depth_ > 0)
        return;
    control_word(control.word, control.has_number, control.number);
}

void Reader::control_symbol(QChar symbol)
{
    int byte = -1;  // a truncated \' shows nothing
    if (symbol == u'\'') {
        const rich_text::HexByte hex = rich_text::scan_hex_byte(rtf_, pos_);
        byte = hex.value;
        pos_ = hex.end;
    }
    if (fallback_.skip() || skipped_depth_ > 0)
        return;
    switch (symbol.unicode()) {
    case u'\'':
        if (byte >= 0)
            put_char(windows_1252_char(static_cast<unsigned char>(byte)));
        break;
    case u'\\':
    case u'{':
    case u'}':
    case u' ':
        put_char(symbol.unicode());
        break;
    case u'~':
        put_char(u'\u00A0');
        break;
    case u'_':
        put_char(u'\u2011');
        break;
    case u'*':
        // An ignorable destination we do not know; a stray \* inside text marks nothing.
        if (group_start_)
            state().destination = Destination::Skip;
        break;
    case u'\r':
    case u'\n':
        control_word(u"par", false, 0);
        break;
    default:
        break;  // \- (optional hyphen), \| and the rest show nothing
    }
}

void Reader::control_word(QStringView word, bool has_number, long long number)
{
    GroupState& s = state();
    if (s.destination == Destination::Skip)
        return;
    const auto found = word_table().find(std::u16string_view(word.utf16(), word.size()));
    if (found == word_table().end())
        return;
    const bool on = !has_number || number != 0;

    switch (found->second.word) {
    case Word::FontTable:
        s.destination = Destination::FontTable;
        return;
    case Word::ColorTable:
        s.destination = Destination::ColorTable;
        tables_.colors.clear();
        ++tables_.colors_version;
        color_given_ = false;
        red_ = green_ = blue_ = 0;
        return;
    case Word::SkipDestination:
        s.destination = Destination::Skip;
        return;
    default:
        break;
    }

    // In the font table, \f numbers the entry and the family words give its hint; characters
    // (\uN and the like included) make up its name.
    if (s.destination == Destination::FontTable && found->second.word != Word::Unicode && found->second.word != Word::Special) {
        switch (found->second.word) {
        case Word::Font:
            font_entry_number_ = clamp_int(number, 0, 1 << 20);
            font_entry_ = FontEntry{};
            break;
        case Word::FamilyRoman: font_entry_.hint = QFont::Serif; break;
        case Word::FamilySwiss: font_entry_.hint = QFont::SansSerif; break;
        case Word::FamilyModern: font_entry_.hint = QFont::TypeWriter; break;
        case Word::FamilyScript: font_entry_.hint = QFont::Cursive; break;
        case Word::FamilyDecor: font_entry_.hint = QFont::Decorative; break;
        case Word::FamilyNone: font_entry_.hint = QFont::AnyStyle; break;
        default: break;
        }
        return;
    }
    if (s.destination == Destination::ColorTable) {
        const int component = clamp_int(number, 0, 255);
        switch (found->second.word) {
        case Word::Red: red_ = component; color_given_ = true; break;
        case Word::Green: green_ = component; color_given_ = true; break;
        case Word::Blue: blue_ = component; color_given_ = true; break;
        default: break;
        }
        return;
    }

    switch (found->second.word) {
    case Word::Deff:
        tables_.default_font = clamp_int(number, 0, 1 << 20);
        break;
    case Word::Deftab:
        if (has_number && number > 0)
            output_->set_tab_distance(twips_to_document_units(clamp_int(number, 1, kMaxIndentTwips)));
        break;
    case Word::Plain:
        s.chars = CharProps{};
        break;
    case Word::Pard:
        s.left_indent = 0;
        s.alignment = Qt::AlignLeft;
        break;
    case Word::Par:
        end_paragraph();
        break;
    case Word::Line:
        put_char(u'\u2028');
        break;
    case Word::Tab:
        put_char(u'\t');
        break;
    case Word::Font:
        s.chars.font = has_number ? clamp_int(number, 0, 1 << 20) : -1;
        break;
    case Word::FontSize:
        s.chars.half_points = has_number ? clamp_int(number, kMinHalfPoints, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
    case Word::Color:
        s.chars.color = has_number ? clamp_int(number, -1, 1 << 20) : -1;
        break;
    case Word::Bold:
        s.chars.bold = on;
        break;
    case Word::Italic:
        s.chars.italic = on;
        break;
    case Word::Underline:
        s.chars.underline = on;
        break;
    case Word::UnderlineNone:
        s.chars.underline = false;
        break;
    case Word::LeftIndent:
        s.left_indent = clamp_int(number, 0, kMaxIndentTwips);
        break;
    case Word::AlignLeft:
        s.alignment = Qt::AlignLeft;
        break;
    case Word::AlignCenter:
        s.alignment = Qt::AlignHCenter;
        break;
    case Word::AlignRight:
        s.alignment = Qt::AlignRight;
        break;
    case Word::AlignJustify:
        s.alignment = Qt::AlignJustify;
        break;
    case Word::Strike:
        s.chars.strike = on;
        break;
    case Word::Superscript:
        s.chars.script = on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal;
        break;
    case Word::Subscript:
        s.chars.script = on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal;
        break;
    case Word::NoSuperSub:
        s.chars.script = QTextCharFormat::AlignNormal;
        break;
    case Word::Highlight:
        s.chars.highlight = has_number ? clamp_int(number, 0, 1 << 20) : 0;
        break;
    case Word::Unicode: {
        // Signed 16-bit in RTF: negative numbers stand for the units above 32767. A \u without
        // its number is no character. The stand-ins after it are skipped as they come.
        const long long unit = number < 0 ? number + 65536 : number;
        if (has_number && unit >= 0 && unit <= 0xFFFF)
            put_char(static_cast<char16_t>(unit));
        break;
    }
    case Word::Special:
        put_char(found->second.character);
        break;
    default:
        break;
    }
}

void Reader::put_char(char16_t c)
{
    switch (state().destination) {
    case Destination::Text:
        text_char(c);
        break;
    case Destination::FontTable:
        if (c == u';')
            store_font_entry();
        else
            font_entry_.name += QChar(c);
        break;
    case Destination::ColorTable:
        if (c == u';') {
            // An entry without components is the default ("auto") colour.
            tables_.colors.push_back(color_given_ ? QColor(red_, green_, blue_) : QColor());
            ++tables_.colors_version;
            color_given_ = false;
            red_ = green_ = blue_ = 0;
        }
        break;
    case Destination::Skip:
        break;
    }
}

void Reader::store_font_entry()
{
    font_entry_.name = font_entry_.name.trimmed();
    tables_.fonts[font_entry_number_] = font_entry_;
    font_entry_.name.clear();
}

void Reader::text_char(char16_t c)
{
    start_content();
    const CharProps& props = state().chars;
    if (!(props == pending_props_)) {
        flush_text();
        pending_props_ = props;
    }
    pending_text_ += QChar(c);
}

void Reader::start_content()
{
    if (!paragraph_ended_)
        return;
    paragraph_ended_ = false;
    output_->insert_paragraph();
}

void Reader::end_paragraph()
{
    flush_text();
    start_content();  // two \par in a row: the first one's paragraph is an empty line
    apply_block_format();
    paragraph_ended_ = true;
}

// Paragraph properties and the character format of an empty line are those in force where
// the paragraph ends.
void Reader::apply_block_format()
{
    output_->format_paragraph(state());
}

void Reader::flush_text()
{
    if (pending_text_.isEmpty())
        return;
    output_->insert_text(pending_text_, pending_props_);
    pending_text_.clear();
}

// The colour of an index into the colour table; invalid for the default colour or an index
// the table does not have.
QColor table_color(const Tables& tables, int index)
{
    return index >= 0 && index < static_cast<int>(tables.colors.size()) ? tables.colors[index] : QColor();
}

QTextCharFormat DocumentOutput::char_format(const CharProps& props) const
{
    QTextCharFormat format;
    auto font = tables_.fonts.find(props.font >= 0 ? props.font : tables_.default_font);
    if (font == tables_.fonts.end())
        font = tables_.fonts.find(tables_.default_font);
    if (font != tables_.fonts.end() && !font->second.name.isEmpty()) {
        format.setFontFamilies(QStringList{font->second.name});
        format.setFontStyleHint(font->second.hint);
    }
    format.setFontPointSize(props.half_points / 2.0);
    format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(props.italic);
    format.setFontUnderline(props.underline);
    format.setFontStrikeOut(props.strike);
    format.setVerticalAlignment(props.script);
    if (const QColor color = table_color(tables_, props.color); color.isValid())
        format.setForeground(color);
    if (const QColor highlight = table_color(tables_, props.highlight); props.highlight > 0 && highlight.isValid())
        format.setBackground(highlight);
    return format;
}

int LinesOutput::style_of(const CharProps& props)
{
    if (props == last_props_ && tables_.colors_version == last_colors_version_)
        return last_style_;
    TextStyle style;
    style.foreground = table_color(tables_, props.color);
    if (props.highlight > 0)
        style.background = table_color(tables_, props.highlight);
    style.bold = props.bold;
    style.italic = props.italic;
    style.underline = props.underline;
    style.strike = props.strike;
    last_props_ = props;
    last_colors_version_ = tables_.colors_version;
    last_style_ = lines_.style_id(style);
    return last_style_;
}

}  // namespace

namespace {

class RtfLinesReader : public TextLinesReader {
public:
    RtfLinesReader(QString rtf, TextLines& lines) : reader_(std::move(rtf)), output_(lines, reader_.tables())
    {
        lines.reserve(reader_.source_size(), true);  // the text is never longer than its source
    }

    bool read_some(qsizetype budget) override { return reader_.read_some(budget, output_); }

private:
    Reader reader_;
    LinesOutput output_;
};

}  // namespace

std::unique_ptr<TextLinesReader> rtf_lines_reader(QString rtf, TextLines& lines)
{
    install_font_substitutes();
    if (!looks_like_rtf(rtf))
        return plain_lines_reader(std::move(rtf), lines);
    return std::make_unique<RtfLinesReader>(std::move(rtf), lines);
}

bool looks_like_rtf(const QString& text)
{
    return QStringView(text).trimmed().startsWith(u"{\\rtf");
}

void install_font_substitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    });
}

void read_rtf(const QString& rtf, QTextDocument& document)
{
    install_font_substitutes();
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(twips_to_document_units(kDefaultTabTwips));
    document.setDefaultTextOption(option);
    if (looks_like_rtf(rtf)) {
        Reader reader(rtf);
        DocumentOutput output(document, reader.tables());
        reader.read_some(rtf.size(), output);
    } else {
        document.setPlainText(rtf);
    }
    document.setUndoRedoEnabled(undo);
}

}  // namespace kes
