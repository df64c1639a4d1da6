#pragma once

#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"
#include "tests/platform/qstring_printer.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>
#include <functional>
#include <vector>

#include <malloc.h>

#include <sys/resource.h>
#include <unistd.h>

namespace kes::test {

// The whole file; empty when it cannot be read.
inline QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file, creating its folder first.
inline void put_file(const QString& path, const QByteArray& bytes = {})
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The pages of a PDF file the scripted printer wrote.
inline int pdf_page_count(const QString& path)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(file_bytes(path)).count(page));
}

// A word of a PDF file as pdftotext (poppler-utils) places it: its page (from 1), its text and
// its box, in points from the page's top left corner, with the page's size.
struct PdfWord {
    int page = 0;
    QString text;
    QRectF box;
    QSizeF page_size;
};

// The words of a PDF the scripted printer wrote, page by page; empty when pdftotext is missing.
inline std::vector<PdfWord> pdf_words(const QString& path)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!extract.waitForFinished(30000)) return {};
    const QString html = QString::fromUtf8(extract.readAllStandardOutput());
    static const QRegularExpression item(QStringLiteral(
        R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    QSizeF size;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            ++page;
            size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        QString text = m.captured(7);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.push_back({page, text,
                         QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                QPointF(m.captured(5).toDouble(), m.captured(6).toDouble())),
                         size});
    }
    return words;
}

// The first page of a PDF the scripted printer wrote, as pdftoppm (poppler-utils) rasterises it
// at dpi dots per inch: what the sheet shows. A null image when pdftoppm is missing or fails.
inline QImage pdf_page_image(const QString& path, int dpi)
{
    const QString stem = path + QStringLiteral(".page");
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), path, stem});
    if (!raster.waitForFinished(60000) || raster.exitCode() != 0) return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Points in a millimetre.
inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Every word of the printout lies inside the page's margins of mm millimetres (within half a
// millimetre); there is at least one word.
inline void expect_within_margins(const std::vector<PdfWord>& words, double mm)
{
    ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) is needed to read the printout";
    const double margin = (mm - 0.5) * kPointsPerMm;
    for (const PdfWord& w : words) {
        EXPECT_GE(w.box.left(), margin) << w.text.toStdString() << " on page " << w.page;
        EXPECT_GE(w.box.top(), margin) << w.text.toStdString() << " on page " << w.page;
        EXPECT_LE(w.box.right(), w.page_size.width() - margin) << w.text.toStdString() << " on page " << w.page;
        EXPECT_LE(w.box.bottom(), w.page_size.height() - margin) << w.text.toStdString() << " on page " << w.page;
    }
}

// Presses and releases a key on the widget as the user would (text: the character it types),
// then lets pending events run.
inline void press_key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
    QApplication::processEvents();
}

// Types the text on the widget, one key a character as the keyboard sends it (plain ASCII: a
// key's code is its upper-case character).
inline void type_text(QWidget* target, const QString& text)
{
    for (const QChar c : text) press_key(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// The texts of the message boxes shown so far, in order.
inline QStringList message_texts(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const MessageBoxRequest& m : dialogs.messages) texts << m.text;
    return texts;
}

// A question about one window's work in the window's own words: the box's text without the line
// below it that names the work ("Problem: ...", "Data table: ...", "Graph: ..."); other texts as
// they are.
inline QString without_work_name(const QString& text)
{
    const qsizetype name = text.lastIndexOf(QStringLiteral("\r\r"));
    if (name < 0) return text;
    for (const char* kind : {"Problem: ", "Data table: ", "Graph: "})
        if (text.mid(name + 2).startsWith(QLatin1String(kind))) return text.left(name);
    return text;
}

// message_texts, each without_work_name.
inline QStringList message_words(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const MessageBoxRequest& m : dialogs.messages) texts << without_work_name(m.text);
    return texts;
}

// Deletes every top-level window a test left behind (closing one may have deleted others, hence
// the guarded pointers), and whatever was waiting to be deleted.
inline void delete_top_level_windows()
{
    QList<QPointer<QWidget>> windows;
    // Only windows nobody owns: a combo box's popup is a top-level window too, but deleting it
    // before its combo box leaves the box a dangling popup to hide when it goes.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget()) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the events of one type that reach the watched object (it lets them all pass on).
class EventCount : public QObject {
public:
    EventCount(QObject* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// The heap each run of `cycle` leaves behind, in bytes a run: measured over `runs` runs once
// `warm_up` runs have filled the program's caches. The allocator keeps a little freed memory
// counted as in use, so a cycle that leaves nothing still shows a few hundred bytes at most.
inline double heap_left_per_run(const std::function<void()>& cycle, int warm_up = 30, int runs = 60)
{
    for (int i = 0; i < warm_up; ++i) cycle();
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < runs; ++i) cycle();
    return (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / runs;
}

// While it lives, no file may grow past max_bytes (root included): writing more fails part way,
// as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t max_bytes) : saved_handler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = max_bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit saved_{};
    void (*saved_handler_)(int);
    bool set_ = false;
};

// Permissions held as they hold for a user, for as long as it lives. The super-user (as tests
// often run in containers) reads and writes anything, so it acts meanwhile as the user "nobody";
// any other user stays who it is and meets the permissions of its own files. set() says whether
// permissions hold now.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (geteuid() != 0) return;
        constexpr uid_t kNobody = 65534;
        switched_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        if (!switched_) setegid(0);
    }
    ~AsOrdinaryUser()
    {
        if (!switched_) return;
        [[maybe_unused]] const int user = seteuid(0);
        [[maybe_unused]] const int group = setegid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    bool set() const { return geteuid() != 0; }

private:
    bool switched_ = false;
};

// Sets the permissions of a file or folder (chmod) for as long as it lives, then gives back the
// ones it had, so that the temporary folder can be removed.
class PermissionsFor {
public:
    PermissionsFor(const QString& path, QFile::Permissions permissions)
        : path_(path), saved_(QFile::permissions(path))
    {
        set_ = QFile::setPermissions(path, permissions);
    }
    ~PermissionsFor() { QFile::setPermissions(path_, saved_); }
    PermissionsFor(const PermissionsFor&) = delete;
    PermissionsFor& operator=(const PermissionsFor&) = delete;

    bool set() const { return set_; }

private:
    QString path_;
    QFile::Permissions saved_;
    bool set_ = false;
};

}  // namespace kes::test

// Points XDG_CONFIG_HOME at a fresh temporary folder for one test, so the settings file is the
// test's own.
class TempConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        had_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString ini() const { return dir_.path() + "/kestrane/kestrane.ini"; }
    QString temp_path(const QString& name) const { return dir_.path() + "/" + name; }

    // Writes a file in the temporary folder (its subfolders made as needed); returns its path.
    QString write_temp_file(const QString& name, const QByteArray& bytes = {}) const
    {
        const QString path = temp_path(name);
        kes::test::put_file(path, bytes);
        return path;
    }

    // Writes the settings file by hand, as another program or an older run might have left it.
    void put_ini(const QByteArray& text) const { kes::test::put_file(ini(), text); }

    QTemporaryDir dir_;
    QByteArray saved_;
    bool had_ = false;
};
