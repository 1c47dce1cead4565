#include "platform/shaping/bidi_items.h"

#include <fribidi.h>

#include <numeric>

bool bidi_items(const RunText& text, std::vector<BidiItem>* items)
{
    items->clear();
    const auto n = static_cast<FriBidiStrIndex>(text.code_points.size());
    if (n == 0)
        return true;
    static_assert(sizeof(FriBidiChar) == sizeof(std::uint32_t), "FriBidi takes UTF-32");
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.code_points.data());
    std::vector<FriBidiCharType> types(static_cast<std::size_t>(n));
    std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(n));
    std::vector<FriBidiLevel> levels(static_cast<std::size_t>(n));
    std::vector<FriBidiStrIndex> visual(static_cast<std::size_t>(n));
    fribidi_get_bidi_types(chars, n, types.data());
    fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                             levels.data()))
        return false;
    // No mirroring or mark reordering here: shaping does both.
    std::iota(visual.begin(), visual.end(), 0);
    if (!fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr,
                              visual.data()))
        return false;
    for (FriBidiStrIndex v = 0; v < n;) {
        const FriBidiStrIndex start = visual[v];
        const FriBidiLevel level = levels[start];
        const bool rtl = FRIBIDI_LEVEL_IS_RTL(level);
        FriBidiStrIndex end = v + 1;
        while (end < n && levels[visual[end]] == level &&
               visual[end] == visual[end - 1] + (rtl ? -1 : 1))
            ++end;
        const int count = end - v;
        items->push_back({rtl ? start - count + 1 : start, count, rtl});
        v = end;
    }
    return true;
}
