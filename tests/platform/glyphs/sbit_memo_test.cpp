// The memo of small bitmaps answers a key only with the image kept for that
// very key: face, glyph, size and mode, whatever else shares its place.
#include "platform/glyphs/sbit_memo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Key {
    FaceSource* source;
    FT_UInt glyph;
    int ppem;
    GlyphMode mode;
};

// Null nodes and manager: the memo hands them to FTC_Node_Unref, which
// ignores them.
TEST(SbitMemo, AnswersOnlyWithTheImageKeptForTheSameKey)
{
    // Many faces, glyphs a place apart and sizes that differ by a multiple
    // of the memo's size: every part of a key must be compared.
    std::vector<FaceSource> sources(1100);
    std::vector<Key> keys;
    for (FaceSource& source : sources)
        for (FT_UInt glyph : {7u, 7u + SbitMemo::SIZE})
            for (int ppem : {12, 12 + static_cast<int>(SbitMemo::SIZE)})
                for (GlyphMode mode : {GlyphMode::grey, GlyphMode::mono})
                    keys.push_back({&source, glyph, ppem, mode});
    auto memo = std::make_unique<SbitMemo>();
    const auto image_of = [](std::size_t id) {
        GlyphImage image{};
        image.advance = static_cast<int>(id);
        return image;
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Key& key = keys[k];
        keep_memo_image(*memo, nullptr, key.source, key.glyph, key.ppem, key.mode, nullptr,
                        image_of(k));
        const GlyphImage* kept = find_memo_image(*memo, key.source, key.glyph, key.ppem, key.mode);
        ASSERT_NE(kept, nullptr) << "key " << k;
        ASSERT_EQ(kept->advance, static_cast<int>(k));
        if (k % 97 != 0)
            continue;
        for (std::size_t other = 0; other < keys.size(); ++other) {
            const Key& o = keys[other];
            const GlyphImage* found = find_memo_image(*memo, o.source, o.glyph, o.ppem, o.mode);
            if (found) {
                ASSERT_EQ(found->advance, static_cast<int>(other)) << "after key " << k;
            }
        }
    }
    release_memo(*memo, nullptr);
    for (const Key& key : keys)
        EXPECT_EQ(find_memo_image(*memo, key.source, key.glyph, key.ppem, key.mode), nullptr);
}

} // namespace
