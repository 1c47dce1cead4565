#include "module/to_utf16_cp932.h"

#include <algorithm>

void to_utf16_cp932(const char* source, WideBuffer& buffer)
{
    // The conversion writes no terminator when the text does not fit (and may
    // write nothing at all on other failures), so the buffer starts out all
    // zero: whatever it wrote is then a terminated prefix of the text.
    std::fill(buffer, buffer + WIDE_BUFFER_UNITS, WCHAR{0});
    MultiByteToWideChar(932, 0, source, -1, buffer, TEXT_UNITS_MAX);
    buffer[WIDE_BUFFER_UNITS - 1] = 0;
}
