#include "app/basMain_Kes.h"

#include "app/EquationRows.h"
#include "app/ProblemFiles.h"
#include "app/RegKeys.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmStartup.h"
#include "expr/RuntimeError.h"
#include "kes_version.h"
#include "numerics/NR_Hooks.h"
#include "platform/AlwaysOnTop.h"
#include "platform/BusyCursor.h"
#include "platform/MsgBox.h"
#include "platform/RichTextReader.h"
#include "platform/RichTextView.h"
#include "platform/SettingsStore.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

namespace kes {

namespace {

QString the_command_line;
std::function<void()> program_end;

struct ToolWord {
    const char* word;
    WindowKind kind;
};
constexpr ToolWord kToolWords[] = {
    {"calc", WindowKind::Cal}, {"units", WindowKind::Uni}, {"const", WindowKind::Constant}, {"ant", WindowKind::Ant}};

std::optional<WindowKind> tool_of(const QString& text)
{
    for (const ToolWord& t : kToolWords)
        if (text == QLatin1String(t.word)) return t.kind;
    return std::nullopt;
}

// Ends the program when the tool window of a tool-alone start is closed. Closing hides the
// window for good; minimising it does not, nor does putting it on top of the others.
class ToolAloneEnd : public QObject {
public:
    static constexpr char kName[] = "kes_tool_alone_end";

    explicit ToolAloneEnd(QWidget* tool) : QObject(tool) { setObjectName(QLatin1String(kName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* tool = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Hide && tool && tool->isHidden() && !tool->property(kRestackingProperty).toBool())
            end_program();
        return false;
    }
};

MsgIcon msg_icon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::critical: return MsgIcon::Critical;
    case MessageIcon::question: return MsgIcon::Question;
    case MessageIcon::exclamation: return MsgIcon::Exclamation;
    case MessageIcon::information: return MsgIcon::Information;
    case MessageIcon::none: break;
    }
    return MsgIcon::None;
}

// A saved placement value in twips (or the state), rounded; none when the text holds a number
// no window can take.
std::optional<int> placement_number(const QString& text)
{
    try {
        return variant_to_int(text);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// A command line wrapped whole in double quotes names the file inside them.
QString document_path(const QString& command_line)
{
    if (command_line.size() >= 2 && command_line.startsWith(u'"') && command_line.endsWith(u'"'))
        return command_line.mid(1, command_line.size() - 2);
    return command_line;
}

// The document a command line names. A relative name is taken from the folder the program was
// started in, and its window keeps the whole path, as for a file chosen in a dialog. A name that
// leads to no file is told, not passed over.
void open_command_line_document(const QString& command_line)
{
    // A name beginning with ":" is a file of the current folder, never one of the program's resources.
    const QString path = QDir::cleanPath(QFileInfo(file_system_path(document_path(command_line))).absoluteFilePath());
    if (nothing_at(path)) {
        guide_message(QStringLiteral("File not found: ") + path);
        return;
    }
    open_file(path);  // says so of a folder, a pipe, or a file behind a folder the user may not open
}

// ---- Windows for open_file: inside the main window when there is one, else on their own.

QWidget* make_window(WindowKind kind)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) return main_window->new_window(kind);
    return create_window(kind);
}

void show_made_window(QWidget* window)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance())
        main_window->show_window(window);
    else
        window->show();
}

QWidget* active_child()
{
    const frmMDIKestrane* main_window = frmMDIKestrane::instance();
    return main_window ? main_window->active_child() : nullptr;
}

// The registered entry of a kind that can take documents; none (and the status bar says so)
// when the kind is missing or has no loader.
const WindowKindEntry* document_entry(WindowKind kind)
{
    const WindowKindEntry* entry = window_kind_entry(kind);
    const bool can_load = entry && (kind == WindowKind::Solution ? bool(entry->load_report) : bool(entry->load));
    if (can_load) return entry;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->note_unavailable(kind);
    return nullptr;
}

// A window made for a document that it did not take goes again at once, frame and all, without
// a question: it holds nothing of the user's, and no closing steps of its own run (they would
// write its empty problem into the main window's panels).
void discard_made_window(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        delete frame;
    else
        delete window;
}

// Loads a document into a window made for it, still hidden: the window shows only once it took
// the document. A document refused (the loader says why), handed on to another kind's window, or
// whose loading failed leaves nothing behind; a window that closed itself while loading (a graph
// that cannot start) is gone already.
void load_into_made_window(QWidget* window, const WindowKindEntry& entry, const QString& path)
{
    const QPointer<QWidget> made = window;
    bool taken = false;
    try {
        taken = entry.load(window, path);
    } catch (...) {
        if (made) discard_made_window(made);
        throw;
    }
    if (!made) return;
    if (taken)
        show_made_window(made);
    else
        discard_made_window(made);
}

void open_graph(const QString& path)
{
    const WindowKindEntry* entry = document_entry(WindowKind::Graph);
    if (!entry) return;
    if (QWidget* graph = make_window(WindowKind::Graph)) load_into_made_window(graph, *entry, path);
}

void open_report(const QString& path, const QByteArray& bytes, bool rich_text)
{
    const WindowKindEntry* entry = document_entry(WindowKind::Solution);
    if (!entry) return;
    QWidget* report = make_window(WindowKind::Solution);
    if (!report) return;
    // The report's start was read and checked before its window was made; the window shows it as
    // it reads the rest, so it is shown first.
    show_made_window(report);
    report->setWindowTitle(path);
    const QPointer<QWidget> made = report;
    try {
        entry->load_report(report, path, bytes, rich_text);
    } catch (...) {
        if (made) discard_made_window(made);
        throw;
    }
}

// Whether a new window of the kind may open for the file: the main window's limits on problem
// windows, told with which windows to close when they are reached.
bool room_for_window(WindowKind kind, const QString& path)
{
    const frmMDIKestrane* main_window = frmMDIKestrane::instance();
    const std::optional<frmMDIKestrane::WindowLimit> limit = main_window ? main_window->window_limit_reached(kind)
                                                                         : std::nullopt;
    if (!limit) return true;
    guide_message(QStringLiteral("Please remove some Kestrane problem documents before choosing this option.\rThe "
                                 "file %1 opens in a new %2 window: close %3 to make room for it.")
                      .arg(path,
                           kind == WindowKind::RGT ? QStringLiteral("data table")
                                                   : window_kind_description(kind).toLower(),
                           limit->to_close()));
    return false;
}

// A problem file goes to the active window of its kind, which asks about its unsaved work and
// keeps its problem when the file is refused, or else to a new window made for it.
void open_problem(WindowKind kind, const QString& path)
{
    const WindowKindEntry* entry = document_entry(kind);
    if (!entry) return;
    if (QWidget* active = active_child(); kind_of(active) == kind) {
        entry->load(active, path);
        return;
    }
    if (!room_for_window(kind, path)) return;
    if (QWidget* window = make_window(kind)) load_into_made_window(window, *entry, path);
}

// A file of one or two lines: no document of the program is that short.
void too_short(const QString& path)
{
    guide_message(QStringLiteral("The file %1 is too short to be a Kestrane document: a problem file has at least "
                                 "three lines.")
                      .arg(path));
}

// Its files open only through its own window; the user is told where.
void optimization_problem(const QString& path)
{
    guide_message(QStringLiteral("The file ") + path +
                      QStringLiteral(" is an optimization problem: open it from the Optimization window's File > Open."),
                  MsgIcon::Exclamation);
}

void format_mismatch(const QString& path)
{
    guide_message(QStringLiteral("The file format of ") + path +
                  QStringLiteral(" does not match any of the Kestrane input files format."));
}

// Reports are shown up to this size of file. A larger one is refused with its size before any
// more of it is read than its first line: its text alone would take hundreds of megabytes.
constexpr qint64 kMaxReportBytes = qint64{64} * 1024 * 1024;

// A file that opens as a report unless its first line makes it a graph.
bool named_as_report(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("rtf") || ext == QLatin1String("txt");
}

// The size of a report file too large to show (named as a report, and larger than
// kMaxReportBytes, unless its first line makes it a graph); 0 for any other file.
qint64 report_size_beyond_limit(const QString& path)
{
    const QFileInfo file(file_system_path(path));
    if (!named_as_report(path) || file.size() <= kMaxReportBytes) return 0;
    QByteArray head;
    if (read_file_head(path, 256, head) && split_lines(decode_text(head)).value(0) == graph_file_first_line())
        return 0;
    return file.size();
}

void too_large_to_show(const QString& path, qint64 size)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    guide_message(QStringLiteral("The file %1 is too large to show: %2 MB. Reports of up to %3 MB can be opened.")
                      .arg(path)
                      .arg((size + kMegabyte - 1) / kMegabyte)
                      .arg(kMaxReportBytes / kMegabyte));
}

// The text (a QString, or bytes in a QByteArray) up to the end of its line `count`: recognition
// looks at no more, and a report of megabytes is not split into lines for nothing.
template <typename Text>
Text first_lines(const Text& text, int count)
{
    qsizetype end = 0;
    for (int line = 0; line < count && end < text.size(); ++line) {
        while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n') ++end;
        if (end < text.size() && text.at(end) == '\r' && end + 1 < text.size() && text.at(end + 1) == '\n') ++end;
        if (end < text.size()) ++end;
    }
    return text.left(end);
}

// How much of a problem file recognition reads first: its first three lines are almost always
// within it.
constexpr qint64 kRecognitionHeadBytes = 64 * 1024;

// The first three lines of a file that is not named as a report, as recognition reads them; false
// when they cannot be read. ASCII reads the same in every encoding, so when the first lines are
// ASCII only they are read: the window that takes the file reads it whole, and a table of
// megabytes is neither read nor scanned twice. Other first lines decode as the whole file does,
// which is then read.
bool read_recognition_text(const QString& path, QString& text)
{
    QByteArray head;
    if (!read_file_head(path, kRecognitionHeadBytes, head)) return false;
    const QByteArray lines = first_lines(head, 3);
    const bool three_lines_read = head.size() < kRecognitionHeadBytes || lines.size() < head.size();
    if (three_lines_read && is_ascii(lines) && !wide_text_encoding(head)) {
        text = QString::fromLatin1(lines);
        return true;
    }
    QByteArray bytes;
    if (!read_file_bytes(path, bytes)) return false;
    text = reads_as_ascii(bytes) ? QString::fromLatin1(first_lines(bytes, 3)) : decode_text(bytes);
    return true;
}

// How many characters recognition reads of a file named as a report, whose bytes begin with
// bytes: as many as tell a graph's first line and the beginning of an RTF document.
qsizetype report_recognition_count(const QByteArray& bytes)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype leading_blanks = 0;
    while (leading_blanks < bytes.size() && blank(bytes[leading_blanks])) ++leading_blanks;
    constexpr qsizetype kRtfMark = 5;  // "{\rtf"
    return std::max(graph_file_first_line().size() + 2, leading_blanks + kRtfMark);
}

// What open_file reads of a file named as a report: as much as the report window shows at once,
// all of a small report (a report of megabytes is read by its window as it shows it), and the
// text recognition reads. All of the file when its start does not tell what its first
// characters decode to (other characters than ASCII there).
bool read_report_start(const QString& path, QByteArray& bytes, QString& text)
{
    constexpr qint64 kStartBytes = RichTextView::kMaxRtfReadAtOnce + 1;
    if (!read_file_head(path, kStartBytes, bytes)) return false;
    const qsizetype count = report_recognition_count(bytes);
    if (bytes.size() == kStartBytes && (count >= bytes.size() || !is_ascii(QByteArrayView(bytes).first(count))) &&
        !read_file_bytes(path, bytes))
        return false;
    text = decoded_start(bytes, report_recognition_count(bytes));
    return true;
}

// The lines recognition looks at: three, or of a file named as a report only the first.
QStringList recognition_lines(const QString& path, const QString& text)
{
    return split_lines(first_lines(text, named_as_report(path) ? 1 : 3));
}

// The paths open_file is routing at the moment: a loader that hands a file back to open_file
// (because it does not take it after all) must not start the same routing over again.
QStringList& paths_being_opened()
{
    static QStringList paths;
    return paths;
}

// Hands a recognised document to the window of its kind, or says why none takes it. bytes and
// text are a report's start as read_report_start read them.
void route_document(DocumentKind kind, const QString& path, const QByteArray& bytes, const QString& text)
{
    switch (kind) {
    case DocumentKind::Graph: open_graph(path); break;
    case DocumentKind::RichTextReport:
        // Shown as rich text, anything else would be garbage.
        if (looks_like_rtf(text))
            open_report(path, bytes, true);
        else
            guide_message(QStringLiteral("Error while trying to open file.\rThe file ") + path +
                          QStringLiteral(" is not a Rich Text document: it does not begin with {\\rtf."));
        break;
    case DocumentKind::PlainTextReport: open_report(path, bytes, false); break;
    case DocumentKind::Nonlinear: open_problem(WindowKind::NLE, path); break;
    case DocumentKind::Differential: open_problem(WindowKind::DEQ, path); break;
    case DocumentKind::Linear: open_problem(WindowKind::LEQ, path); break;
    case DocumentKind::DataTable: open_problem(WindowKind::RGT, path); break;
    case DocumentKind::Optimization: optimization_problem(path); break;
    case DocumentKind::Unknown: format_mismatch(path); break;
    case DocumentKind::Unreadable: too_short(path); break;
    }
}

}  // namespace

void install_numerics_hooks()
{
    set_message_hook([](const std::string& text, const std::string& title, MessageIcon icon) {
        msg_box(QString::fromStdString(text), msg_icon(icon),
                title.empty() ? application_title() : QString::fromStdString(title));
    });
    set_progress_hook([](double fraction) {
        if (frmMDIKestrane* main_window = frmMDIKestrane::instance())
            main_window->show_progress(fraction);
        else
            QCoreApplication::processEvents();
    });
}

// ---- Start-up -----------------------------------------------------------------------------

int Main(const QStringList& arguments, EventLoop event_loop)
{
    install_numerics_hooks();
    settings_changed = false;
    SettingsStore saved;  // the file is read once for the settings and the placement
    init_settings(saved);
    auto* main_window = new frmMDIKestrane;
    restore_main_window_placement(saved);

    the_command_line = arguments.join(u' ');
    if (const std::optional<WindowKind> tool_kind = tool_of(the_command_line)) {
        QWidget* tool = default_window(*tool_kind);
        if (!tool) {
            guide_message(window_kind_description(*tool_kind) +
                          QStringLiteral(" is not available in this version of Kestrane."));
            return 1;
        }
        end_program_when_closed(*tool);
        tool->show();
        tool->raise();
        tool->activateWindow();
    } else {
        auto* splash = new frmStartup(main_window);  // captions the main window
        // The main window before its splash: showing the splash makes the main window's native
        // window, and a main window shown after that was painted once at its restored size and
        // again maximised (and, off screen, was later restored to a rectangle of the toolkit's
        // own, not to the saved one).
        main_window->show_placed();
        splash->show();
        splash->raise();
        if (!the_command_line.isEmpty()) open_command_line_document(the_command_line);
    }
    return event_loop == EventLoop::Run ? QApplication::exec() : 0;
}

void restore_main_window_placement()
{
    SettingsStore store;
    restore_main_window_placement(store);
}

void restore_main_window_placement(SettingsStore& store)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (!main_window) return;
    WindowPlacement placement = main_window->placement();
    bool written = false;
    for (const PlacementValue& value : kPlacementValues) {
        const QString name = QLatin1String(value.name);
        const QString text = store.read(kRegistryRoot, name);
        if (text.isEmpty()) {
            written = store.write(kRegistryRoot, name, number_text(placement.*value.member)) || written;
            continue;
        }
        // A value no window can take (a state other than 0, 1 or 2, a size of nothing or less, a
        // number beyond any screen) keeps the window as it was loaded.
        const std::optional<int> number = placement_number(text);
        const bool is_state = value.member == &WindowPlacement::state;
        const bool is_size = value.member == &WindowPlacement::width || value.member == &WindowPlacement::height;
        if (!number || (is_state && (*number < 0 || *number > 2)) || (is_size && *number <= 0)) continue;
        placement.*value.member = *number;
    }
    if (written) store.save();  // the first run's placement; a failure here is told at exit
    main_window->set_placement(placement);
}

QString command_line() { return the_command_line; }

bool tool_alone_start() { return tool_of(the_command_line).has_value(); }

void end_program_when_closed(QWidget& window)
{
    if (window.findChild<QObject*>(QLatin1String(ToolAloneEnd::kName), Qt::FindDirectChildrenOnly)) return;
    window.installEventFilter(new ToolAloneEnd(&window));
}

void guide_message(const QString& text, MsgIcon icon, bool beep)
{
    MessageBoxRequest request;
    request.text = text;
    request.title = QLatin1String(kGuideTitle);
    request.icon = icon;
    request.beep = beep;
    dialogs().message_box(request);
}

QString program_caption() { return QStringLiteral("KESTRANE %1.%2").arg(kVersionMajor).arg(kVersionMinor); }

void end_program()
{
    if (program_end)
        program_end();
    else
        QCoreApplication::exit(0);
}

void set_program_end(std::function<void()> end) { program_end = std::move(end); }

// ---- Documents ----------------------------------------------------------------------------

QString graph_file_first_line() { return QStringLiteral("KESGRF/V500//%1%2").arg(kVersionMajor).arg(kVersionMinor); }

DocumentKind recognise_document(const QString& path, const QStringList& lines)
{
    // The extension of the file name itself: a "." in a folder name does not count.
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool named_by_extension =
        ext == QLatin1String("kgf") || ext == QLatin1String("rtf") || ext == QLatin1String("txt");
    const QString line1 = lines.value(0);
    const QString line2 = lines.value(1);
    // A report saved under another name is still a report: its lines are no problem's.
    if (!named_by_extension) {
        const DocumentKind report = report_kind_of(line1);
        if (report != DocumentKind::Unknown) return report;
    }
    if (lines.size() < 3 && !named_by_extension) {
        // The nonlinear window writes a problem of one explicit equation in two lines, its title
        // line marked with the program's version.
        if (lines.size() == 2 && line1.contains(QLatin1String(kProblemVersionMark)) &&
            !line2.startsWith(QLatin1String("d(")) && line2.contains(u'='))
            return DocumentKind::Nonlinear;
        return is_optimization_problem(lines) ? DocumentKind::Optimization : DocumentKind::Unreadable;
    }
    if (ext == QLatin1String("kgf") || line1 == graph_file_first_line()) return DocumentKind::Graph;
    if (ext == QLatin1String("rtf")) return DocumentKind::RichTextReport;
    if (ext == QLatin1String("txt")) return DocumentKind::PlainTextReport;
    const bool implicit = line2.startsWith(QLatin1String("f("));
    const bool differential = line2.startsWith(QLatin1String("d("));
    if (implicit || (!differential && line2.contains(u'='))) return DocumentKind::Nonlinear;
    if (differential) return DocumentKind::Differential;
    if (is_numeric_text(trim_blanks_and_tabs(line2))) return DocumentKind::Linear;
    if (is_table_size_line(line2)) return DocumentKind::DataTable;
    if (is_optimization_problem(lines)) return DocumentKind::Optimization;
    return DocumentKind::Unknown;
}

DocumentKind report_kind_of(const QString& first_line)
{
    if (looks_like_rtf(first_line)) return DocumentKind::RichTextReport;
    if (trim_blanks(first_line) == QLatin1String("KESTRANE Results")) return DocumentKind::PlainTextReport;
    return DocumentKind::Unknown;
}

bool is_optimization_problem(const QStringList& lines)
{
    if (lines.size() < 2) return false;
    const QString& target = lines.at(1);
    if (target.contains(u'=') || is_numeric_text(target)) return false;
    if (lines.size() > 2 && !lines.at(2).contains(u'=')) return false;
    return grammar_fault(target).isEmpty();
}

std::optional<TableSize> table_size_of_line(const QString& line)
{
    // Rows and columns: two positive numbers and nothing else. The numbers an expression begins
    // with are no size: an optimization target "2*x^2 + 3" once opened as a table of 2 rows.
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    if (fields.size() != 2 || !line.contains(u' ')) return std::nullopt;
    const TableSize size{leading_number(fields.at(0)), leading_number(fields.at(1))};  // beyond a double's range raises
    if (size.rows > 0 && size.columns > 0 && is_numeric_text(fields.at(0)) && is_numeric_text(fields.at(1)))
        return size;
    return std::nullopt;
}

bool is_table_size_line(const QString& line) { return table_size_of_line(line).has_value(); }

void open_file(const QString& path)
{
    if (!file_exists(path)) {
        // Nothing there is nothing to say; a folder or a pipe chosen by name is told, and so is a
        // file behind a folder the user may not open.
        if (!nothing_at(path)) guide_message(read_refusal(path));
        return;
    }
    // An empty file has no kind; only as a plain text report is it something to show.
    if (QFileInfo(file_system_path(path)).size() == 0 && QFileInfo(path).suffix().toLower() != QLatin1String("txt")) {
        guide_message(QStringLiteral("The file ") + path + QStringLiteral(" is empty."));
        return;
    }
    if (const qint64 size = report_size_beyond_limit(path)) {
        too_large_to_show(path, size);
        return;
    }
    if (paths_being_opened().contains(path)) {
        format_mismatch(path);
        return;
    }
    paths_being_opened().append(path);
    try {
        QByteArray bytes;  // a report's start (all of a small one), which its window shows
        QString text;
        DocumentKind kind = DocumentKind::Unreadable;
        qint64 too_large = 0;
        QString refusal;  // why the file could not be read
        {
            const BusyCursor busy;
            bool read = false;
            if (!named_as_report(path)) {
                read = read_recognition_text(path, text);
            } else {
                read = read_report_start(path, bytes, text);
            }
            if (!read)
                refusal = read_refusal(path);
            else
                kind = recognise_document(path, recognition_lines(path, text));
            // A report told by its first line, not its name, is read now as a report is read.
            const bool report = kind == DocumentKind::RichTextReport || kind == DocumentKind::PlainTextReport;
            if (report && !named_as_report(path)) {
                const qint64 size = QFileInfo(file_system_path(path)).size();
                if (size > kMaxReportBytes) {
                    too_large = size;
                } else if (!read_report_start(path, bytes, text)) {
                    refusal = read_refusal(path);
                }
            }
        }
        if (!refusal.isEmpty())
            guide_message(refusal);
        else if (too_large > 0)
            too_large_to_show(path, too_large);
        else
            route_document(kind, path, bytes, text);
    } catch (const std::exception& failure) {
        // A window made for the file is gone already.
        guide_message(QStringLiteral("The file %1 could not be opened: %2").arg(path, QString::fromUtf8(failure.what())));
    }
    paths_being_opened().removeOne(path);
}

}  // namespace kes
