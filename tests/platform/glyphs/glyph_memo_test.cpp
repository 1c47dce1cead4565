// A thread's memo answers a key only with the glyph kept for that very key
// (face, glyph, size and variant), whatever else shares its place, and holds
// exactly one reference to each glyph it keeps.
#include "platform/glyphs/glyph_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

GlyphImage image_of(std::size_t id)
{
    GlyphImage image{};
    image.advance = static_cast<int>(id);
    return image;
}

TEST(GlyphMemo, AnswersOnlyWithTheGlyphKeptForTheSameKey)
{
    // Many faces, glyphs a place apart and sizes that differ by a multiple
    // of the memo's size: every part of a key must be compared.
    std::vector<FaceSource> sources(600);
    std::vector<StoredGlyphKey> keys;
    for (FaceSource& source : sources)
        for (unsigned glyph : {7u, 7u + GlyphMemo::SIZE})
            for (int ppem : {12, 12 + static_cast<int>(GlyphMemo::SIZE)})
                for (unsigned variant : {0u, unsigned{VARIANT_MONO}, unsigned{VARIANT_FREETYPE},
                                         unsigned{VARIANT_MONO} + GlyphMemo::SIZE})
                    keys.push_back({&source, glyph, ppem, variant});
    auto memo = std::make_unique<GlyphMemo>();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        keep_memo_image(*memo, make_stored_glyph(keys[k], image_of(k)));
        const GlyphImage* kept = find_memo_image(*memo, keys[k]);
        ASSERT_NE(kept, nullptr) << "key " << k;
        ASSERT_EQ(kept->advance, static_cast<int>(k));
        if (k % 97 != 0)
            continue;
        for (std::size_t other = 0; other < keys.size(); ++other)
            if (const GlyphImage* found = find_memo_image(*memo, keys[other])) {
                ASSERT_EQ(found->advance, static_cast<int>(other)) << "after key " << k;
            }
    }
    release_memo(*memo);
    for (const StoredGlyphKey& key : keys)
        EXPECT_EQ(find_memo_image(*memo, key), nullptr);
}

// A glyph someone else also holds keeps that reference when the memo lets
// its own go, by displacement or release.
TEST(GlyphMemo, LetsGoOfItsOwnReferenceOnly)
{
    FaceSource source{};
    const StoredGlyphKey key{&source, 5, 20, 0};
    const StoredGlyphKey same_place{&source, 5 + GlyphMemo::SIZE, 20, 0};
    StoredGlyph* held = make_stored_glyph(key, image_of(1));
    held->refs.fetch_add(1); // ours, besides the one the memo takes
    auto memo = std::make_unique<GlyphMemo>();
    keep_memo_image(*memo, held);
    EXPECT_EQ(held->refs.load(), 2);
    keep_memo_image(*memo, make_stored_glyph(same_place, image_of(2)));
    EXPECT_EQ(held->refs.load(), 1);
    EXPECT_EQ(find_memo_image(*memo, key), nullptr);
    held->refs.fetch_add(1);
    keep_memo_image(*memo, held);
    release_memo(*memo);
    EXPECT_EQ(held->refs.load(), 1);
    unref_glyph(held);
}

// Small grey glyphs get room for blended pixels, each its own, within the
// memo's bound; letting a glyph go gives its room back.
TEST(GlyphMemo, GivesBlendedRoomWithinItsBound)
{
    FaceSource source{};
    std::vector<std::uint8_t> pixels(65 * 65, 1);
    const GlyphImage square{pixels.data(), 64, 64, 64, 0, 64, false, 64}; // 16 KiB blended
    const GlyphImage mono{pixels.data(), 8, 64, 64, 0, 64, true, 64};
    const GlyphImage large{pixels.data(), 65, 65, 65, 0, 65, false, 65};
    auto memo = std::make_unique<GlyphMemo>();
    EXPECT_EQ(keep_memo_image(*memo, make_stored_glyph({&source, 1, 30, 1}, mono)).blended,
              nullptr);
    EXPECT_EQ(keep_memo_image(*memo, make_stored_glyph({&source, 2, 30, 0}, large)).blended,
              nullptr);
    const std::size_t fit = GlyphMemo::BLENDED_BYTES_MAX / (64 * 64 * 4);
    std::vector<StoredGlyphKey> keys;
    for (unsigned g = 0; keys.size() < fit + 1; ++g) {
        const StoredGlyphKey key{&source, 100 + g, 64, 0};
        keys.push_back(key);
        const GlyphImage& kept = keep_memo_image(*memo, make_stored_glyph(key, square));
        if (keys.size() <= fit) {
            ASSERT_NE(kept.blended, nullptr) << g;
        } else {
            EXPECT_EQ(kept.blended, nullptr);
        }
        ASSERT_LE(memo->blended_bytes, GlyphMemo::BLENDED_BYTES_MAX);
    }
    std::vector<BlendedGlyph*> rooms;
    for (std::size_t k = 0; k < fit; ++k)
        rooms.push_back(find_memo_image(*memo, keys[k])->blended);
    std::sort(rooms.begin(), rooms.end());
    EXPECT_EQ(std::unique(rooms.begin(), rooms.end()), rooms.end());
    // The glyph displaced from a place gives its room to the newcomer.
    const StoredGlyphKey same_place{&source, keys[0].glyph + GlyphMemo::SIZE, 64, 0};
    EXPECT_NE(keep_memo_image(*memo, make_stored_glyph(same_place, square)).blended, nullptr);
    release_memo(*memo);
    EXPECT_EQ(memo->blended_bytes, 0u);
}

// Large glyphs held only by the memo stay within its bound.
TEST(GlyphMemo, PinsAtMostItsBoundOfPixels)
{
    FaceSource source{};
    std::vector<std::uint8_t> pixels(300 * 300, 1);
    GlyphImage large{pixels.data(), 300, 300, 300, 0, 300, false, 300};
    auto memo = std::make_unique<GlyphMemo>();
    std::vector<StoredGlyph*> glyphs;
    for (unsigned g = 0; g < GlyphMemo::SIZE; ++g) {
        StoredGlyph* glyph = make_stored_glyph({&source, g, 300, 0}, large);
        glyph->refs.fetch_add(1); // ours, to read its count
        glyphs.push_back(glyph);
        const GlyphImage& kept = keep_memo_image(*memo, glyph);
        ASSERT_EQ(kept.buffer, glyph->image.buffer);
        ASSERT_LE(memo->pinned_bytes, GlyphMemo::PINNED_BYTES_MAX + glyph->bytes);
    }
    std::size_t held = 0;
    for (StoredGlyph* glyph : glyphs)
        if (glyph->refs.load() == 2)
            held += glyph->bytes;
    EXPECT_EQ(held, memo->pinned_bytes);
    EXPECT_GT(held, GlyphMemo::PINNED_BYTES_MAX / 2);
    release_memo(*memo);
    for (StoredGlyph* glyph : glyphs) {
        EXPECT_EQ(glyph->refs.load(), 1);
        unref_glyph(glyph);
    }
}

} // namespace
