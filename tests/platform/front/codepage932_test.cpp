// Code page 932 conversion: characters as Windows converts them, bytes that
// iconv refuses, the output limit and the query mode.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD ERROR_INVALID_PARAMETER_CODE = 87;
constexpr DWORD ERROR_INVALID_FLAGS_CODE = 1004;
constexpr WCHAR SENTINEL = 0xBEEF;

std::string hex_units(const std::vector<std::uint32_t>& units)
{
    std::string text;
    char unit[16];
    for (std::uint32_t u : units) {
        std::snprintf(unit, sizeof unit, "%s%04X", text.empty() ? "" : " ",
                      static_cast<unsigned>(u));
        text += unit;
    }
    return text;
}

struct Conversion {
    int result;
    DWORD error;
    std::vector<WCHAR> buffer;  // sentinel-filled before the call
};

// Leaves a last error that no case expects, so that a stale value cannot pass.
void provoke_other_error(DWORD expected)
{
    WCHAR one[1];
    if (expected == ERROR_INSUFFICIENT_BUFFER)
        MultiByteToWideChar(1252, 0, "A", -1, one, 1);
    else
        MultiByteToWideChar(932, 0, "AB", -1, one, 1);
    ASSERT_NE(GetLastError(), expected);
}

Conversion convert(const std::string& bytes, int length, int limit,
                   std::size_t buffer_units = 64)
{
    Conversion c{0, 0, std::vector<WCHAR>(buffer_units, SENTINEL)};
    c.result = MultiByteToWideChar(932, 0, bytes.c_str(), length, c.buffer.data(), limit);
    c.error = GetLastError();
    return c;
}

std::vector<std::uint32_t> first_units(const Conversion& c, std::size_t count)
{
    return std::vector<std::uint32_t>(c.buffer.begin(), c.buffer.begin() + count);
}

std::size_t untouched_from(const Conversion& c)
{
    std::size_t end = c.buffer.size();
    while (end > 0 && c.buffer[end - 1] == SENTINEL)
        --end;
    return end;
}

struct CharacterCase {
    const char* name;
    std::string bytes;
    int length;  // -1: terminated; otherwise the explicit byte count
    std::vector<std::uint32_t> expected;  // terminator included for -1
};

std::string case_name(const testing::TestParamInfo<CharacterCase>& info)
{
    return info.param.name;
}

class Codepage932Characters : public testing::TestWithParam<CharacterCase> {};

TEST_P(Codepage932Characters, ConvertsAsWindows)
{
    const CharacterCase& c = GetParam();
    const Conversion got = convert(c.bytes, c.length, 32);
    EXPECT_EQ(got.result, static_cast<int>(c.expected.size()));
    EXPECT_EQ(hex_units(first_units(got, c.expected.size())), hex_units(c.expected));
    EXPECT_EQ(untouched_from(got), c.expected.size()) << "units written past the result";
}

// Where code page 932 differs from plain Shift_JIS, and where iconv agrees
// with Windows.
INSTANTIATE_TEST_SUITE_P(
    Mapping, Codepage932Characters,
    testing::Values(
        CharacterCase{"backslash_stays_ascii", "\x5C", -1, {0x005C, 0}},
        CharacterCase{"tilde_stays_ascii", "\x7E", -1, {0x007E, 0}},
        CharacterCase{"halfwidth_katakana_first", "\xA1", -1, {0xFF61, 0}},
        CharacterCase{"halfwidth_katakana_last", "\xDF", -1, {0xFF9F, 0}},
        CharacterCase{"user_defined_first", "\xF0\x40", -1, {0xE000, 0}},
        CharacterCase{"user_defined_last", "\xF9\xFC", -1, {0xE757, 0}},
        CharacterCase{"wave_dash_is_fullwidth_tilde", "\x81\x60", -1, {0xFF5E, 0}},
        CharacterCase{"fullwidth_reverse_solidus", "\x81\x5F", -1, {0xFF3C, 0}},
        CharacterCase{"nec_circled_one", "\x87\x40", -1, {0x2460, 0}},
        CharacterCase{"ibm_extension", "\xFA\x40", -1, {0x2170, 0}},
        CharacterCase{"middle_dot_itself", "\x81\x45", -1, {0x30FB, 0}},
        CharacterCase{"empty", "", -1, {0}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    JapaneseText, Codepage932Characters,
    testing::Values(
        CharacterCase{"hiragana", "\x82\xA0\x82\xA2\x82\xA4", -1, {0x3042, 0x3044, 0x3046, 0}},
        CharacterCase{"katakana", "\x83\x4A\x83\x5E\x83\x4A\x83\x69", -1,
                      {0x30AB, 0x30BF, 0x30AB, 0x30CA, 0}},
        CharacterCase{"kanji", "\x93\xFA\x96\x7B\x8C\xEA", -1, {0x65E5, 0x672C, 0x8A9E, 0}},
        CharacterCase{"mixed_widths", "A\xB1\x8A\xBF\x8E\x9A.", -1,
                      {0x0041, 0xFF71, 0x6F22, 0x5B57, 0x002E, 0}}),
    case_name);

// Bytes iconv refuses: Windows substitutes and carries on.
INSTANTIATE_TEST_SUITE_P(
    RefusedBytes, Codepage932Characters,
    testing::Values(
        CharacterCase{"single_80", "\x80", -1, {0x0080, 0}},
        CharacterCase{"single_A0", "\xA0", -1, {0xF8F0, 0}},
        CharacterCase{"single_FD", "\xFD", -1, {0xF8F1, 0}},
        CharacterCase{"single_FE", "\xFE", -1, {0xF8F2, 0}},
        CharacterCase{"single_FF", "\xFF", -1, {0xF8F3, 0}},
        CharacterCase{"bad_trail_swallows_space", "\x82\x20", -1, {0x30FB, 0}},
        CharacterCase{"bad_trail_then_more", "\x82\x20\x41", -1, {0x30FB, 0x0041, 0}},
        CharacterCase{"unassigned_8540", "\x85\x40", -1, {0x30FB, 0}},
        CharacterCase{"unassigned_8241", "\x82\x41", -1, {0x30FB, 0}},
        CharacterCase{"unassigned_then_lead", "\x85\x81\x82\xA0", -1, {0x30FB, 0x3042, 0}},
        CharacterCase{"lead_before_terminator", "\x82", -1, {0x30FB, 0}},
        CharacterCase{"text_then_lead_before_terminator", "A\x82", -1, {0x0041, 0x30FB, 0}},
        CharacterCase{"refused_inside_valid_run", "\x82\xA0\x80\x82\xA2\xFF" "B", -1,
                      {0x3042, 0x0080, 0x3044, 0xF8F3, 0x0042, 0}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    ExplicitLength, Codepage932Characters,
    testing::Values(
        CharacterCase{"no_terminator_added", "AB", 2, {0x0041, 0x0042}},
        CharacterCase{"stops_at_length", "ABC", 1, {0x0041}},
        CharacterCase{"lone_lead_at_end", "\x82", 1, {0x30FB}},
        CharacterCase{"text_then_lone_lead", "A\x82\xA0", 2, {0x0041, 0x30FB}},
        CharacterCase{"zero_after_lead_is_kept", std::string("\x82\x00" "A", 3), 3,
                      {0x30FB, 0x0000, 0x0041}},
        CharacterCase{"zero_byte_is_converted", std::string("A\x00" "B", 3), 3,
                      {0x0041, 0x0000, 0x0042}}),
    case_name);

TEST(Codepage932Range, HalfwidthKatakanaAreConsecutive)
{
    for (int byte = 0xA1; byte <= 0xDF; ++byte) {
        const Conversion got = convert(std::string(1, static_cast<char>(byte)), -1, 4);
        ASSERT_EQ(got.result, 2) << byte;
        EXPECT_EQ(static_cast<std::uint32_t>(got.buffer[0]),
                  static_cast<std::uint32_t>(0xFF61 + (byte - 0xA1)))
            << byte;
    }
}

struct LimitCase {
    const char* name;
    std::string bytes;
    int length;
    int limit;
    int expected_result;  // 0: does not fit
    std::vector<std::uint32_t> expected_units;  // the first `limit` units on overflow
};

std::string limit_name(const testing::TestParamInfo<LimitCase>& info)
{
    return info.param.name;
}

class Codepage932Limit : public testing::TestWithParam<LimitCase> {};

TEST_P(Codepage932Limit, WritesNothingPastTheLimit)
{
    const LimitCase& c = GetParam();
    if (c.expected_result == 0)
        provoke_other_error(ERROR_INSUFFICIENT_BUFFER);
    const Conversion got = convert(c.bytes, c.length, c.limit, 16);
    EXPECT_EQ(got.result, c.expected_result);
    if (c.expected_result == 0) {
        EXPECT_EQ(got.error, ERROR_INSUFFICIENT_BUFFER);
    }
    EXPECT_EQ(hex_units(first_units(got, c.expected_units.size())), hex_units(c.expected_units));
    EXPECT_EQ(untouched_from(got), c.expected_units.size());
}

INSTANTIATE_TEST_SUITE_P(
    Small, Codepage932Limit,
    testing::Values(
        LimitCase{"fits_exactly", "AB", -1, 3, 3, {0x41, 0x42, 0}},
        LimitCase{"terminator_does_not_fit", "AB", -1, 2, 0, {0x41, 0x42}},
        LimitCase{"text_does_not_fit", "ABCD", -1, 2, 0, {0x41, 0x42}},
        LimitCase{"explicit_fits_exactly", "AB", 2, 2, 2, {0x41, 0x42}},
        LimitCase{"refused_byte_does_not_fit", "A\x80", -1, 1, 0, {0x41}},
        LimitCase{"bad_pair_does_not_fit", "A\x82\x20", -1, 1, 0, {0x41}},
        LimitCase{"lone_lead_does_not_fit", "A\x82", 2, 1, 0, {0x41}},
        LimitCase{"after_refused_byte", "\x80" "AB", -1, 2, 0, {0x80, 0x41}},
        LimitCase{"kanji_does_not_fit", "\x93\xFA\x96\x7B", -1, 1, 0, {0x65E5}}),
    limit_name);

// The drawing entry converts into 4080 units, terminator included.
TEST(Codepage932Limit, TextOf4079UnitsAndTerminatorFits4080)
{
    const Conversion got = convert(std::string(4079, 'A'), -1, 4080, 4096);
    EXPECT_EQ(got.result, 4080);
    EXPECT_EQ(got.buffer[4078], L'A');
    EXPECT_EQ(got.buffer[4079], 0);
    EXPECT_EQ(untouched_from(got), 4080u);
}

TEST(Codepage932Limit, TextOf4080UnitsDoesNotFit4080)
{
    provoke_other_error(ERROR_INSUFFICIENT_BUFFER);
    const Conversion got = convert(std::string(4080, 'A'), -1, 4080, 4096);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.error, ERROR_INSUFFICIENT_BUFFER);
    for (std::size_t i = 0; i < 4080; ++i)
        ASSERT_EQ(got.buffer[i], L'A') << i;
    EXPECT_EQ(got.buffer[4080], SENTINEL);
    EXPECT_EQ(untouched_from(got), 4080u);
}

struct QueryCase {
    const char* name;
    std::string bytes;
    int length;
    int expected_count;
};

std::string query_name(const testing::TestParamInfo<QueryCase>& info)
{
    return info.param.name;
}

class Codepage932Query : public testing::TestWithParam<QueryCase> {};

TEST_P(Codepage932Query, CountsWithoutWriting)
{
    const QueryCase& c = GetParam();
    std::vector<WCHAR> buffer(8, SENTINEL);
    EXPECT_EQ(MultiByteToWideChar(932, 0, c.bytes.c_str(), c.length, nullptr, 0),
              c.expected_count);
    EXPECT_EQ(MultiByteToWideChar(932, 0, c.bytes.c_str(), c.length, buffer.data(), 0),
              c.expected_count);
    for (WCHAR unit : buffer)
        EXPECT_EQ(unit, SENTINEL);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Codepage932Query,
    testing::Values(
        QueryCase{"terminated", "AB", -1, 3},
        QueryCase{"explicit", "AB", 2, 2},
        QueryCase{"pairs_and_refused_bytes", "\x82\xA0\x82\x20\x80\x82", -1, 5},
        QueryCase{"longer_than_any_block", std::string(10000, 'A') + "\x82\xA0", -1, 10002},
        QueryCase{"beyond_the_drawing_limit", std::string(5000, '\xA1'), 5000, 5000}),
    query_name);

struct ParameterCase {
    const char* name;
    UINT code_page;
    DWORD flags;
    bool null_source;
    int length;
    bool null_target;
    int limit;
    DWORD expected_error;
};

std::string parameter_name(const testing::TestParamInfo<ParameterCase>& info)
{
    return info.param.name;
}

class Codepage932Parameters : public testing::TestWithParam<ParameterCase> {};

TEST_P(Codepage932Parameters, FailWithoutWriting)
{
    const ParameterCase& c = GetParam();
    provoke_other_error(c.expected_error);
    std::vector<WCHAR> buffer(8, SENTINEL);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, c.flags, c.null_source ? nullptr : "AB",
                                  c.length, c.null_target ? nullptr : buffer.data(), c.limit),
              0);
    EXPECT_EQ(GetLastError(), c.expected_error);
    for (WCHAR unit : buffer)
        EXPECT_EQ(unit, SENTINEL);
}

INSTANTIATE_TEST_SUITE_P(
    Invalid, Codepage932Parameters,
    testing::Values(
        ParameterCase{"other_code_page", 1252, 0, false, -1, false, 8, ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"utf8_code_page", 65001, 0, false, -1, false, 8, ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"null_source", 932, 0, true, -1, false, 8, ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"zero_length", 932, 0, false, 0, false, 8, ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"negative_limit", 932, 0, false, -1, false, -1, ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"null_target_with_limit", 932, 0, false, -1, true, 8,
                      ERROR_INVALID_PARAMETER_CODE},
        ParameterCase{"unknown_flag", 932, 0x100, false, -1, false, 8, ERROR_INVALID_FLAGS_CODE},
        ParameterCase{"invalid_chars_flag_not_provided", 932, 0x8, false, -1, false, 8,
                      ERROR_INVALID_FLAGS_CODE}),
    parameter_name);

TEST(Codepage932Parameters, PrecomposedFlagConvertsAsZero)
{
    WCHAR buffer[4];
    EXPECT_EQ(MultiByteToWideChar(932, 1, "\x82\xA0", -1, buffer, 4), 2);
    EXPECT_EQ(buffer[0], 0x3042);
}

TEST(Codepage932Parameters, AnyNegativeLengthMeansTerminated)
{
    WCHAR buffer[4];
    EXPECT_EQ(MultiByteToWideChar(932, 0, "AB", -2, buffer, 4), 3);
    EXPECT_EQ(buffer[2], 0);
}

// Every single byte and every lead byte with every following byte (0 being
// the terminator), at every limit around the length of its result.
TEST(Codepage932Invariants, NeverPastTheLimitAndTerminatedWhenItFits)
{
    std::vector<std::string> sources;
    for (int first = 0; first < 256; ++first) {
        sources.push_back(std::string(1, static_cast<char>(first)));
        const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
        for (int second = 1; lead && second < 256; ++second)
            sources.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    for (const std::string& source : sources) {
        SCOPED_TRACE(hex_units(std::vector<std::uint32_t>(
            reinterpret_cast<const unsigned char*>(source.data()),
            reinterpret_cast<const unsigned char*>(source.data()) + source.size())));
        const int needed = MultiByteToWideChar(932, 0, source.c_str(), -1, nullptr, 0);
        ASSERT_GE(needed, 1);
        ASSERT_LE(needed, static_cast<int>(source.size()) + 1);

        const Conversion whole = convert(source, -1, 8, 8);
        ASSERT_EQ(whole.result, needed);
        ASSERT_EQ(whole.buffer[needed - 1], 0) << "not terminated";
        for (int i = 0; i + 1 < needed; ++i) {
            EXPECT_NE(whole.buffer[i], 0) << "terminator before the end";
            EXPECT_FALSE(whole.buffer[i] >= 0xD800 && whole.buffer[i] <= 0xDFFF);
        }
        EXPECT_EQ(untouched_from(whole), static_cast<std::size_t>(needed));

        for (int limit = 1; limit < needed; ++limit) {
            const Conversion cut = convert(source, -1, limit, 8);
            ASSERT_EQ(cut.result, 0);
            ASSERT_EQ(cut.error, ERROR_INSUFFICIENT_BUFFER);
            ASSERT_EQ(untouched_from(cut), static_cast<std::size_t>(limit));
            for (int i = 0; i < limit; ++i)
                ASSERT_EQ(cut.buffer[i], whole.buffer[i]);
        }

        const int explicit_count =
            MultiByteToWideChar(932, 0, source.data(), static_cast<int>(source.size()), nullptr, 0);
        if (!source.empty() && source[0] != 0) {
            const Conversion bare = convert(source, static_cast<int>(source.size()), 8, 8);
            ASSERT_EQ(bare.result, explicit_count);
            ASSERT_EQ(bare.result, needed - 1) << "explicit length differs beyond the terminator";
            EXPECT_EQ(untouched_from(bare), static_cast<std::size_t>(bare.result));
            for (int i = 0; i < bare.result; ++i)
                ASSERT_EQ(bare.buffer[i], whole.buffer[i]);
        }
    }
}

// A conversion made just before, of other bytes or of the same ones, must not
// change what the next one gives: the thread keeps the units of its last text.
struct RepeatCase {
    const char* name;
    std::string before;
    int before_length;
    std::string bytes;
    int length;
    int limit;
    int expected_result;
    std::vector<std::uint32_t> expected;  // units written
    DWORD expected_error;                 // checked when the result is 0
};

std::string repeat_name(const testing::TestParamInfo<RepeatCase>& info)
{
    return info.param.name;
}

class Codepage932Repeated : public testing::TestWithParam<RepeatCase> {};

TEST_P(Codepage932Repeated, ConvertsAsAlone)
{
    const RepeatCase& c = GetParam();
    std::vector<WCHAR> before(16, SENTINEL);
    ASSERT_GT(MultiByteToWideChar(932, 0, c.before.c_str(), c.before_length, before.data(), 16),
              0);
    SetLastError(0);
    const Conversion got = convert(c.bytes, c.length, c.limit);
    EXPECT_EQ(got.result, c.expected_result);
    if (c.expected_result == 0) {
        EXPECT_EQ(got.error, c.expected_error);
    }
    EXPECT_EQ(hex_units(first_units(got, c.expected.size())), hex_units(c.expected));
    EXPECT_EQ(untouched_from(got), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    AfterAnother, Codepage932Repeated,
    testing::Values(
        RepeatCase{"SameText", "\x8a\xbf", -1, "\x8a\xbf", -1, 8, 2, {0x6F22, 0}, 0},
        RepeatCase{"SameLengthOtherBytes", "\x82\xa0", -1, "\x82\xa2", -1, 8, 2, {0x3044, 0},
                   0},
        RepeatCase{"PrefixOfTheLast", "\x82\xa0\x82\xa2", 4, "\x82\xa0", 2, 8, 1, {0x3042}, 0},
        RepeatCase{"LastWithoutItsTerminator", "\x82\xa0", -1, "\x82\xa0", 2, 8, 1, {0x3042},
                   0},
        RepeatCase{"LastWithItsTerminator", "\x82\xa0", 2, "\x82\xa0", -1, 8, 2, {0x3042, 0},
                   0},
        RepeatCase{"LongerThanTheLast", "\x82\xa0", 2, "\x82\xa0\x82\xa2", 4, 8, 2,
                   {0x3042, 0x3044}, 0},
        RepeatCase{"SameTextIntoTooFewUnits", "\x82\xa0\x82\xa2", -1, "\x82\xa0\x82\xa2", -1, 2,
                   0, {0x3042, 0x3044}, ERROR_INSUFFICIENT_BUFFER},
        RepeatCase{"SameSubstitutedText", "\x81\x20\xa0", -1, "\x81\x20\xa0", -1, 8, 3,
                   {0x30FB, 0xF8F0, 0}, 0},
        RepeatCase{"AsciiAfterKanji", "\x8a\xbf", 2, "AB", 2, 8, 2, {'A', 'B'}, 0},
        RepeatCase{"KanjiAfterAscii", "AB", 2, "\x8a\xbf", 2, 8, 1, {0x6F22}, 0}),
    repeat_name);

// Counting a text and then converting it, as callers do, and the other way round.
TEST(Codepage932Repeated, QueryAndConversionAgree)
{
    const std::string text = "\x8a\xbf\x8e\x9a";  // 漢字
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(MultiByteToWideChar(932, 0, text.c_str(), -1, nullptr, 0), 3);
        const Conversion got = convert(text, -1, 3);
        EXPECT_EQ(got.result, 3);
        EXPECT_EQ(hex_units(first_units(got, 3)), hex_units({0x6F22, 0x5B57, 0}));
        EXPECT_EQ(untouched_from(got), 3u);
    }
}

} // namespace
