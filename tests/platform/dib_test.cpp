// CreateDIBSection: the sizes it creates and refuses, and zeroed memory.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = c.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = c.bit_count;
    info.bmiHeader.biCompression = BI_RGB;
    const int before = platform_live_objects();
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, c.created);
    EXPECT_EQ(bits != nullptr, c.created);
    if (bitmap) {
        // Zeroed like Windows' fresh sections: check the start of the first
        // and the last row.
        const auto* bytes = static_cast<const std::uint8_t*>(bits);
        const std::int64_t height = c.height < 0 ? -std::int64_t{c.height} : c.height;
        const std::int64_t row = std::int64_t{c.width} * 4;
        for (std::int64_t i = 0; i < row && i < 4096; ++i) {
            ASSERT_EQ(bytes[i], 0);
            ASSERT_EQ(bytes[(height - 1) * row + i], 0);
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

TEST(Dib, RefusesMissingHeaderOrSection)
{
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = 3; // BI_BITFIELDS
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    info.bmiHeader.biCompression = BI_RGB;
    int mapping = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, &mapping, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

} // namespace
