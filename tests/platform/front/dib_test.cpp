// CreateDIBSection: the sizes it creates and refuses, and pixel memory that is
// the bitmap's own for as long as it lives.
#include "platform/platform.h"
#include "tests/support/dib_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct DibCase {
    const char* name;
    LONG width;
    LONG height;
    WORD bit_count;
    bool created;
};

constexpr LONG MIB = 1024 * 1024;

const DibCase dib_cases[] = {
    {"one_pixel", 1, 1, 32, true},
    {"bottom_up", 7, 3, 32, true},
    {"top_down", 7, -3, 32, true},
    {"zero_width", 0, 10, 32, false},
    {"zero_height", 10, 0, 32, false},
    {"negative_width", -10, 10, 32, false},
    {"negative_width_and_height", -10, -10, 32, false},
    {"exactly_512_mib", 16 * 1024, 8 * 1024, 32, true},
    {"just_above_512_mib", 16 * 1024, 8 * 1024 + 1, 32, false},
    {"768_mib", 16 * 1024, 12 * 1024, 32, false},
    // 65536 * 65536 * 4 wraps to 0 in 32 bits.
    {"product_wraps_32_bits", 65536, 65536, 32, false},
    {"product_wraps_64_bits_of_int32", 0x7FFFFFFF, 0x7FFFFFFF, 32, false},
    {"most_negative_height", 1, INT32_MIN, 32, false},
    {"not_32_bits", 4, 4, 24, false},
    {"height_of_512_mib_row", 128 * MIB, 1, 32, true},
};

class DibSizes : public testing::TestWithParam<DibCase> {};

TEST_P(DibSizes, CreatedOrRefused)
{
    const DibCase& c = GetParam();
    BITMAPINFO info = dib_header(c.width, c.height);
    info.bmiHeader.biBitCount = c.bit_count;
    const int before = platform_live_objects();
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, c.created);
    EXPECT_EQ(bits != nullptr, c.created);
    if (bitmap) {
        // The first contents are unspecified (callers fill before reading):
        // the first and the last row can be written and read back.
        auto* bytes = static_cast<std::uint8_t*>(bits);
        const std::int64_t height = c.height < 0 ? -std::int64_t{c.height} : c.height;
        const std::int64_t row = std::int64_t{c.width} * 4;
        const std::int64_t checked = row < 4096 ? row : 4096;
        // The start of the first row, the end of the last.
        for (std::uint8_t* start : {bytes, bytes + height * row - checked}) {
            for (std::int64_t i = 0; i < checked; ++i)
                start[i] = static_cast<std::uint8_t>(i + 1);
            for (std::int64_t i = 0; i < checked; ++i)
                ASSERT_EQ(start[i], static_cast<std::uint8_t>(i + 1));
        }
        EXPECT_EQ(platform_live_objects(), before + 1);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(platform_live_objects(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DibSizes, testing::ValuesIn(dib_cases),
                         [](const testing::TestParamInfo<DibCase>& info) {
                             return std::string(info.param.name);
                         });

// A bitmap of width x height (bottom-up) with every byte of its memory set to
// value; null bits when it could not be made.
struct FilledDib {
    HBITMAP bitmap = nullptr;
    std::uint8_t* bits = nullptr;
    std::size_t bytes = 0;

    FilledDib(LONG width, LONG height, std::uint8_t value)
    {
        const BITMAPINFO info = dib_header(width, height);
        void* memory = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint8_t*>(memory);
        bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        if (bits)
            std::memset(bits, value, bytes);
    }
    ~FilledDib() { release(); }
    FilledDib(const FilledDib&) = delete;
    FilledDib& operator=(const FilledDib&) = delete;

    void release()
    {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
        bits = nullptr;
    }
    // Bytes that are not value.
    std::size_t count_not(std::uint8_t value) const
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            count += bits[i] != value;
        return count;
    }
};

// Deleted bitmaps' memory goes to later ones: never to a bitmap that is
// still alive, and never when it is too small (the sanitizer builds see an
// overrun of the whole memory written here).
TEST(Dib, MemoryOfDeletedBitmapsGoesOnlyToLaterOnes)
{
    FilledDib first(16, 16, 0x11);
    FilledDib second(16, 16, 0x22);
    ASSERT_TRUE(first.bits && second.bits);
    first.release();

    FilledDib small(8, 8, 0x33);
    FilledDib other_small(8, 8, 0x66);
    FilledDib larger(64, 64, 0x44);
    ASSERT_TRUE(small.bits && other_small.bits && larger.bits);
    EXPECT_EQ(small.count_not(0x33), 0u);
    small.release();
    FilledDib much_larger(1024, 256, 0x55);
    ASSERT_TRUE(much_larger.bits);

    EXPECT_EQ(second.count_not(0x22), 0u);
    EXPECT_EQ(other_small.count_not(0x66), 0u);
    EXPECT_EQ(larger.count_not(0x44), 0u);
    EXPECT_EQ(much_larger.count_not(0x55), 0u);
    const int before = platform_live_objects();
    much_larger.release();
    larger.release();
    other_small.release();
    second.release();
    EXPECT_EQ(platform_live_objects(), before - 4);
}

TEST(Dib, RefusesMissingHeaderOrSection)
{
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    BITMAPINFO info = dib_header(2, 2);
    info.bmiHeader.biCompression = 3; // BI_BITFIELDS
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    info.bmiHeader.biCompression = BI_RGB;
    int mapping = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, &mapping, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

} // namespace
