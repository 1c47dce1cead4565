// The glyph indexes every thread shares: what is kept is found, what is not
// (or lies beyond the plane) is unknown, forgetting makes all unknown, and
// threads filling one block at once each find every index kept.
#include "platform/faces/glyph_index_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(GlyphIndexTable, KeepsWhatIsFoundWithinThePlane)
{
    auto table = std::make_unique<GlyphIndexTable>();
    struct Case {
        std::uint32_t code_point;
        std::uint32_t glyph;
        long expected;
    };
    const Case cases[] = {
        {0x41, 36, 36},          // ASCII
        {0x3042, 0, 0},          // absent from the face, and known to be
        {0x6F22, 65534, 65534},  // the largest index an sfnt face has
        {0xFFFF, 7, 7},          // last of the plane
        {0x1F600, 12, -1},       // beyond it: the thread's own memo serves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code_point);
        EXPECT_EQ(known_glyph_index(*table, c.code_point), -1);
        keep_glyph_index(*table, c.code_point, c.glyph);
        EXPECT_EQ(known_glyph_index(*table, c.code_point), c.expected);
    }
    // Neighbours in the same block stay unknown.
    EXPECT_EQ(known_glyph_index(*table, 0x42), -1);
    EXPECT_EQ(known_glyph_index(*table, 0x3043), -1);

    forget_glyph_indexes(*table);
    for (const Case& c : cases)
        EXPECT_EQ(known_glyph_index(*table, c.code_point), -1);
    keep_glyph_index(*table, 0x41, 37);
    EXPECT_EQ(known_glyph_index(*table, 0x41), 37);
}

TEST(GlyphIndexTable, ThreadsFillingABlockAtOnceLoseNothing)
{
    auto table = std::make_unique<GlyphIndexTable>();
    constexpr int THREADS = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            // Each thread's first index lies in the same new block, so that
            // they race to make it; then each keeps its share of four blocks.
            for (std::uint32_t c = 0x4E00 + t; c < 0x4E00 + GLYPH_INDEX_BLOCK * 4; c += THREADS)
                keep_glyph_index(*table, c, c - 0x4E00 + 1);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::uint32_t c = 0x4E00; c < 0x4E00 + GLYPH_INDEX_BLOCK * 4; ++c)
        ASSERT_EQ(known_glyph_index(*table, c), static_cast<long>(c - 0x4E00 + 1)) << c;
}

} // namespace
