// The stand-in's MultiByteToWideChar(932) on any bytes, 0-terminated or with
// an explicit length, into any output limit up to 4096 units: nothing is
// written outside the limit, a conversion that fits returns its count (and
// ends with the terminator when the source's is converted), one that does not
// fit returns 0 with error 122 after writing the first units of the whole
// conversion.
//
// Input: a mode byte, a 16-bit output limit, then the source bytes.
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int LIMIT_MAX = 4096;
constexpr std::size_t GUARD_UNITS = 16;
constexpr WCHAR GUARD = 0x7A7A7A7A;
constexpr WCHAR UNWRITTEN = 0x6B6B6B6B;
constexpr DWORD ERROR_INVALID_PARAMETER_CODE = 87;

[[noreturn]] void fail(const char* what, long long a, long long b)
{
    std::fprintf(stderr, "codepage 932: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

struct Converted {
    int result;
    DWORD error;
    std::vector<WCHAR> units;  // guards, limit units, guards
};

Converted convert(const char* source, int length, int limit)
{
    Converted c{0, 0, std::vector<WCHAR>(GUARD_UNITS * 2 + limit, GUARD)};
    std::fill(c.units.begin() + GUARD_UNITS, c.units.end() - GUARD_UNITS, UNWRITTEN);
    c.result = MultiByteToWideChar(932, 0, source, length, c.units.data() + GUARD_UNITS, limit);
    c.error = GetLastError();
    for (std::size_t i = 0; i < GUARD_UNITS; ++i) {
        if (c.units[i] != GUARD)
            fail("wrote before the buffer", static_cast<long long>(i), limit);
        if (c.units[GUARD_UNITS + limit + i] != GUARD)
            fail("wrote past the limit", static_cast<long long>(i), limit);
    }
    return c;
}

WCHAR unit_at(const Converted& c, int i)
{
    return c.units[GUARD_UNITS + i];
}

// The whole conversion, into a buffer that is large enough.
std::vector<WCHAR> full_conversion(const char* source, int length, std::size_t source_bytes)
{
    const int needed = MultiByteToWideChar(932, 0, source, length, nullptr, 0);
    if (needed <= 0)
        fail("query mode failed", needed, static_cast<long long>(GetLastError()));
    // Never more than one unit per byte.
    if (static_cast<std::size_t>(needed) > source_bytes)
        fail("more units than bytes", needed, static_cast<long long>(source_bytes));
    const Converted whole = convert(source, length, needed);
    if (whole.result != needed)
        fail("a buffer of the queried size does not fit", whole.result, needed);
    std::vector<WCHAR> units(needed);
    for (int i = 0; i < needed; ++i) {
        units[i] = unit_at(whole, i);
        if (static_cast<std::uint32_t>(units[i]) > 0xFFFF)
            fail("unit above 0xFFFF", i, static_cast<long long>(units[i]));
    }
    return units;
}

void check_limited(const char* source, int length, std::size_t source_bytes, int limit,
                   bool terminated)
{
    const std::vector<WCHAR> whole = full_conversion(source, length, source_bytes);
    const int needed = static_cast<int>(whole.size());
    if (terminated && whole.back() != 0)
        fail("0-terminated source converts without its terminator", needed, 0);

    const Converted c = convert(source, length, limit);
    if (limit == 0) {
        // Query mode: the count, nothing written.
        if (c.result != needed)
            fail("query with a limit of 0 gives another count", c.result, needed);
        return;
    }
    if (needed <= limit) {
        if (c.result != needed)
            fail("a conversion that fits returns another count", c.result, needed);
    } else if (c.result != 0 || c.error != ERROR_INSUFFICIENT_BUFFER) {
        fail("a conversion that does not fit must give 0 and error 122", c.result,
             static_cast<long long>(c.error));
    }
    const int written = needed <= limit ? needed : limit;
    for (int i = 0; i < written; ++i)
        if (unit_at(c, i) != whole[i])
            fail("unit differs from the whole conversion", i, limit);
    for (int i = written; i < limit; ++i)
        if (unit_at(c, i) != UNWRITTEN)
            fail("wrote past the converted units", i, written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const std::uint8_t mode = take_u8(in);
    const int limit = take_u16(in) % (LIMIT_MAX + 1);
    const std::vector<char> bytes(in.data, in.data + in.size);

    if (mode % 2 == 0) {
        // 0-terminated: the source ends at its first zero byte.
        std::vector<char> source(bytes);
        source.push_back(0);
        const std::size_t length = std::strlen(source.data()) + 1;
        check_limited(source.data(), -1, length, limit, true);
        // The same bytes with an explicit length, terminator included, agree.
        if (full_conversion(source.data(), -1, length) !=
            full_conversion(source.data(), static_cast<int>(length), length))
            fail("-1 and the explicit length disagree", static_cast<long long>(length), 0);
        return 0;
    }

    if (bytes.empty()) {
        WCHAR one[1] = {UNWRITTEN};
        const int result = MultiByteToWideChar(932, 0, "", 0, one, 1);
        if (result != 0 || GetLastError() != ERROR_INVALID_PARAMETER_CODE || one[0] != UNWRITTEN)
            fail("a length of 0 is an invalid parameter", result,
                 static_cast<long long>(GetLastError()));
        return 0;
    }
    // Zero bytes inside an explicit length are characters like any other.
    check_limited(bytes.data(), static_cast<int>(bytes.size()), bytes.size(), limit, false);
    return 0;
}
