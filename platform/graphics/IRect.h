#pragma once

#include <algorithm>

namespace Orvo
{

// A pixel rectangle: contains the points with L <= x < R and T <= y < B.
struct IRect
{
    int L = 0;
    int T = 0;
    int R = 0;
    int B = 0;

    constexpr int width() const { return R - L; }
    constexpr int height() const { return B - T; }
    constexpr bool empty() const { return R <= L || B <= T; }
    constexpr bool allZero() const { return L == 0 && T == 0 && R == 0 && B == 0; }
    constexpr bool contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }

    // The common part; empty (all zero) when the two do not overlap.
    constexpr IRect intersect(const IRect& o) const
    {
        IRect r{std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
        return r.empty() ? IRect{} : r;
    }
    constexpr bool intersects(const IRect& o) const { return !intersect(o).empty(); }

    // The smallest rectangle holding both; an empty operand is ignored.
    constexpr IRect unite(const IRect& o) const
    {
        if (empty())
            return o;
        if (o.empty())
            return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }

    constexpr bool operator==(const IRect&) const = default;
};

} // namespace Orvo
