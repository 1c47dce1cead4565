#include "module/to_utf16_cp932.h"

#include <algorithm>

namespace {

int convert(const char* source, WideBuffer& buffer)
{
    return MultiByteToWideChar(932, 0, source, -1, buffer, TEXT_UNITS_MAX);
}

} // namespace

void to_utf16_cp932(const char* source, WideBuffer& buffer)
{
    // A conversion that succeeds ends with the source's own terminator. One
    // that fails (the text does not fit) writes no terminator, and how much
    // it wrote is not reported: the rare failure converts once more into a
    // cleared buffer, so that the buffer holds a terminated prefix of the
    // text. Clearing on every call would cost more than the conversion.
    if (convert(source, buffer) == 0) {
        std::fill(buffer, buffer + WIDE_BUFFER_UNITS, WCHAR{0});
        convert(source, buffer);
    }
    buffer[WIDE_BUFFER_UNITS - 1] = 0;
}
