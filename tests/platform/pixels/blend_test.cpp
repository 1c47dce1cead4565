// The greyscale blend: coverage levels and the per-channel rule.
#include "platform/pixels/blend.h"

#include <gtest/gtest.h>

namespace {

TEST(Blend, CoverageLevels)
{
    const struct {
        int coverage;
        int level;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {30, 1}, {31, 2}, {127, 8}, {128, 8},
                 {240, 15}, {241, 16}, {255, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(coverage_level(c.coverage), c.level) << c.coverage;
}

// Observed on Windows: black text on white, levels 2..16.
TEST(Blend, BlackOnWhite)
{
    const int expected[] = {240, 233, 225, 217, 208, 199, 189, 178,
                            167, 154, 140, 124, 104, 77,  0};
    for (int level = 2; level <= 16; ++level)
        EXPECT_EQ(blend_channel(level, 255, 0), expected[level - 2]) << level;
}

TEST(Blend, WhiteOnBlackAndEqualValues)
{
    EXPECT_EQ(blend_channel(16, 0, 255), 255);
    // Below the text value the table runs the other way: level 2 takes L[2].
    EXPECT_EQ(blend_channel(2, 0, 255), 104);
    EXPECT_EQ(blend_channel(15, 0, 255), 248);
    // 200 - (200 - 50) * (200 - 200 * L[5] / 255) / 200 = 200 - 150 * 80 / 200
    EXPECT_EQ(blend_channel(5, 50, 200), 140);
    EXPECT_EQ(blend_channel(9, 100, 100), 100);
    EXPECT_EQ(blend_channel(16, 100, 200), 200);
}

// The prepared form (divisions as multiplications) is the rule, for every
// level, destination and text value.
TEST(Blend, PreparedEqualsRuleEverywhere)
{
    for (int t = 0; t < 256; ++t) {
        TextBlend blend;
        prepare_blend(&blend, static_cast<COLORREF>(t | (t << 8) | (t << 16)));
        for (int level = 2; level <= 16; ++level)
            for (int d = 0; d < 256; ++d) {
                const int expected = blend_channel(level, d, t);
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_EQ(blend_prepared(blend, channel, level, d), expected)
                        << "t " << t << " level " << level << " d " << d;
            }
    }
}

TEST(Blend, PixelTakesEachChannelOfColorref)
{
    TextBlend blend;
    prepare_blend(&blend, 0x00112233); // red 0x33, green 0x22, blue 0x11
    std::uint8_t pixel[4] = {200, 200, 200, 0xFF};
    blend_pixel(blend, 16, pixel);
    EXPECT_EQ(pixel[0], 0x11);
    EXPECT_EQ(pixel[1], 0x22);
    EXPECT_EQ(pixel[2], 0x33);
    EXPECT_EQ(pixel[3], 0);
}

} // namespace
