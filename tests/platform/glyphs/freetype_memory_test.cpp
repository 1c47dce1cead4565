// FreeType's allocator: while a face opens its large blocks are mappings of
// their own, every block keeps its bytes through a resize from one kind to
// the other, and each goes back the way it came (the sanitizer trees would
// see a mapping given to free or a heap block to munmap).
#include "platform/glyphs/freetype_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

void fill(void* block, std::size_t bytes, std::uint8_t seed)
{
    auto* p = static_cast<std::uint8_t*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool holds(const void* block, std::size_t bytes, std::uint8_t seed)
{
    const auto* p = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<std::uint8_t>(seed + i * 7))
            return false;
    return true;
}

TEST(FreeTypeMemory, LargeBlocksAreMappedOnlyWhileAsked)
{
    const FT_Memory memory = freetype_memory();
    struct Case {
        long bytes;
        bool asked;
        bool mapped;
    };
    const Case cases[] = {{1, true, false},          {32767, true, false},
                          {32768, true, true},       {1 << 20, true, true},
                          {32768, false, false},     {1 << 20, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, mapping asked " << c.asked);
        void* block = nullptr;
        if (c.asked) {
            const LargeBlocksMapped mapped;
            block = memory->alloc(memory, c.bytes);
        } else {
            block = memory->alloc(memory, c.bytes);
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(freetype_block_mapped(block), c.mapped);
        fill(block, static_cast<std::size_t>(c.bytes), 3);
        EXPECT_TRUE(holds(block, static_cast<std::size_t>(c.bytes), 3));
        memory->free(memory, block);
    }
}

TEST(FreeTypeMemory, ResizesKeepTheBytesFromOneKindToTheOther)
{
    const FT_Memory memory = freetype_memory();
    void* block = memory->alloc(memory, 100);
    ASSERT_NE(block, nullptr);
    fill(block, 100, 11);
    {
        // A face's array grown while it opens: heap to mapping.
        const LargeBlocksMapped mapped;
        block = memory->realloc(memory, 100, 1 << 16, block);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(freetype_block_mapped(block));
        EXPECT_TRUE(holds(block, 100, 11));
        fill(block, 1 << 16, 12);
        block = memory->realloc(memory, 1 << 16, 1 << 17, block);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(freetype_block_mapped(block));
        EXPECT_TRUE(holds(block, 1 << 16, 12));
    }
    // Shrunk later, on any thread's call: back to the heap.
    block = memory->realloc(memory, 1 << 17, 50, block);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(freetype_block_mapped(block));
    EXPECT_TRUE(holds(block, 50, 12));
    // Grown outside a face's opening: stays in the heap.
    block = memory->realloc(memory, 50, 1 << 17, block);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(freetype_block_mapped(block));
    EXPECT_TRUE(holds(block, 50, 12));
    memory->free(memory, block);
}

TEST(FreeTypeMemory, AnInnerOpeningLeavesTheOuterOneMapping)
{
    const FT_Memory memory = freetype_memory();
    const LargeBlocksMapped outer;
    {
        const LargeBlocksMapped inner;
    }
    void* block = memory->alloc(memory, 1 << 16);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(freetype_block_mapped(block));
    memory->free(memory, block);
}

} // namespace
