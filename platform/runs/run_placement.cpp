#include "platform/runs/run_placement.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Runs far longer than this one give their memory back when a shorter run
// comes: a thread does not keep the largest run it ever drew.
constexpr std::size_t KEPT_CAPACITY_UNITS = 4096;

void forget(RunPlacement& placement)
{
    placement.complete = false;
}

template <typename T>
void shrink(std::vector<T>& values, std::size_t wanted)
{
    if (values.capacity() > KEPT_CAPACITY_UNITS && values.capacity() > 2 * wanted) {
        std::vector<T> none;
        values.swap(none);
    }
}

} // namespace

RunPlacement& last_placement()
{
    thread_local RunPlacement placement;
    return placement;
}

bool same_placement(const RunPlacement& placement, const FontRecord& font, LPCWSTR text,
                    int count, const INT* advances)
{
    const auto units = static_cast<std::size_t>(count);
    return placement.complete && placement.face == font.face && placement.ppem == font.ppem &&
           placement.bold == font.bold && placement.italic == font.italic &&
           placement.vertical == font.vertical &&
           placement.has_advances == (advances != nullptr) && placement.text.size() == units &&
           std::equal(placement.text.begin(), placement.text.end(), text) &&
           (!advances || std::equal(placement.advances.begin(), placement.advances.end(),
                                    advances));
}

bool begin_placement(RunPlacement& placement, const FontRecord& font, LPCWSTR text, int count,
                     const INT* advances)
{
    forget(placement);
    const auto units = static_cast<std::size_t>(count);
    shrink(placement.text, units);
    shrink(placement.advances, units);
    shrink(placement.chars, units);
    shrink(placement.reach_right, units);
    shrink(placement.reach_left, units);
    try {
        placement.text.assign(text, text + count);
        if (advances)
            placement.advances.assign(advances, advances + count);
        else
            placement.advances.clear();
        placement.chars.clear();
        placement.chars.reserve(units);
        placement.reach_right.resize(units);
        placement.reach_left.resize(units);
    } catch (const std::bad_alloc&) {
        return false;
    }
    placement.face = font.face;
    placement.ppem = font.ppem;
    placement.bold = font.bold;
    placement.italic = font.italic;
    placement.vertical = font.vertical;
    placement.has_advances = advances != nullptr;
    return true;
}

bool place_char(RunPlacement& placement, const PlacedChar& placed)
{
    // Reserved for one per unit, and a character covers at least one.
    if (placement.chars.size() == placement.chars.capacity())
        return false;
    placement.chars.push_back(placed);
    return true;
}

void finish_placement(RunPlacement& placement, std::int64_t end_pen)
{
    const std::size_t n = placement.chars.size();
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
        right = std::max(right, placement.chars[i].ink_x1);
        placement.reach_right[i] = right;
    }
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = n; i-- > 0;) {
        left = std::min(left, placement.chars[i].ink_x0);
        placement.reach_left[i] = left;
    }
    placement.end_pen = end_pen;
    placement.complete = true;
}

CharRange chars_reaching(const RunPlacement& placement, std::int64_t x0, std::int64_t x1)
{
    const std::size_t n = placement.chars.size();
    const auto right = placement.reach_right.begin();
    const auto left = placement.reach_left.begin();
    // Before first every ink ends at or left of x0; from last on every ink
    // starts at or right of x1.
    const auto first = static_cast<std::size_t>(std::upper_bound(right, right + n, x0) - right);
    const auto last =
        static_cast<std::size_t>(std::lower_bound(left, left + n, x1) - left);
    return {first, std::max(first, last)};
}
