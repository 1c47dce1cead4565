#include "render/alpha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::uint32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Each conversion path this CPU can run is checked, not only the one it picks.
std::vector<VectorUnit> available_units()
{
    std::vector<VectorUnit> units;
    for (VectorUnit unit :
         {VectorUnit::scalar, VectorUnit::sse2, VectorUnit::avx2, VectorUnit::avx512bw})
        if (vector_unit_available(unit))
            units.push_back(unit);
    return units;
}

const char* unit_name(VectorUnit unit)
{
    return unit == VectorUnit::avx512bw ? "avx512bw"
           : unit == VectorUnit::avx2   ? "avx2"
           : unit == VectorUnit::sse2   ? "sse2"
                                        : "scalar";
}

constexpr int BLUE = 0;
constexpr int GREEN = 1;
constexpr int RED = 2;

// ---------------------------------------------------------------------------
// Background, fill and sampled channel per text colour

struct ColourCase {
    const char* name;
    std::uint32_t color;
    Bytes fill_bytes; // blue, green, red, fourth byte
    int channel;
    int text_value;
    int background_value;
};

class Colour : public testing::TestWithParam<ColourCase> {};

TEST_P(Colour, BackgroundFillAndChannel)
{
    const ColourCase& c = GetParam();
    // Bits 24..31 change nothing.
    for (std::uint32_t high : {0x00000000u, 0xFF000000u, 0x5A000000u, 0x01000000u}) {
        SCOPED_TRACE(testing::Message() << "color 0x" << std::hex << (c.color | high));
        const Background background = contrast_background(c.color | high);
        EXPECT_EQ(bytes_of(background_fill_value(background)), c.fill_bytes);
        const SampledChannel sampled = choose_sampled_channel(c.color | high, background);
        EXPECT_EQ(sampled.channel, c.channel);
        EXPECT_EQ(sampled.text_value, c.text_value);
        EXPECT_EQ(sampled.background_value, c.background_value);
    }
}

const ColourCase colour_cases[] = {
    {"Black", 0x000000, {0xFF, 0xFF, 0xFF, 0xFF}, RED, 0, 255},
    {"White", 0xFFFFFF, {0x00, 0x00, 0x00, 0xFF}, RED, 255, 0},
    {"PureGreenTieGoesRed", 0x00FF00, {0xFF, 0x00, 0xFF, 0xFF}, RED, 0, 255},
    {"PureRed", 0xFF0000, {0xFF, 0xFF, 0x00, 0xFF}, RED, 255, 0},
    {"PureBlue", 0x0000FF, {0x00, 0xFF, 0xFF, 0xFF}, RED, 0, 255},
    {"GreenLargest", 0x80FF80, {0x00, 0x00, 0x00, 0xFF}, GREEN, 255, 0},
    {"BlueLargestOverRed", 0x408020, {0xFF, 0x00, 0xFF, 0xFF}, BLUE, 32, 255},
    {"BlueLargestOverGreen", 0x643C0A, {0xFF, 0xFF, 0xFF, 0xFF}, BLUE, 10, 255},
    {"RedBlueTieGoesRed", 0x108010, {0xFF, 0x00, 0xFF, 0xFF}, RED, 16, 255},
    {"GreenBlueTieGoesGreen", 0x800000, {0xFF, 0xFF, 0x00, 0xFF}, GREEN, 0, 255},
    {"Grey128", 0x808080, {0x00, 0x00, 0x00, 0xFF}, RED, 128, 0},
    {"Grey127", 0x7F7F7F, {0xFF, 0xFF, 0xFF, 0xFF}, RED, 127, 255},
    {"ThresholdPerChannel", 0x7F807F, {0xFF, 0x00, 0xFF, 0xFF}, RED, 127, 255},
};

INSTANTIATE_TEST_SUITE_P(TextColour, Colour, testing::ValuesIn(colour_cases),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ContrastBackground, EachChannelFlipsBetween127And128)
{
    const Background low = contrast_background(0x7F7F7F);
    EXPECT_EQ(low.red, 255);
    EXPECT_EQ(low.green, 255);
    EXPECT_EQ(low.blue, 255);
    const Background high = contrast_background(0x808080);
    EXPECT_EQ(high.red, 0);
    EXPECT_EQ(high.green, 0);
    EXPECT_EQ(high.blue, 0);
    const Background mixed = contrast_background(0x80007F);
    EXPECT_EQ(mixed.red, 0);
    EXPECT_EQ(mixed.green, 255);
    EXPECT_EQ(mixed.blue, 255);
}

// ---------------------------------------------------------------------------
// extract_alpha

struct AlphaCase {
    int text_value;
    int background_value;
    int sample;
    int alpha;
};

TEST(ExtractAlpha, Samples)
{
    const AlphaCase cases[] = {
        // Black text on white.
        {0, 255, 255, 0},
        {0, 255, 128, 127}, // 127.5 truncates
        {0, 255, 0, 255},   // 256 clamps
        // White text on black.
        {255, 0, 0, 0},
        {255, 0, 255, 255},
        {255, 0, 1, 1},
        // Grey 128 on black.
        {128, 0, 1, 2},
        {128, 0, 64, 128},
        {128, 0, 128, 255},
        {128, 0, 127, 254},
        // Beyond the text value clamps.
        {200, 0, 100, 128},
        {200, 0, 250, 255},
        {100, 255, 177, 128},
        {100, 255, 50, 255},
        {100, 255, 255, 0},
    };
    for (const AlphaCase& c : cases) {
        EXPECT_EQ(extract_alpha(c.sample, c.text_value, c.background_value), c.alpha)
            << "text " << c.text_value << " background " << c.background_value << " sample "
            << c.sample;
    }
}

TEST(ExtractAlpha, StaysInByteRangeForValuesNoDrawingProduces)
{
    const AlphaCase cases[] = {
        {128, 128, 200, 0}, // no contrast: would divide by zero
        {0, 0, 0, 0},
        {200, 100, 50, 0},   // sample on the far side of the background
        {50, 100, 200, 0},
    };
    for (const AlphaCase& c : cases) {
        EXPECT_EQ(extract_alpha(c.sample, c.text_value, c.background_value), c.alpha)
            << "text " << c.text_value << " background " << c.background_value << " sample "
            << c.sample;
    }
}

// ---------------------------------------------------------------------------
// fill_background

TEST(FillBackground, FillsExactlyWidthTimesHeight)
{
    constexpr std::uint32_t SENTINEL = 0x12345678;
    constexpr std::uint32_t FILL = 0xFF00FFFF;
    std::vector<std::uint32_t> bitmap(3 * 2 + 2, SENTINEL);
    fill_background(bitmap.data(), 3, 2, FILL);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bitmap[i], FILL) << "pixel " << i;
    EXPECT_EQ(bitmap[6], SENTINEL);
    EXPECT_EQ(bitmap[7], SENTINEL);
}

struct EmptySize {
    std::int32_t width;
    std::int32_t height;
};

// Negative times negative is positive: a product check alone would write.
const EmptySize empty_sizes[] = {{0, 3}, {3, 0}, {0, 0}, {-1, 3}, {3, -1}, {-2, -2}, {-1, -1}};

TEST(FillBackground, EmptySizeWritesNothing)
{
    for (const EmptySize& size : empty_sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::array<std::uint32_t, 8> bitmap;
        bitmap.fill(0x12345678);
        fill_background(bitmap.data(), size.width, size.height, 0xFFFFFFFF);
        for (std::uint32_t pixel : bitmap)
            EXPECT_EQ(pixel, 0x12345678u);
    }
}

// Every unit, for runs short of one vector step up to several cache lines and
// from every start within a line: exactly the run is written.
TEST(FillBackground, EveryUnitFillsExactlyTheRunAtEveryStart)
{
    constexpr std::uint32_t SENTINEL = 0x12345678;
    constexpr std::uint32_t FILL = 0xFF00FFFF;
    constexpr int MARGIN = 16;
    for (VectorUnit unit : available_units())
        for (int start = 0; start < 16; ++start)
            for (int width = 1; width <= 70; ++width)
                for (int height : {1, 3}) {
                    SCOPED_TRACE(testing::Message() << unit_name(unit) << ", start " << start
                                                    << ", " << width << " x " << height);
                    const int count = width * height;
                    std::vector<std::uint32_t> memory(start + count + MARGIN, SENTINEL);
                    fill_background_using(unit, memory.data() + start, width, height, FILL);
                    int wrong = 0;
                    for (int i = 0; i < static_cast<int>(memory.size()); ++i) {
                        const bool inside = i >= start && i < start + count;
                        wrong += memory[i] != (inside ? FILL : SENTINEL);
                    }
                    ASSERT_EQ(wrong, 0);
                }
}

// ---------------------------------------------------------------------------
// write_output_pixels

constexpr std::uint8_t OUTPUT_SENTINEL = 0xA5;

TEST(WriteOutputPixels, LastMemoryRowComesFirstWithColourEverywhere)
{
    // Text 0x1040C0 over red 255, green 255, blue 0: red sampled, text value 16.
    constexpr std::uint32_t color = 0x1040C0;
    const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
    ASSERT_EQ(sampled.channel, RED);
    ASSERT_EQ(sampled.text_value, 16);
    ASSERT_EQ(sampled.background_value, 255);

    // Two pixels per row, three rows bottom-up. Only the red byte counts; the
    // others hold values that would give other alphas.
    const Bytes bitmap = {
        0x00, 0x00, 255, 0x00, /**/ 0x10, 0x10, 16, 0x10,   // bottom row
        0xFF, 0x77, 136, 0xFF, /**/ 0x00, 0xFF, 200, 0x00,  // middle row
        0x10, 0x10, 0, 0x99,   /**/ 0xFF, 0xFF, 100, 0xFF,  // top row
    };
    Bytes output(2 * 3 * 4 + 4, OUTPUT_SENTINEL);
    write_output_pixels(bitmap.data(), 2, 3, color, sampled, output.data());

    // (255 - sample) * 256 / 239, clamped.
    const Bytes expected = {
        0xC0, 0x40, 0x10, 255, /**/ 0xC0, 0x40, 0x10, 166, // top row: samples 0, 100
        0xC0, 0x40, 0x10, 127, /**/ 0xC0, 0x40, 0x10, 58,  // middle: 136, 200
        0xC0, 0x40, 0x10, 0,   /**/ 0xC0, 0x40, 0x10, 255, // bottom: 255, 16
        OUTPUT_SENTINEL, OUTPUT_SENTINEL, OUTPUT_SENTINEL, OUTPUT_SENTINEL,
    };
    EXPECT_EQ(output, expected);
}

TEST(WriteOutputPixels, HighColourBitsDoNotReachThePixels)
{
    const Bytes bitmap = {0, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 128};
    for (std::uint32_t color : {0x000000u, 0x123456u, 0xFFFFFFu}) {
        SCOPED_TRACE(color);
        const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
        Bytes plain(12), marked(12);
        write_output_pixels(bitmap.data(), 3, 1, color, sampled, plain.data());
        write_output_pixels(bitmap.data(), 3, 1, color | 0xFF000000u, sampled, marked.data());
        EXPECT_EQ(marked, plain);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(plain[x * 4 + 0], color & 0xFF);
            EXPECT_EQ(plain[x * 4 + 1], (color >> 8) & 0xFF);
            EXPECT_EQ(plain[x * 4 + 2], (color >> 16) & 0xFF);
        }
    }
}

TEST(WriteOutputPixels, EmptySizeReadsAndWritesNothing)
{
    const SampledChannel sampled{RED, 0, 255};
    for (const EmptySize& size : empty_sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        Bytes output(64, OUTPUT_SENTINEL);
        // A null bitmap: any read would fault.
        write_output_pixels(nullptr, size.width, size.height, 0x000000, sampled, output.data());
        EXPECT_EQ(output, Bytes(64, OUTPUT_SENTINEL));
    }
}

// Every sample value through the conversion matches extract_alpha, on each
// sampled channel, with rows reversed.
class WriteOutputPixelsAllSamples : public testing::TestWithParam<std::uint32_t> {};

TEST_P(WriteOutputPixelsAllSamples, MatchesExtractAlpha)
{
    const std::uint32_t color = GetParam();
    const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
    constexpr int width = 16;
    constexpr int height = 16;

    // Memory row m, pixel x holds sample m * 16 + x in the sampled byte and
    // its complement in the others.
    Bytes bitmap(width * height * 4);
    for (int m = 0; m < height; ++m) {
        for (int x = 0; x < width; ++x) {
            const auto sample = static_cast<std::uint8_t>(m * width + x);
            std::uint8_t* pixel = &bitmap[(m * width + x) * 4];
            for (int b = 0; b < 4; ++b)
                pixel[b] = b == sampled.channel ? sample : static_cast<std::uint8_t>(~sample);
        }
    }
    for (VectorUnit unit : available_units()) {
        SCOPED_TRACE(unit_name(unit));
        Bytes output(width * height * 4 + 4, OUTPUT_SENTINEL);
        write_output_pixels_using(unit, bitmap.data(), width, height, color, sampled,
                                  output.data());

        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                const int sample = (height - 1 - r) * width + x;
                const std::uint8_t* pixel = &output[(r * width + x) * 4];
                ASSERT_EQ(pixel[0], color & 0xFF) << "row " << r << " x " << x;
                ASSERT_EQ(pixel[1], (color >> 8) & 0xFF) << "row " << r << " x " << x;
                ASSERT_EQ(pixel[2], (color >> 16) & 0xFF) << "row " << r << " x " << x;
                ASSERT_EQ(pixel[3],
                          extract_alpha(sample, sampled.text_value, sampled.background_value))
                    << "sample " << sample;
            }
        }
        EXPECT_EQ(Bytes(output.end() - 4, output.end()), Bytes(4, OUTPUT_SENTINEL));
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, WriteOutputPixelsAllSamples,
                         testing::Values(0x000000u, 0xFFFFFFu, 0x808080u, 0x7F7F7Fu,
                                         0x80FF80u, 0x408020u, 0x1040C0u, 0xC81E64u));

// Every text value over black and over white (what contrast_background can
// give, and the pairs it cannot), every sample, on each channel: the pixels
// come out as extract_alpha says, in whole blocks and in the pixels after.
TEST(WriteOutputPixels, EveryTextValueOverBlackOrWhiteMatchesExtractAlpha)
{
    constexpr int width = 256 + 7; // pixel x holds sample x % 256
    constexpr std::uint32_t color = 0x1040C0;
    for (VectorUnit unit : available_units())
    for (int background : {0, 255}) {
        for (int text = 0; text < 256; ++text) {
            const SampledChannel sampled{text % 3, text, background};
            SCOPED_TRACE(testing::Message() << unit_name(unit) << " text " << text
                                            << " background " << background << " channel "
                                            << sampled.channel);
            Bytes bitmap(width * 4);
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 4; ++b)
                    bitmap[x * 4 + b] = b == sampled.channel ? static_cast<std::uint8_t>(x)
                                                             : static_cast<std::uint8_t>(~x);
            Bytes output(width * 4 + 4, OUTPUT_SENTINEL);
            write_output_pixels_using(unit, bitmap.data(), width, 1, color, sampled,
                                      output.data());
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* pixel = &output[x * 4];
                ASSERT_EQ(Bytes(pixel, pixel + 3), (Bytes{0xC0, 0x40, 0x10})) << "x " << x;
                ASSERT_EQ(pixel[3], extract_alpha(x % 256, text, background)) << "x " << x;
            }
            ASSERT_EQ(Bytes(output.end() - 4, output.end()), Bytes(4, OUTPUT_SENTINEL));
        }
    }
}

// Rows of any width, narrower and wider than each unit's block and between
// two blocks (where the row's last block overlaps the one before it): every
// pixel matches extract_alpha and nothing after the buffer is written.
TEST(WriteOutputPixels, EveryRowWidthUpTo70MatchesExtractAlpha)
{
    constexpr std::uint32_t color = 0x336699;
    constexpr int height = 3;
    const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
    for (VectorUnit unit : available_units())
    for (int width = 1; width <= 70; ++width) {
        SCOPED_TRACE(testing::Message() << unit_name(unit) << " width " << width);
        const std::size_t bytes = std::size_t{4} * width * height;
        Bytes bitmap(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            bitmap[i] = static_cast<std::uint8_t>(i * 37 + width);
        Bytes output(bytes + 4, OUTPUT_SENTINEL);
        write_output_pixels_using(unit, bitmap.data(), width, height, color, sampled,
                                  output.data());
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(height - 1 - r) * width + x) * 4;
                const std::uint8_t* pixel = &output[(static_cast<std::size_t>(r) * width + x) * 4];
                ASSERT_EQ(Bytes(pixel, pixel + 3), (Bytes{0x99, 0x66, 0x33}))
                    << "row " << r << " x " << x;
                ASSERT_EQ(pixel[3], extract_alpha(bitmap[at + sampled.channel], sampled.text_value,
                                                  sampled.background_value))
                    << "row " << r << " x " << x;
            }
        ASSERT_EQ(Bytes(output.end() - 4, output.end()), Bytes(4, OUTPUT_SENTINEL));
    }
}

// Outputs larger than a core's cache: every pixel still matches extract_alpha,
// from every alignment of the buffer, rows of an odd width included, and
// nothing is written outside it.
TEST(WriteOutputPixels, LargeOutputsMatchExtractAlphaAtEveryAlignment)
{
    constexpr int width = 363;
    constexpr int height = 362; // width * height * 4 = 525624 bytes
    constexpr std::size_t bytes = std::size_t{width} * height * 4;
    for (std::uint32_t color : {0x1040C0u, 0xF0F0F0u}) {
        const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
        Bytes bitmap(bytes);
        for (int m = 0; m < height; ++m)
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 4; ++b)
                    bitmap[(static_cast<std::size_t>(m) * width + x) * 4 + b] =
                        b == sampled.channel ? static_cast<std::uint8_t>(m * 7 + x)
                                             : static_cast<std::uint8_t>(m + x * 3);
        for (VectorUnit unit : available_units())
        for (std::size_t offset : {0, 1, 4, 8, 12, 14, 16, 20, 28}) {
            SCOPED_TRACE(testing::Message() << unit_name(unit) << " color 0x" << std::hex
                                            << color << std::dec << " offset " << offset);
            // 16 spare bytes before the buffer's 16-byte aligned start, room
            // for the offset and 4 spare bytes after it.
            Bytes memory(bytes + 16 + 32 + 4, OUTPUT_SENTINEL);
            const auto start = reinterpret_cast<std::uintptr_t>(memory.data());
            const std::size_t aligned = 16 - start % 16;
            std::uint8_t* output = memory.data() + aligned + offset;
            write_output_pixels_using(unit, bitmap.data(), width, height, color, sampled,
                                      output);

            for (std::uint8_t* before = memory.data(); before < output; ++before)
                ASSERT_EQ(*before, OUTPUT_SENTINEL);
            for (std::uint8_t* after = output + bytes; after < memory.data() + memory.size();
                 ++after)
                ASSERT_EQ(*after, OUTPUT_SENTINEL);
            for (int r = 0; r < height; ++r) {
                const int m = height - 1 - r;
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* pixel =
                        output + (static_cast<std::size_t>(r) * width + x) * 4;
                    const int sample = static_cast<std::uint8_t>(m * 7 + x);
                    ASSERT_EQ(Bytes(pixel, pixel + 3),
                              (Bytes{static_cast<std::uint8_t>(color),
                                     static_cast<std::uint8_t>(color >> 8),
                                     static_cast<std::uint8_t>(color >> 16)}))
                        << "row " << r << " x " << x;
                    ASSERT_EQ(pixel[3], extract_alpha(sample, sampled.text_value,
                                                      sampled.background_value))
                        << "row " << r << " x " << x;
                }
            }
        }
    }
}

// Rows mostly on the background, as drawn text leaves them, with one sample
// off it at each position in turn: blocks wholly on the background take the
// short way and must still give the text colour at alpha 0, and the one
// sample, in whichever lane of a block it lies, its own alpha. The other
// channels vary, as they do where a glyph's edge is blended.
TEST(WriteOutputPixels, OneSampleOffTheBackgroundAtEveryPosition)
{
    constexpr int width = 2 * 32 + 16 + 7; // whole blocks of each unit and a last one overlapping
    for (std::uint32_t color : {0x336699u, 0xF0F0F0u, 0x000000u})
    for (int ink : {1, 100, 255}) {
        const SampledChannel sampled = choose_sampled_channel(color, contrast_background(color));
        const int off = sampled.background_value == 0 ? ink : 255 - ink;
        Bytes colour = bytes_of(color);
        colour.pop_back(); // blue, green, red
        for (VectorUnit unit : available_units())
        for (int position = 0; position < width; ++position) {
            SCOPED_TRACE(testing::Message() << unit_name(unit) << " color 0x" << std::hex
                                            << color << std::dec << " sample " << off
                                            << " at " << position);
            Bytes bitmap(std::size_t{4} * width);
            for (int x = 0; x < width; ++x)
                for (int b = 0; b < 4; ++b)
                    bitmap[x * 4 + b] =
                        b == sampled.channel
                            ? static_cast<std::uint8_t>(x == position ? off
                                                                      : sampled.background_value)
                            : static_cast<std::uint8_t>(x * 11 + b);
            Bytes output(std::size_t{4} * width + 4, OUTPUT_SENTINEL);
            write_output_pixels_using(unit, bitmap.data(), width, 1, color, sampled,
                                      output.data());
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* pixel = &output[x * 4];
                ASSERT_EQ(Bytes(pixel, pixel + 3), colour) << "x " << x;
                const int sample = x == position ? off : sampled.background_value;
                ASSERT_EQ(pixel[3], extract_alpha(sample, sampled.text_value,
                                                  sampled.background_value))
                    << "x " << x;
            }
            ASSERT_EQ(Bytes(output.end() - 4, output.end()), Bytes(4, OUTPUT_SENTINEL));
        }
    }
}

// A picture converted band by band, from band bitmaps wider than the columns
// they hand on, is the picture converted whole; a band writes its own columns
// of the output and nothing else. Both the reciprocal and the table path.
TEST(WriteOutputColumns, BandsMakeTheWholePicture)
{
    constexpr int width = 101;
    constexpr int height = 4;
    for (std::uint32_t color : {0x336699u, 0xFFFFFFu})
    for (SampledChannel sampled : {choose_sampled_channel(color, contrast_background(color)),
                                   SampledChannel{GREEN, 40, 200}})
    for (int band : {1, 7, 32, 33, 50, 100}) {
        SCOPED_TRACE(testing::Message() << "color 0x" << std::hex << color << std::dec
                                        << " background " << sampled.background_value
                                        << " band " << band);
        Bytes whole(std::size_t{4} * width * height);
        for (std::size_t i = 0; i < whole.size(); ++i)
            whole[i] = static_cast<std::uint8_t>(i * 29 + 3);
        Bytes expected(whole.size());
        write_output_pixels(whole.data(), width, height, color, sampled, expected.data());

        // Each band bitmap holds its columns of whole, then columns the
        // conversion must not hand on.
        const int band_width = band + 3;
        Bytes output(whole.size() + 4, OUTPUT_SENTINEL);
        for (int x0 = 0; x0 < width; x0 += band) {
            const int columns = std::min(band, width - x0);
            Bytes bitmap(std::size_t{4} * band_width * height, 0xEE);
            for (int m = 0; m < height; ++m)
                std::memcpy(&bitmap[std::size_t{4} * m * band_width],
                            &whole[(std::size_t{1} * m * width + x0) * 4],
                            std::size_t{4} * columns);
            const Bytes before = output;
            write_output_columns(bitmap.data(), band_width, columns, height, color, sampled,
                                 output.data() + std::size_t{4} * x0, width);
            for (int r = 0; r < height; ++r)
                for (int x = 0; x < width; ++x) {
                    if (x >= x0 && x < x0 + columns)
                        continue;
                    const std::size_t at = (std::size_t{1} * r * width + x) * 4;
                    ASSERT_EQ(Bytes(&output[at], &output[at] + 4),
                              Bytes(&before[at], &before[at] + 4))
                        << "band at " << x0 << " wrote row " << r << " x " << x;
                }
        }
        ASSERT_EQ(Bytes(output.begin(), output.end() - 4), expected);
        ASSERT_EQ(Bytes(output.end() - 4, output.end()), Bytes(4, OUTPUT_SENTINEL));
    }
}

// Rows outside the drawn ones are never read (they may hold anything) and
// come out as the background's pixels: the picture equals the one converted
// from a bitmap whose other rows hold the background, for every vector unit,
// both paths, whole pictures and bands.
TEST(WriteOutputColumns, RowsOutsideTheDrawnOnesAreBackground)
{
    constexpr int width = 70;
    constexpr int height = 9;
    const DrawnRows cases[] = {{0, height}, {3, 6}, {0, 1}, {8, 9}, {4, 4}, {0, 0}, {-2, 20}};
    for (std::uint32_t color : {0x336699u, 0x000000u, 0xFFFFFFu})
    for (bool table : {false, true})
    for (VectorUnit unit : available_units())
    for (int columns : {width, 37, 5})
    for (const DrawnRows& drawn : cases) {
        const Background background = contrast_background(color);
        const SampledChannel sampled =
            table ? SampledChannel{GREEN, 40, 200} : choose_sampled_channel(color, background);
        const std::uint8_t background_sample = static_cast<std::uint8_t>(sampled.background_value);
        SCOPED_TRACE(testing::Message() << "color 0x" << std::hex << color << std::dec
                                        << (table ? " table" : " reciprocal") << " unit "
                                        << static_cast<int>(unit) << " columns " << columns
                                        << " rows " << drawn.first << ".." << drawn.last);
        Bytes held(std::size_t{4} * width * height);
        Bytes stale = held;
        for (int m = 0; m < height; ++m)
            for (int x = 0; x < width; ++x) {
                const std::size_t at = (std::size_t{1} * m * width + x) * 4;
                const bool inside = m >= drawn.first && m < drawn.last;
                for (int b = 0; b < 4; ++b) {
                    const auto ink = static_cast<std::uint8_t>(at * 13 + b * 71 + 5);
                    held[at + b] = inside ? ink : background_sample;
                    stale[at + b] = inside ? ink : static_cast<std::uint8_t>(at * 7 + b + 1);
                }
            }
        Bytes expected(std::size_t{4} * columns * height + 4, OUTPUT_SENTINEL);
        write_output_columns_using(unit, held.data(), width, columns, height, color, sampled,
                                   expected.data(), columns, EVERY_ROW);
        Bytes output(expected.size(), OUTPUT_SENTINEL);
        write_output_columns_using(unit, stale.data(), width, columns, height, color, sampled,
                                   output.data(), columns, drawn);
        ASSERT_EQ(output, expected);
        // Band rows apart: the rows go to a wider output, its other columns untouched.
        Bytes wide_expected(std::size_t{4} * (columns + 3) * height, OUTPUT_SENTINEL);
        Bytes wide(wide_expected.size(), OUTPUT_SENTINEL);
        write_output_columns_using(unit, held.data(), width, columns, height, color, sampled,
                                   wide_expected.data(), columns + 3, EVERY_ROW);
        write_output_columns_using(unit, stale.data(), width, columns, height, color, sampled,
                                   wide.data(), columns + 3, drawn);
        ASSERT_EQ(wide, wide_expected);
    }
}

// A sample plane holds the sampled byte of each pixel alone, its rows
// top-down where the bitmap's are bottom-up: converted by every unit, both
// paths, at widths around the vector blocks, in bands, into outputs as wide
// (one long row) and wider, and with rows not drawn, it gives the picture of
// the 32-bit bitmap it stands for, whatever that bitmap's other bytes hold.
TEST(WriteOutputColumns, SamplePlanesGiveTheirBitmapsPicture)
{
    constexpr int height = 5;
    const DrawnRows cases[] = {EVERY_ROW, {1, 4}, {1, 3}, {0, 0}};
    for (std::uint32_t color : {0x336699u, 0x000000u, 0xFFFFFFu, 0x00FF00u, 0xC03020u})
    for (bool table : {false, true})
    for (VectorUnit unit : available_units())
    for (int width : {1, 7, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 70, 127, 129})
    for (int columns : {width, (width + 1) / 2})
    for (int output_margin : {0, 2})
    for (const DrawnRows& drawn : cases) {
        const Background background = contrast_background(color);
        const SampledChannel sampled =
            table ? SampledChannel{GREEN, 40, 200} : choose_sampled_channel(color, background);
        SCOPED_TRACE(testing::Message() << "color 0x" << std::hex << color << std::dec
                                        << (table ? " table" : " reciprocal") << " unit "
                                        << unit_name(unit) << " width " << width << " columns "
                                        << columns << " output margin " << output_margin
                                        << " rows " << drawn.first << ".." << drawn.last);
        Bytes bitmap(std::size_t{4} * width * height);
        Bytes plane(std::size_t{1} * width * height);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            for (int b = 0; b < 4; ++b)
                bitmap[i * 4 + b] = static_cast<std::uint8_t>(i * 37 + b * 101 + 3);
            // Runs of the background's sample between the others, as drawn.
            if (i % 5 < 2)
                bitmap[i * 4 + sampled.channel] =
                    static_cast<std::uint8_t>(sampled.background_value);
        }
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                plane[static_cast<std::size_t>(height - 1 - r) * width + x] =
                    bitmap[(static_cast<std::size_t>(r) * width + x) * 4 + sampled.channel];
        // The same rows drawn, counted from the plane's first row.
        const DrawnRows plane_drawn =
            drawn.last > height ? drawn : DrawnRows{height - drawn.last, height - drawn.first};
        const int output_width = columns + output_margin;
        Bytes expected(std::size_t{4} * output_width * height, OUTPUT_SENTINEL);
        write_output_columns_using(unit, bitmap.data(), width, columns, height, color, sampled,
                                   expected.data(), output_width, drawn);
        Bytes output(expected.size(), OUTPUT_SENTINEL);
        write_output_plane_columns_using(unit, plane.data(), width, columns, height, color,
                                         sampled, output.data(), output_width, plane_drawn);
        ASSERT_EQ(output, expected);
    }
}

} // namespace

namespace {

// The tests above check each unit this CPU runs; one it lacks is named as
// skipped here. Whether it runs one is asked of the compiler's own CPU
// detection too: the module must not pass over a unit the CPU has.
class VectorUnits : public testing::TestWithParam<VectorUnit> {};

TEST_P(VectorUnits, TestedWhereTheCpuRunsThem)
{
    const VectorUnit unit = GetParam();
#if GLYPHKILN_X86
    __builtin_cpu_init();
    const bool cpu_has =
        unit == VectorUnit::avx512bw
            ? __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        : unit == VectorUnit::avx2 ? __builtin_cpu_supports("avx2")
                                   : __builtin_cpu_supports("sse2");
#else
    const bool cpu_has = false;
#endif
    EXPECT_EQ(vector_unit_available(unit), cpu_has);
    if (!cpu_has)
        GTEST_SKIP() << "this CPU has no " << unit_name(unit) << ": its paths are not tested";
}

INSTANTIATE_TEST_SUITE_P(Units, VectorUnits,
                         testing::Values(VectorUnit::sse2, VectorUnit::avx2,
                                         VectorUnit::avx512bw),
                         [](const testing::TestParamInfo<VectorUnit>& info) {
                             return std::string(unit_name(info.param));
                         });

} // namespace
