#pragma once

class QWidget;

namespace kes {

// One computation at a time. A long solve lets window events run (progress, Ctrl+C), so the
// user could start a second solve, which would overwrite the shared problem tables under the
// first, or close the window whose handler is still running. Every Solve command asks
// refuse_while_computing() first, and a window refuses to close while computing_in(itself).

// True while a computation runs.
bool computation_running();
// True while the computation running belongs to this window.
bool computing_in(const QWidget* window);

// When a computation runs, tells the user so ("Kestrane Guide", exclamation) and returns true:
// the caller then does nothing (counts no solve).
bool refuse_while_computing();

// Marks a computation of the owner window as running for its lifetime. Scopes do not nest: a
// second one while another lives is a programming error, caught by refuse_while_computing first.
class ComputationScope {
public:
    explicit ComputationScope(QWidget* owner);
    ~ComputationScope();
    ComputationScope(const ComputationScope&) = delete;
    ComputationScope& operator=(const ComputationScope&) = delete;
};

}  // namespace kes
