#include "render/vector_unit.h"

#if GLYPHKILN_X86
#include <cpuid.h>
#endif

namespace {

VectorUnit detect_vector_unit()
{
#if GLYPHKILN_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & bit_SSE2))
        return VectorUnit::scalar;
    // 256-bit registers also need the operating system to save them.
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX))
        return VectorUnit::sse2;
    unsigned saved_low = 0, saved_high = 0;
    __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
    if ((saved_low & 0x6) != 0x6)
        return VectorUnit::sse2;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & bit_AVX2))
        return VectorUnit::sse2;
    // 512-bit registers and mask registers, saved as well.
    if (!(b & bit_AVX512F) || !(b & bit_AVX512BW) || (saved_low & 0xE6) != 0xE6)
        return VectorUnit::avx2;
    return VectorUnit::avx512bw;
#else
    return VectorUnit::scalar;
#endif
}

} // namespace

VectorUnit best_vector_unit()
{
    static const VectorUnit unit = detect_vector_unit();
    return unit;
}

bool vector_unit_available(VectorUnit unit)
{
    return static_cast<int>(unit) <= static_cast<int>(best_vector_unit());
}
