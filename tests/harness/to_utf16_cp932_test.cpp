// The conversion buffer always holds a terminated prefix of the text, also
// when the text does not fit and the conversion writes no terminator.
#include "module/to_utf16_cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
    const char* name;
    std::string source;
    std::u16string expected;
};

std::u16string repeated(char16_t unit, std::size_t count)
{
    return std::u16string(count, unit);
}

class ToUtf16Cp932 : public testing::TestWithParam<ConversionCase> {};

TEST_P(ToUtf16Cp932, TerminatedPrefixAndNothingStale)
{
    const ConversionCase& c = GetParam();
    WideBuffer buffer;
    for (WCHAR& unit : buffer)
        unit = 0xBEEF; // what an earlier call could have left

    to_utf16_cp932(c.source.c_str(), buffer);

    const std::size_t length = c.expected.size();
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(static_cast<char16_t>(buffer[i]), c.expected[i]) << "unit " << i;
    for (std::size_t i = length; i < WIDE_BUFFER_UNITS; ++i)
        ASSERT_EQ(buffer[i], 0) << "unit " << i << " after the text";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToUtf16Cp932,
    testing::Values(
        ConversionCase{"Empty", "", u""},
        ConversionCase{"Ascii", "Ag{41}", u"Ag{41}"},
        ConversionCase{"DoubleByte", "\x93\xfa\x96\x7b", u"\u65e5\u672c"},
        ConversionCase{"HalfWidthKatakana", "\xb1", u"\uff71"},
        // 4079 units and the terminator are exactly the conversion's limit.
        ConversionCase{"FitsExactly", std::string(4079, 'A'), repeated(u'A', 4079)},
        ConversionCase{"OneUnitTooLong", std::string(4080, 'A'), repeated(u'A', 4080)},
        ConversionCase{"FarTooLong", std::string(9000, 'A'), repeated(u'A', 4080)},
        ConversionCase{"DoubleByteTooLong", [] {
                           std::string s;
                           for (int i = 0; i < 5000; ++i)
                               s += "\x82\xa0";
                           return s;
                       }(),
                       repeated(u'\u3042', 4080)}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

} // namespace
