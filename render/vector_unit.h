// Which vector instructions the pixel conversion may use on this CPU.
#pragma once

enum class VectorUnit { scalar, sse2, avx2 };

// The widest unit this CPU and its operating system run; decided at the
// first call.
VectorUnit best_vector_unit();

bool vector_unit_available(VectorUnit unit);
