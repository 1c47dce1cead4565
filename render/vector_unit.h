// Which vector instructions the pixel passes may use on this CPU.
#pragma once

// Each includes the ones before it. Only the sample plane's conversion has
// an avx512bw pass; the others take their avx2 one there.
enum class VectorUnit { scalar, sse2, avx2, avx512bw };

// The vector units exist on x86 only; elsewhere every pass runs scalar.
#if defined(__i386__) || defined(__x86_64__)
#define GLYPHKILN_X86 1
#endif

// The widest unit this CPU and its operating system run; decided at the
// first call.
VectorUnit best_vector_unit();

bool vector_unit_available(VectorUnit unit);

// Marks a function compiled for one instruction set, as in
// VECTOR_FUNCTION("avx2"). The 32-bit build assumes no SSE2 and its callers
// only 4-byte stack alignment.
#if defined(__i386__)
#define VECTOR_FUNCTION(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define VECTOR_FUNCTION(isa) __attribute__((target(isa)))
#endif
