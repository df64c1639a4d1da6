#pragma once

namespace kes {

// Registers every window of the program with the window-kind registry, as the program does before
// it starts: the report, settings, problem, graph, data table and tool windows, and the data
// table's regression part. Built into the program beside main, not into kes_app, since it reaches
// every window library.
void register_program_windows();

}  // namespace kes
