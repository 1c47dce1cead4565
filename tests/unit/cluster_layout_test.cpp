/*
 * Checks the two steps that turn letter spacing into glyph positions. build_unit_spacing puts the
 * spacing on the last UTF-16 unit of each finished cluster and zero on the other units;
 * layout_clusters combines that with cumulative extents into one advance per unit, a bitmap width
 * and an origin. Tables of rows drive parameterised tests for both, with values up to the ends of
 * the 32-bit range. Where writes must stay in bounds, buffers are prefilled with SENTINEL. The
 * last test feeds the first function's output into the second.
 */
#include "render/cluster_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
// Fill value for output buffers. No row expects it as a result, so finding it intact means the
// slot was not written.
constexpr std::int32_t SENTINEL = 0x5EC0DE;

// Texts built from explicit UTF-16 unit values: the same on 16- and 32-bit wchar_t.
std::wstring units(std::initializer_list<std::uint16_t> values)
{
    std::wstring text;
    for (std::uint16_t v : values)
        text.push_back(static_cast<wchar_t>(v));
    return text;
}

constexpr std::uint16_t X = 'X';
constexpr std::uint16_t Y = 'Y';
constexpr std::uint16_t Z = 'Z';
constexpr std::uint16_t ZWJ = 0x200D;
constexpr std::uint16_t VS1 = 0xFE00;
constexpr std::uint16_t VS16 = 0xFE0F;
constexpr std::uint16_t HIGH = 0xD83D;
constexpr std::uint16_t LOW = 0xDE00;

// ---------------------------------------------------------------------------
// build_unit_spacing

struct SpacingCase {
    const char* name;
    std::wstring text;
    // One char per unit: 's' carries the spacing, '0' carries 0.
    std::string expected;
};

class UnitSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(UnitSpacing, SpacingSitsOnLastUnitOfEachCluster)
{
    const SpacingCase& c = GetParam();
    // A row whose two strings differ in length stops here, before the loop below could index past
    // the end of expected.
    ASSERT_EQ(c.text.size(), c.expected.size());
    const int n = static_cast<int>(c.text.size());
    // MIN32 has no positive counterpart in 32 bits, so code that negates the spacing could pass
    // with -MAX32 and still overflow here.
    for (std::int32_t spacing : {7, -30, 1, -1, MAX32, -MAX32, MIN32}) {
        SCOPED_TRACE(spacing);
        std::vector<std::int32_t> unit_spacing(n + 2, SENTINEL);
        build_unit_spacing(c.text.data(), n, spacing, unit_spacing.data());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(unit_spacing[i], c.expected[i] == 's' ? spacing : 0) << "unit " << i;
        EXPECT_EQ(unit_spacing[n], SENTINEL) << "wrote past n";
        EXPECT_EQ(unit_spacing[n + 1], SENTINEL) << "wrote past n";
    }
}

// A joiner, selector or low surrogate attaches to the unit before it; a joiner or high surrogate
// also holds the unit after it. So X ZWJ Y is one cluster, "00s", with the spacing on Y. A text
// ending in a joiner or high surrogate leaves its cluster open, and no unit of that cluster gets
// spacing: X ZWJ gives "00". At the start of a text there is nothing to attach to, so such a unit
// begins a cluster.
const SpacingCase spacing_cases[] = {
    {"PlainUnits", units({X, Y}), "ss"},
    {"JoinerBetween", units({X, ZWJ, Y}), "00s"},
    {"TwoJoinersOneCluster", units({X, ZWJ, Y, ZWJ, Z}), "0000s"},
    {"VariationSelector16", units({X, VS16}), "0s"},
    {"TwoVariationSelectors", units({X, VS1, VS16}), "00s"},
    {"SurrogatePairAfterBase", units({X, HIGH, LOW}), "s0s"},
    {"SurrogatePairThenSelector", units({HIGH, LOW, VS16}), "00s"},
    {"SupplementarySelectorIsOwnCluster", units({X, 0xDB40, 0xDD00}), "s0s"},
    {"JoinerFirst", units({ZWJ, X}), "0s"},
    {"SelectorFirst", units({VS16}), "s"},
    {"LoneLowSurrogateFirst", units({LOW}), "s"},
    {"TrailingJoiner", units({X, ZWJ}), "00"},
    {"LoneHighSurrogateLast", units({X, HIGH}), "s0"},
    {"LoneHighSurrogateThenBase", units({HIGH, X}), "0s"},
    {"LoneLowSurrogateJoinsBase", units({X, LOW}), "0s"},
    {"HighSurrogateThenJoiner", units({HIGH, ZWJ, X}), "00s"},
    {"JoinerThenSelector", units({X, ZWJ, VS16}), "00s"},
    {"JoinerThenLowSurrogate", units({X, ZWJ, LOW}), "00s"},
    {"HighSurrogateThenSelector", units({HIGH, VS16}), "0s"},
    {"TwoHighSurrogates", units({HIGH, HIGH, LOW}), "00s"},
    {"EmojiZwjSequence", units({0xD83D, 0xDC69, ZWJ, 0xD83D, 0xDCBB}), "0000s"},
    {"RangeEdgesBelowSelectors", units({X, 0xFDFF, 0xFE10}), "sss"},
    {"RangeEdgesAroundSurrogates", units({0xD7FF, 0xDBFF, 0xDC00, 0xDFFF, 0xE000}), "s00ss"},
    {"OtherZeroWidthUnitsAreOrdinary", units({X, 0x200C, 0x200B, 0x200E}), "ssss"},
    {"NulIsOrdinary", units({0, X}), "ss"},
};

INSTANTIATE_TEST_SUITE_P(Text, UnitSpacing, testing::ValuesIn(spacing_cases),
                         [](const testing::TestParamInfo<SpacingCase>& info) {
                             // gtest makes this string part of the test name, so names in the
                             // table must be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(UnitSpacingBounds, EmptyTextWritesNothing)
{
    const std::wstring text = units({X});
    std::int32_t unit_spacing[2] = {SENTINEL, SENTINEL};
    build_unit_spacing(text.data(), 0, 5, unit_spacing);
    build_unit_spacing(text.data(), -1, 5, unit_spacing);
    EXPECT_EQ(unit_spacing[0], SENTINEL);
    EXPECT_EQ(unit_spacing[1], SENTINEL);
}

TEST(UnitSpacingBounds, UnitsBeyondNDoNotJoin)
{
    // The selector after the first n units is not part of this text.
    const std::wstring text = units({X, VS16});
    std::int32_t unit_spacing[2] = {SENTINEL, SENTINEL};
    // With n = 1, X closes its own cluster and takes the 5. If text[1] were read, the selector
    // would join and X would get 0.
    build_unit_spacing(text.data(), 1, 5, unit_spacing);
    EXPECT_EQ(unit_spacing[0], 5);
    EXPECT_EQ(unit_spacing[1], SENTINEL);
}

// ---------------------------------------------------------------------------
// layout_clusters

struct LayoutCase {
    const char* name;
    // Running totals: a unit's own width is extents[i] - extents[i - 1], which may be zero or
    // negative.
    std::vector<std::int32_t> extents;
    std::vector<std::int32_t> spacing;
    // Becomes the bitmap width when the laid out text has no width of its own: 77 for Empty, 9 for
    // one zero-width unit. An extent of 1 already overrides a measured 99.
    std::int32_t measured_width;
    // Each is extents[i] - extents[i - 1] + spacing[i], with 0 before the first unit, clamped to
    // the 32-bit range.
    std::vector<std::int32_t> advances;
    // False as soon as one advance, the width or the origin leaves the 32-bit range; width and
    // origin must then be 0.
    bool fits;
    std::int32_t bitmap_width; // checked only when fits
    // Distance from the bitmap's left edge to the starting pen position, above 0 when negative
    // spacing carries later units left of the start.
    std::int32_t origin_x;     // checked only when fits
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, AdvancesWidthAndOrigin)
{
    const LayoutCase& c = GetParam();
    ASSERT_EQ(c.extents.size(), c.spacing.size());
    ASSERT_EQ(c.extents.size(), c.advances.size());
    const int n = static_cast<int>(c.extents.size());
    std::vector<std::int32_t> advances(n + 1, SENTINEL);
    const std::vector<std::int32_t> extents = c.extents;
    const std::vector<std::int32_t> spacing = c.spacing;

    const ClusterLayout layout =
        layout_clusters(extents.data(), spacing.data(), n, c.measured_width, advances.data());

    EXPECT_EQ(std::vector<std::int32_t>(advances.begin(), advances.begin() + n), c.advances);
    EXPECT_EQ(advances[n], SENTINEL) << "wrote past n";
    EXPECT_EQ(extents, c.extents) << "input changed";
    EXPECT_EQ(spacing, c.spacing) << "input changed";
    EXPECT_EQ(layout.fits, c.fits);
    if (c.fits) {
        EXPECT_EQ(layout.bitmap_width, c.bitmap_width);
        EXPECT_EQ(layout.origin_x, c.origin_x);
    } else {
        EXPECT_EQ(layout.bitmap_width, 0);
        EXPECT_EQ(layout.origin_x, 0);
    }
}

// TwoUnitsNegativeSpacing, traced: both units are 20 wide and advance by 20 - 30 = -10, so they
// start at 0 and -10. The leftmost start gives origin 10, the first unit's right edge is 20, and
// the width is 10 + 20 = 30. Spacing after the last unit does not widen the bitmap: with +10 the
// advances sum to 60 but the width is 50. In ExtentMaxPlusOne the width alone would fit, yet the
// clamped advance makes fits false.
const LayoutCase layout_cases[] = {
    {"Empty", {}, {}, 77, {}, true, 77, 0},
    {"TwoUnitsPositiveSpacing", {20, 40}, {10, 10}, 40, {30, 30}, true, 50, 0},
    {"TwoUnitsNegativeSpacing", {20, 40}, {-30, -30}, 40, {-10, -10}, true, 30, 10},
    {"ThreeUnitsNegativeSpacing", {10, 20, 30}, {-25, -25, -25}, 30, {-15, -15, -15}, true, 40,
     30},
    {"JoinedCluster", {20, 20, 40}, {0, 0, 5}, 40, {20, 0, 25}, true, 40, 0},
    {"TwoJoinersZeroExtents", {0, 0}, {0, 0}, 13, {0, 0}, true, 13, 0},
    {"TrailingOpenCluster", {20, 20}, {0, 0}, 20, {20, 0}, true, 20, 0},
    {"LaidOutWidthOne", {1}, {5}, 99, {6}, true, 1, 0},
    {"ZeroWidthUnitNegativeSpacing", {0}, {-5}, 9, {-5}, true, 9, 0},
    {"ShrinkingExtentInsideCluster", {20, 15}, {10, 10}, 15, {30, 5}, true, 25, 0},
    {"NegativeSpacingOverlapsClusters", {30, 40, 45}, {-20, 0, -20}, 45, {10, 10, -15}, true, 30,
     0},

    // Extremes: 32-bit sums would overflow; results that fit are exact.
    {"MaxSpacingSingleUnit", {0}, {MAX32}, 0, {MAX32}, true, 0, 0},
    {"MaxSpacingAdvanceOverflows", {1, 2}, {MAX32, MAX32}, 2, {MAX32, MAX32}, false, 0, 0},
    {"MaxSpacingWidthOverflows", {0, 0, 0}, {MAX32, MAX32, MAX32}, 0, {MAX32, MAX32, MAX32}, false,
     0, 0},
    {"NegMaxSpacingOriginFits", {0, 0}, {-MAX32, -MAX32}, 0, {-MAX32, -MAX32}, true, MAX32, MAX32},
    {"NegMaxSpacingOriginOverflows", {0, 0, 0}, {-MAX32, -MAX32, -MAX32}, 0,
     {-MAX32, -MAX32, -MAX32}, false, 0, 0},
    {"MinSpacingSingleUnit", {0}, {MIN32}, 0, {MIN32}, true, 0, 0},
    {"MinSpacingOriginOverflows", {0, 0}, {MIN32, MIN32}, 0, {MIN32, MIN32}, false, 0, 0},
    {"ExtentMaxMinusOne", {MAX32}, {-1}, MAX32, {MAX32 - 1}, true, MAX32, 0},
    {"ExtentMaxPlusOne", {MAX32}, {1}, MAX32, {MAX32}, false, 0, 0},
    {"ExtentMaxNegativeAdvanceClamped", {MAX32, MIN32}, {5, 5}, 0, {MAX32, MIN32}, false, 0, 0},
    // The extent difference needs 33 bits, yet every result fits.
    {"ExtentDifferenceBeyond32Bits", {MIN32, MAX32}, {0, MIN32}, 0, {MIN32, MAX32}, true, MAX32, 0},
    // The pen passes INT32_MAX, yet the bitmap edge stays within it.
    {"PenBeyond32BitsResultsFit", {0, 0, -100}, {MAX32, 10, 0}, 0, {MAX32, 10, -100}, true, MAX32,
     0},
};

INSTANTIATE_TEST_SUITE_P(Runs, Layout, testing::ValuesIn(layout_cases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LayoutBounds, EmptyTextWritesNothing)
{
    const std::int32_t extents[1] = {10};
    const std::int32_t spacing[1] = {3};
    std::int32_t advances[1] = {SENTINEL};
    for (int n : {0, -1}) {
        const ClusterLayout layout = layout_clusters(extents, spacing, n, 42, advances);
        EXPECT_TRUE(layout.fits);
        EXPECT_EQ(layout.bitmap_width, 42);
        EXPECT_EQ(layout.origin_x, 0);
        EXPECT_EQ(advances[0], SENTINEL);
    }
}

// Many units of width w, each followed by spacing s: the bitmap spans
// (n - 1) clusters of w + s plus the last unit's width.
struct ManyUnitsCase {
    const char* name;
    int n;
    std::int32_t width;
    std::int32_t spacing;
    bool fits;
};

class ManyUnits : public testing::TestWithParam<ManyUnitsCase> {};

TEST_P(ManyUnits, WidthAndOriginFromClosedForm)
{
    const ManyUnitsCase& c = GetParam();
    std::vector<std::int32_t> extents(c.n);
    for (int i = 0; i < c.n; ++i)
        extents[i] = (i + 1) * c.width;
    const std::vector<std::int32_t> spacing(c.n, c.spacing);
    std::vector<std::int32_t> advances(c.n, SENTINEL);

    const ClusterLayout layout =
        layout_clusters(extents.data(), spacing.data(), c.n, extents.back(), advances.data());

    const std::int64_t stride = std::int64_t{c.width} + c.spacing;
    // Needs 64 bits, since the overflow rows go past MAX32: 99,999 * 30,000 is 2,999,970,000.
    const std::int64_t span = std::int64_t{c.n - 1} * stride;
    const std::int64_t expected_origin = stride < 0 ? -span : 0;
    // A negative stride moves the pen left by -span in total. That distance is the origin, and the
    // first unit's width lies to the right of it.
    const std::int64_t expected_width = stride < 0 ? c.width - span : span + c.width;
    EXPECT_EQ(layout.fits, c.fits);
    if (c.fits) {
        EXPECT_EQ(layout.bitmap_width, expected_width);
        EXPECT_EQ(layout.origin_x, expected_origin);
    } else {
        EXPECT_GT(std::max(expected_width, expected_origin), MAX32) << "case should fit";
        EXPECT_EQ(layout.bitmap_width, 0);
        EXPECT_EQ(layout.origin_x, 0);
    }
    // A single advance fits even in rows whose width does not, so the exact stride is expected
    // there too. ASSERT stops at the first wrong unit instead of reporting up to 100,000.
    for (int i = 0; i < c.n; ++i)
        ASSERT_EQ(advances[i], stride) << "unit " << i;
}

// The rows lie on both sides of MAX32, 2,147,483,647: a stride of 21,474 gives 99,999 * 21,474 +
// 10 = 2,147,378,536, a stride of 21,490 gives 2,148,978,520.
const ManyUnitsCase many_units_cases[] = {
    {"WideButFitting", 100000, 10, 21464, true},
    {"WidthOverflows", 100000, 10, 21480, false},
    {"NegativeOriginFitting", 100000, 10, -21484, true},
    {"NegativeOriginOverflows", 100000, 10, -21500, false},
    {"ZeroWidthUnitsOverflow", 100000, 0, 30000, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, ManyUnits, testing::ValuesIn(many_units_cases),
                         [](const testing::TestParamInfo<ManyUnitsCase>& info) {
                             return std::string(info.param.name);
                         });

// The two functions as the rasteriser chains them.
TEST(SpacingAndLayout, JoinedRunKeepsClusterTogether)
{
    const std::wstring text = units({X, ZWJ, Y, HIGH, LOW, VS16});
    const int n = static_cast<int>(text.size());
    std::vector<std::int32_t> unit_spacing(n);
    build_unit_spacing(text.data(), n, 4, unit_spacing.data());
    EXPECT_EQ(unit_spacing, (std::vector<std::int32_t>{0, 0, 4, 0, 0, 4}));

    const std::vector<std::int32_t> extents{10, 10, 20, 30, 30, 30};
    std::vector<std::int32_t> advances(n);
    const ClusterLayout layout =
        layout_clusters(extents.data(), unit_spacing.data(), n, 30, advances.data());
    // Unit 2 advances by 20 - 10 + 4 = 14. The advances sum to 38; without the trailing 4 that is
    // the width of 34.
    EXPECT_EQ(advances, (std::vector<std::int32_t>{10, 0, 14, 10, 0, 4}));
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.bitmap_width, 34);
    EXPECT_EQ(layout.origin_x, 0);
}

} // namespace
