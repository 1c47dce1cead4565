// The conversion buffer always holds a terminated prefix of the text, also
// when the text does not fit and the conversion writes no terminator; the
// buffer starts out with what an earlier call could have left.
#include "module/to_utf16_cp932.h"

#include <gtest/gtest.h>

#include <ostream>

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

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToUtf16Cp932 : public testing::TestWithParam<ConversionCase> {};

TEST_P(ToUtf16Cp932, TerminatedPrefix)
{
    const ConversionCase& c = GetParam();
    WideBuffer buffer;
    for (WCHAR& unit : buffer)
        unit = 0xBEEF; // what an earlier call could have left

    to_utf16_cp932(c.source.c_str(), buffer);

    const std::size_t length = c.expected.size();
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(static_cast<char16_t>(buffer[i]), c.expected[i]) << "unit " << i;
    EXPECT_EQ(buffer[length], 0) << "terminator after " << length << " units";
    EXPECT_EQ(buffer[WIDE_BUFFER_UNITS - 1], 0);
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
