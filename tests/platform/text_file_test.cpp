#include "tests/platform/qstring_printer.h"
#include "platform/TextFile.h"
#include "tests/platform/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

TEST(TextFile, UTF8OrElseWindows1252)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", QStringLiteral("\u00E9t\u00E9 \u20AC")},
        {"\xEF\xBB\xBFtitle", "title"},  // the byte-order mark is dropped
        {"\x93quoted\x94 \xE9t\xE9", QStringLiteral("\u201Cquoted\u201D \u00E9t\u00E9")},
        {"\x80\x81\x9F", QStringLiteral("\u20AC\u0081\u0178")},
        // A lead byte, or an incomplete sequence, at the very end is not UTF-8 either.
        {"caf\xE9", QStringLiteral("caf\u00E9")},
        {"\xC3\xA9t\xE2\x82", QStringLiteral("\u00C3\u00A9t\u00E2\u201A")},
        {"a\xEF\xBB\xBF" "b", QStringLiteral("a\uFEFF" "b")},  // a mark inside the text is a character
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC\xE2\x82\xAC x", QStringLiteral("\U0001F600 \u20AC\u20AC x")},
        {"\xE2\x82\xAC valid so far, then \xE9", QStringLiteral("\u00E2\u201A\u00AC valid so far, then \u00E9")},
        {"stray \x82\x82 continuations", QStringLiteral("stray \u201A\u201A continuations")},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kes::decode_text(c.bytes), c.text) << c.bytes.toHex().toStdString();
        // A slice at a time, whatever the slices, gives the same text.
        for (const qsizetype slice : {1, 2, 3, 5}) {
            kes::TextDecoder decoder(c.bytes);
            while (!decoder.decode_some(slice)) {
            }
            EXPECT_EQ(decoder.take_text(), c.text) << c.bytes.toHex().toStdString() << " / " << slice;
        }
        for (const qsizetype count : {0, 3, 100}) EXPECT_EQ(kes::decoded_start(c.bytes, count), c.text.left(count));
    }
}

// Decoding reads the bytes it was given where they are: a report of megabytes, shared with the
// reader that read it, is not copied whole first.
// A text saved as UTF-16 or UTF-32 by another program, told by its byte-order mark, reads as
// its UTF-8 twin: whole, a slice at a time with slices that cut its characters, and line by line.
TEST(TextFile, UnicodeToldByItsByteOrderMarkIsRead)
{
    const QString text = QStringLiteral("\u0394p tank\r\nf(x) = x - 2 #\U0001D465\r\nx(min)=0, x(max)=1\r\n");
    const auto encodings = {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE,
                            QStringConverter::Utf32BE};
    for (const QStringConverter::Encoding encoding : encodings) {
        SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
        QStringEncoder encode(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encode(text);
        EXPECT_EQ(kes::decode_text(bytes), text);
        kes::TextDecoder decoder(bytes);
        while (!decoder.decode_some(3)) {
        }
        EXPECT_EQ(decoder.take_text(), text);
        const kes::TextFileLines lines(bytes);
        EXPECT_EQ(lines.first(4), kes::split_lines(text));
        EXPECT_TRUE(lines.last_line_ended());
    }
    // UTF-16 without a mark is told by the zero byte beside each Latin character, either way round.
    for (const QStringConverter::Encoding encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
        QStringEncoder encode(encoding);
        const QByteArray bytes = encode(text);
        EXPECT_EQ(kes::wide_text_encoding(bytes), encoding);
        EXPECT_EQ(kes::decode_text(bytes), text);
        EXPECT_EQ(kes::decoded_start(bytes, 7), text.left(7));
        EXPECT_EQ(kes::TextFileLines(bytes).first(4), kes::split_lines(text));
    }
    // Other bytes without a mark are read as before: UTF-8's own mark is dropped, no mark is
    // UTF-8, and a zero byte or two in 8-bit text tell nothing.
    EXPECT_FALSE(kes::wide_text_encoding("\xEF\xBB\xBFtitle"));
    EXPECT_FALSE(kes::wide_text_encoding("title"));
    EXPECT_FALSE(kes::wide_text_encoding(QByteArrayView("x = 1\0\r\ny = 2\0\r\n", 16)));
}

TEST(TextFile, DecodingLeavesSharedBytesShared)
{
    const QByteArray utf8 = QByteArray("x = 1.5\r\n").repeated(1000) + "\xC3\xA9";
    const QByteArray windows_1252 = QByteArray("x = 1.5\r\n").repeated(1000) + "\xE9";
    for (const QByteArray& bytes : {utf8, windows_1252}) {
        QByteArray shared(bytes.constData(), bytes.size());  // held here and by the decoder only
        kes::TextDecoder decoder(shared);
        while (!decoder.decode_some(100)) {
        }
        EXPECT_EQ(decoder.take_text(), kes::decode_text(bytes));
        EXPECT_FALSE(shared.isDetached()) << "the decoder copied the bytes";
    }
}

TEST(TextFile, AsciiWhenNoByteHasItsHighBitSet)
{
    // Every length around the eight- and 32-byte steps, with the one high byte at every place.
    for (int length = 0; length <= 70; ++length) {
        const QByteArray ascii(length, '\x7F');
        EXPECT_TRUE(kes::is_ascii(ascii)) << length;
        for (int at = 0; at < length; ++at) {
            QByteArray bytes = ascii;
            bytes[at] = static_cast<char>(at % 2 ? 0x80 : 0xFF);
            EXPECT_FALSE(kes::is_ascii(bytes)) << length << " / " << at;
        }
    }
    EXPECT_TRUE(kes::is_ascii(QByteArrayView(QByteArray(1000, '\0'))));
}

TEST(TextFile, CrLfLoneCrAndLoneLfEachEndALine)
{
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"\n", {""}},
        {"a\n\r", {"a", ""}},  // LF then a lone CR: two line ends
    };
    for (const auto& c : cases) EXPECT_EQ(kes::split_lines(QLatin1String(c.text)), c.lines) << c.text;
}

TEST(TextFile, EveryLineBreakBecomesCrLf)
{
    const struct {
        QString text;
        QString crlf;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb\rc\n", "a\r\nb\r\nc\r\n"},
        {"a\n\r\n", "a\r\n\r\n"},
        {QStringLiteral("a\u2029b\u2028c"), "a\r\nb\r\nc"},  // a text box's paragraph and line breaks
    };
    for (const auto& c : cases) EXPECT_EQ(kes::with_crlf_line_ends(c.text), c.crlf) << c.text.toStdString();
}

// The lines of a file's bytes, each decoded when asked for, are those of its whole text split:
// in order, out of order, in either encoding.
TEST(TextFile, LinesOfBytesAreThoseOfTheWholeTextSplit)
{
    const QByteArray cases[] = {
        "", "one", "a\r\nb\r\n", "a\rb\nc\r\nd", "a\n\nb", "a\r\r\n", "\n", "a\n\r",
        "a\n\r\n\r\r\n\n b\r\n\r\n\r\n", "\r\n\n\rx",  // runs of empty lines, walked back over
        "\xEF\xBB\xBF" "caf\xC3\xA9\r\nb",  // UTF-8 with a byte-order mark
        "Caf\xE9\r\n\x80 \x9F\r\n",        // Windows-1252
        "ok\r\nx\xC3",                        // UTF-8 cut inside a character: Windows-1252
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const QStringList whole = kes::split_lines(kes::decode_text(bytes));
        const kes::TextFileLines lines(bytes);
        ASSERT_EQ(lines.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) EXPECT_EQ(lines.at(i), whole.at(i)) << i;
        for (qsizetype i = whole.size() - 1; i >= 0; --i) EXPECT_EQ(lines[i], whole.at(i)) << i;
        EXPECT_EQ(lines.value(whole.size()), QString());
        EXPECT_EQ(lines.first(2), whole.mid(0, 2));
    }
}

// A name beginning with ":" names a file like any other, not one of the program's resources.
TEST(TextFile, ANameBeginningWithAColonIsAFile)
{
    QTemporaryDir dir;
    const QString working_folder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QString error;
    const bool saved = kes::save_file_atomically(QStringLiteral(":x.kes"), "a\r\n", error);
    QByteArray bytes;
    const bool read = kes::read_file_bytes(QStringLiteral(":x.kes"), bytes);
    QByteArray head;
    const bool head_read = kes::read_file_head(QStringLiteral(":x.kes"), 1, head);
    QDir::setCurrent(working_folder);
    EXPECT_TRUE(saved) << error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/:x.kes"));
    EXPECT_TRUE(read);
    EXPECT_EQ(bytes, "a\r\n");
    EXPECT_TRUE(head_read);
    EXPECT_EQ(head, "a");
}

TEST(TextFile, ReadingAFile)
{
    QTemporaryDir dir;
    QString text = "stale";
    EXPECT_FALSE(kes::read_text_file(dir.filePath("missing.kes"), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(kes::read_text_file(dir.path(), text));  // a folder

    const QString path = dir.filePath("t.txt");
    kes::test::put_file(path, "x = \xB0\r\n");
    ASSERT_TRUE(kes::read_text_file(path, text));
    EXPECT_EQ(text, QStringLiteral("x = \u00B0\r\n"));
}

// A pipe named like a file is no file: reading it would hold the program until something wrote
// to it and closed it.
TEST(TextFile, APipeOrAFolderIsNoFileToRead)
{
    QTemporaryDir dir;
    QByteArray bytes = "stale";
    EXPECT_FALSE(kes::read_file_head(dir.path(), 10, bytes));
    EXPECT_TRUE(bytes.isEmpty());

    const QByteArray pipe = QFile::encodeName(dir.filePath("pipe.kes"));
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    // A writer that goes after a while, so that a reader which waits on the pipe ends too (with
    // what the pipe held) rather than holding the test.
    const int writer = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "x\r\n", 3), 3);
    std::thread closer([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::close(writer);
    });
    bytes = "stale";
    EXPECT_FALSE(kes::read_file_bytes(QFile::decodeName(pipe), bytes));
    EXPECT_TRUE(bytes.isEmpty());
    closer.join();
}

// A file of megabytes, whose bytes are placed on large pages, and a small one read back byte for
// byte, and the bytes they give can grow and be shared as any array's.
TEST(TextFile, FilesLargeAndSmallReadBackWhole)
{
    QTemporaryDir dir;
    for (const qsizetype size : {qsizetype{0}, qsizetype{5}, qsizetype{4} * 1024 * 1024, qsizetype{9} * 1024 * 1024 + 123}) {
        QByteArray written(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) written[i] = static_cast<char>((i * 7919) % 251);
        const QString path = dir.filePath(QString("f%1.bin").arg(size));
        kes::test::put_file(path, written);
        QByteArray bytes = "stale";
        ASSERT_TRUE(kes::read_file_bytes(path, bytes)) << size;
        EXPECT_TRUE(bytes == written) << size;
        const QByteArray shared = bytes;
        bytes += "tail";
        EXPECT_TRUE(bytes.startsWith(shared) && bytes.endsWith("tail") && shared == written) << size;
    }
}

TEST(TextFile, SavingReplacesTheFileWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.rtf");
    QString error;
    ASSERT_TRUE(kes::save_file_atomically(path, "first\r\n", error));
    ASSERT_TRUE(kes::save_file_atomically(path, "second\r\n", error));
    EXPECT_EQ(kes::test::file_bytes(path), "second\r\n");
    EXPECT_TRUE(error.isEmpty());

    {
        const kes::test::FileSizeLimit limit(4);  // the write stops part way
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(kes::save_file_atomically(path, "third and longer\r\n", error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(kes::test::file_bytes(path), "second\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.rtf"}) << "no temporary file is left";

    error.clear();
    const QString nowhere = dir.filePath("no such folder/report.rtf");
    EXPECT_FALSE(kes::save_file_atomically(nowhere, "x", error));
    EXPECT_TRUE(error.startsWith("The file " + nowhere + " could not be saved: the folder " +
                                 dir.filePath("no such folder") + " does not exist"))
        << error.toStdString();
}

// Why a save failed names the file and says the cause in plain words, the system's own words
// after them. A full disk cannot be made here; the system's words for one are given instead.
TEST(TextFile, AFailedSaveSaysWhyInPlainWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.rtf");
    QString error;
    {
        const kes::test::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(kes::save_file_atomically(path, "longer than four bytes", error));
    }
    const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(error, "The file " + path + " could not be saved: it would be larger than the system lets a file be (" +
                         too_large + ").")
        << error.toStdString();
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    EXPECT_EQ(kes::write_refusal(path, ENOSPC),
              "The file " + path + " could not be saved: the disk that holds the folder " + dir.path() + " is full (" +
                  full + ").");
    EXPECT_EQ(kes::write_refusal(path, 0, "Something unforeseen"),
              "The file " + path + " could not be saved: Something unforeseen.");
}

}  // namespace
