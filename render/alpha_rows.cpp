#include "render/alpha_rows.h"

#include <cstring>

#if GLYPHKILN_X86
#include <immintrin.h>
#endif

namespace {

std::uint32_t alpha_by_reciprocal(const Reciprocal& reciprocal, std::uint32_t sample)
{
    std::uint32_t distance = sample ^ reciprocal.flip;
    distance = distance < reciprocal.range ? distance : reciprocal.range;
    const std::uint32_t alpha = (distance * reciprocal.magic) >> 16;
    return alpha < 255 ? alpha : 255;
}

// Pixels from..to - 1, one at a time.
void convert_pixels(const std::uint8_t* source, std::size_t from, std::size_t to,
                    const RowConversion& conversion, std::uint8_t* target)
{
    for (std::size_t x = from; x < to; ++x) {
        const std::uint32_t alpha =
            alpha_by_reciprocal(conversion.reciprocal, source[x * 4 + conversion.channel]);
        const std::uint32_t pixel = conversion.colour | alpha << 24;
        std::memcpy(target + x * 4, &pixel, 4);
    }
}

void convert_row_scalar(const std::uint8_t* source, std::size_t columns,
                        const RowConversion& conversion, std::uint8_t* target)
{
    convert_pixels(source, 0, columns, conversion, target);
}

void convert_plane_pixels(const std::uint8_t* source, std::size_t from, std::size_t to,
                          const RowConversion& conversion, std::uint8_t* target)
{
    for (std::size_t x = from; x < to; ++x) {
        const std::uint32_t pixel =
            conversion.colour | alpha_by_reciprocal(conversion.reciprocal, source[x]) << 24;
        std::memcpy(target + x * 4, &pixel, 4);
    }
}

void convert_plane_rows_scalar(const PlaneRows& rows, const RowConversion& conversion)
{
    const std::uint8_t* source = rows.source;
    std::uint8_t* target = rows.target;
    for (std::size_t r = 0; r < rows.rows;
         ++r, source += rows.source_step, target += rows.target_step)
        convert_plane_pixels(source, 0, rows.columns, conversion, target);
}

#if GLYPHKILN_X86
// A plane's rows in blocks of BLOCK pixels, a row's last pixels as the block
// that ends with the row. Inlined into each vector unit's function, whose
// instruction set its blocks then share.
template <std::size_t BLOCK, typename Conversion,
          void (*convert_block)(const Conversion&, const std::uint8_t*, std::uint8_t*)>
__attribute__((always_inline)) inline void convert_plane_blocks(const PlaneRows& rows,
                                                                const Conversion& c)
{
    const std::size_t columns = rows.columns;
    const std::size_t last = columns - BLOCK;
    const std::uint8_t* source = rows.source;
    std::uint8_t* target = rows.target;
    for (std::size_t r = 0; r < rows.rows;
         ++r, source += rows.source_step, target += rows.target_step) {
        std::size_t x = 0;
        for (; x + BLOCK <= columns; x += BLOCK)
            convert_block(c, source + x, target + x * 4);
        if (x != columns)
            convert_block(c, source + last, target + last * 4);
    }
}

// In 16-bit lanes, samples 0..255 make the signed pack and minimum exact; once
// d is at most r the quotient is at most 256, which the unsigned byte pack
// clamps to 255. The product's high half is split so that it fits the lanes:
// (d * m) >> 16 = d * (m >> 16) + ((d * (m & 0xFFFF)) >> 16). Output pixels
// are put together from their halves: green and blue below, alpha and red above.
struct Sse2Conversion {
    __m128i shift, byte_mask, flip, range, magic_high, magic_low, red, green_blue, plain;
};

VECTOR_FUNCTION("sse2") inline Sse2Conversion sse2_conversion(const RowConversion& conversion)
{
    const Reciprocal& r = conversion.reciprocal;
    return {_mm_cvtsi32_si128(static_cast<int>(conversion.channel * 8)),
            _mm_set1_epi32(0xFF),
            _mm_set1_epi16(static_cast<short>(r.flip)),
            _mm_set1_epi16(static_cast<short>(r.range)),
            _mm_set1_epi16(static_cast<short>(r.magic >> 16)),
            _mm_set1_epi16(static_cast<short>(r.magic & 0xFFFF)),
            _mm_set1_epi8(static_cast<char>(conversion.colour >> 16)),
            _mm_set1_epi16(static_cast<short>(conversion.colour & 0xFFFF)),
            _mm_set1_epi32(static_cast<int>(conversion.colour))};
}

// Sixteen pixels from their samples' distances in 16-bit lanes (pixels 0-7,
// then 8-15): most of a picture is background, whose samples lie at distance
// 0 and need no arithmetic after that.
VECTOR_FUNCTION("sse2") inline void store_block_sse2(const Sse2Conversion& c, const __m128i d[2],
                                                     __m128i* out)
{
    const __m128i apart = _mm_or_si128(d[0], d[1]);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(apart, _mm_setzero_si128())) == 0xFFFF) {
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(out + k, c.plain);
        return;
    }
    __m128i alphas[2];
    for (int k = 0; k < 2; ++k) {
        const __m128i near = _mm_min_epi16(d[k], c.range);
        alphas[k] = _mm_add_epi16(_mm_mullo_epi16(near, c.magic_high),
                                  _mm_mulhi_epu16(near, c.magic_low));
    }
    const __m128i alpha = _mm_packus_epi16(alphas[0], alphas[1]);
    const __m128i upper[2] = {_mm_unpacklo_epi8(c.red, alpha), _mm_unpackhi_epi8(c.red, alpha)};
    for (int k = 0; k < 2; ++k) {
        _mm_storeu_si128(out + 2 * k, _mm_unpacklo_epi16(c.green_blue, upper[k]));
        _mm_storeu_si128(out + 2 * k + 1, _mm_unpackhi_epi16(c.green_blue, upper[k]));
    }
}

// Sixteen pixels.
VECTOR_FUNCTION("sse2") inline void convert_block_sse2(const Sse2Conversion& c,
                                                       const std::uint8_t* source,
                                                       std::uint8_t* target)
{
    const auto* from = reinterpret_cast<const __m128i*>(source);
    auto* out = reinterpret_cast<__m128i*>(target);
    __m128i samples[4];
    for (int k = 0; k < 4; ++k)
        samples[k] = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(from + k), c.shift), c.byte_mask);
    __m128i d[2];
    for (int k = 0; k < 2; ++k)
        d[k] = _mm_xor_si128(_mm_packs_epi32(samples[2 * k], samples[2 * k + 1]), c.flip);
    store_block_sse2(c, d, out);
}

// Eight pixels from source, for rows narrower than a block.
VECTOR_FUNCTION("sse2") inline void convert_eight_sse2(const Sse2Conversion& c,
                                                       const std::uint8_t* source,
                                                       std::uint8_t* target)
{
    const auto* in = reinterpret_cast<const __m128i*>(source);
    const __m128i low = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(in), c.shift), c.byte_mask);
    const __m128i high =
        _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(in + 1), c.shift), c.byte_mask);
    __m128i d = _mm_packs_epi32(low, high);
    d = _mm_min_epi16(_mm_xor_si128(d, c.flip), c.range);
    const __m128i alphas =
        _mm_add_epi16(_mm_mullo_epi16(d, c.magic_high), _mm_mulhi_epu16(d, c.magic_low));
    const __m128i upper = _mm_unpacklo_epi8(c.red, _mm_packus_epi16(alphas, alphas));
    auto* out = reinterpret_cast<__m128i*>(target);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(c.green_blue, upper));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(c.green_blue, upper));
}

// A row's last pixels as the block that ends with the row: pixels converted
// twice get the same value again, so no pixel is left to the scalar loop.
VECTOR_FUNCTION("sse2") void convert_row_sse2(const std::uint8_t* source, std::size_t columns,
                                              const RowConversion& conversion,
                                              std::uint8_t* target)
{
    const Sse2Conversion c = sse2_conversion(conversion);
    std::size_t x = 0;
    for (; x + 16 <= columns; x += 16)
        convert_block_sse2(c, source + x * 4, target + x * 4);
    if (x == columns)
        return;
    if (columns < 8) {
        convert_pixels(source, x, columns, conversion, target);
        return;
    }
    if (columns < 16) {
        convert_eight_sse2(c, source, target);
        convert_eight_sse2(c, source + (columns - 8) * 4, target + (columns - 8) * 4);
        return;
    }
    const std::size_t last = columns - 16;
    convert_block_sse2(c, source + last * 4, target + last * 4);
}

// Sixteen plane samples: as convert_block_sse2, the samples already bytes.
VECTOR_FUNCTION("sse2") inline void convert_plane_block_sse2(const Sse2Conversion& c,
                                                             const std::uint8_t* source,
                                                             std::uint8_t* target)
{
    auto* out = reinterpret_cast<__m128i*>(target);
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i zero = _mm_setzero_si128();
    const __m128i d[2] = {_mm_xor_si128(_mm_unpacklo_epi8(samples, zero), c.flip),
                          _mm_xor_si128(_mm_unpackhi_epi8(samples, zero), c.flip)};
    store_block_sse2(c, d, out);
}

// A row's last pixels as the block that ends with the row, as convert_row_sse2.
VECTOR_FUNCTION("sse2") void convert_plane_rows_sse2(const PlaneRows& rows,
                                                     const RowConversion& conversion)
{
    const std::size_t columns = rows.columns;
    if (columns < 16) {
        convert_plane_rows_scalar(rows, conversion);
        return;
    }
    const Sse2Conversion c = sse2_conversion(conversion);
    convert_plane_blocks<16, Sse2Conversion, convert_plane_block_sse2>(rows, c);
}

// The same in 256-bit registers. Byte shuffles take the sampled byte of each
// pixel into a 16-bit lane, the first of two registers into the low half of
// each 128-bit half and the second into the high half: the order a signed
// pack of the two would give, which the unpacks undo, so the pixels come out
// in place.
struct Avx2Conversion {
    __m256i to_low, to_high, flip, range, magic_high, magic_low, red, green_blue, plain;
};

VECTOR_FUNCTION("avx2") inline Avx2Conversion avx2_conversion(const RowConversion& conversion)
{
    const Reciprocal& r = conversion.reciprocal;
    // Byte 0 of each pixel, or'ed with the channel (0..2); -1 gives a zero byte.
    const __m256i first_bytes_low =
        _mm256_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, 4,
                         -1, 8, -1, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i first_bytes_high =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, 0, -1, 4, -1, 8, -1, 12, -1);
    const __m256i channel = _mm256_set1_epi8(static_cast<char>(conversion.channel));
    return {_mm256_or_si256(first_bytes_low, channel),
            _mm256_or_si256(first_bytes_high, channel),
            _mm256_set1_epi16(static_cast<short>(r.flip)),
            _mm256_set1_epi16(static_cast<short>(r.range)),
            _mm256_set1_epi16(static_cast<short>(r.magic >> 16)),
            _mm256_set1_epi16(static_cast<short>(r.magic & 0xFFFF)),
            _mm256_set1_epi8(static_cast<char>(conversion.colour >> 16)),
            _mm256_set1_epi16(static_cast<short>(conversion.colour & 0xFFFF)),
            _mm256_set1_epi32(static_cast<int>(conversion.colour))};
}

// The alphas of thirty-two pixels from their samples' distances, packed to
// bytes in the order of the two registers' lanes; false, with the block
// stored, when all of it is background.
VECTOR_FUNCTION("avx2") inline bool block_alphas_avx2(const Avx2Conversion& c, const __m256i d[2],
                                                     __m256i* out, __m256i* alpha)
{
    const __m256i apart = _mm256_or_si256(d[0], d[1]);
    if (_mm256_testz_si256(apart, apart)) {
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_si256(out + k, c.plain);
        return false;
    }
    __m256i alphas[2];
    for (int k = 0; k < 2; ++k) {
        const __m256i near = _mm256_min_epi16(d[k], c.range);
        alphas[k] = _mm256_add_epi16(_mm256_mullo_epi16(near, c.magic_high),
                                     _mm256_mulhi_epu16(near, c.magic_low));
    }
    *alpha = _mm256_packus_epi16(alphas[0], alphas[1]);
    return true;
}

// Thirty-two pixels from their alphas in groups of four pixels G0..G7 in the
// order the unpacks, which work within 128-bit halves, put in place:
// G0 G2 G4 G6 | G1 G3 G5 G7.
VECTOR_FUNCTION("avx2") inline void store_pixels_avx2(const Avx2Conversion& c, __m256i alpha,
                                                     __m256i* out)
{
    const __m256i upper[2] = {_mm256_unpacklo_epi8(c.red, alpha),  // G0 G2 | G1 G3
                              _mm256_unpackhi_epi8(c.red, alpha)}; // G4 G6 | G5 G7
    for (int k = 0; k < 2; ++k) {
        _mm256_storeu_si256(out + 2 * k, _mm256_unpacklo_epi16(c.green_blue, upper[k]));
        _mm256_storeu_si256(out + 2 * k + 1, _mm256_unpackhi_epi16(c.green_blue, upper[k]));
    }
}

// Thirty-two pixels: as the SSE2 block, the background found from the distances.
VECTOR_FUNCTION("avx2") inline void convert_block_avx2(const Avx2Conversion& c,
                                                       const std::uint8_t* source,
                                                       std::uint8_t* target)
{
    const auto* from = reinterpret_cast<const __m256i*>(source);
    auto* out = reinterpret_cast<__m256i*>(target);
    __m256i d[2];
    for (int k = 0; k < 2; ++k) {
        const __m256i samples =
            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(from + 2 * k), c.to_low),
                            _mm256_shuffle_epi8(_mm256_loadu_si256(from + 2 * k + 1), c.to_high));
        d[k] = _mm256_xor_si256(samples, c.flip);
    }
    __m256i alpha;
    if (block_alphas_avx2(c, d, out, &alpha))
        store_pixels_avx2(c, alpha, out);
}

// Rows narrower than a block go to the 16-pixel blocks.
VECTOR_FUNCTION("avx2") void convert_row_avx2(const std::uint8_t* source, std::size_t columns,
                                              const RowConversion& conversion,
                                              std::uint8_t* target)
{
    if (columns < 32) {
        convert_row_sse2(source, columns, conversion, target);
        return;
    }
    const Avx2Conversion c = avx2_conversion(conversion);
    std::size_t x = 0;
    for (; x + 32 <= columns; x += 32)
        convert_block_avx2(c, source + x * 4, target + x * 4);
    if (x == columns)
        return;
    const std::size_t last = columns - 32;
    convert_block_avx2(c, source + last * 4, target + last * 4);
}

// Thirty-two plane samples, whose alphas come out in order: one permutation
// puts them in the order store_pixels_avx2 takes.
VECTOR_FUNCTION("avx2") inline void convert_plane_block_avx2(const Avx2Conversion& c,
                                                             const std::uint8_t* source,
                                                             std::uint8_t* target)
{
    auto* out = reinterpret_cast<__m256i*>(target);
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
    const __m256i zero = _mm256_setzero_si256();
    // Per half: 0-7 | 16-23 and 8-15 | 24-31.
    const __m256i d[2] = {_mm256_xor_si256(_mm256_unpacklo_epi8(samples, zero), c.flip),
                          _mm256_xor_si256(_mm256_unpackhi_epi8(samples, zero), c.flip)};
    __m256i alpha;
    if (block_alphas_avx2(c, d, out, &alpha))
        store_pixels_avx2(
            c, _mm256_permutevar8x32_epi32(alpha, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)),
            out);
}

VECTOR_FUNCTION("avx2") void convert_plane_rows_avx2(const PlaneRows& rows,
                                                     const RowConversion& conversion)
{
    const std::size_t columns = rows.columns;
    if (columns < 32) {
        convert_plane_rows_sse2(rows, conversion);
        return;
    }
    const Avx2Conversion c = avx2_conversion(conversion);
    convert_plane_blocks<32, Avx2Conversion, convert_plane_block_avx2>(rows, c);
}

// Sixty-four plane samples in 512-bit registers, as the 256-bit block: the
// unpacks work within 128-bit quarters, so one permutation puts the alphas'
// groups of four pixels G0..G15 in the order they take:
// G0 G4 G8 G12 | G1 G5 G9 G13 | G2 G6 G10 G14 | G3 G7 G11 G15.
struct Avx512Conversion {
    __m512i flip, range, magic_high, magic_low, red, green_blue, plain, order;
};

VECTOR_FUNCTION("avx512bw") inline Avx512Conversion avx512_conversion(
    const RowConversion& conversion)
{
    const Reciprocal& r = conversion.reciprocal;
    return {_mm512_set1_epi16(static_cast<short>(r.flip)),
            _mm512_set1_epi16(static_cast<short>(r.range)),
            _mm512_set1_epi16(static_cast<short>(r.magic >> 16)),
            _mm512_set1_epi16(static_cast<short>(r.magic & 0xFFFF)),
            _mm512_set1_epi8(static_cast<char>(conversion.colour >> 16)),
            _mm512_set1_epi16(static_cast<short>(conversion.colour & 0xFFFF)),
            _mm512_set1_epi32(static_cast<int>(conversion.colour)),
            _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)};
}

VECTOR_FUNCTION("avx512bw") inline void convert_plane_block_avx512bw(
    const Avx512Conversion& c, const std::uint8_t* source, std::uint8_t* target)
{
    auto* out = reinterpret_cast<__m512i*>(target);
    const __m512i samples = _mm512_loadu_si512(source);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i d[2] = {_mm512_xor_si512(_mm512_unpacklo_epi8(samples, zero), c.flip),
                          _mm512_xor_si512(_mm512_unpackhi_epi8(samples, zero), c.flip)};
    const __m512i apart = _mm512_or_si512(d[0], d[1]);
    if (_mm512_test_epi64_mask(apart, apart) == 0) {
        for (int k = 0; k < 4; ++k)
            _mm512_storeu_si512(out + k, c.plain);
        return;
    }
    __m512i alphas[2];
    for (int k = 0; k < 2; ++k) {
        const __m512i near = _mm512_min_epi16(d[k], c.range);
        alphas[k] = _mm512_add_epi16(_mm512_mullo_epi16(near, c.magic_high),
                                     _mm512_mulhi_epu16(near, c.magic_low));
    }
    // The masked form: GCC 12 warns of the plain one's undefined source.
    const __m512i alpha =
        _mm512_maskz_permutexvar_epi32(0xFFFF, c.order, _mm512_packus_epi16(alphas[0], alphas[1]));
    const __m512i upper[2] = {_mm512_unpacklo_epi8(c.red, alpha),
                              _mm512_unpackhi_epi8(c.red, alpha)};
    for (int k = 0; k < 2; ++k) {
        _mm512_storeu_si512(out + 2 * k, _mm512_unpacklo_epi16(c.green_blue, upper[k]));
        _mm512_storeu_si512(out + 2 * k + 1, _mm512_unpackhi_epi16(c.green_blue, upper[k]));
    }
}

// Rows narrower than a block go to the 32-pixel blocks.
VECTOR_FUNCTION("avx512bw") void convert_plane_rows_avx512bw(const PlaneRows& rows,
                                                         const RowConversion& conversion)
{
    const std::size_t columns = rows.columns;
    if (columns < 64) {
        convert_plane_rows_avx2(rows, conversion);
        return;
    }
    const Avx512Conversion c = avx512_conversion(conversion);
    convert_plane_blocks<64, Avx512Conversion, convert_plane_block_avx512bw>(rows, c);
}
#endif

} // namespace

RowConverter row_converter(VectorUnit unit)
{
#if GLYPHKILN_X86
    if (unit == VectorUnit::avx2 || unit == VectorUnit::avx512bw)
        return convert_row_avx2;
    if (unit == VectorUnit::sse2)
        return convert_row_sse2;
#endif
    (void)unit;
    return convert_row_scalar;
}

PlaneRowsConverter plane_rows_converter(VectorUnit unit)
{
#if GLYPHKILN_X86
    if (unit == VectorUnit::avx512bw)
        return convert_plane_rows_avx512bw;
    if (unit == VectorUnit::avx2)
        return convert_plane_rows_avx2;
    if (unit == VectorUnit::sse2)
        return convert_plane_rows_sse2;
#endif
    (void)unit;
    return convert_plane_rows_scalar;
}
