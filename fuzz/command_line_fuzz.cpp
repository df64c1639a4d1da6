// The program's start on any command line: the input, split at NUL bytes, is the list of
// arguments Main receives (offscreen, scripted dialogs, every window kind registered, the
// settings in a folder of the harness's own). The working folder holds a few documents, so that
// arguments can name them as a shell passes them: whole, split at their blanks, or quoted. An
// input with a "/" is passed over: it could name any file of the system.
//
// The command line is the arguments joined with single blanks. Exactly a tool word ("calc",
// "units", "const", "ant") shows that tool alone, the main window hidden; anything else shows the
// main window, and a line that names a document (whole, or inside one pair of double quotes)
// opens it in a window or says why not, a line that names a folder says so, while a line that
// names nothing opens nothing and says "File not found: " with the whole path (a name beginning
// with ":" is a file of the working folder like any other), and an empty one does nothing. Main
// returns 0.
#include "app/ProgramWindows.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>

#include <cstdint>

namespace {

constexpr int kMaxArguments = 6;

const char* const kToolWords[] = {"calc", "units", "const", "ant"};

// Documents in the working folder, named as users name them.
struct Document {
    const char* name;
    const char* bytes;
};
const Document kDocuments[] = {
    {"roots.kes", "Roots |KESVER05_0\r\nf(x) = x^2 - 4\r\n2\r\n"},
    {"my docs.txt", "A report\r\nof two lines\r\n"},
    {"calc.kes", "Linear\r\n1\r\nvarsnames==x1,x2,\r\n1\t2\t\r\n3\t4\t\r\n5\t6\t\r\r\n"},
    {"table", "Table\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n"},
    {"\"q\".rtf", "{\\rtf1 quoted\\par }"},
    {"unknown.dat", "one\r\ntwo\r\nthree\r\n"},
    {":colon.kes", "Colon |KESVER05_0\r\nx = 2\r\n"},
};

void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    kes::fuzz::window_harness_dialogs();
    // The settings file of every start in the harness's folder; the tools read the program's own
    // data files.
    qputenv("XDG_CONFIG_HOME", kes::fuzz::temp_file_path(QStringLiteral("config")).toUtf8());
    kes::set_program_folder(QStringLiteral(KES_DATA_FOLDER));
    for (const Document& document : kDocuments)
        kes::fuzz::written_file(QString::fromUtf8(document.name), QByteArray(document.bytes));
    kes::set_program_end([] {});
    kes::register_program_windows();
}

// The file a name on the command line stands for, as the program takes it.
QFileInfo named_file(const QString& name) { return QFileInfo(kes::file_system_path(name)); }

bool names_document(const QString& path) { return !path.isEmpty() && named_file(path).isFile(); }

// Every window the start left: the main window, the splash, a tool.
void close_every_window()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget()) windows << window;
    for (const QPointer<QWidget>& window : windows) delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 512) return 0;
    start_once();
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    // Names in the working folder only: a path elsewhere could name any file of the system.
    if (pieces.size() > kMaxArguments || QByteArray::fromRawData(reinterpret_cast<const char*>(data), size).contains('/'))
        return 0;
    QStringList arguments;
    for (const QByteArray& piece : pieces) arguments << QString::fromLocal8Bit(piece);
    if (size == 0) arguments.clear();  // no argument at all

    // The documents' folder is the working folder while the program starts, and only then:
    // libFuzzer reads and writes its own files by the paths it was given.
    const QString working_folder = QDir::currentPath();
    QDir::setCurrent(kes::fuzz::temp_folder());
    dialogs->messages.clear();
    KES_CONTRACT(kes::Main(arguments, kes::EventLoop::Skip) == 0);
    const QString line = arguments.join(u' ');
    KES_CONTRACT(kes::command_line() == line);
    kes::frmMDIKestrane* main_window = kes::frmMDIKestrane::instance();
    KES_CONTRACT(main_window);

    bool tool_word = false;
    for (const char* word : kToolWords) tool_word = tool_word || line == QLatin1String(word);
    KES_CONTRACT(kes::tool_alone_start() == tool_word);
    if (tool_word) {
        KES_CONTRACT(!main_window->isVisible());
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) shown += window->isVisible();
        KES_CONTRACT(shown == 1);
    } else {
        KES_CONTRACT(main_window->isVisible());
        const bool quoted = line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"');
        const QString path = quoted ? line.mid(1, line.size() - 2) : line;
        const bool opened = !main_window->mdiArea->subWindowList().isEmpty();
        if (line.isEmpty()) {
            KES_CONTRACT(!opened && dialogs->messages.empty());
        } else if (names_document(path)) {
            KES_CONTRACT(opened || !dialogs->messages.empty());
        } else if (named_file(path).exists()) {
            // A folder (".", ".."), told as what it is.
            KES_CONTRACT(!opened && dialogs->messages.size() == 1);
            KES_CONTRACT(dialogs->messages.front().text.startsWith(QDir::cleanPath(named_file(path).absoluteFilePath()) + u' '));
        } else {
            KES_CONTRACT(!opened && dialogs->messages.size() == 1);
            KES_CONTRACT(dialogs->messages.front().text ==
                         QStringLiteral("File not found: ") + QDir::cleanPath(named_file(path).absoluteFilePath()));
        }
    }
    close_every_window();
    QDir::setCurrent(working_folder);
    dialogs->messages.clear();
    return 0;
}
