#include "app/ComputationGuard.h"

#include "app/basMain_Kes.h"

#include <QPointer>
#include <QWidget>

namespace kes {

namespace {
bool running = false;
QPointer<QWidget> running_owner;
}  // namespace

bool computation_running() { return running; }

bool computing_in(const QWidget* window) { return running && window && running_owner == window; }

bool refuse_while_computing()
{
    if (!running) return false;
    guide_message(QStringLiteral("A calculation is running. Wait until it ends (Ctrl+C stops an integration)."),
                  MsgIcon::Exclamation);
    return true;
}

ComputationScope::ComputationScope(QWidget* owner)
{
    running = true;
    running_owner = owner;
}

ComputationScope::~ComputationScope()
{
    running = false;
    running_owner = nullptr;
}

}  // namespace kes
