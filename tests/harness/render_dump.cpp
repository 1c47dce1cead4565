// render_dump: draws a fixed table of runs through render_text, whole and in
// bands, and prints one line per call: the case and a hash of its results and
// every output byte. Two builds of the rasteriser draw alike when their lines
// are the same (diff the outputs). usage: render_dump [OUTPUT]
#include "render/render_text.h"

#include "bench/workload_texts.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Face {
    const char* name;
    std::vector<std::string> texts; // UTF-8
};

std::wstring utf16(const std::string& utf8)
{
    std::wstring units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units += static_cast<wchar_t>(0xD800 + (cp >> 10));
            units += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units += static_cast<wchar_t>(cp);
        }
    }
    return units;
}

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

struct Dump {
    lua_State* L;
    std::FILE* out;
    long calls = 0;

    void draw(const std::string& label, const std::wstring& text, const wchar_t* face,
              const DrawParams& p, std::int32_t band_columns)
    {
        const int top = lua_gettop(L);
        const DrawResult r = band_columns > 0
                                 ? render_text_in_bands(L, text.c_str(), face, p, band_columns)
                                 : render_text(L, text.c_str(), face, p);
        std::uint64_t h = 14695981039346656037ULL;
        const std::int32_t head[4] = {r.width, r.height, r.origin_x, r.reserved};
        h = fnv(h, head, sizeof head);
        if (r.width >= 1 && lua_gettop(L) > top) {
            const void* bytes = lua_touserdata(L, -1);
            h = fnv(h, bytes, lua_objlen(L, -1));
        }
        lua_settop(L, top);
        std::fprintf(out, "%s|%d|%06X|%d|%d|%d|%d|%d|b%d\t%dx%d %d %016llx\n", label.c_str(),
                     p.height, static_cast<unsigned>(p.color), p.spacing, p.weight, p.italic,
                     p.underline, p.strikeout, band_columns, r.width, r.height, r.origin_x,
                     static_cast<unsigned long long>(h));
        if (++calls % 64 == 0)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out)
        return 1;
    std::unique_ptr<lua_State, void (*)(lua_State*)> state{luaL_newstate(), lua_close};
    Dump dump{state.get(), out};

    const std::string arabic = "\u0645\u0631\u062d\u0628\u0627 \u0627\u0644\u0633\u0644\u0627\u0645";
    const std::string hebrew = "abc \u05e9\u05dc\u05d5\u05dd (12) def";
    const std::string emoji = "A\U0001F600b\u2764\uFE0F\U0001F44D\U0001F3FD";
    const std::string kana = "\u3042\u3044\u3046\u30e9\u30fc\u30e1\u30f3\u3001\u3002\u300c\u300d\u3041\u3083";
    const std::vector<Face> faces = {
        {"DejaVu Sans", {"Hello, World", "Ag fi ffl AV To 0123", arabic, hebrew, emoji}},
        {"DejaVu Serif", {"Hello, World", "Wavy jig"}},
        {"Liberation Sans", {"Hello, World!", "Ag 12"}},
        {"Noto Sans CJK JP", {"\u6c38", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", kana, "Ag\u65e5\u672c"}},
        {"IPAGothic", {"\u65e5\u672c\u8a9e", kana, "Ab 01"}},
        {"MS Mincho", {"\u6c38\u3042"}},
        {"@Noto Sans CJK JP", {kana, "Ab\u65e5\u672c\u201c\u201d", "\u2015\u2026\uff1d"}},
        {"@IPAGothic", {kana, "Ag\u65e5\u672c\uff71\uff72"}},
        {"@MS Gothic", {"\u3042\u3001\u3044\u3002"}},
    };
    const int heights[] = {-9, -12, 12, 16, -24, 32, 48, -64, 100, 0};
    const std::int32_t colours[] = {0x000000, 0xFFFFFF, 0x336699, 0x808080,
                                    0x00FF00, 0xC03020, 0x7F7F7F, 0x0000FF};
    struct Style {
        std::int32_t weight, italic, underline, strikeout, spacing;
    };
    const Style styles[] = {{400, 0, 0, 0, 0}, {700, 0, 0, 0, 0},  {400, 1, 0, 0, 0},
                            {400, 0, 1, 0, 0}, {400, 0, 0, 1, 0},  {900, 1, 1, 1, 0},
                            {400, 0, 0, 0, 5}, {600, 0, 0, 0, -7}, {400, 1, 1, 0, 3}};
    for (const Face& face : faces) {
        const std::wstring name = utf16(face.name);
        for (std::size_t t = 0; t < face.texts.size(); ++t) {
            const std::wstring text = utf16(face.texts[t]);
            const std::string label = std::string(face.name) + "#" + std::to_string(t);
            for (int h = 0; h < 10; ++h) {
                for (int c = 0; c < 8; ++c) {
                    const DrawParams p{heights[h], colours[c], 0, 400, 0, 0, 0};
                    dump.draw(label, text, name.c_str(), p, 0);
                }
                for (std::size_t s = 0; s < sizeof styles / sizeof *styles; ++s) {
                    const Style& st = styles[s];
                    const DrawParams p{heights[h], colours[(h + s) % 8], st.spacing, st.weight,
                                       st.italic, st.underline, st.strikeout};
                    dump.draw(label, text, name.c_str(), p, 0);
                    // Bands that cut glyphs: a few columns, and wider.
                    dump.draw(label, text, name.c_str(), p, 5 + static_cast<int>(s));
                    dump.draw(label, text, name.c_str(), p, 61);
                }
            }
        }
    }
    // The benchmark's runs, and the long ones at other sizes and in bands.
    for (const WorkloadText& w : workload_texts()) {
        const std::wstring text = utf16(w.utf8);
        const std::wstring name = utf16(w.family);
        for (std::int32_t colour : colours) {
            dump.draw(w.name, text, name.c_str(), {w.height, colour, 0, 400, 0, 0, 0}, 0);
        }
        dump.draw(w.name, text, name.c_str(), {w.height, 0x336699, 0, 700, 1, 1, 1}, 0);
        dump.draw(w.name, text, name.c_str(), {w.height, 0x336699, 2, 400, 0, 1, 0}, 997);
        dump.draw(w.name, text, name.c_str(), {-w.height, 0x204080, 0, 400, 1, 0, 1}, 4093);
    }
    if (out != stdout)
        std::fclose(out);
    std::fprintf(stderr, "render_dump: %ld calls\n", dump.calls);
    return 0;
}
