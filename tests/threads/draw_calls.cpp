#include "tests/threads/draw_calls.h"

#include <iconv.h>

#include <cstdint>
#include <stdexcept>

namespace {

std::string cp932(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP932 converter");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    const std::size_t done = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error("text not in code page 932: " + utf8);
    out.resize(out.size() - to_left);
    return out;
}

// Vertical fonts and Windows names as well: their faces and vertical forms
// are found, kept and released per thread like the others.
const char* const faces[] = {"DejaVu Sans",       "Noto Sans CJK JP", "DejaVu Serif",
                             "IPAGothic",         "Liberation Sans",  "@Noto Sans CJK JP",
                             "@IPAPGothic",       "Arial",            "MS Gothic"};

// Latin, Japanese (in Latin faces too: fallback faces), an emoji escape,
// a variation sequence, controls.
const char* const texts[] = {
    "Hello, World",
    "日本語のテキストを描画します。",
    "Mixed 漢字 and kana かな",
    "{1F600} smile",
    "葛{E0100}城",
    "tab\there",
    "ｶﾀｶﾅ and ＡＢＣ",
    "The quick brown fox jumps over the lazy dog",
};

// The same numbers on every run and every machine.
std::uint32_t next(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

std::vector<DrawCall> draw_calls(std::size_t count)
{
    std::vector<std::string> encoded;
    for (const char* text : texts)
        encoded.push_back(cp932(text));
    std::vector<DrawCall> calls;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        DrawCall c{};
        c.text = encoded[next(state) % encoded.size()];
        c.face = faces[next(state) % (sizeof faces / sizeof faces[0])];
        c.height = 16 + static_cast<int>(next(state) % 31);
        if (i % 7 == 3)
            c.height = -c.height;
        c.color = static_cast<int>(next(state) & 0xFFFFFF);
        c.spacing = static_cast<int>(next(state) % 3);
        if (i % 11 == 5)
            c.spacing = -3;
        c.weight = next(state) % 2 ? 700 : 0;
        c.italic = i % 4 == 0;
        c.strikeout = i % 5 == 2;
        if (i % 13 == 6)
            c.text_is_nil = true;
        if (i % 17 == 8)
            c.text.clear(); // nothing to draw: -3
        calls.push_back(std::move(c));
    }
    return calls;
}
