// Prints what MultiByteToWideChar(932) makes of every single byte and every
// lead byte with every second byte, terminated and with an explicit length,
// one line per input, with what a 1-unit buffer receives: the same program built for Windows (run under Wine)
// and natively must print the same lines.
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr int OUTPUT_UNITS = 8;
constexpr WCHAR UNWRITTEN = 0xBEEF;

bool is_lead_byte(int byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// bytes[count] is 0, so length -1 converts the bytes and a terminator.
void dump(const char* bytes, int count, int length)
{
    WCHAR units[OUTPUT_UNITS];
    const int needed = MultiByteToWideChar(932, 0, bytes, length, nullptr, 0);
    const int result = MultiByteToWideChar(932, 0, bytes, length, units, OUTPUT_UNITS);
    for (int i = 0; i < count; ++i)
        std::printf("%02X ", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    std::printf("len %d: %d %d", length, needed, result);
    if (result == 0)
        std::printf(" error %lu", static_cast<unsigned long>(GetLastError()));
    for (int i = 0; i < result; ++i)
        std::printf(" %04X", static_cast<unsigned>(units[i]));

    // Shows the unit written when the result does not fit, and that the
    // next one is left alone.
    WCHAR small[2] = {UNWRITTEN, UNWRITTEN};
    const int cut = MultiByteToWideChar(932, 0, bytes, length, small, 1);
    std::printf(" | limit 1: %d", cut);
    if (cut == 0)
        std::printf(" error %lu", static_cast<unsigned long>(GetLastError()));
    std::printf(" %04X %04X\n", static_cast<unsigned>(small[0]), static_cast<unsigned>(small[1]));
}

} // namespace

int main()
{
    for (int first = 0; first < 256; ++first) {
        const char single[2] = {static_cast<char>(first), 0};
        dump(single, 1, 1);
        if (first != 0)
            dump(single, 1, -1);
        if (!is_lead_byte(first))
            continue;
        for (int second = 0; second < 256; ++second) {
            const char pair[3] = {static_cast<char>(first), static_cast<char>(second), 0};
            dump(pair, 2, 2);
            if (second != 0)
                dump(pair, 2, -1);
        }
    }
    return 0;
}
