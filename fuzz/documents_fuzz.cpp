// Reading documents: decode_text, split_lines, recognise_document and the routing of open_file
// (offscreen, scripted dialogs, the real report window). decode_text must be the UTF-8 or the
// Windows-1252 decoding, split_lines must keep every character but the line ends, open_file
// must answer any file with a window or a message, and a text report must show the file's lines.
#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "fuzz/FuzzSupport.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <cstdint>

namespace {

void check_decoding(const QByteArray& bytes, const QString& text)
{
    QByteArray utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (bytes.isValidUtf8()) {
        KES_CONTRACT(text.toUtf8() == utf8);
        return;
    }
    KES_CONTRACT(text.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        KES_CONTRACT(text.at(i).unicode() == kes::windows_1252_char(static_cast<unsigned char>(bytes.at(i))));
}

void check_lines(const QString& text, const QStringList& lines)
{
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    joined.replace(u'\r', u'\n');
    if (joined.endsWith(u'\n')) joined.chop(1);
    KES_CONTRACT(lines.join(u'\n') == joined);
}

// What a text report shows of the file's lines: each line as a line, the control characters
// but the tab left out, and a non-breaking space read back as a blank.
QString shown_report_text(const QStringList& lines)
{
    QString shown;
    for (const QChar c : lines.join(u'\n')) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1')
            shown += u'\n';
        else if (c == QChar::Nbsp)
            shown += u' ';
        else if (c.unicode() >= 0x20 || c == u'\n' || c == u'\t')
            shown += c;
    }
    return shown;
}

const char* const kExtensions[] = {".rtf", ".txt", ".kes", ".kgf", "", ".RTF"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    kes::frmMDIKestrane* main_window = &kes::fuzz::shown_main_window(kes::register_report_window_kind);
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();

    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString text = kes::decode_text(bytes);
    check_decoding(bytes, text);
    const QStringList lines = kes::split_lines(text);
    check_lines(text, lines);

    const QString name = QStringLiteral("document") + QLatin1String(kExtensions[data[0] % std::size(kExtensions)]);
    kes::recognise_document(kes::fuzz::temp_file_path(name), lines);
    const QString path = kes::fuzz::written_file(name, bytes);
    const std::size_t messages_before = dialogs->messages.size();
    const int windows_before = static_cast<int>(main_window->mdiArea->subWindowList().size());
    kes::open_file(path);
    const bool answered = dialogs->messages.size() > messages_before ||
                          main_window->mdiArea->subWindowList().size() > windows_before ||
                          !main_window->statusBar()->currentMessage().isEmpty();
    KES_CONTRACT(answered);
    if (kes::recognise_document(path, lines) == kes::DocumentKind::PlainTextReport) {
        const QList<QMdiSubWindow*> windows = main_window->mdiArea->subWindowList();
        KES_CONTRACT(windows.size() == windows_before + 1);
        const auto* report = qobject_cast<kes::frmSolution*>(windows.last()->widget());
        KES_CONTRACT(report && report->txtSolution->plain_text() == shown_report_text(lines));
    }
    main_window->statusBar()->clearMessage();
    dialogs->messages.clear();
    main_window->close_all();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
