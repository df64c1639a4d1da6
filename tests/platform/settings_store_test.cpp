/*
 * Tests SettingsStore, which keeps text values under a backslash-separated key path and a name,
 * and checks them through the settings file itself. TempConfigTest gives each test its own
 * XDG_CONFIG_HOME, so ini() is the file the store uses. A store reads the file when it is
 * constructed, and write and remove change only its own copy. save replaces the file, and a
 * freshly made SettingsStore shows what reached the disk. The tests cover escaping, letter case,
 * empty and overlong values, names the file cannot hold, line ends, encodings, and that a refused
 * or failed save leaves the old file as it was.
 */
#include <gtest/gtest.h>

#include "platform/SettingsStore.h"
#include "tests/platform/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Adds nothing to TempConfigTest; it only gives these tests their own suite name.
class SettingsStoreTest : public TempConfigTest {};

using kes::test::file_bytes;
using kes::test::put_file;

TEST_F(SettingsStoreTest, FilePathFollowsTheEnvironment)
{
    EXPECT_EQ(kes::settings_file_path(), ini());
    // A relative XDG_CONFIG_HOME is not used, so the path falls back to the home folder's .config.
    qputenv("XDG_CONFIG_HOME", "relative/dir");  // not absolute: ignored
    EXPECT_EQ(kes::settings_file_path(), QDir::homePath() + "/.config/kestrane/kestrane.ini");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(kes::settings_file_path(), QDir::homePath() + "/.config/kestrane/kestrane.ini");
}

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile)
{
    // Holds leading and trailing spaces, backslashes, '=', a CR LF pair, brackets and a non-ASCII
    // character; each must survive the line-based file unchanged.
    const QString awkward = QString::fromUtf8(" a\\b = c\r\nd\\n [x] \xc3\xa9 ");
    {
        kes::SettingsStore store;
        EXPECT_TRUE(store.write("Software\\WinKstr", "Window Width", "12000"));
        EXPECT_TRUE(store.write("Software\\WinKstr\\settings\\table_cols", "value", awkward));
        EXPECT_TRUE(store.write("Software\\WinKstr\\files_nle", "1", "/tmp/a.kes"));
        EXPECT_TRUE(store.write("Software\\WinKstr", "Window Width", "13000"));  // replaces
        ASSERT_TRUE(store.save());  // creates the kestrane folder
    }
    // A fresh store sees only what save put in the file.
    const kes::SettingsStore store;
    EXPECT_EQ(store.read("Software\\WinKstr", "Window Width"), "13000");
    EXPECT_EQ(store.read("Software\\WinKstr\\settings\\table_cols", "value"), awkward);
    EXPECT_EQ(store.read("Software\\WinKstr\\files_nle", "1"), "/tmp/a.kes");
    // Key paths and names keep their letter case.
    EXPECT_EQ(store.read("software\\winkstr", "Window Width"), "");
    EXPECT_EQ(store.read("Software\\WinKstr", "window width"), "");
    // A name never written reads as empty, the same as a missing value.
    EXPECT_EQ(store.read("Software\\WinKstr", "Window Height"), "");
}

TEST_F(SettingsStoreTest, EmptyTextRule)
{
    kes::SettingsStore store;
    store.write("K", "written empty", "");
    // A value written empty reads back as a single space, both before and after saving; only an
    // empty entry in the file reads as missing.
    EXPECT_EQ(store.read("K", "written empty"), " ");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(kes::SettingsStore().read("K", "written empty"), " ");

    put_file(ini(), "[K]\nstored empty=\n");  // left empty by hand reads as missing
    EXPECT_EQ(kes::SettingsStore().read("K", "stored empty"), "");
}

TEST_F(SettingsStoreTest, ValuesLongerThan1023CharactersReadAsMissing)
{
    kes::SettingsStore store;
    // The length limit applies when the file is read back: 1023 characters survive, 1024 read as
    // empty.
    store.write("K", "fits", QString(1023, 'a'));
    store.write("K", "too long", QString(1024, 'a'));
    ASSERT_TRUE(store.save());
    const kes::SettingsStore reread;
    EXPECT_EQ(reread.read("K", "fits"), QString(1023, 'a'));
    EXPECT_EQ(reread.read("K", "too long"), "");
}

TEST_F(SettingsStoreTest, TextEndsAtANulCharacter)
{
    kes::SettingsStore store;
    // On reading, the value is cut at the NUL, so only "ab" comes back.
    store.write("K", "v", QString("ab") + QChar(0) + "cd");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(kes::SettingsStore().read("K", "v"), "ab");
}

TEST_F(SettingsStoreTest, NamesTheFileCannotHoldAreRefused)
{
    kes::SettingsStore store;
    // A line break in the key, '=' or a CR in the name, and a name starting with '[' would each
    // break the file's line format, so write returns false.
    EXPECT_FALSE(store.write("K\nX", "v", "1"));
    EXPECT_FALSE(store.write("K", "a=b", "1"));
    EXPECT_FALSE(store.write("K", "[v", "1"));
    EXPECT_FALSE(store.write("K", "a\rb", "1"));
    // A lone surrogate has no UTF-8 form and would read back as another character.
    const QString lone_surrogate(QChar(0xD800));
    EXPECT_FALSE(store.write("K" + lone_surrogate, "v", "1"));
    EXPECT_FALSE(store.write("K", "v" + lone_surrogate, "1"));
    EXPECT_FALSE(store.write("K", "v", "1" + lone_surrogate));
    // A ']' inside a key or a name does not count as one of these and round-trips.
    EXPECT_TRUE(store.write("K]x", "v]", "1"));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(kes::SettingsStore().read("K]x", "v]"), "1");
}

TEST_F(SettingsStoreTest, ReadsFilesWithAnyLineEnds)
{
    // Mixes CR LF, lone CR and lone LF line ends, and holds a line without '=' that is passed
    // over.
    put_file(ini(), "[A]\r\nx=1\r\n[B]\ry=2\rjunk line\r\nz=3\n");
    const kes::SettingsStore store;
    EXPECT_EQ(store.read("A", "x"), "1");
    EXPECT_EQ(store.read("B", "y"), "2");
    EXPECT_EQ(store.read("B", "z"), "3");
}

TEST_F(SettingsStoreTest, ARemovedValueLeavesTheFileAndTheOthersStay)
{
    kes::SettingsStore store;
    // Writes "path 1", "path 2" and "path 3" under A.
    for (const char* name : {"1", "2", "3"}) store.write("A", name, QLatin1String("path ") + name);
    store.remove("A", "2");
    store.remove("A", "4");  // none: nothing happens
    store.remove("B", "1");
    store.write("A", "3", "changed");  // found where it is after the removal
    ASSERT_TRUE(store.save());
    // Values keep the order they were written in, with 2 gone. Removing a name from section B,
    // which has no values, adds nothing to the file.
    EXPECT_EQ(file_bytes(ini()), "[A]\n1=path 1\n3=changed\n\n");
    EXPECT_EQ(kes::SettingsStore().read("A", "2"), "");
}

TEST_F(SettingsStoreTest, ReadsAFileWithAByteOrderMarkOrIn8BitText)
{
    // The mark is skipped and the UTF-8 bytes give the character.
    put_file(ini(), "\xEF\xBB\xBF[A]\nx=\xC2\xB0" "C\n");  // UTF-8 with a byte-order mark
    EXPECT_EQ(kes::SettingsStore().read("A", "x"), QStringLiteral("\u00B0C"));
    // The same character as one byte that is not valid UTF-8, read as 8-bit text, gives the same
    // value.
    put_file(ini(), "[A]\nx=\xB0" "C\n");  // an older 8-bit file
    EXPECT_EQ(kes::SettingsStore().read("A", "x"), QStringLiteral("\u00B0C"));
}

TEST_F(SettingsStoreTest, SavingReplacesTheFileInsteadOfRewritingIt)
{
    kes::SettingsStore first;
    first.write("K", "v", "old");
    ASSERT_TRUE(first.save());
    // A second name for the old file: an in-place rewrite would change it too.
    const QString link = dir_.path() + "/old-copy.ini";
    // A hard link, made with POSIX link(), to the first file.
    ASSERT_EQ(::link(QFile::encodeName(ini()).constData(), QFile::encodeName(link).constData()), 0);

    kes::SettingsStore second;
    second.write("K", "v", "new");
    ASSERT_TRUE(second.save());
    EXPECT_EQ(kes::SettingsStore().read("K", "v"), "new");
    // The link still reads "old": save wrote a new file and put it in place of the old one.
    EXPECT_EQ(kes::SettingsStore(link).read("K", "v"), "old");
    EXPECT_EQ(QDir(dir_.path() + "/kestrane").entryList(QDir::Files), QStringList{"kestrane.ini"});  // no leftovers
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(ini()));  // something unreadable as a file stands in its place
    kes::SettingsStore store;
    // Since loading failed, save must refuse rather than replace contents it never read.
    EXPECT_FALSE(store.readable());
    store.write("K", "v", "1");
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(QFileInfo(ini()).isDir());
}

TEST_F(SettingsStoreTest, AFailedSaveLeavesTheOldFile)
{
    kes::SettingsStore store;
    store.write("K", "v", "old");
    ASSERT_TRUE(store.save());
    const QByteArray before = file_bytes(ini());

    // The 500-character value makes the new file larger than the 64-byte limit below.
    store.write("K", "v", QString(500, 'n'));
    {
        const kes::test::FileSizeLimit limit(64);  // the new contents cannot be written whole
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(store.save());
    }
    // The old bytes are untouched, and the check below shows no temporary file was left behind.
    EXPECT_EQ(file_bytes(ini()), before);
    EXPECT_EQ(QDir(dir_.path() + "/kestrane").entryList(QDir::Files), QStringList{"kestrane.ini"});
}

}  // namespace
