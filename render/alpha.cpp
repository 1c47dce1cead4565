#include "render/alpha.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pixels are assembled as 32-bit values and stored in memory order B, G, R, A.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel values assume little-endian");
#endif

namespace {

constexpr std::uint32_t COLOR_MASK = 0x00FFFFFF;

std::uint8_t red_of(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 16); }
std::uint8_t green_of(std::uint32_t color) { return static_cast<std::uint8_t>(color >> 8); }
std::uint8_t blue_of(std::uint32_t color) { return static_cast<std::uint8_t>(color); }

std::uint8_t contrast(std::uint8_t value) { return value < 128 ? 255 : 0; }

} // namespace

Background contrast_background(std::uint32_t color)
{
    return Background{contrast(red_of(color)), contrast(green_of(color)),
                      contrast(blue_of(color))};
}

std::uint32_t background_fill_value(Background background)
{
    return 0xFF000000u | static_cast<std::uint32_t>(background.red) << 16 |
           static_cast<std::uint32_t>(background.green) << 8 | background.blue;
}

SampledChannel choose_sampled_channel(std::uint32_t color, Background background)
{
    const SampledChannel red{2, red_of(color), background.red};
    const SampledChannel green{1, green_of(color), background.green};
    const SampledChannel blue{0, blue_of(color), background.blue};
    const int d_red = std::abs(red.background_value - red.text_value);
    const int d_green = std::abs(green.background_value - green.text_value);
    const int d_blue = std::abs(blue.background_value - blue.text_value);
    // Largest difference wins; ties go red, then green, then blue.
    if (d_red >= d_green)
        return d_red >= d_blue ? red : blue;
    return d_green >= d_blue ? green : blue;
}

int extract_alpha(int sample, int text_value, int background_value)
{
    const int range = text_value - background_value;
    if (range == 0)
        return 0;
    // Factor 256: a sample at the text value reaches 256 and clamps to 255.
    const int alpha = (sample - background_value) * 256 / range;
    return alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
}

void fill_background(std::uint32_t* bitmap, std::int32_t width, std::int32_t height,
                     std::uint32_t fill)
{
    if (width < 1 || height < 1)
        return;
    std::fill_n(bitmap, static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                fill);
}

namespace {

// Alpha for a background value of 0 or 255 without a division per pixel:
// with d the sample's distance from the background and r the text value's,
// alpha = min(255, d * 256 / r) = min(255, (min(d, r) * m) >> 16) for
// m = ceil(2^24 / r), exact for every r in 1..255 and d in 0..255 (r = 0
// gives m = 0 and alpha 0, as extract_alpha does).
struct Reciprocal {
    std::uint32_t flip;   // d = sample ^ flip: 0 over black, 255 over white
    std::uint32_t range;  // r
    std::uint32_t magic;  // m
};

Reciprocal reciprocal_for(SampledChannel sampled)
{
    Reciprocal reciprocal{};
    reciprocal.flip = sampled.background_value == 0 ? 0 : 255;
    reciprocal.range = static_cast<std::uint32_t>(sampled.background_value == 0
                                                      ? sampled.text_value
                                                      : 255 - sampled.text_value);
    if (reciprocal.range != 0)
        reciprocal.magic = ((std::uint32_t{1} << 24) + reciprocal.range - 1) / reciprocal.range;
    return reciprocal;
}

std::uint32_t alpha_by_reciprocal(const Reciprocal& reciprocal, std::uint32_t sample)
{
    std::uint32_t distance = sample ^ reciprocal.flip;
    distance = distance < reciprocal.range ? distance : reciprocal.range;
    const std::uint32_t alpha = (distance * reciprocal.magic) >> 16;
    return alpha < 255 ? alpha : 255;
}

#if defined(__SSE2__)
// Eight pixels at a time in 16-bit lanes; the product's high half is split so
// that it fits them: (d * m) >> 16 = d * (m >> 16) + ((d * (m & 0xFFFF)) >> 16).
// Gives the pixels it converted. Streamed, target must be 16-byte aligned.
template <bool streamed>
std::size_t convert_blocks(const std::uint8_t* source, std::size_t columns,
                           std::size_t channel, std::uint32_t colour,
                           const Reciprocal& reciprocal, std::uint8_t* target)
{
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(channel * 8));
    const __m128i byte_mask = _mm_set1_epi32(0xFF);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(reciprocal.flip));
    const __m128i range = _mm_set1_epi16(static_cast<short>(reciprocal.range));
    const __m128i magic_high = _mm_set1_epi16(static_cast<short>(reciprocal.magic >> 16));
    const __m128i magic_low = _mm_set1_epi16(static_cast<short>(reciprocal.magic & 0xFFFF));
    const __m128i opaque = _mm_set1_epi16(255);
    const __m128i colours = _mm_set1_epi32(static_cast<int>(colour));
    const __m128i zero = _mm_setzero_si128();

    std::size_t x = 0;
    for (; x + 8 <= columns; x += 8) {
        const auto* in = reinterpret_cast<const __m128i*>(source + x * 4);
        const __m128i low_pixels =
            _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(in), shift), byte_mask);
        const __m128i high_pixels =
            _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(in + 1), shift), byte_mask);
        // Samples are 0..255, so the signed pack and minimum are exact; once d
        // is at most r the quotient is at most 256.
        __m128i distance = _mm_xor_si128(_mm_packs_epi32(low_pixels, high_pixels), flip);
        distance = _mm_min_epi16(distance, range);
        __m128i alpha = _mm_add_epi16(_mm_mullo_epi16(distance, magic_high),
                                      _mm_mulhi_epu16(distance, magic_low));
        alpha = _mm_min_epi16(alpha, opaque);
        auto* out = reinterpret_cast<__m128i*>(target + x * 4);
        const __m128i first =
            _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(alpha, zero), 24), colours);
        const __m128i second =
            _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(alpha, zero), 24), colours);
        if (streamed) {
            _mm_stream_si128(out, first);
            _mm_stream_si128(out + 1, second);
        } else {
            _mm_storeu_si128(out, first);
            _mm_storeu_si128(out + 1, second);
        }
    }
    return x;
}
#endif

// Pixels from..to - 1 of a row, one at a time.
void convert_pixels(const std::uint8_t* source, std::size_t from, std::size_t to,
                    std::size_t channel, std::uint32_t colour, const Reciprocal& reciprocal,
                    std::uint8_t* target)
{
    for (std::size_t x = from; x < to; ++x) {
        const std::uint32_t alpha = alpha_by_reciprocal(reciprocal, source[x * 4 + channel]);
        const std::uint32_t pixel = colour | alpha << 24;
        std::memcpy(target + x * 4, &pixel, 4);
    }
}

// An output larger than a core's cache is written past it, and nothing here
// reads it back: streaming stores save reading each line in before it is
// overwritten.
constexpr std::size_t STREAMED_BYTES_MIN = 512 * 1024;

void write_by_reciprocal(const std::uint8_t* bitmap, std::size_t columns, std::size_t rows,
                         std::uint32_t colour, std::size_t channel,
                         const Reciprocal& reciprocal, std::uint8_t* output)
{
    const std::size_t row_bytes = columns * 4;
#if defined(__SSE2__)
    // Whole pixels reach 16-byte alignment only from a 4-byte aligned start.
    const bool streamed = row_bytes * rows >= STREAMED_BYTES_MIN &&
                          reinterpret_cast<std::uintptr_t>(output) % 4 == 0;
#endif
    for (std::size_t r = 0; r < rows; ++r) {
        // The drawn bitmap is bottom-up: its last memory row is the top row.
        const std::uint8_t* source = bitmap + (rows - 1 - r) * row_bytes;
        std::uint8_t* target = output + r * row_bytes;
        std::size_t x = 0;
#if defined(__SSE2__)
        if (streamed) {
            // Single pixels up to the row's first 16-byte boundary.
            const std::size_t lead = (16 - reinterpret_cast<std::uintptr_t>(target) % 16) % 16 / 4;
            x = std::min(lead, columns);
            convert_pixels(source, 0, x, channel, colour, reciprocal, target);
            x += convert_blocks<true>(source + x * 4, columns - x, channel, colour, reciprocal,
                                      target + x * 4);
        } else {
            x = convert_blocks<false>(source, columns, channel, colour, reciprocal, target);
        }
#endif
        convert_pixels(source, x, columns, channel, colour, reciprocal, target);
    }
#if defined(__SSE2__)
    // Streaming stores are weakly ordered: all of them land before the
    // buffer goes to the script.
    if (streamed)
        _mm_sfence();
#endif
}

// Any other pair of values: one finished pixel per possible sample.
void write_by_table(const std::uint8_t* bitmap, std::size_t columns, std::size_t rows,
                    std::uint32_t colour, SampledChannel sampled, std::uint8_t* output)
{
    std::uint32_t pixel_for_sample[256];
    for (int sample = 0; sample < 256; ++sample) {
        const auto alpha = static_cast<std::uint32_t>(
            extract_alpha(sample, sampled.text_value, sampled.background_value));
        pixel_for_sample[sample] = colour | alpha << 24;
    }

    const std::size_t row_bytes = columns * 4;
    const std::size_t channel = static_cast<std::size_t>(sampled.channel);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* source = bitmap + (rows - 1 - r) * row_bytes + channel;
        std::uint8_t* target = output + r * row_bytes;
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint32_t pixel = pixel_for_sample[source[x * 4]];
            std::memcpy(target + x * 4, &pixel, 4);
        }
    }
}

} // namespace

void write_output_pixels(const std::uint8_t* bitmap, std::int32_t width,
                         std::int32_t height, std::uint32_t color,
                         SampledChannel sampled, std::uint8_t* output)
{
    if (width < 1 || height < 1)
        return;

    const std::uint32_t colour = color & COLOR_MASK;
    const std::size_t columns = static_cast<std::size_t>(width);
    const std::size_t rows = static_cast<std::size_t>(height);
    // contrast_background gives only these; other values take the general path.
    const bool contrast_pair =
        (sampled.background_value == 0 || sampled.background_value == 255) &&
        sampled.text_value >= 0 && sampled.text_value <= 255;
    if (contrast_pair)
        write_by_reciprocal(bitmap, columns, rows, colour,
                            static_cast<std::size_t>(sampled.channel), reciprocal_for(sampled),
                            output);
    else
        write_by_table(bitmap, columns, rows, colour, sampled, output);
}
