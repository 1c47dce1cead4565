// expand_codepoint_escapes on any UTF-16 text without 0 units, up to the 4095
// units the entry point can hand it, against a plain scan written here.
//
// Input: each byte is one unit, except that 0xFF takes the next two bytes as
// one 16-bit unit (little-endian), so braces and hex digits are one byte away
// and every unit value is still reachable. 0 units are dropped.
#include "tests/fuzz/fuzz_input.h"
#include "text/codepoint_escapes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t INPUT_UNITS_MAX = 4095;
constexpr std::uint8_t WIDE_UNIT_MARK = 0xFF;

std::wstring decode_text(FuzzInput in)
{
    std::wstring text;
    while (input_left(in) && text.size() < INPUT_UNITS_MAX) {
        std::uint32_t unit = take_u8(in);
        if (unit == WIDE_UNIT_MARK)
            unit = take_u16(in);
        if (unit != 0)
            text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

int hex_value(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9')
        return unit - L'0';
    if (unit >= L'A' && unit <= L'F')
        return unit - L'A' + 10;
    if (unit >= L'a' && unit <= L'f')
        return unit - L'a' + 10;
    return -1;
}

void append_code_point(std::wstring& out, std::uint32_t value)
{
    if (value == 0)
        return;
    if (value < 0x10000) {
        out.push_back(static_cast<wchar_t>(value));
        return;
    }
    const std::uint32_t offset = value - 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 | ((offset >> 10) & 0x3FF)));
    out.push_back(static_cast<wchar_t>(0xDC00 | (value & 0x3FF)));
}

// Leftmost-first scan: at a brace, 1..6 digits and a closing brace make an
// escape; anything else is copied and the scan moves on by one unit.
std::wstring reference_expand(const std::wstring& text)
{
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'{') {
            std::size_t digits = 0;
            std::uint32_t value = 0;
            while (digits < 7 && i + 1 + digits < text.size() &&
                   hex_value(text[i + 1 + digits]) >= 0) {
                value = value * 16 + static_cast<std::uint32_t>(hex_value(text[i + 1 + digits]));
                ++digits;
            }
            const std::size_t close = i + 1 + digits;
            if (digits >= 1 && digits <= 6 && close < text.size() && text[close] == L'}') {
                append_code_point(out, value);
                i = close + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

void fail(const char* what, std::size_t at)
{
    std::fprintf(stderr, "escapes: %s (unit %zu)\n", what, at);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One trace line per escape: millions of them would dominate the run.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = decode_text(FuzzInput{data, size});
    const std::wstring result = expand_codepoint_escapes(text);
    const std::wstring expected = reference_expand(text);

    if (result.size() > text.size())
        fail("result longer than the input", result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i] == 0)
            fail("0 unit in the result", i);
        if (static_cast<std::uint32_t>(result[i]) > 0xFFFF)
            fail("unit above 0xFFFF in the result", i);
    }
    if (result != expected) {
        std::size_t i = 0;
        while (i < result.size() && i < expected.size() && result[i] == expected[i])
            ++i;
        fail("result differs from the reference scan", i);
    }
    return 0;
}
