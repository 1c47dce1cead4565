// MultiByteToWideChar for code page 932 over glibc's iconv "CP932".
//
// iconv and Windows agree on every byte sequence iconv accepts. Where iconv
// refuses, Windows substitutes instead of failing, so runs of valid input go
// through iconv in blocks and each refused byte or pair is replaced here.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iconv.h>

namespace {

static_assert(sizeof(WCHAR) == 4, "iconv's WCHAR_T target is UCS-4 in host order here");

constexpr UINT CODE_PAGE_932 = 932;
constexpr DWORD MB_PRECOMPOSED_FLAG = 0x1;
constexpr DWORD ERROR_INVALID_PARAMETER_CODE = 87;
constexpr DWORD ERROR_INVALID_FLAGS_CODE = 1004;

// Katakana middle dot: Windows' default character for code page 932.
constexpr WCHAR DEFAULT_CHAR = 0x30FB;

// Query mode counts through this many units at a time.
constexpr std::size_t COUNT_BLOCK_UNITS = 256;

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

bool is_lead_byte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

struct Substitute {
    WCHAR unit;
    std::size_t bytes;
};

// What Windows yields at a byte iconv refuses.
Substitute substitute_at(const unsigned char* in, std::size_t left)
{
    const unsigned char byte = in[0];
    if (is_lead_byte(byte)) {
        // A bad or unassigned pair is one default character; a 0 after the
        // lead byte is not swallowed, it is still the terminator.
        const bool has_second = left >= 2 && in[1] != 0;
        return {DEFAULT_CHAR, has_second ? std::size_t{2} : std::size_t{1}};
    }
    switch (byte) {
    case 0x80: return {0x0080, 1};
    case 0xA0: return {0xF8F0, 1};
    case 0xFD: return {0xF8F1, 1};
    case 0xFE: return {0xF8F2, 1};
    case 0xFF: return {0xF8F3, 1};
    default: return {DEFAULT_CHAR, 1};  // iconv refuses no other single byte
    }
}

// iconv_open's failure value.
iconv_t no_converter()
{
    return reinterpret_cast<iconv_t>(-1);
}

struct Converter {
    iconv_t cd = no_converter();
    Converter() = default;
    ~Converter()
    {
        if (cd != no_converter())
            iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

// Opening a descriptor loads and searches iconv's module tables, which costs
// more than converting a line of text: each thread keeps one (a descriptor
// holds conversion state, so threads may not share it), resets it before each
// use and closes it when the thread ends. A failed open is tried again next
// time.
iconv_t cp932_converter()
{
    thread_local Converter converter;
    if (converter.cd == no_converter())
        converter.cd = iconv_open("WCHAR_T", "CP932");
    if (converter.cd != no_converter())
        iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    return converter.cd;
}

// Where the units go: the caller's buffer, or (query mode, target null)
// a scratch block that is only counted.
struct Output {
    WCHAR* target;
    std::size_t limit;
    std::size_t produced;
    // Some of the input went through iconv.
    bool converted;
    WCHAR scratch[COUNT_BLOCK_UNITS];
};

WCHAR* room_start(Output& out)
{
    return out.target ? out.target + out.produced : out.scratch;
}

std::size_t room_units(const Output& out)
{
    return out.target ? out.limit - out.produced : COUNT_BLOCK_UNITS;
}

enum class Outcome { done, output_full, no_converter };

// Bytes below 0x80 are ASCII in code page 932, one unit each: a leading run
// of them is widened here. Returns the bytes taken.
std::size_t widen_ascii(const unsigned char* in, std::size_t left, Output& out)
{
    const std::size_t most = left < room_units(out) ? left : room_units(out);
    WCHAR* start = room_start(out);
    std::size_t taken = 0;
    while (taken < most && in[taken] < 0x80) {
        start[taken] = in[taken];
        ++taken;
    }
    out.produced += taken;
    return taken;
}

Outcome convert(const unsigned char* in, std::size_t left, Output& out)
{
    // Names and Latin text are often ASCII throughout: no iconv for them.
    while (left > 0 && room_units(out) > 0) {
        const std::size_t taken = widen_ascii(in, left, out);
        if (taken == 0)
            break;
        in += taken;
        left -= taken;
    }
    if (left == 0)
        return Outcome::done;

    const iconv_t cd = cp932_converter();
    if (cd == no_converter())
        return Outcome::no_converter;
    out.converted = true;

    while (left > 0) {
        const std::size_t room = room_units(out);
        if (room == 0)
            return Outcome::output_full;
        WCHAR* start = room_start(out);
        char* in_bytes = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
        char* out_bytes = reinterpret_cast<char*>(start);
        std::size_t out_left = room * sizeof(WCHAR);
        const std::size_t result = iconv(cd, &in_bytes, &left, &out_bytes, &out_left);
        const int error = errno;
        const std::size_t units = room - out_left / sizeof(WCHAR);
        out.produced += units;
        in = reinterpret_cast<const unsigned char*>(in_bytes);
        if (result != static_cast<std::size_t>(-1) || left == 0)
            continue;
        if (error == E2BIG) {
            // Each character is one unit, so iconv stops only on a full block;
            // no progress at all would loop forever.
            if (units == 0)
                return Outcome::output_full;
            continue;
        }
        // EILSEQ, or EINVAL for a lead byte at the end of the input. iconv
        // reports a full output first, but do not rely on that.
        if (room_units(out) == 0)
            return Outcome::output_full;
        const Substitute sub = substitute_at(in, left);
        *room_start(out) = sub.unit;
        ++out.produced;
        in += sub.bytes;
        left -= sub.bytes;
    }
    return Outcome::done;
}

// Scripts pass the same text call after call: the units of the last input
// that needed iconv are kept, and the same bytes get them again. A conversion
// is the same whenever it is made (the descriptor is reset before each use).
// One per thread, inputs of at most KEPT_BYTES_MAX bytes (as many units at
// most), nothing to free.
constexpr std::size_t KEPT_BYTES_MAX = 256;

struct LastConversion {
    // 0: nothing kept.
    std::size_t bytes;
    std::size_t units;
    char source[KEPT_BYTES_MAX];
    WCHAR target[KEPT_BYTES_MAX];
};

thread_local LastConversion last_conversion{};

// Through one call: inlined, GCC works out the address again in loops, a
// call into the TLS resolver each time.
[[gnu::noinline]] LastConversion& thread_last_conversion()
{
    return last_conversion;
}

bool is_last_conversion(const LastConversion& last, LPCSTR source, std::size_t length)
{
    return last.bytes == length && std::memcmp(last.source, source, length) == 0;
}

void keep_conversion(LastConversion& last, LPCSTR source, std::size_t length,
                     const WCHAR* units, std::size_t count)
{
    std::memcpy(last.source, source, length);
    std::copy(units, units + count, last.target);
    last.units = count;
    last.bytes = length;
}

} // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                        LPWSTR target, int target_units)
{
    if (code_page != CODE_PAGE_932)
        return fail(ERROR_INVALID_PARAMETER_CODE);
    if (!source || source_bytes == 0 || target_units < 0 || (!target && target_units > 0))
        return fail(ERROR_INVALID_PARAMETER_CODE);
    // Precomposed is all code page 932 has. The other flags (failing on
    // invalid input among them) are not provided: refusing them beats
    // silently substituting when the caller asked for something else.
    if ((flags & ~MB_PRECOMPOSED_FLAG) != 0)
        return fail(ERROR_INVALID_FLAGS_CODE);

    // Any negative length means "up to and including the terminator".
    std::size_t length = 0;
    if (source_bytes < 0) {
        length = std::strlen(source) + 1;
        if (length > static_cast<std::size_t>(INT_MAX))
            return fail(ERROR_INVALID_PARAMETER_CODE);  // the count could not be returned
    } else {
        length = static_cast<std::size_t>(source_bytes);
    }

    const bool keepable = length <= KEPT_BYTES_MAX;
    LastConversion& last = thread_last_conversion();
    // A target too small is left to the conversion, which fills it and fails.
    if (keepable && is_last_conversion(last, source, length) &&
        last.units <= static_cast<std::size_t>(target_units == 0 ? INT_MAX : target_units)) {
        if (target_units > 0)
            std::copy(last.target, last.target + last.units, target);
        return static_cast<int>(last.units);
    }

    // A short input is counted by converting it here, so that its units can be kept.
    WCHAR counted[KEPT_BYTES_MAX];
    const bool count_here = keepable && target_units == 0;
    Output out;
    out.target = count_here ? counted : target_units > 0 ? target : nullptr;
    out.limit = count_here ? KEPT_BYTES_MAX : static_cast<std::size_t>(target_units);
    out.produced = 0;
    out.converted = false;
    switch (convert(reinterpret_cast<const unsigned char*>(source), length, out)) {
    case Outcome::done:
        break;
    case Outcome::output_full:
        return fail(ERROR_INSUFFICIENT_BUFFER);
    case Outcome::no_converter:
        return fail(ERROR_INVALID_PARAMETER_CODE);
    }
    // ASCII costs no more to convert than to look up: it leaves the last text kept.
    if (keepable && out.converted)
        keep_conversion(last, source, length, out.target, out.produced);
    // At most one unit per byte, and the length fits an int.
    return static_cast<int>(out.produced);
}
