#include "render/pixel_fill.h"

#include <algorithm>

#if GLYPHKILN_X86
#include <immintrin.h>
#endif

namespace {

void fill_scalar(std::uint32_t* pixels, std::size_t count, std::uint32_t value)
{
    std::fill_n(pixels, count, value);
}

#if GLYPHKILN_X86
// A cache line per step: a loop of one store per step is held to one taken
// branch per cycle, short of what the store units take.
VECTOR_FUNCTION("sse2") void fill_sse2(std::uint32_t* pixels, std::size_t count,
                                       std::uint32_t value)
{
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    std::size_t i = 0;
    for (; count - i >= 16; i += 16) {
        auto* line = reinterpret_cast<__m128i*>(pixels + i);
        _mm_storeu_si128(line, four);
        _mm_storeu_si128(line + 1, four);
        _mm_storeu_si128(line + 2, four);
        _mm_storeu_si128(line + 3, four);
    }
    if (i == count)
        return;
    if (count < 16) {
        std::fill_n(pixels, count, value);
        return;
    }
    // The last pixels as the line that ends with the run: pixels stored
    // twice take the same value.
    auto* last = reinterpret_cast<__m128i*>(pixels + count - 16);
    _mm_storeu_si128(last, four);
    _mm_storeu_si128(last + 1, four);
    _mm_storeu_si128(last + 2, four);
    _mm_storeu_si128(last + 3, four);
}

VECTOR_FUNCTION("avx2") void fill_avx2(std::uint32_t* pixels, std::size_t count,
                                       std::uint32_t value)
{
    const __m256i eight = _mm256_set1_epi32(static_cast<int>(value));
    std::size_t i = 0;
    for (; count - i >= 16; i += 16) {
        auto* line = reinterpret_cast<__m256i*>(pixels + i);
        _mm256_storeu_si256(line, eight);
        _mm256_storeu_si256(line + 1, eight);
    }
    if (i == count)
        return;
    if (count < 16) {
        std::fill_n(pixels, count, value);
        return;
    }
    auto* last = reinterpret_cast<__m256i*>(pixels + count - 16);
    _mm256_storeu_si256(last, eight);
    _mm256_storeu_si256(last + 1, eight);
}
#endif

} // namespace

PixelFill pixel_fill(VectorUnit unit)
{
#if GLYPHKILN_X86
    if (unit == VectorUnit::avx2 || unit == VectorUnit::avx512bw)
        return fill_avx2;
    if (unit == VectorUnit::sse2)
        return fill_sse2;
#endif
    (void)unit;
    return fill_scalar;
}
