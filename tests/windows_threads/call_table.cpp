#include "tests/windows_threads/call_table.h"

#include "tests/support/windows/cp932_text.h"

#include <cstdio>

namespace {

struct TableText {
    const char* utf8;
    bool ascii;
};

// Latin and Japanese, half-width kana, a trail byte of 0x5C (表), and code
// point escapes, which also write trace lines.
constexpr TableText TEXTS[] = {
    {"Hello, world", true},
    {"glyphkiln", true},
    {"Ag", true},
    {"WAVE Tj fi ffl", true},
    {"The quick brown fox", true},
    {"A{3042}{1F600}", true},
    {"{47}{4B} {2764}{FE0F}", true},
    {"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF", false},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA1\xA8\xE7\xA4\xBA", false},
    {"\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85 kana", false},
    {"Lua 5.1 \xE3\x81\xA8 GDI", false},
    {"\xE6\x97\xA5\xE6\x9C\xAC{8A9E}", false},
    {"\xEF\xBC\xB7\xEF\xBD\x89\xEF\xBD\x8E\xEF\xBD\x85 \xE5\x85\xA8\xE8\xA7\x92", false},
};

constexpr const char* FACES[] = {
    "DejaVu Sans", "Noto Sans CJK JP", "DejaVu Serif", "IPAGothic", "Liberation Sans",
};

constexpr int NEGATIVE_SPACING = -2;

// xorshift32: the same table for the same seed on every run.
struct Random {
    std::uint32_t state;
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

template <typename T, std::size_t N>
constexpr int count_of(const T (&)[N])
{
    return static_cast<int>(N);
}

void set_text(DrawCall& call, std::size_t i, Random& random)
{
    // The failure paths come round at fixed places, the drawings between.
    if (i % 19 == 5) {
        call.text_kind = TextArgument::nil;
        call.label = "nil";
        call.expected = Expected::no_input;
        return;
    }
    call.text_kind = TextArgument::string;
    call.expected = Expected::drawn;
    if (i % 19 == 11) {
        call.text_kind = TextArgument::table;
        call.label = "{}";
        call.expected = Expected::no_input;
        return;
    }
    if (i % 19 == 16) {
        call.label = "";
        call.expected = Expected::bitmap_failed;
        return;
    }
    const int which = random.below(count_of(TEXTS));
    const TableText& text = TEXTS[which];
    std::size_t characters = 0;
    call.text = utf8_to_cp932(text.utf8, &characters);
    call.label = text.ascii ? std::string(text.utf8)
                            : "<Japanese text " + std::to_string(which) + ", " +
                                  std::to_string(characters) + " characters>";
}

} // namespace

std::vector<DrawCall> call_table(std::uint32_t seed, std::size_t count)
{
    Random random{seed ? seed : 1};
    std::vector<DrawCall> calls(count);
    for (std::size_t i = 0; i < count; ++i) {
        DrawCall& call = calls[i];
        set_text(call, i, random);
        call.face = FACES[random.below(count_of(FACES))];
        call.height = 16 + random.below(31);
        if (i % 10 == 3)
            call.height = -call.height;
        call.color = static_cast<int>(random.next() & 0xFFFFFF);
        call.spacing = i % 9 == 8 ? NEGATIVE_SPACING : random.below(3);
        call.weight = random.below(2) ? 700 : 0;
        call.italic = i % 4 == 3;
        call.strikeout = random.below(5) == 0;
    }
    return calls;
}

std::string describe(const DrawCall& call)
{
    std::string text = call.label;
    if (call.text_kind == TextArgument::string)
        text = "\"" + text + "\"";
    char line[256];
    std::snprintf(line, sizeof line, "drawtextcalcalpha(%s, \"%s\", %d, 0x%06X, %d, %d, %d, %d)",
                  text.c_str(), call.face.c_str(), call.height, static_cast<unsigned>(call.color),
                  call.spacing, call.weight, call.italic, call.strikeout);
    return line;
}
