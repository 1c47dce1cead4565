// Code page 932 strings from scripts into bounded UTF-16 buffers.
#pragma once

#include "platform/platform.h"

constexpr int WIDE_BUFFER_UNITS = 4096;
// Units a conversion may write, terminator included.
constexpr int TEXT_UNITS_MAX = 4080;

using WideBuffer = WCHAR[WIDE_BUFFER_UNITS];

// Converts the 0-terminated source into buffer as a 0-terminated UTF-16
// string. A source too long for TEXT_UNITS_MAX units keeps its first units
// that fit.
void to_utf16_cp932(const char* source, WideBuffer& buffer);
