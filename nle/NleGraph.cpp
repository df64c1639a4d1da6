#include "nle/NleGraph.h"

namespace kes {

namespace {

std::function<void(const NleGraphHandOver&)>& installed_startup()
{
    static std::function<void(const NleGraphHandOver&)> startup;
    return startup;
}

}  // namespace

void show_nle_graph(const NleGraphHandOver& graph)
{
    if (installed_startup()) {
        installed_startup()(graph);
        return;
    }
    // The graph window's start-up is wired here once that window is part of the program.
}

void set_nle_graph_startup(std::function<void(const NleGraphHandOver&)> startup)
{
    installed_startup() = std::move(startup);
}

}  // namespace kes
