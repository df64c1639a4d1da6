#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kes {

char16_t windows_1252_char(unsigned char byte)
{
    // The code page differs from Latin-1 only in the bytes 0x80 to 0x9F.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return (byte >= 0x80 && byte <= 0x9F) ? high[byte - 0x80] : char16_t(byte);
}

namespace {

// The pairs of bytes looked at for UTF-16 written without a mark.
constexpr qsizetype kUnmarkedPairs = 128;

// UTF-16 written without a mark: in text of Latin letters, digits and signs every character is
// a byte of its own beside a zero byte, a zero that text in any 8-bit encoding or UTF-8 never
// holds. Three pairs in four of the file's start so, each the same way round, tell the order.
std::optional<QStringConverter::Encoding> unmarked_utf16(QByteArrayView bytes)
{
    const qsizetype pairs = std::min(bytes.size() / 2, kUnmarkedPairs);
    if (pairs < 2) return std::nullopt;
    qsizetype low_first = 0;
    qsizetype high_first = 0;
    for (qsizetype k = 0; k < pairs; ++k) {
        const char first = bytes[2 * k];
        const char second = bytes[2 * k + 1];
        if (first != 0 && second == 0) ++low_first;
        if (first == 0 && second != 0) ++high_first;
    }
    if (4 * low_first >= 3 * pairs) return QStringConverter::Utf16LE;
    if (4 * high_first >= 3 * pairs) return QStringConverter::Utf16BE;
    return std::nullopt;
}

}  // namespace

std::optional<QStringConverter::Encoding> wide_text_encoding(QByteArrayView bytes)
{
    const std::optional<QStringConverter::Encoding> told = QStringConverter::encodingForData(bytes);
    if (!told) return unmarked_utf16(bytes);
    if (*told == QStringConverter::Utf8) return std::nullopt;
    return told;
}

QByteArray utf8_of_wide_text(const QByteArray& bytes)
{
    return wide_text_encoding(bytes) ? decode_text(bytes).toUtf8() : bytes;
}

TextDecoder::TextDecoder(QByteArray bytes) : bytes_(std::move(bytes))
{
    if (const std::optional<QStringConverter::Encoding> encoding = wide_text_encoding(bytes_)) wide_.emplace(*encoding);
}

bool TextDecoder::decode_some(qsizetype budget)
{
    // Read through a const reference: the bytes are usually shared with the caller's copy, and
    // the non-const operator[] would copy all of them before the first character is decoded.
    const QByteArray& bytes = bytes_;
    const qsizetype size = bytes.size();
    qsizetype end = std::min(size, pos_ + std::max<qsizetype>(budget, 1));
    if (wide_) {
        // The decoder keeps a character cut by a slice's end for the next slice; its mark is
        // dropped.
        text_.reserve(size / 2);
        text_ += (*wide_)(QByteArrayView(bytes).sliced(pos_, end - pos_));
        pos_ = end;
        return pos_ == size;
    }
    if (windows_1252_) {
        text_.reserve(size);
        for (; pos_ < end; ++pos_) text_ += QChar(windows_1252_char(static_cast<unsigned char>(bytes[pos_])));
        return pos_ == size;
    }
    // A slice never ends inside a character: it ends before the byte that starts the character,
    // or after the character when that is where the slice starts.
    const auto continues = [&](qsizetype i) { return i < size && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80; };
    qsizetype cut = end;
    while (cut > pos_ && continues(cut)) --cut;
    if (cut > pos_)
        end = cut;
    else
        while (continues(end)) ++end;
    // Stateless: a sequence cut short by the end of the bytes is an error, not a wait for more.
    // A byte-order mark is dropped at the start of the text only.
    const auto flags = pos_ == 0 ? QStringDecoder::Flag::Stateless
                                 : QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    if (pos_ == 0 && end == size) {
        text_ = utf8(bytes);  // all at once, without a copy
    } else {
        text_.reserve(size);
        text_ += utf8(QByteArrayView(bytes).sliced(pos_, end - pos_));
    }
    if (utf8.hasError()) {
        windows_1252_ = true;
        pos_ = 0;
        text_.clear();
        return size == 0;
    }
    pos_ = end;
    return pos_ == size;
}

QString decode_text(const QByteArray& bytes)
{
    TextDecoder decoder(bytes);
    while (!decoder.decode_some(bytes.size())) {
    }
    return decoder.take_text();
}

QString decoded_start(const QByteArray& bytes, qsizetype count)
{
    const QByteArrayView start = QByteArrayView(bytes).first(std::clamp<qsizetype>(count, 0, bytes.size()));
    // The whole start tells UTF-16 written without a mark, however few characters are asked for.
    if (is_ascii(start) && !wide_text_encoding(bytes)) return QString::fromLatin1(start);
    return decode_text(bytes).left(count);
}

QString without_final_line_end(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool is_ascii(QByteArrayView bytes)
{
    // Eight bytes at a time: a file of megabytes is looked through in a blink.
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t any = 0;
    for (; end - p >= 32; p += 32) {
        std::uint64_t words[4];
        std::memcpy(words, p, sizeof words);
        any |= words[0] | words[1] | words[2] | words[3];
    }
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        any |= word;
    }
    for (; p < end; ++p) any |= static_cast<unsigned char>(*p);
    return (any & kHighBits) == 0;
}

bool reads_as_ascii(QByteArrayView bytes) { return is_ascii(bytes) && !wide_text_encoding(bytes); }

QStringList split_lines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool is_valid_utf8(QByteArrayView bytes)
{
    // A slice ends before an ASCII byte, which no sequence holds; only the end of the bytes can
    // cut one short, and that is an error.
    constexpr qsizetype kSlice = 1 << 16;
    const auto ascii = [bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]) < 0x80; };
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = std::min(at + kSlice, bytes.size());
        while (end < bytes.size() && !ascii(end)) ++end;
        const QByteArrayView slice = bytes.sliced(at, end - at);
        at = end;
        if (is_ascii(slice)) continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(slice);
        if (utf8.hasError()) return false;
    }
    return true;
}

TextFileLines::TextFileLines(QByteArray bytes) : from_bytes_(true), bytes_(utf8_of_wide_text(bytes))
{
    utf8_ = is_ascii(bytes_) || is_valid_utf8(bytes_);
    if (utf8_ && bytes_.startsWith("\xEF\xBB\xBF")) text_start_ = 3;  // a byte-order mark is no text
    cursor_pos_ = text_start_;
}

TextFileLines::TextFileLines(QStringList lines) : split_(std::move(lines)) {}

qsizetype TextFileLines::next_line_start(qsizetype pos, qsizetype& line_end) const
{
    const char* const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    // The first CR or LF: the first LF, unless a CR comes before it.
    const auto* lf = static_cast<const char*>(std::memchr(data + pos, '\n', static_cast<std::size_t>(size - pos)));
    const qsizetype lf_at = lf ? lf - data : size;
    const auto* cr = static_cast<const char*>(std::memchr(data + pos, '\r', static_cast<std::size_t>(lf_at - pos)));
    line_end = cr ? cr - data : lf_at;
    if (line_end >= size) return size;
    if (data[line_end] == '\r' && line_end + 1 < size && data[line_end + 1] == '\n') return line_end + 2;
    return line_end + 1;
}

qsizetype TextFileLines::previous_line_start(qsizetype pos) const
{
    const char* const data = bytes_.constData();
    // The line end before pos (CR LF as one), then back to the line end before that line.
    qsizetype end = pos - 1;
    if (end > text_start_ && data[end] == '\n' && data[end - 1] == '\r') --end;
    qsizetype start = end;
    while (start > text_start_ && data[start - 1] != '\n' && data[start - 1] != '\r') --start;
    return start;
}

qsizetype TextFileLines::size() const
{
    if (!from_bytes_) return split_.size();
    if (size_ < 0) {
        qsizetype count = 0;
        qsizetype line_end = 0;
        // A line end at the very end starts no further line.
        for (qsizetype pos = text_start_; pos < bytes_.size(); pos = next_line_start(pos, line_end)) ++count;
        size_ = count;
    }
    return size_;
}

QString TextFileLines::at(qsizetype i) const
{
    if (!from_bytes_) return split_.at(i);
    // A line before the cursor: from the start when it is nearer than the cursor, else back from
    // the cursor line by line (a reader that walks backwards then costs no more than forwards).
    if (i < cursor_line_ && i <= cursor_line_ - i) {
        cursor_line_ = 0;
        cursor_pos_ = text_start_;
    }
    while (cursor_line_ > i) {
        cursor_pos_ = previous_line_start(cursor_pos_);
        --cursor_line_;
    }
    qsizetype line_end = 0;
    while (cursor_line_ < i) {
        cursor_pos_ = next_line_start(cursor_pos_, line_end);
        ++cursor_line_;
    }
    next_line_start(cursor_pos_, line_end);
    const QByteArrayView line = QByteArrayView(bytes_).sliced(cursor_pos_, line_end - cursor_pos_);
    if (utf8_) return QString::fromUtf8(line);
    QString text(line.size(), Qt::Uninitialized);
    for (qsizetype k = 0; k < line.size(); ++k) text[k] = QChar(windows_1252_char(static_cast<unsigned char>(line[k])));
    return text;
}

bool TextFileLines::last_line_ended() const
{
    return !from_bytes_ || ends_with_line_end(QByteArrayView(bytes_).sliced(text_start_));
}

bool ends_with_line_end(QByteArrayView bytes)
{
    return bytes.isEmpty() || bytes.back() == '\r' || bytes.back() == '\n';
}

QStringList TextFileLines::first(qsizetype count) const
{
    QStringList lines;
    for (qsizetype i = 0; i < count && i < size(); ++i) lines << at(i);
    return lines;
}

QString with_crlf_line_ends(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator && c != QChar::LineSeparator) {
            out += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        out += QLatin1String("\r\n");
    }
    return out;
}

QString one_line(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

void prefer_large_pages(void* data, qsizetype size)
{
#ifdef __linux__
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    constexpr std::uintptr_t kPage = 4096;
    if (size < static_cast<qsizetype>(2 * kLargePage)) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(size)) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
    (void)data;
    (void)size;
#endif
}

QString file_system_path(const QString& path)
{
    return path.startsWith(u':') ? QStringLiteral("./") + path : path;
}

bool read_file_bytes(const QString& given_path, QByteArray& bytes)
{
    bytes.clear();
    const QString path = file_system_path(given_path);
    // A pipe would hold the program until something wrote to it; a folder has no bytes.
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    // Unbuffered, into bytes of the file's size: a file of megabytes is copied once, from the
    // system straight into bytes.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    const qint64 size = file.size();
    constexpr qint64 kLargePage = 2 * 1024 * 1024;
    if (size >= 2 * kLargePage) {
        // The bytes of a large file start on a large page and fill whole ones, so that the
        // system can back all of them with large pages: a buffer that began and ended inside one
        // would take its first and last megabytes a small page (and a page fault) at a time.
        // The room around them is only reserved, never touched; dropping the bytes before the
        // boundary moves the array's start, not its bytes.
        bytes.resize(size + 2 * kLargePage);
        const auto address = reinterpret_cast<std::uintptr_t>(bytes.constData());
        const auto before = static_cast<qsizetype>((kLargePage - address % kLargePage) % kLargePage);
        bytes.remove(0, before);
        bytes.resize(size);
        prefer_large_pages(bytes.data(), (size + kLargePage - 1) / kLargePage * kLargePage);
    } else {
        bytes.resize(size);
    }
    qint64 got = 0;
    while (got < bytes.size()) {
        const qint64 read = file.read(bytes.data() + got, bytes.size() - got);
        if (read <= 0) break;
        got += read;
    }
    bytes.truncate(got);
    if (got == file.size() && file.error() == QFileDevice::NoError) bytes += file.readAll();  // grown meanwhile
    if (file.error() == QFileDevice::NoError) return true;
    bytes.clear();
    return false;
}

bool read_file_head(const QString& given_path, qint64 max_bytes, QByteArray& bytes)
{
    bytes.clear();
    const QString path = file_system_path(given_path);
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.read(max_bytes);
    if (file.error() == QFileDevice::NoError) return true;
    bytes.clear();
    return false;
}

namespace {

QString system_words(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// stat() of a path as the file system names it; the errno of its failure, or 0.
int stat_error(const QString& path, struct stat& status)
{
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? 0 : errno;
}

// The folder on the way to the absolute path that may not be opened (searched): the last one
// that can be looked at before a name in it cannot. Empty when there is none.
QString folder_not_opened(const QString& absolute_path)
{
    QString reached = QStringLiteral("/");
    for (const QString& part : absolute_path.split(u'/', Qt::SkipEmptyParts)) {
        const QString next = reached.endsWith(u'/') ? reached + part : reached + u'/' + part;
        struct stat status {};
        if (const int error = stat_error(next, status)) return error == EACCES ? reached : QString();
        reached = next;
    }
    return {};
}

// "you do not have permission to open the folder F", for a path behind a folder that may not
// be opened.
QString folder_permission_cause(const QString& file_system_path)
{
    const QString absolute = QFileInfo(file_system_path).absoluteFilePath();
    QString folder = folder_not_opened(absolute);
    if (folder.isEmpty()) folder = QFileInfo(absolute).absolutePath();
    return QStringLiteral("you do not have permission to open the folder %1").arg(folder);
}

// The errno that keeps this user from writing at path (0 when nothing does): EACCES for want
// of permission, EROFS on a disk that can only be read.
int write_error(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

QString read_refusal(const QString& path)
{
    const QString native = file_system_path(path);
    struct stat status {};
    if (const int error = stat_error(native, status)) {
        if (error == ENOENT || error == ENOTDIR) return QStringLiteral("File not found: ") + path;
        const QString cause = error == EACCES ? folder_permission_cause(native) : system_words(error);
        return QStringLiteral("The file %1 cannot be read: %2.").arg(path, cause);
    }
    if (S_ISDIR(status.st_mode)) return path + QStringLiteral(" is a folder, not a file.");
    if (!S_ISREG(status.st_mode)) return path + QStringLiteral(" is not a file: it is a pipe, a socket or a device.");
    const int descriptor = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        const int error = errno;
        const QString cause = error == EACCES || error == EPERM
                                  ? QStringLiteral("you do not have permission to read it")
                                  : system_words(error);
        return QStringLiteral("The file %1 cannot be read: %2.").arg(path, cause);
    }
    ::close(descriptor);
    return QStringLiteral("The file %1 cannot be read to its end.").arg(path);
}

bool nothing_at(const QString& path)
{
    struct stat status {};
    const int error = path.isEmpty() ? ENOENT : stat_error(file_system_path(path), status);
    return error == ENOENT || error == ENOTDIR;
}

QString write_refusal(const QString& path, int error_number, const QString& words)
{
    const QString native = file_system_path(path);
    const QString folder = QFileInfo(QFileInfo(native).absoluteFilePath()).absolutePath();
    const QString system_reason = !words.isEmpty() ? words : system_words(error_number);
    const auto is = [error_number](std::initializer_list<int> errors) {
        return std::find(errors.begin(), errors.end(), error_number) != errors.end();
    };
    const QString read_only_disk = QStringLiteral("the folder %1 is on a disk that can only be read").arg(folder);
    struct stat status {};
    const int folder_error = stat_error(folder, status);
    const int folder_write_error = folder_error == 0 ? write_error(folder) : 0;
    const int file_write_error = folder_error == 0 && QFileInfo::exists(native) ? write_error(native) : 0;
    QString cause;
    if (folder_error == ENOENT || folder_error == ENOTDIR)
        cause = QStringLiteral("the folder %1 does not exist").arg(folder);
    else if (folder_error == EACCES)
        cause = folder_permission_cause(native);
    else if (folder_write_error == EROFS || is({EROFS}))
        cause = read_only_disk;
    else if (folder_write_error == EACCES)
        cause = QStringLiteral("you do not have permission to write in the folder %1").arg(folder);
    else if (file_write_error == EACCES)
        cause = QStringLiteral("you do not have permission to change the file");
    else if (is({ENOSPC, EDQUOT}))
        cause = QStringLiteral("the disk that holds the folder %1 is full").arg(folder);
    else if (is({EFBIG}))
        cause = QStringLiteral("it would be larger than the system lets a file be");
    if (cause.isEmpty()) return QStringLiteral("The file %1 could not be saved: %2.").arg(path, system_reason);
    return QStringLiteral("The file %1 could not be saved: %2 (%3).").arg(path, cause, system_reason);
}

bool read_text_file(const QString& path, QString& text)
{
    text.clear();
    QByteArray bytes;
    if (!read_file_bytes(path, bytes)) return false;
    text = decode_text(bytes);
    return true;
}

bool save_file_atomically(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile file(file_system_path(path));
    // Each step's errno is kept as it fails: the file's own error text does not always carry it
    // (a write that fills the disk is an "Unknown error" there).
    int error_number = 0;
    const auto step = [&error_number](const auto& run) {
        errno = 0;
        const bool done = run();
        if (!done) error_number = errno;
        return done;
    };
    // Unbuffered, so that a short write shows here rather than being lost in a flush.
    const bool saved = step([&] { return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }) &&
                       step([&] { return file.write(bytes) == bytes.size(); }) && step([&] { return file.commit(); });
    if (!saved) {
        error = write_refusal(path, error_number, error_number != 0 ? QString() : file.errorString());
        file.cancelWriting();
    }
    return saved;
}

}  // namespace kes
