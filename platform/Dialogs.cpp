#include "platform/Dialogs.h"

#include "platform/QtDialogs.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kes {

namespace {
Dialogs* installed = nullptr;
}

QString default_extension(const FileDialogRequest& request, int filter_index)
{
    if (!request.ext_follows_filter) return request.default_ext;
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    const qsizetype pattern_at = 2 * static_cast<qsizetype>(filter_index - 1) + 1;
    if (filter_index < 1 || pattern_at >= parts.size()) return request.default_ext;
    // One pattern of the form "*.ext" with a plain extension names the filter's own.
    static const QRegularExpression single(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch match = single.match(parts.at(pattern_at).trimmed());
    return match.hasMatch() ? match.captured(1) : request.default_ext;
}

QString with_default_extension(const QString& path, const FileDialogRequest& request, int filter_index)
{
    const QString ext = default_extension(request, filter_index);
    if (path.isEmpty() || ext.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + ext;
}

std::vector<MsgResult> button_results(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return {MsgResult::OK};
    case MsgButtons::OKCancel: return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    }
    return {MsgResult::OK};
}

MsgResult default_result(const MessageBoxRequest& request)
{
    const std::vector<MsgResult> results = button_results(request.buttons);
    const int index = request.default_button - 1;
    return index >= 0 && index < static_cast<int>(results.size()) ? results[static_cast<std::size_t>(index)]
                                                                   : results.front();
}

Dialogs& dialogs()
{
    static QtDialogs qt_dialogs;
    return installed ? *installed : qt_dialogs;
}

void set_dialogs(Dialogs* replacement) { installed = replacement; }

}  // namespace kes
