#include "text/codepoint_escapes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <regex>

#if defined(_WIN32)
#include <iostream>
#endif

namespace {

// A literal brace, one to six hex digits, a literal brace; no groups.
constexpr wchar_t ESCAPE_PATTERN[] = L"\\{[A-Fa-f0-9]{1,6}\\}";
static_assert(sizeof ESCAPE_PATTERN / sizeof ESCAPE_PATTERN[0] == 20 + 1,
              "the escape pattern is 20 units");

using Units = std::wstring::const_iterator;

#if defined(_WIN32)
// wcout goes to stdout one character at a time: holding the stream's lock
// (msvcrt's locks nest) keeps a line whole when calls on several threads
// write at once.
struct LockedStdout {
    LockedStdout() { _lock_file(stdout); }
    ~LockedStdout() { _unlock_file(stdout); }
    LockedStdout(const LockedStdout&) = delete;
    LockedStdout& operator=(const LockedStdout&) = delete;
};
#endif

// Writes "16, <escape>\n" and flushes; a failed write is dropped.
void write_trace_line(Units first, Units last)
{
#if defined(_WIN32)
    const LockedStdout locked;
    std::wcout << L"16, ";
    std::wcout.write(&*first, last - first);
    std::wcout << L'\n';
    std::wcout.flush();
#else
    // glibc binds stdout to one orientation and Lua's print writes bytes,
    // so the (all-ASCII) line goes out as bytes here, in one fwrite: whole
    // when calls on several threads write at once.
    char line[4 + 8 + 1] = {'1', '6', ',', ' '}; // an escape is at most 8 units
    std::size_t length = 4;
    for (Units unit = first; unit != last && length < sizeof line - 1; ++unit)
        line[length++] = static_cast<char>(*unit);
    line[length++] = '\n';
    std::fwrite(line, 1, length, stdout);
    std::fflush(stdout);
#endif
}

// Digit value of a hex digit unit, or -1 for any other unit.
int hex_digit_value(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9')
        return static_cast<int>(unit - 0x30);
    if (unit >= L'A' && unit <= L'F')
        return static_cast<int>(unit - 0x37);
    if (unit >= L'a' && unit <= L'f')
        return static_cast<int>(unit - 0x57);
    return -1;
}

} // namespace

std::wstring decode_escape(const std::wstring& escape)
{
    // Unsigned, so that a longer run of digits than a match can hold wraps
    // instead of overflowing.
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < escape.size(); ++i) {
        const int digit = hex_digit_value(escape[i]);
        if (digit >= 0)
            value = value * 16 + static_cast<std::uint32_t>(digit);
    }

    if (value == 0)
        return {};
    if (value < 0x10000)
        return std::wstring(1, static_cast<wchar_t>(value));
    // Values past 0x10FFFF keep only bits 10..19 in the high unit.
    const std::uint32_t offset = value - 0x10000;
    return std::wstring{static_cast<wchar_t>(0xD800 | ((offset >> 10) & 0x3FF)),
                        static_cast<wchar_t>(0xDC00 | (value & 0x3FF))};
}

std::wstring expand_codepoint_escapes(std::wstring text)
{
    if (text.find(L'{') == std::wstring::npos)
        return text;

    const std::wregex pattern(ESCAPE_PATTERN, std::regex_constants::ECMAScript);
    std::wstring result;
    result.reserve(text.size());

    // Every match starts with a left brace, so the expression is tried only
    // at braces, anchored there: the leftmost match is the first brace that
    // matches. The next try starts after the match, so a replacement is never
    // searched again and matches never overlap.
    Units copied_up_to = text.cbegin();
    std::wsmatch match;
    for (std::size_t brace = text.find(L'{'); brace != std::wstring::npos;) {
        const Units start = text.cbegin() + static_cast<std::ptrdiff_t>(brace);
        if (!std::regex_search(start, text.cend(), match, pattern,
                               std::regex_constants::match_continuous)) {
            brace = text.find(L'{', brace + 1);
            continue;
        }
        const auto& escape = match[0];
        write_trace_line(escape.first, escape.second);
        result.append(copied_up_to, escape.first);
        result.append(decode_escape(escape.str()));
        copied_up_to = escape.second;
        brace = text.find(L'{', static_cast<std::size_t>(escape.second - text.cbegin()));
    }
    result.append(copied_up_to, text.cend());
    return result;
}
