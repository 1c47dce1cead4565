// The test that keeps every other run on the plain path: one comparison per
// unit below U+0590, where Latin, Greek, Cyrillic and the combining marks are.
#include "platform/shaping/shaping.h"

namespace {

// Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic, Arabic Extended.
constexpr std::uint32_t RTL_BLOCKS_FIRST = 0x0590;
constexpr std::uint32_t RTL_BLOCKS_LAST = 0x08FF;
// Hebrew and Arabic presentation forms.
constexpr std::uint32_t PRESENTATION_FIRST = 0xFB1D;
constexpr std::uint32_t PRESENTATION_LAST = 0xFEFE;

bool is_rtl_or_control(std::uint32_t unit)
{
    if (unit >= RTL_BLOCKS_FIRST && unit <= RTL_BLOCKS_LAST)
        return true;
    if (unit >= PRESENTATION_FIRST && unit <= PRESENTATION_LAST)
        return true;
    // RLM, the embeddings and overrides, the isolates.
    return unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

} // namespace

bool run_needs_shaping(const WCHAR* text, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t unit = static_cast<std::uint32_t>(text[i]) & 0xFFFF;
        if (unit >= RTL_BLOCKS_FIRST && is_rtl_or_control(unit))
            return true;
    }
    return false;
}
