// The process's glyph store: one glyph per key whichever thread stores it
// first, a bound on the whole, and glyphs in use kept intact when the store
// lets them go.
#include "platform/glyphs/glyph_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A square grey image of side pixels, every byte seed.
struct TestImage {
    std::vector<std::uint8_t> pixels;
    GlyphImage image;
};

TestImage test_image(int side, std::uint8_t seed)
{
    TestImage t;
    t.pixels.assign(static_cast<std::size_t>(side) * side, seed);
    t.image = GlyphImage{t.pixels.data(), side, side, side, 1, side, false, side};
    return t;
}

bool all_bytes(const StoredGlyph& glyph, std::uint8_t value)
{
    const GlyphImage& image = glyph.image;
    for (int i = 0; i < image.pitch * image.rows; ++i)
        if (image.buffer[i] != value)
            return false;
    return true;
}

class GlyphStore : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hold_glyph_store()); }
    void TearDown() override { let_go_glyph_store(); }
};

TEST_F(GlyphStore, CopiesThePixelsAndFindsThemByTheWholeKey)
{
    FaceSource source{};
    const StoredGlyphKey key{&source, 40, 33, VARIANT_FREETYPE};
    TestImage t = test_image(9, 0x5a);
    StoredGlyph* stored = store_glyph(make_stored_glyph(key, t.image));
    ASSERT_NE(stored, nullptr);
    t.pixels.assign(t.pixels.size(), 0);
    EXPECT_NE(stored->image.buffer, t.image.buffer);
    EXPECT_TRUE(all_bytes(*stored, 0x5a));
    EXPECT_EQ(stored->image.left, 1);
    EXPECT_EQ(stored->image.advance, 9);
    for (StoredGlyphKey other : {StoredGlyphKey{&source, 41, 33, VARIANT_FREETYPE},
                                 StoredGlyphKey{&source, 40, 34, VARIANT_FREETYPE},
                                 StoredGlyphKey{&source, 40, 33, 0}})
        EXPECT_EQ(find_stored_glyph(other), nullptr);
    StoredGlyph* found = find_stored_glyph(key);
    EXPECT_EQ(found, stored);
    unref_glyph(found);
    unref_glyph(stored);
}

// Threads rendering the same glyph at once all end up drawing the one stored.
TEST_F(GlyphStore, ThreadsStoringOneKeyGetOneGlyph)
{
    FaceSource source{};
    const StoredGlyphKey key{&source, 7, 20, 0};
    constexpr int THREADS = 8;
    std::vector<StoredGlyph*> got(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            TestImage image = test_image(4, static_cast<std::uint8_t>(t));
            got[t] = store_glyph(make_stored_glyph(key, image.image));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (StoredGlyph* glyph : got)
        EXPECT_EQ(glyph, got[0]);
    for (StoredGlyph* glyph : got)
        unref_glyph(glyph);
}

// Far more than the bound goes in: the store stays within it, the newest
// glyph is there, and a glyph still held keeps its pixels once evicted.
TEST_F(GlyphStore, StaysWithinItsBoundAndKeepsHeldGlyphsIntact)
{
    FaceSource source{};
    constexpr int SIDE = 200; // 40 000 bytes each
    const std::size_t count = STORE_BYTES_MAX / (SIDE * SIDE) * 3;
    StoredGlyph* first = store_glyph(make_stored_glyph({&source, 0, 100, 0},
                                                       test_image(SIDE, 0x11).image));
    ASSERT_NE(first, nullptr);
    for (unsigned g = 1; g < count; ++g) {
        unref_glyph(store_glyph(make_stored_glyph(
            {&source, g, 100, 0}, test_image(SIDE, static_cast<std::uint8_t>(g)).image)));
        ASSERT_LE(stored_glyph_bytes(), STORE_BYTES_MAX) << "glyph " << g;
    }
    EXPECT_GT(stored_glyph_bytes(), STORE_BYTES_MAX / 2);
    StoredGlyph* newest = find_stored_glyph({&source, static_cast<unsigned>(count - 1), 100, 0});
    EXPECT_NE(newest, nullptr);
    unref_glyph(newest);
    EXPECT_EQ(find_stored_glyph({&source, 0, 100, 0}), nullptr);
    EXPECT_TRUE(all_bytes(*first, 0x11));
    unref_glyph(first);
}

} // namespace
