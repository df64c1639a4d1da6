#include "platform/SettingsStore.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kes {

namespace {

// Values are written with backslash escapes so that any text, line breaks included, fits on
// one line and reads back unchanged. Unknown escapes read literally.
QString escape_value(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescape_value(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case '\\': out += u'\\'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case '0': out += QChar(0); break;
        default: out += c; out += next; break;
        }
        ++i;
    }
    return out;
}

bool has_line_break_or_nul(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

}  // namespace

QString settings_file_path()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/kestrane/kestrane.ini");
}

SettingsStore::SettingsStore(QString path) : path_(std::move(path))
{
    if (!QFile::exists(path_)) return;
    QString text;
    readable_ = read_text_file(path_, text);
    parse(text);
}

void SettingsStore::parse(const QString& text)
{
    Section* current = nullptr;
    for (const QString& line : split_lines(text)) {
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &section(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current == nullptr || eq < 0) continue;  // not ours: dropped on the next save
        set_value(*current, line.left(eq), unescape_value(line.mid(eq + 1)));
    }
}

// A name given twice keeps its first place and its last value. Sections and names are found
// through their indexes, so a file of any size is read in one linear pass.
void SettingsStore::set_value(Section& target, const QString& name, const QString& value)
{
    const auto found = target.index.constFind(name);
    if (found != target.index.constEnd()) {
        target.values[*found].second = value;
        return;
    }
    target.index.insert(name, target.values.size());
    target.values.emplace_back(name, value);
}

SettingsStore::Section& SettingsStore::section(const QString& key)
{
    const auto found = section_index_.constFind(key);
    if (found != section_index_.constEnd()) return sections_[*found];
    section_index_.insert(key, sections_.size());
    sections_.push_back({key, {}, {}});
    return sections_.back();
}

const SettingsStore::Section* SettingsStore::find_section(const QString& key) const
{
    const auto found = section_index_.constFind(key);
    return found == section_index_.constEnd() ? nullptr : &sections_[*found];
}

QString SettingsStore::read(const QString& key, const QString& name) const
{
    const Section* s = find_section(key);
    if (!s) return {};
    const auto found = s->index.constFind(name);
    if (found == s->index.constEnd()) return {};
    const QString& v = s->values[*found].second;
    if (v.size() > kSettingsValueMaxLength) return {};
    const qsizetype nul = v.indexOf(QChar(0));
    return nul < 0 ? v : v.left(nul);
}

bool SettingsStore::write(const QString& key, const QString& name, const QString& value)
{
    if (has_line_break_or_nul(key) || has_line_break_or_nul(name) || name.contains(u'=') ||
        name.startsWith(u'['))
        return false;
    // A lone surrogate has no UTF-8 form: it would come back as another character.
    if (!key.isValidUtf16() || !name.isValidUtf16() || !value.isValidUtf16()) return false;
    set_value(section(key), name, value.isEmpty() ? QStringLiteral(" ") : value);
    return true;
}

void SettingsStore::remove(const QString& key, const QString& name)
{
    const auto found_section = section_index_.constFind(key);
    if (found_section == section_index_.constEnd()) return;
    Section& s = sections_[*found_section];
    const auto found = s.index.constFind(name);
    if (found == s.index.constEnd()) return;
    s.values.erase(s.values.begin() + static_cast<std::ptrdiff_t>(*found));
    s.index.clear();
    for (std::size_t i = 0; i < s.values.size(); ++i) s.index.insert(s.values[i].first, i);
}

bool SettingsStore::save(QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!readable_) return fail(QStringLiteral("the file could not be read, so it is left as it is"));
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("the folder %1 could not be made").arg(folder));

    QString text;
    for (const Section& s : sections_) {
        if (s.values.empty()) continue;
        text += u'[' + s.key + QLatin1String("]\n");
        for (const auto& [n, v] : s.values) text += n + u'=' + escape_value(v) + u'\n';
        text += u'\n';
    }

    QString why;
    return save_file_atomically(path_, text.toUtf8(), why) || fail(why);
}

}  // namespace kes
