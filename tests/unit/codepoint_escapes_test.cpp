/*
 * Checks that one to six hex digits in braces, such as {41}, are replaced by the UTF-16 units of
 * their value, and that each replacement writes one line to stdout. A table of short texts and two
 * long ones go through expand_codepoint_escapes with stdout captured, so result and trace are
 * checked together. decode_escape is also tested by itself: the units it returns are put back
 * together and compared with the number that went in.
 */
#include "text/codepoint_escapes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Texts are built from explicit units so that the same source serves 16-bit
// and 32-bit wchar_t.
std::wstring units(std::initializer_list<unsigned> values)
{
    std::wstring text;
    for (unsigned value : values)
        text.push_back(static_cast<wchar_t>(value));
    return text;
}

std::wstring widen(const char* ascii)
{
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

// "0041 D83D DE00": readable in failure messages on both builds.
std::string hex_units(const std::wstring& text)
{
    std::string out;
    for (wchar_t unit : text) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ",
                      static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

// Captured stdout split into lines; a trailing '\r' (Windows text mode) is dropped.
std::vector<std::string> split_lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each '\n' closes a line, so output ending in '\n' adds no empty line after it, while a blank
    // line in the middle is kept as an empty string.
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An unterminated last line is kept, marked, so that a missing
        // newline fails the comparison.
        lines.push_back(terminated ? line : line + "<no newline>");
        start = end + 1;
    }
    return lines;
}

struct Expansion {
    std::wstring result;
    std::vector<std::string> trace;
};

Expansion expand_capturing_trace(const std::wstring& text)
{
    // stdout is redirected from here until GetCapturedStdout, which returns the text and ends the
    // capture. gtest allows one stdout capture at a time, so the two calls must stay paired, and
    // anything else printed in between would land in the trace.
    testing::internal::CaptureStdout();
    std::wstring result = expand_codepoint_escapes(text);
    return {result, split_lines(testing::internal::GetCapturedStdout())};
}

struct EscapeCase {
    const char* name;
    std::wstring text;
    std::wstring result;
    // Expected stdout lines, one per replaced escape in text order, spelled as in the input; empty
    // when nothing is replaced.
    std::vector<std::string> trace;
};

TEST(CodepointEscapes, EdgeCases)
{
    // Output is not expanded again: {7B}41} yields {41}, not A. A brace that opens no valid escape
    // is kept, and an escape may start right after it, so {{41} yields {A. A zero value yields no
    // unit but is still traced. {FFFFFF} is folded: 0xFFFFFF - 0x10000 = 0xFEFFFF, whose low 20
    // bits 0xEFFFF split into 0x3BF and 0x3FF, giving DBBF DFFF.
    const EscapeCase cases[] = {
        {"empty", L"", L"", {}},
        {"no brace", L"abc", L"abc", {}},
        {"single escape", L"{41}", L"A", {"16, {41}"}},
        {"escape at the very end", L"x{41}", L"xA", {"16, {41}"}},
        {"escape in the middle", L"x{41}y", L"xAy", {"16, {41}"}},
        {"adjacent escapes", L"{41}{42}", L"AB", {"16, {41}", "16, {42}"}},
        {"plain brace before an escape", L"{{41}", L"{A", {"16, {41}"}},
        {"escape inside braces", L"{4{41}}", L"{4A}", {"16, {41}"}},
        {"closing brace after an escape", L"{41}}", L"A}", {"16, {41}"}},
        {"produced brace opens nothing", L"{7B}41}", L"{41}", {"16, {7B}"}},
        {"produced digits join nothing", L"{7B}{34}{31}}", L"{41}",
         {"16, {7B}", "16, {34}", "16, {31}"}},
        {"seven digits", L"{1234567}", L"{1234567}", {}},
        {"eight digits", L"{00000041}", L"{00000041}", {}},
        {"seven digits then an escape", L"{1234567{41}", L"{1234567A", {"16, {41}"}},
        {"empty braces", L"{}", L"{}", {}},
        {"non-hex digit", L"{G}", L"{G}", {}},
        {"blank before digits", L"{ 41}", L"{ 41}", {}},
        {"blank after digits", L"{41 }", L"{41 }", {}},
        {"sign", L"{+41}", L"{+41}", {}},
        {"0x prefix", L"{0x41}", L"{0x41}", {}},
        {"U+ prefix", L"{U+41}", L"{U+41}", {}},
        {"missing closing brace", L"{41", L"{41", {}},
        {"right brace first", L"}41{", L"}41{", {}},
        {"mixed case aB", L"{aB}", units({0xAB}), {"16, {aB}"}},
        {"mixed case Ab", L"{Ab}", units({0xAB}), {"16, {Ab}"}},
        {"lower case pair", L"{1f600}", units({0xD83D, 0xDE00}), {"16, {1f600}"}},
        {"leading zeros", L"{0041}", L"A", {"16, {0041}"}},
        {"six digits with leading zeros", L"{00004a}", L"J", {"16, {00004a}"}},
        {"zero removed", L"a{0}b", L"ab", {"16, {0}"}},
        {"six zeros removed", L"{000000}", L"", {"16, {000000}"}},
        {"zero between escapes", L"{41}{0}{42}", L"AB", {"16, {41}", "16, {0}", "16, {42}"}},
        {"lone high surrogate", L"{D800}", units({0xD800}), {"16, {D800}"}},
        {"lone low surrogate", L"{dfff}", units({0xDFFF}), {"16, {dfff}"}},
        {"noncharacter", L"{FFFF}", units({0xFFFF}), {"16, {FFFF}"}},
        {"pair from two escapes", L"{D83D}{DE00}", units({0xD83D, 0xDE00}),
         {"16, {D83D}", "16, {DE00}"}},
        {"supplementary", L"{1F600}", units({0xD83D, 0xDE00}), {"16, {1F600}"}},
        {"first supplementary", L"{10000}", units({0xD800, 0xDC00}), {"16, {10000}"}},
        {"last code point", L"{10FFFF}", units({0xDBFF, 0xDFFF}), {"16, {10FFFF}"}},
        {"past the last code point", L"{110000}", units({0xD800, 0xDC00}), {"16, {110000}"}},
        {"largest value", L"{FFFFFF}", units({0xDBBF, 0xDFFF}), {"16, {FFFFFF}"}},
        {"fullwidth braces", units({0xFF5B, 0x34, 0x31, 0xFF5D}),
         units({0xFF5B, 0x34, 0x31, 0xFF5D}), {}},
        {"fullwidth digits", units({0x7B, 0xFF14, 0xFF11, 0x7D}),
         units({0x7B, 0xFF14, 0xFF11, 0x7D}), {}},
        {"surrounding text kept", units({0x3042, 0x7B, 0x33, 0x30, 0x34, 0x34, 0x7D, 0xD83D, 0xDE00}),
         units({0x3042, 0x3044, 0xD83D, 0xDE00}), {"16, {3044}"}},
    };

    for (const EscapeCase& c : cases) {
        // These names only label failures, so they may contain spaces. EXPECT lets the loop go on
        // to the next row after a mismatch.
        SCOPED_TRACE(c.name);
        const Expansion expansion = expand_capturing_trace(c.text);
        EXPECT_EQ(hex_units(expansion.result), hex_units(c.result));
        EXPECT_EQ(expansion.trace, c.trace);
    }
}

// Every value must come back out of the units it is encoded into, whatever
// the case and the leading zeros of its digits.
TEST(CodepointEscapes, DecodeRoundTrips)
{
    std::vector<unsigned> values = {1, 0x7F, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF,
                                    0x10000, 0x103FF, 0x10400, 0xFFFFF, 0x100000, 0x10FFFF};
    // The step is 15 short of 0x400, so between supplementary values the low surrogate moves down
    // by 15 and the high one usually up by 1. Zero stays out: its escape expands to nothing, which
    // leaves no unit to read back.
    for (unsigned value = 1; value <= 0x10FFFF; value += 0x3F1)
        values.push_back(value);

    for (unsigned value : values) {
        // Both cases, with and without padding to six digits: 0x7F gives {7F}, {7f}, {00007F} and
        // {00007f}.
        for (const char* format : {"{%X}", "{%x}", "{%06X}", "{%06x}"}) {
            char escape[16];
            std::snprintf(escape, sizeof escape, format, value);
            SCOPED_TRACE(escape);
            const std::wstring replacement = decode_escape(widen(escape));
            // Surrogate values such as 0xD800 take this branch too and must come back as that
            // single unit.
            if (value < 0x10000) {
                ASSERT_EQ(replacement.size(), 1u);
                EXPECT_EQ(static_cast<unsigned>(replacement[0]), value);
            } else {
                // A pair is required with 32-bit wchar_t as well. ASSERT, because both units are
                // indexed next.
                ASSERT_EQ(replacement.size(), 2u);
                const unsigned high = static_cast<unsigned>(replacement[0]);
                const unsigned low = static_cast<unsigned>(replacement[1]);
                ASSERT_GE(high, 0xD800u);
                ASSERT_LE(high, 0xDBFFu);
                ASSERT_GE(low, 0xDC00u);
                ASSERT_LE(low, 0xDFFFu);
                // Undoes the split: 0x10400 arrives as D801 DC00, and 0x10000 + (1 << 10) + 0 is
                // 0x10400 again. Without the range checks above, the unsigned subtractions could
                // wrap.
                EXPECT_EQ(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00), value);
            }
        }
    }
}

// Six digits reach past 0x10FFFF: the pair then stands for the value folded
// back into the supplementary planes.
TEST(CodepointEscapes, DecodeFoldsValuesPastTheLastCodePoint)
{
    // 0x110000 is the first value whose offset from 0x10000 needs 21 bits. The remainder expected
    // below is then 0, so it reads back as 0x10000.
    for (unsigned value = 0x110000; value <= 0xFFFFFF; value += 0x1357) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "{%X}", value);
        SCOPED_TRACE(escape);
        const std::wstring replacement = decode_escape(widen(escape));
        ASSERT_EQ(replacement.size(), 2u);
        const unsigned high = static_cast<unsigned>(replacement[0]);
        const unsigned low = static_cast<unsigned>(replacement[1]);
        ASSERT_GE(high, 0xD800u);
        ASSERT_LE(high, 0xDBFFu);
        ASSERT_GE(low, 0xDC00u);
        ASSERT_LE(low, 0xDFFFu);
        EXPECT_EQ(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00),
                  0x10000 + (value - 0x10000) % 0x100000);
    }
}

// The longest text the entry point passes, full of escapes of every kind.
TEST(CodepointEscapes, LongTextWithManyEscapes)
{
    struct Piece {
        std::wstring text;
        std::wstring result;
        const char* trace;
    };
    // No piece leaves a brace open, so an escape never spans two pieces and the expected results
    // can simply be joined. A new piece must keep to this.
    const Piece pieces[] = {
        {L"{41}", L"A", "16, {41}"},
        {L"x", L"x", nullptr},
        {L"{1F600}", units({0xD83D, 0xDE00}), "16, {1F600}"},
        {L"{0}", L"", "16, {0}"},
        {L"{7B}", L"{", "16, {7B}"},
        {units({0x3042}), units({0x3042}), nullptr},
        {L"{1234567}", L"{1234567}", nullptr},
        {L"{d800}", units({0xD800}), "16, {d800}"},
        {L"}", L"}", nullptr},
    };
    constexpr std::size_t TEXT_LENGTH = 4095;

    std::wstring text;
    std::wstring expected;
    std::vector<std::string> expected_trace;
    for (std::size_t i = 0;; ++i) {
        const Piece& piece = pieces[i % (sizeof pieces / sizeof pieces[0])];
        // One round of pieces is 36 units: 113 rounds make 4068, six more pieces 4088, and the 9
        // units of {1234567} would pass 4095. The remaining 7 are padded below.
        if (text.size() + piece.text.size() > TEXT_LENGTH)
            break;
        text += piece.text;
        expected += piece.result;
        if (piece.trace)
            expected_trace.push_back(piece.trace);
    }
    // Pad with plain text that ends in something escape-like but unmatched.
    while (text.size() < TEXT_LENGTH) {
        text += L'{';
        expected += L'{';
    }
    ASSERT_EQ(text.size(), TEXT_LENGTH);

    const Expansion expansion = expand_capturing_trace(text);
    EXPECT_EQ(hex_units(expansion.result), hex_units(expected));
    EXPECT_EQ(expansion.trace, expected_trace);
}

TEST(CodepointEscapes, TextWithoutBraceWritesNoTrace)
{
    std::wstring text;
    // Hex digits, a closing brace and fullwidth lookalikes, but no 0x7B, so nothing may match.
    while (text.size() < 4095)
        text += units({0x41, 0x46, 0x30, 0x7D, 0x3042, 0xFF5B, 0xFF10, 0xFF5D, 0xD83D, 0xDE00});
    // Blocks of ten units overshoot to 4100, so the text is cut back.
    text.resize(4095);

    const Expansion expansion = expand_capturing_trace(text);
    EXPECT_EQ(hex_units(expansion.result), hex_units(text));
    EXPECT_TRUE(expansion.trace.empty());
}

} // namespace
