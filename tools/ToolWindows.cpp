#include "tools/ToolWindows.h"

#include "app/WindowKinds.h"
#include "tools/frmAnt.h"
#include "tools/frmCal.h"
#include "tools/frmConstant.h"
#include "tools/frmUni.h"

namespace kes {

namespace {

template <typename Tool>
void register_tool(WindowKind kind)
{
    WindowKindEntry entry;
    entry.create = [] { return new Tool; };
    register_window_kind(kind, std::move(entry));
}

}  // namespace

void register_tool_window_kinds()
{
    register_tool<frmCal>(WindowKind::Cal);
    register_tool<frmUni>(WindowKind::Uni);
    register_tool<frmConstant>(WindowKind::Constant);
    register_tool<frmAnt>(WindowKind::Ant);
}

}  // namespace kes
