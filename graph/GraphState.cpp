/*
 * Small helpers over a graph's state: marker sizes derived from one value, the tick count used
 * when drawing, and a count of visible curves.
 */
#include "graph/GraphState.h"

#include "app/basGeneral_Lib.h"

namespace kes {

void set_marker_size(GraphState& state, int size)
{
    state.marker_size = size;
    // For example, a size of 120 gives a half size of 100 and a dot size of 33.
    state.marker_half_size = static_cast<int>(round_half_even(size * 5.0 / 6.0));
    state.marker_dot_size = static_cast<int>(round_half_even(state.marker_half_size / 3.0));
}

int tick_count(const GraphState& state) { return state.axis_ticks < 1 ? 10 : state.axis_ticks; }

int count_visible_curves(const GraphState& state)
{
    int count = 0;
    // Index 0 is unused, and the vector's own size also bounds the loop, so n_curves is never
    // trusted alone.
    for (int i = 1; i <= state.n_curves && i < static_cast<int>(state.curve_visible.size()); ++i)
        if (state.curve_visible[i]) ++count;
    return count;
}

}  // namespace kes
