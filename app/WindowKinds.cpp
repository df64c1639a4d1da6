#include "app/WindowKinds.h"

#include "app/basGeneral_Lib.h"

#include <QPointer>

#include <array>
#include <map>

namespace kes {

namespace {

struct KindInfo {
    WindowKind kind;
    const char* class_name;
    const char* description;
};

constexpr std::array<KindInfo, 12> kKinds{{
    {WindowKind::NLE, "frmNLE", "Nonlinear equations"},
    {WindowKind::LEQ, "frmLEQ", "Linear equations"},
    {WindowKind::DEQ, "frmDEQ", "Differential equations"},
    {WindowKind::RGT, "frmRGT", "Regression and data analysis"},
    {WindowKind::OPT, "frmOPT", "Optimization"},
    {WindowKind::Graph, "frmGraph", "Graph"},
    {WindowKind::Solution, "frmSolution", "Report"},
    {WindowKind::Cal, "frmCal", "Calculator"},
    {WindowKind::Uni, "frmUni", "Units converter"},
    {WindowKind::Constant, "frmConstant", "Constants"},
    {WindowKind::Ant, "frmAnt", "Antoine equation"},
    {WindowKind::Initials, "frmInitials", "Settings"},
}};

const KindInfo& info(WindowKind kind) { return kKinds.at(static_cast<std::size_t>(kind)); }

struct Registered {
    WindowKindEntry entry;
    QPointer<QWidget> default_window;  // made by create when first asked for; again once it is gone
};

std::map<WindowKind, Registered>& registry()
{
    static std::map<WindowKind, Registered> kinds;
    return kinds;
}

}  // namespace

QString window_class_name(WindowKind kind) { return QLatin1String(info(kind).class_name); }

std::optional<WindowKind> kind_of(const QWidget* window)
{
    if (!window) return std::nullopt;
    const QString name = unqualified_class_name(*window);
    for (const KindInfo& k : kKinds)
        if (name == QLatin1String(k.class_name)) return k.kind;
    return std::nullopt;
}

QString window_kind_description(WindowKind kind) { return QLatin1String(info(kind).description); }

bool is_child_kind(WindowKind kind)
{
    return is_problem_kind(kind) || kind == WindowKind::Graph || kind == WindowKind::Solution;
}

bool is_problem_kind(WindowKind kind)
{
    return kind == WindowKind::NLE || kind == WindowKind::LEQ || kind == WindowKind::DEQ || kind == WindowKind::RGT ||
           kind == WindowKind::OPT;
}

void register_window_kind(WindowKind kind, WindowKindEntry entry)
{
    if (!entry.create) {
        unregister_window_kind(kind);
        return;
    }
    registry()[kind] = Registered{std::move(entry), nullptr};
}

void unregister_window_kind(WindowKind kind) { registry().erase(kind); }

void clear_window_kinds() { registry().clear(); }

const WindowKindEntry* window_kind_entry(WindowKind kind)
{
    const auto found = registry().find(kind);
    return found == registry().end() ? nullptr : &found->second.entry;
}

QWidget* create_window(WindowKind kind)
{
    const WindowKindEntry* entry = window_kind_entry(kind);
    return entry ? entry->create() : nullptr;
}

QWidget* default_window(WindowKind kind)
{
    const auto found = registry().find(kind);
    if (found == registry().end()) return nullptr;
    Registered& registered = found->second;
    if (!registered.default_window) registered.default_window = registered.entry.create();
    return registered.default_window;
}

QWidget* existing_default_window(WindowKind kind)
{
    const auto found = registry().find(kind);
    return found == registry().end() ? nullptr : found->second.default_window.data();
}

}  // namespace kes
