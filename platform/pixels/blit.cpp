#include "platform/pixels/blit.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define GLYPHKILN_X86 1
#include <immintrin.h>
#endif

namespace {

std::uint8_t* row_pixels(const BitmapRecord& bitmap, std::int64_t y)
{
    const std::int64_t row = bitmap.top_down ? y : bitmap.height - 1 - y;
    return bitmap.bits + row * bitmap.width * (bitmap.channel < 0 ? 4 : 1);
}

// A sample plane's byte of a 32-bit pixel value.
std::uint8_t channel_of(const BitmapRecord& bitmap, std::uint32_t value)
{
    return static_cast<std::uint8_t>(value >> (8 * bitmap.channel));
}

// The bitmap's memory comes from malloc, so it is 4-byte aligned: pixels are read and
// written as 32-bit values.
std::uint32_t* row_values(const BitmapRecord& bitmap, std::int64_t y)
{
    return reinterpret_cast<std::uint32_t*>(row_pixels(bitmap, y));
}

// coverage_level for every 8-bit coverage: one load instead of a multiply.
struct LevelTable {
    std::uint8_t level[256];
};

constexpr LevelTable make_level_table()
{
    LevelTable table{};
    for (int c = 0; c < 256; ++c)
        table.level[c] = static_cast<std::uint8_t>(coverage_level(c));
    return table;
}

constexpr LevelTable LEVELS = make_level_table();

// Of eight pixels, a bit for each that holds value.
inline int held_of_eight(const std::uint32_t* pixels, std::uint32_t value)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    const __m128i low = _mm_cmpeq_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), wanted);
    const __m128i high = _mm_cmpeq_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4)), wanted);
    return _mm_movemask_ps(_mm_castsi128_ps(low)) |
           _mm_movemask_ps(_mm_castsi128_ps(high)) << 4;
#else
    int held = 0;
    for (int k = 0; k < 8; ++k)
        held |= (pixels[k] == value ? 1 : 0) << k;
    return held;
#endif
}

#if GLYPHKILN_X86
__attribute__((target("avx2"))) inline int held_of_eight_avx2(const std::uint32_t* pixels,
                                                              std::uint32_t value)
{
    const __m256i equal =
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)),
                           _mm256_set1_epi32(static_cast<int>(value)));
    return _mm256_movemask_ps(_mm256_castsi256_ps(equal));
}
#endif

constexpr int ALL_EIGHT = 0xFF;

// Any destination value: levels 0 and 1 are remembered as writing it back.
inline void blit_grey_pixel(const TextBlend& blend, BlendMemo& memo, std::uint8_t coverage,
                            std::uint32_t* pixel)
{
    *pixel = blend_value(blend, memo, LEVELS.level[coverage], *pixel);
}

// Eight pixels on the plain value, their results from its table.
inline void store_plain_eight(const PlainBlend& plain, const std::uint8_t* coverage,
                              std::uint32_t* pixels)
{
    for (int k = 0; k < 8; ++k)
        pixels[k] = plain.by_coverage[coverage[k]];
}

#if GLYPHKILN_X86
// The same by shuffles: each byte of the eight results from its 16-entry
// table, indexed by level.
__attribute__((target("ssse3"))) inline void store_plain_eight_ssse3(
    const PlainBlend& plain, const std::uint8_t* coverage, std::uint32_t* pixels)
{
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage));
    const __m128i wide = _mm_unpacklo_epi8(eight, _mm_setzero_si128());
    // coverage_level, then the table step: levels 0 and 1 share entry 0.
    const __m128i levels = _mm_srli_epi16(_mm_mullo_epi16(wide, _mm_set1_epi16(17)), 8);
    const __m128i steps = _mm_subs_epu8(_mm_packus_epi16(levels, levels), _mm_set1_epi8(1));
    __m128i bytes[4];
    for (int b = 0; b < 4; ++b)
        bytes[b] = _mm_shuffle_epi8(
            _mm_load_si128(reinterpret_cast<const __m128i*>(plain.byte_by_step[b])), steps);
    const __m128i low = _mm_unpacklo_epi8(bytes[0], bytes[1]);
    const __m128i high = _mm_unpacklo_epi8(bytes[2], bytes[3]);
    auto* out = reinterpret_cast<__m128i*>(pixels);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, high));
}
#endif

using PlainEightStore = void (*)(const PlainBlend&, const std::uint8_t*, std::uint32_t*);
using HeldOfEight = int (*)(const std::uint32_t*, std::uint32_t);

template <PlainEightStore store_plain, HeldOfEight held_of>
__attribute__((always_inline)) inline void blit_grey_row_with(
    const TextBlend& blend, BlendMemo& memo, const PlainBlend& plain,
    const std::uint8_t* coverage, std::uint32_t* __restrict pixels, std::int64_t count)
{
    const std::uint32_t* const by_coverage = plain.by_coverage;
    const std::uint32_t value = plain.value;
    const std::uint8_t* const end = coverage + count;
    // Most of a glyph's box is empty, and most of the rest lies on the plain
    // value: both are decided once per eight pixels.
    for (; end - coverage >= 8; coverage += 8, pixels += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, coverage, 8);
        if (eight == 0)
            continue;
        if (held_of(pixels, value) == ALL_EIGHT) {
            store_plain(plain, coverage, pixels);
        } else {
            for (int k = 0; k < 8; ++k)
                blit_grey_pixel(blend, memo, coverage[k], pixels + k);
        }
    }
    for (; coverage < end; ++coverage, ++pixels) {
        if (*pixels == value)
            *pixels = by_coverage[*coverage];
        else
            blit_grey_pixel(blend, memo, *coverage, pixels);
    }
}

// Glyph images small enough (blends_kept_pixels), kept where they are drawn
// again, keep their pixels blended over the plain value: later rows on it
// are copies. channel: -1 for 32-bit pixels, else a sample plane's bytes.
bool kept_for(const BlendedGlyph& kept, const TextBlend& blend, const PlainBlend& plain,
              int channel)
{
    return kept.ready && kept.channel == channel && kept.value == plain.value &&
           std::equal(kept.text, kept.text + 3, blend.text);
}

void keep_for(BlendedGlyph& kept, const TextBlend& blend, const PlainBlend& plain, int channel)
{
    kept.value = plain.value;
    std::copy(blend.text, blend.text + 3, kept.text);
    kept.channel = channel;
    kept.ready = true;
}

// The kept blended pixels of glyph over plain in blend's colour, made when
// missing; null for images without room, mono or narrower than a block.
const std::uint32_t* blended_pixels(const GlyphImage& glyph, const TextBlend& blend,
                                    const PlainBlend& plain)
{
    BlendedGlyph* kept = glyph.blended;
    if (!kept || !blends_kept_pixels(glyph))
        return nullptr;
    if (kept_for(*kept, blend, plain, -1))
        return kept->pixels.data();
    kept->ready = false;
    const auto width = static_cast<std::size_t>(glyph.width);
    try {
        kept->pixels.resize(width * static_cast<std::size_t>(glyph.rows));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint32_t* out = kept->pixels.data();
    for (int r = 0; r < glyph.rows; ++r, out += width) {
        const std::uint8_t* coverage = glyph.buffer + std::int64_t{r} * glyph.pitch;
        for (std::size_t x = 0; x < width; ++x)
            out[x] = plain.by_coverage[coverage[x]];
    }
    keep_for(*kept, blend, plain, -1);
    return kept->pixels.data();
}

// A grey row whose pixels on the plain value are copied from the glyph's
// blended pixels.
template <HeldOfEight held_of>
__attribute__((always_inline)) inline void blit_blended_row(
    const TextBlend& blend, BlendMemo& memo, const PlainBlend& plain,
    const std::uint8_t* coverage, const std::uint32_t* blended,
    std::uint32_t* __restrict pixels, std::int64_t count)
{
    const std::uint32_t value = plain.value;
    const std::uint8_t* const end = coverage + count;
    // The last pixels are checked before the blocks are stored: read back
    // right after the stores, they would wait for them.
    const std::int64_t left = count % 8;
    const std::int64_t before = 8 - left;
    const bool tail_held =
        count >= 8 && left != 0 &&
        (held_of(pixels + count - 8, value) | ((1 << before) - 1)) == ALL_EIGHT;
    bool copied = false;
    for (; end - coverage >= 8; coverage += 8, blended += 8, pixels += 8) {
        // Over the plain value blocks without coverage copy it onto itself.
        copied = held_of(pixels, value) == ALL_EIGHT;
        if (copied) {
            std::memcpy(pixels, blended, 8 * sizeof *pixels);
            continue;
        }
        std::uint64_t eight;
        std::memcpy(&eight, coverage, 8);
        if (eight != 0)
            for (int k = 0; k < 8; ++k)
                blit_grey_pixel(blend, memo, coverage[k], pixels + k);
    }
    if (left == 0)
        return;
    // The last pixels as the block that ends with the row: those before them
    // in it were just copied, and copying them again changes nothing.
    if (copied && tail_held) {
        std::memcpy(pixels - before, blended - before, 8 * sizeof *pixels);
        return;
    }
    for (; coverage < end; ++coverage, ++blended, ++pixels) {
        if (*pixels == value)
            *pixels = *blended;
        else
            blit_grey_pixel(blend, memo, *coverage, pixels);
    }
}

#if GLYPHKILN_X86
__attribute__((target("avx2"))) void fill_pixels_avx2(std::uint32_t* pixels, std::int64_t count,
                                                      std::uint32_t value)
{
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(value));
    std::int64_t i = 0;
    for (; count - i >= 16; i += 16) {
        auto* line = reinterpret_cast<__m256i*>(pixels + i);
        _mm256_storeu_si256(line, eight);
        _mm256_storeu_si256(line + 1, eight);
    }
    if (i < count) {
        auto* line = reinterpret_cast<__m256i*>(pixels + count - 16);
        _mm256_storeu_si256(line, eight);
        _mm256_storeu_si256(line + 1, eight);
    }
}
#endif

bool plain_stores_wide();

// count pixels set to value, sixteen per step.
void fill_pixels(std::uint32_t* pixels, std::int64_t count, std::uint32_t value)
{
#if GLYPHKILN_X86
    // Whole rows at a time: in 256-bit stores where the CPU has them.
    static const bool wide = plain_stores_wide();
    if (wide && count >= 16) {
        fill_pixels_avx2(pixels, count, value);
        return;
    }
#endif
#if defined(__SSE2__)
    if (count >= 16) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(value));
        const auto store_sixteen = [&](std::uint32_t* at) {
            auto* line = reinterpret_cast<__m128i*>(at);
            _mm_storeu_si128(line, four);
            _mm_storeu_si128(line + 1, four);
            _mm_storeu_si128(line + 2, four);
            _mm_storeu_si128(line + 3, four);
        };
        std::int64_t i = 0;
        for (; count - i >= 16; i += 16)
            store_sixteen(pixels + i);
        // The last ones as sixteen that end with the run.
        if (i < count)
            store_sixteen(pixels + count - 16);
        return;
    }
#endif
    std::fill(pixels, pixels + count, value);
}

// count bytes of a sample plane set to value, sixteen per step.
void fill_bytes(std::uint8_t* bytes, std::int64_t count, std::uint8_t value)
{
#if defined(__SSE2__)
    if (count >= 16) {
        const __m128i sixteen = _mm_set1_epi8(static_cast<char>(value));
        std::int64_t i = 0;
        for (; count - i >= 64; i += 64) {
            auto* line = reinterpret_cast<__m128i*>(bytes + i);
            _mm_storeu_si128(line, sixteen);
            _mm_storeu_si128(line + 1, sixteen);
            _mm_storeu_si128(line + 2, sixteen);
            _mm_storeu_si128(line + 3, sixteen);
        }
        for (; count - i >= 16; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), sixteen);
        // The last ones as sixteen that end with the run.
        if (i < count)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + count - 16), sixteen);
        return;
    }
#endif
    std::memset(bytes, value, static_cast<std::size_t>(count));
}

// Lazily filled bitmaps hold one band of whole rows, grown over every row a
// drawing reaches (and any rows between): the background above and below
// the glyphs is neither written here nor read by the conversion. Glyphs of a
// run follow each other along the rows, so that finer spans would cost a
// check and a short fill per glyph row, more than filling whole rows once.
// True when none of the rows held pixels before: they hold the fill now.
bool hold_rows(const BitmapRecord& bitmap, std::int64_t y0, std::int64_t y1)
{
    if (y0 >= bitmap.held_y0 && y1 <= bitmap.held_y1)
        return false;
    const bool fresh = bitmap.held_y0 >= bitmap.held_y1 || y1 <= bitmap.held_y0 ||
                       y0 >= bitmap.held_y1;
    if (bitmap.held_y0 >= bitmap.held_y1) {
        bitmap.held_y0 = static_cast<int>(y0);
        bitmap.held_y1 = static_cast<int>(y0);
    }
    // Rows a..b - 1, top-down, lie one after the other in memory either way.
    const auto fill_rows = [&](std::int64_t a, std::int64_t b) {
        const std::int64_t first = bitmap.top_down ? a : b - 1;
        if (bitmap.channel >= 0)
            fill_bytes(row_pixels(bitmap, first), (b - a) * bitmap.width,
                       channel_of(bitmap, bitmap.fill));
        else
            fill_pixels(row_values(bitmap, first), (b - a) * bitmap.width, bitmap.fill);
    };
    if (y0 < bitmap.held_y0) {
        fill_rows(y0, bitmap.held_y0);
        bitmap.held_y0 = static_cast<int>(y0);
    }
    if (y1 > bitmap.held_y1) {
        fill_rows(bitmap.held_y1, y1);
        bitmap.held_y1 = static_cast<int>(y1);
    }
    return fresh;
}

// The columns of box count as drawn since the fill.
void mark_inked(const BitmapRecord& bitmap, const PixelBox& box)
{
    if (bitmap.inked_x0 >= bitmap.inked_x1) {
        bitmap.inked_x0 = box.x0;
        bitmap.inked_x1 = box.x1;
        return;
    }
    bitmap.inked_x0 = std::min(bitmap.inked_x0, box.x0);
    bitmap.inked_x1 = std::max(bitmap.inked_x1, box.x1);
}

// A part of a glyph's box: every pixel of it on the plain value, or to be
// checked.
struct BoxPart {
    PixelBox box;
    bool all_plain;
};

struct BoxParts {
    BoxPart part[3];
    int count;
};

// The parts of box (not empty) to draw, left to right. Rows a lazy fill holds
// only from now on, and columns no drawing has reached since the fill, hold
// nothing but the fill: where that is the plain value, no pixel there needs
// checking. Each pixel's result depends on its own value alone, so the box
// may be drawn in parts. Marks the box's rows held and its columns inked.
BoxParts parts_to_draw(const BitmapRecord& bitmap, const PixelBox& box, bool fill_is_plain)
{
    if (!bitmap.lazy)
        return {{{box, false}}, 1};
    const bool fresh = hold_rows(bitmap, box.y0, box.y1);
    const std::int64_t inked_x0 = bitmap.inked_x0;
    const std::int64_t inked_x1 = bitmap.inked_x1;
    mark_inked(bitmap, box);
    if (!fill_is_plain)
        return {{{box, false}}, 1};
    const std::int64_t x0 = std::max(box.x0, inked_x0);
    const std::int64_t x1 = std::min(box.x1, inked_x1);
    if (fresh || x0 >= x1)
        return {{{box, true}}, 1};
    BoxParts parts{};
    if (box.x0 < x0)
        parts.part[parts.count++] = {{box.x0, box.y0, x0, box.y1}, true};
    parts.part[parts.count++] = {{x0, box.y0, x1, box.y1}, false};
    if (x1 < box.x1)
        parts.part[parts.count++] = {{x1, box.y0, box.x1, box.y1}, true};
    return parts;
}

// For rows known to hold the plain value in every pixel.
inline int all_held(const std::uint32_t*, std::uint32_t) { return ALL_EIGHT; }

PixelBox intersect(const PixelBox& a, const PixelBox& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
            std::min(a.y1, b.y1)};
}

// A glyph's rows, clipped to box (not empty).
template <PlainEightStore store_plain, HeldOfEight held_of>
__attribute__((always_inline)) inline void blit_box(
    const BitmapRecord& bitmap, const PixelBox& box, const TextBlend& blend, BlendMemo& memo,
    const PlainBlend& plain, const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    const std::int64_t count = box.x1 - box.x0;
    // Pointers step from row to row: bottom-up bitmaps go back a row each time.
    const std::int64_t row_step = bitmap.top_down ? bitmap.width : -std::int64_t{bitmap.width};
    std::uint32_t* pixels = row_values(bitmap, box.y0) + box.x0;
    const std::uint8_t* source = glyph.buffer + (box.y0 - y) * glyph.pitch + (box.x0 - x);
    const std::uint32_t* blended = blended_pixels(glyph, blend, plain);
    if (blended) {
        blended += (box.y0 - y) * glyph.width + (box.x0 - x);
        if constexpr (held_of == all_held) {
            // Every pixel on the plain value: the rows are the blended pixels.
            const auto bytes = static_cast<std::size_t>(count) * sizeof *pixels;
            for (std::int64_t py = box.y0; py < box.y1;
                 ++py, pixels += row_step, blended += glyph.width)
                std::memcpy(pixels, blended, bytes);
            return;
        }
        for (std::int64_t py = box.y0; py < box.y1;
             ++py, pixels += row_step, source += glyph.pitch, blended += glyph.width)
            blit_blended_row<held_of>(blend, memo, plain, source, blended, pixels, count);
        return;
    }
    for (std::int64_t py = box.y0; py < box.y1; ++py, pixels += row_step) {
        const std::uint8_t* row = glyph.buffer + (py - y) * glyph.pitch;
        if (glyph.mono) {
            std::uint32_t* pixel = pixels;
            for (std::int64_t px = box.x0; px < box.x1; ++px, ++pixel) {
                const std::int64_t gx = px - x;
                if (row[gx >> 3] & (0x80 >> (gx & 7)))
                    *pixel = blend_value(blend, memo, COVERAGE_LEVELS, *pixel);
            }
        } else {
            blit_grey_row_with<store_plain, held_of>(blend, memo, plain, row + (box.x0 - x),
                                                     pixels, count);
        }
    }
}

template <PlainEightStore store_plain, HeldOfEight held_of>
__attribute__((always_inline)) inline void blit_glyph_rows(
    const BitmapRecord& bitmap, const PixelBox& box, const TextBlend& blend, BlendMemo& memo,
    const PlainBlend& plain, const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return;
    const BoxParts parts = parts_to_draw(bitmap, box, plain.value == bitmap.fill);
    for (int i = 0; i < parts.count; ++i) {
        const BoxPart& part = parts.part[i];
        if (part.all_plain)
            blit_box<store_plain, all_held>(bitmap, part.box, blend, memo, plain, glyph, x, y);
        else
            blit_box<store_plain, held_of>(bitmap, part.box, blend, memo, plain, glyph, x, y);
    }
}

void blit_glyph_rows_loads(const BitmapRecord& bitmap, const PixelBox& box,
                           const TextBlend& blend, BlendMemo& memo, const PlainBlend& plain,
                           const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    blit_glyph_rows<store_plain_eight, held_of_eight>(bitmap, box, blend, memo, plain, glyph, x,
                                                      y);
}

#if GLYPHKILN_X86
__attribute__((target("ssse3"))) void blit_glyph_rows_shuffles(
    const BitmapRecord& bitmap, const PixelBox& box, const TextBlend& blend, BlendMemo& memo,
    const PlainBlend& plain, const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    blit_glyph_rows<store_plain_eight_ssse3, held_of_eight>(bitmap, box, blend, memo, plain,
                                                            glyph, x, y);
}

// The shuffles with pixels checked, and blended rows copied, in 256-bit registers.
__attribute__((target("avx2"))) void blit_glyph_rows_wide(
    const BitmapRecord& bitmap, const PixelBox& box, const TextBlend& blend, BlendMemo& memo,
    const PlainBlend& plain, const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    blit_glyph_rows<store_plain_eight_ssse3, held_of_eight_avx2>(bitmap, box, blend, memo, plain,
                                                                 glyph, x, y);
}
#endif

bool plain_stores_wide()
{
    return plain_stores_available(PlainStores::wide);
}

// Sample planes: the same blend as on 32-bit pixels, one channel of it. A
// pixel on the plain value's byte takes that byte of its result by coverage;
// any other byte is blended as blend_value blends that channel.
inline std::uint8_t plane_blend(const TextBlend& blend, int channel, int level, std::uint8_t d)
{
    return level < 2 ? d : static_cast<std::uint8_t>(blend_prepared(blend, channel, level, d));
}

inline std::uint8_t plane_plain(const std::uint8_t* by_step, std::uint8_t coverage)
{
    const int level = LEVELS.level[coverage];
    return by_step[level > 0 ? level - 1 : 0];
}

// Sixteen or eight pixels on the plain byte, by shuffles of its level table.
#if GLYPHKILN_X86
__attribute__((target("ssse3"))) inline __m128i plane_plain_sixteen(const std::uint8_t* by_step,
                                                                   __m128i coverage)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i seventeen = _mm_set1_epi16(17);
    const __m128i low =
        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(coverage, zero), seventeen), 8);
    const __m128i high =
        _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(coverage, zero), seventeen), 8);
    const __m128i steps = _mm_subs_epu8(_mm_packus_epi16(low, high), _mm_set1_epi8(1));
    return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(by_step)), steps);
}
#endif

struct PlaneRow {
    const TextBlend& blend;
    const PlainBlend& plain_blend;
    int channel;
    std::uint8_t plain;
    const std::uint8_t* by_step;
};

inline void plane_pixel(const PlaneRow& row, std::uint8_t coverage, std::uint8_t* pixel)
{
    if (*pixel == row.plain)
        *pixel = plane_plain(row.by_step, coverage);
    else
        *pixel = plane_blend(row.blend, row.channel, LEVELS.level[coverage], *pixel);
}

#if GLYPHKILN_X86
// Whole blocks of sixteen, then one of eight; gives the pixels done.
__attribute__((target("ssse3"))) std::int64_t plane_grey_blocks(const PlaneRow& row,
                                                                 const std::uint8_t* coverage,
                                                                 std::uint8_t* pixels,
                                                                 std::int64_t count,
                                                                 bool all_plain)
{
    const __m128i plain = _mm_set1_epi8(static_cast<char>(row.plain));
    std::int64_t i = 0;
    for (; count - i >= 16; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())) == 0xFFFF)
            continue;
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        if (all_plain ||
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at), plain)) == 0xFFFF) {
            _mm_storeu_si128(at, plane_plain_sixteen(row.by_step, sixteen));
            continue;
        }
        for (int k = 0; k < 16; ++k)
            plane_pixel(row, coverage[i + k], pixels + i + k);
    }
    if (count - i >= 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i));
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        if (all_plain ||
            (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadl_epi64(at), plain)) & 0xFF) == 0xFF) {
            _mm_storel_epi64(at, plane_plain_sixteen(row.by_step, eight));
        } else {
            for (int k = 0; k < 8; ++k)
                plane_pixel(row, coverage[i + k], pixels + i + k);
        }
        i += 8;
    }
    return i;
}
#endif

// The kept blended pixels of blended_pixels as one channel's bytes.
const std::uint8_t* blended_plane_bytes(const GlyphImage& glyph, const TextBlend& blend,
                                        const PlainBlend& plain, int channel)
{
    BlendedGlyph* kept = glyph.blended;
    if (!kept || !blends_kept_pixels(glyph))
        return nullptr;
    if (kept_for(*kept, blend, plain, channel))
        return reinterpret_cast<std::uint8_t*>(kept->pixels.data());
    kept->ready = false;
    const auto width = static_cast<std::size_t>(glyph.width);
    const std::size_t count = width * static_cast<std::size_t>(glyph.rows);
    try {
        kept->pixels.resize((count + 3) / 4);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(kept->pixels.data());
    const std::uint8_t* by_step = plain.byte_by_step[channel];
    std::uint8_t* out = bytes;
    for (int r = 0; r < glyph.rows; ++r, out += width) {
        const std::uint8_t* coverage = glyph.buffer + std::int64_t{r} * glyph.pitch;
        for (std::size_t x = 0; x < width; ++x)
            out[x] = plane_plain(by_step, coverage[x]);
    }
    keep_for(*kept, blend, plain, channel);
    return bytes;
}

// count bytes in blocks that may overlap: no call for a short row.
inline void copy_short(std::uint8_t* to, const std::uint8_t* from, std::int64_t count)
{
    if (count >= 16) {
        std::int64_t i = 0;
        for (; count - i >= 16; i += 16)
            std::memcpy(to + i, from + i, 16);
        if (i < count)
            std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (std::int64_t i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

#if GLYPHKILN_X86
// Rows of 32 bytes or more in 256-bit moves, the last of each row overlapping.
__attribute__((target("avx2"))) void copy_wide_rows_avx2(std::uint8_t* to, std::int64_t to_step,
                                                        const std::uint8_t* from,
                                                        std::int64_t from_step,
                                                        std::int64_t count, std::int64_t rows)
{
    for (std::int64_t r = 0; r < rows; ++r, to += to_step, from += from_step) {
        for (std::int64_t i = 0; count - i > 32; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(to + count - 32),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 32)));
    }
}
#endif

// rows rows of count bytes, in one call for all of them: a glyph's kept
// bytes onto plain pixels are most of a small text's drawing.
void copy_rows(std::uint8_t* to, std::int64_t to_step, const std::uint8_t* from,
               std::int64_t from_step, std::int64_t count, std::int64_t rows)
{
#if GLYPHKILN_X86
    static const bool wide = plain_stores_wide();
    if (wide && count >= 32) {
        copy_wide_rows_avx2(to, to_step, from, from_step, count, rows);
        return;
    }
#endif
    for (std::int64_t r = 0; r < rows; ++r, to += to_step, from += from_step)
        copy_short(to, from, count);
}

// A grey row from the kept blended bytes: pixels on the plain byte take
// theirs, others are blended.
void plane_blended_row(const PlaneRow& row, const std::uint8_t* coverage,
                       const std::uint8_t* blended, std::uint8_t* pixels, std::int64_t count)
{
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128i plain = _mm_set1_epi8(static_cast<char>(row.plain));
    for (; count - i >= 16; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at), plain)) == 0xFFFF) {
            _mm_storeu_si128(at, _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + i)));
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            std::uint8_t* pixel = pixels + i + k;
            *pixel = *pixel == row.plain ? blended[i + k]
                                         : plane_blend(row.blend, row.channel,
                                                       LEVELS.level[coverage[i + k]], *pixel);
        }
    }
#endif
    for (; i < count; ++i) {
        std::uint8_t* pixel = pixels + i;
        *pixel = *pixel == row.plain
                     ? blended[i]
                     : plane_blend(row.blend, row.channel, LEVELS.level[coverage[i]], *pixel);
    }
}

void plane_grey_row(const PlaneRow& row, const std::uint8_t* coverage, std::uint8_t* pixels,
                    std::int64_t count, bool all_plain)
{
    std::int64_t i = 0;
#if GLYPHKILN_X86
    static const bool shuffles = plain_stores_available(PlainStores::shuffles);
    if (shuffles)
        i = plane_grey_blocks(row, coverage, pixels, count, all_plain);
#endif
    if (all_plain) {
        for (; i < count; ++i)
            pixels[i] = plane_plain(row.by_step, coverage[i]);
        return;
    }
    for (; i < count; ++i)
        plane_pixel(row, coverage[i], pixels + i);
}

// A glyph's rows in a sample plane, clipped to box (not empty); all_plain:
// every pixel of box holds the plain byte.
void blit_plane_box(const BitmapRecord& bitmap, const PixelBox& box, const PlaneRow& row,
                    const GlyphImage& glyph, std::int64_t x, std::int64_t y, bool all_plain)
{
    const std::int64_t count = box.x1 - box.x0;
    const std::int64_t row_step = bitmap.top_down ? bitmap.width : -std::int64_t{bitmap.width};
    std::uint8_t* pixels = row_pixels(bitmap, box.y0) + box.x0;
    const std::uint8_t* blended = blended_plane_bytes(glyph, row.blend, row.plain_blend, row.channel);
    if (blended) {
        blended += (box.y0 - y) * glyph.width + (box.x0 - x);
        if (all_plain) {
            copy_rows(pixels, row_step, blended, glyph.width, count, box.y1 - box.y0);
            return;
        }
        const std::uint8_t* source = glyph.buffer + (box.y0 - y) * glyph.pitch + (box.x0 - x);
        for (std::int64_t py = box.y0; py < box.y1;
             ++py, pixels += row_step, source += glyph.pitch, blended += glyph.width)
            plane_blended_row(row, source, blended, pixels, count);
        return;
    }
    for (std::int64_t py = box.y0; py < box.y1; ++py, pixels += row_step) {
        const std::uint8_t* source = glyph.buffer + (py - y) * glyph.pitch;
        if (glyph.mono) {
            for (std::int64_t px = box.x0; px < box.x1; ++px) {
                const std::int64_t gx = px - x;
                if (source[gx >> 3] & (0x80 >> (gx & 7))) {
                    std::uint8_t* pixel = pixels + (px - box.x0);
                    *pixel = plane_blend(row.blend, row.channel, COVERAGE_LEVELS, *pixel);
                }
            }
        } else {
            plane_grey_row(row, source + (box.x0 - x), pixels, count, all_plain);
        }
    }
}

void blit_plane(const BitmapRecord& bitmap, const PixelBox& box, const TextBlend& blend,
                const PlainBlend& plain, const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return;
    const int channel = bitmap.channel;
    const PlaneRow row{blend, plain, channel, channel_of(bitmap, plain.value),
                       plain.byte_by_step[channel]};
    // A plane holds the fill's byte of its channel.
    const BoxParts parts = parts_to_draw(bitmap, box, row.plain == channel_of(bitmap, bitmap.fill));
    for (int i = 0; i < parts.count; ++i)
        blit_plane_box(bitmap, parts.part[i].box, row, glyph, x, y, parts.part[i].all_plain);
}

} // namespace

bool plain_stores_available(PlainStores stores)
{
    if (stores == PlainStores::loads)
        return true;
#if GLYPHKILN_X86
    // Asked once: __builtin_cpu_supports reads what the loader found.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return stores == PlainStores::wide ? avx2 : ssse3;
#else
    return false;
#endif
}

void blit_glyph(const BitmapRecord& bitmap, const PixelBox& clip, const TextBlend& blend,
                BlendMemo& memo, const PlainBlend& plain, const GlyphImage& glyph,
                std::int64_t x, std::int64_t y)
{
    // Chosen once: every glyph of every drawing comes here.
    static const PlainStores best = plain_stores_available(PlainStores::wide) ? PlainStores::wide
                                    : plain_stores_available(PlainStores::shuffles)
                                        ? PlainStores::shuffles
                                        : PlainStores::loads;
    blit_glyph_using(best, bitmap, clip, blend, memo, plain, glyph, x, y);
}

void blit_glyph_using(PlainStores stores, const BitmapRecord& bitmap, const PixelBox& clip,
                      const TextBlend& blend, BlendMemo& memo, const PlainBlend& plain,
                      const GlyphImage& glyph, std::int64_t x, std::int64_t y)
{
    if (!glyph.buffer)
        return;
    const PixelBox box = intersect(clip, {x, y, x + glyph.width, y + glyph.rows});
    if (bitmap.channel >= 0) {
        blit_plane(bitmap, box, blend, plain, glyph, x, y);
        return;
    }
#if GLYPHKILN_X86
    if (stores == PlainStores::wide) {
        blit_glyph_rows_wide(bitmap, box, blend, memo, plain, glyph, x, y);
        return;
    }
    if (stores == PlainStores::shuffles) {
        blit_glyph_rows_shuffles(bitmap, box, blend, memo, plain, glyph, x, y);
        return;
    }
#endif
    (void)stores;
    blit_glyph_rows_loads(bitmap, box, blend, memo, plain, glyph, x, y);
}

std::uint32_t pixel_value(const BitmapRecord& bitmap, std::int64_t x, std::int64_t y)
{
    if (bitmap.lazy && (y < bitmap.held_y0 || y >= bitmap.held_y1))
        return bitmap.fill;
    if (bitmap.channel >= 0) {
        // The fill with this pixel's byte: only that byte is blended.
        const int shift = 8 * bitmap.channel;
        return (bitmap.fill & ~(std::uint32_t{0xFF} << shift)) |
               std::uint32_t{row_pixels(bitmap, y)[x]} << shift;
    }
    return row_values(bitmap, y)[x];
}

void fill_box(const BitmapRecord& bitmap, const PixelBox& clip, const PixelBox& box,
              const int bgr[3])
{
    const PixelBox visible = intersect(clip, box);
    if (visible.x0 >= visible.x1)
        return;
    if (bitmap.lazy) {
        hold_rows(bitmap, visible.y0, visible.y1);
        mark_inked(bitmap, visible);
    }
    if (bitmap.channel >= 0) {
        for (std::int64_t py = visible.y0; py < visible.y1; ++py)
            std::memset(row_pixels(bitmap, py) + visible.x0, bgr[bitmap.channel],
                        static_cast<std::size_t>(visible.x1 - visible.x0));
        return;
    }
    for (std::int64_t py = visible.y0; py < visible.y1; ++py) {
        std::uint8_t* pixel = row_pixels(bitmap, py) + visible.x0 * 4;
        for (std::int64_t px = visible.x0; px < visible.x1; ++px, pixel += 4) {
            pixel[0] = static_cast<std::uint8_t>(bgr[0]);
            pixel[1] = static_cast<std::uint8_t>(bgr[1]);
            pixel[2] = static_cast<std::uint8_t>(bgr[2]);
            pixel[3] = 0;
        }
    }
}
