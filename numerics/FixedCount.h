#pragma once

#include <type_traits>
#include <utility>

namespace kes {

// Calls visit(std::integral_constant<int, N>{}, std::bool_constant<flag>{}) for the N among
// 1..Most equal to count, so that a loop over a few parameters can be compiled for its count
// (unrolled, its sums kept in registers). False when count is beyond them: the caller then runs
// its general loop.
template <int Most, typename Visit>
bool with_fixed_count(int count, bool flag, Visit&& visit)
{
    const auto at = [&]<int N>(std::integral_constant<int, N> n) {
        if (count != N) return false;
        if (flag)
            visit(n, std::true_type{});
        else
            visit(n, std::false_type{});
        return true;
    };
    return [&]<int... Ns>(std::integer_sequence<int, Ns...>) {
        return (at(std::integral_constant<int, Ns + 1>{}) || ...);
    }(std::make_integer_sequence<int, Most>{});
}

}  // namespace kes
