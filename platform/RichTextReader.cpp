#include "platform/RichTextReader.h"

#include "platform/RichTextScan.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <mutex>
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

const QHash<QString, WordInfo>& word_table()
{
    static const QHash<QString, WordInfo> table = [] {
        QHash<QString, WordInfo> t{
            {"deff", {Word::Deff}}, {"deftab", {Word::Deftab}},
            {"fonttbl", {Word::FontTable}}, {"colortbl", {Word::ColorTable}},
            {"plain", {Word::Plain}}, {"pard", {Word::Pard}}, {"par", {Word::Par}},
            {"sect", {Word::Par}}, {"row", {Word::Par}}, {"line", {Word::Line}},
            {"tab", {Word::Tab}}, {"cell", {Word::Tab}},
            {"f", {Word::Font}}, {"fs", {Word::FontSize}}, {"cf", {Word::Color}},
            {"b", {Word::Bold}}, {"i", {Word::Italic}}, {"ul", {Word::Underline}},
            {"uld", {Word::Underline}}, {"uldb", {Word::Underline}}, {"ulw", {Word::Underline}},
            {"ulnone", {Word::UnderlineNone}}, {"li", {Word::LeftIndent}},
            {"ql", {Word::AlignLeft}}, {"qc", {Word::AlignCenter}}, {"qr", {Word::AlignRight}},
            {"qj", {Word::AlignJustify}}, {"strike", {Word::Strike}}, {"super", {Word::Superscript}},
            {"sub", {Word::Subscript}}, {"nosupersub", {Word::NoSuperSub}},
            {"highlight", {Word::Highlight}},
            {"u", {Word::Unicode}},
            {"fnil", {Word::FamilyNone}}, {"froman", {Word::FamilyRoman}},
            {"fswiss", {Word::FamilySwiss}}, {"fmodern", {Word::FamilyModern}},
            {"fscript", {Word::FamilyScript}}, {"fdecor", {Word::FamilyDecor}},
            {"ftech", {Word::FamilyNone}},
            {"red", {Word::Red}}, {"green", {Word::Green}}, {"blue", {Word::Blue}},
            {"emdash", {Word::Special, u'\u2014'}}, {"endash", {Word::Special, u'\u2013'}},
            {"bullet", {Word::Special, u'\u2022'}}, {"lquote", {Word::Special, u'\u2018'}},
            {"rquote", {Word::Special, u'\u2019'}}, {"ldblquote", {Word::Special, u'\u201C'}},
            {"rdblquote", {Word::Special, u'\u201D'}}, {"emspace", {Word::Special, u'\u2003'}},
            {"enspace", {Word::Special, u'\u2002'}},
        };
        // Destinations whose text is not part of the document.
        for (const char* name : {"stylesheet", "info", "pict", "object", "header", "headerl",
                                 "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
                                 "footnote", "annotation", "fldinst", "listtable",
                                 "listoverridetable", "revtbl", "rsidtbl", "filetbl", "generator",
                                 "xmlnstbl", "latentstyles", "themedata", "colorschememapping",
                                 "datastore", "title", "author", "operator", "subject", "keywords",
                                 "comment", "doccomm", "company", "template", "bkmkstart",
                                 "bkmkend", "nonshppict", "txe", "xe", "tc"})
            t.insert(QString::fromLatin1(name), {Word::SkipDestination});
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

class Reader {
public:
    // The text must look like RTF: reading starts at its first brace.
    Reader(const QString& rtf, QTextDocument& document)
        : rtf_(rtf), document_(document), cursor_(&document), pos_(rtf.indexOf(u'{'))
    {
        stack_.emplace_back();
    }

    void run();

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
    QTextCharFormat char_format(const CharProps& props) const;
    void store_font_entry();

    const QString& rtf_;
    QTextDocument& document_;
    QTextCursor cursor_;
    qsizetype pos_;

    std::vector<GroupState> stack_;
    int skipped_depth_ = 0;   // groups open beyond kMaxGroupDepth
    rich_text::UnicodeFallback fallback_;
    bool group_start_ = false; // nothing read yet in the group just opened

    std::map<int, FontEntry> fonts_;
    int default_font_ = 0;
    int font_entry_number_ = 0;
    FontEntry font_entry_;

    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool color_given_ = false;

    QString pending_text_;
    CharProps pending_props_;
    // The current paragraph has ended; the next one starts only when content follows, so a
    // document's final \par adds no empty line.
    bool paragraph_ended_ = false;
};

void Reader::run()
{
    // One edit block: a view showing the document lays it out once, not after every run.
    cursor_.beginEditBlock();
    const qsizetype n = rtf_.size();
    while (pos_ < n) {
        const QChar c = rtf_[pos_];
        if (c == u'{') {
            ++pos_;
            open_group();
        } else if (c == u'}') {
            ++pos_;
            if (!close_group())
                break;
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
    flush_text();
    if (!paragraph_ended_)
        apply_block_format();
    cursor_.endEditBlock();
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
    const auto found = word_table().constFind(word.toString());
    if (found == word_table().constEnd())
        return;
    const bool on = !has_number || number != 0;

    switch (found->word) {
    case Word::FontTable:
        s.destination = Destination::FontTable;
        return;
    case Word::ColorTable:
        s.destination = Destination::ColorTable;
        colors_.clear();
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
    if (s.destination == Destination::FontTable && found->word != Word::Unicode && found->word != Word::Special) {
        switch (found->word) {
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
        switch (found->word) {
        case Word::Red: red_ = component; color_given_ = true; break;
        case Word::Green: green_ = component; color_given_ = true; break;
        case Word::Blue: blue_ = component; color_given_ = true; break;
        default: break;
        }
        return;
    }

    switch (found->word) {
    case Word::Deff:
        default_font_ = clamp_int(number, 0, 1 << 20);
        break;
    case Word::Deftab:
        if (has_number && number > 0) {
            QTextOption option = document_.defaultTextOption();
            option.setTabStopDistance(twips_to_document_units(clamp_int(number, 1, kMaxIndentTwips)));
            document_.setDefaultTextOption(option);
        }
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
        put_char(found->character);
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
            colors_.push_back(color_given_ ? QColor(red_, green_, blue_) : QColor());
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
    fonts_[font_entry_number_] = font_entry_;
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
    cursor_.insertBlock();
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
    QTextBlockFormat block;
    block.setLeftMargin(twips_to_document_units(state().left_indent));
    block.setAlignment(state().alignment);
    cursor_.setBlockFormat(block);
    cursor_.setBlockCharFormat(char_format(state().chars));
}

void Reader::flush_text()
{
    if (pending_text_.isEmpty())
        return;
    cursor_.insertText(pending_text_, char_format(pending_props_));
    pending_text_.clear();
}

QTextCharFormat Reader::char_format(const CharProps& props) const
{
    QTextCharFormat format;
    auto font = fonts_.find(props.font >= 0 ? props.font : default_font_);
    if (font == fonts_.end())
        font = fonts_.find(default_font_);
    if (font != fonts_.end() && !font->second.name.isEmpty()) {
        format.setFontFamilies(QStringList{font->second.name});
        format.setFontStyleHint(font->second.hint);
    }
    format.setFontPointSize(props.half_points / 2.0);
    format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(props.italic);
    format.setFontUnderline(props.underline);
    format.setFontStrikeOut(props.strike);
    format.setVerticalAlignment(props.script);
    if (props.color >= 0 && props.color < static_cast<int>(colors_.size()) && colors_[props.color].isValid())
        format.setForeground(colors_[props.color]);
    if (props.highlight > 0 && props.highlight < static_cast<int>(colors_.size()) && colors_[props.highlight].isValid())
        format.setBackground(colors_[props.highlight]);
    return format;
}

}  // namespace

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
        Reader reader(rtf, document);
        reader.run();
    } else {
        document.setPlainText(rtf);
    }
    document.setUndoRedoEnabled(undo);
}

}  // namespace kes
