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
    std::fill_n(pixels + i, count - i, value);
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
    std::fill_n(pixels + i, count - i, value);
}
#endif

} // namespace

PixelFill pixel_fill(VectorUnit unit)
{
#if GLYPHKILN_X86
    if (unit == VectorUnit::avx2)
        return fill_avx2;
    if (unit == VectorUnit::sse2)
        return fill_sse2;
#endif
    (void)unit;
    return fill_scalar;
}
