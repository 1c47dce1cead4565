// A thread's memo answers a key only with the glyph kept for that very key
// (face, glyph, size and variant), whatever else shares its place, and holds
// exactly one reference to each glyph it keeps.
#include "platform/glyphs/glyph_memo.h"

#include <gtest/gtest.h>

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
                                         unsigned{VARIANT_TURNED | VARIANT_BOLD}})
                    keys.push_back({&source, glyph, ppem, variant});
    auto memo = std::make_unique<GlyphMemo>();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        keep_memo_image(*memo, make_stored_glyph(keys[k], image_of(k)));
        const GlyphImage* kept = find_memo_image(*memo, keys[k]);
        ASSERT_NE(kept, nullptr) << "key " << k;
        ASSERT_EQ(kept->advance, static_cast<int>(k));
        ASSERT_NE(kept->blended, nullptr);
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

} // namespace
