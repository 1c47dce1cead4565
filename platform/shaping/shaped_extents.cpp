// Extents in logical order from clusters in visual order. A cluster's width
// goes to its units that are not marks, in equal shares, the first ones
// rounded down (the two letters of lam-alef share its glyph); a mark takes
// no room of its own, as it measures unshaped.
#include "platform/shaping/shaping.h"

#include "platform/runs/runs.h"

#include <hb.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

bool is_mark(std::uint32_t code_point)
{
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), code_point);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// The units of the cluster that take a share: the last unit of each
// character that is not a mark (all of them when every one is a mark).
int sharing_units(const WCHAR* text, int n, const ShapedCluster& cluster,
                  std::vector<char>* shares)
{
    int count = 0;
    const int end = cluster.first + cluster.units;
    for (int i = cluster.first; i < end;) {
        const TextChar c = read_char(text, n, i);
        const int last = std::min(i + c.units, end) - 1;
        const auto at = static_cast<std::size_t>(last - cluster.first);
        (*shares)[at] = !is_mark(c.code_point);
        count += (*shares)[at];
        i += c.units;
    }
    if (count == 0) {
        shares->assign(shares->size(), 1);
        count = cluster.units;
    }
    return count;
}

} // namespace

bool shaped_extents(const ShapedRun& run, const WCHAR* text, int n, INT* extents)
{
    std::vector<std::int64_t> widths(static_cast<std::size_t>(n), 0);
    std::vector<char> shares;
    for (const ShapedCluster& cluster : run.clusters) {
        shares.assign(static_cast<std::size_t>(cluster.units), 0);
        const int sharing = sharing_units(text, n, cluster, &shares);
        std::int64_t given = 0;
        int taken = 0;
        for (int u = 0; u < cluster.units; ++u) {
            if (!shares[static_cast<std::size_t>(u)])
                continue;
            ++taken;
            const std::int64_t share = std::int64_t{cluster.width} * taken / sharing;
            widths[static_cast<std::size_t>(cluster.first + u)] += share - given;
            given = share;
        }
    }
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        total += widths[static_cast<std::size_t>(i)];
        if (total > INT_MAX || total < INT_MIN)
            return false;
        extents[i] = static_cast<INT>(total);
    }
    return true;
}
