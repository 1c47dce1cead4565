-- Draws a fixed table of texts, faces and arguments and writes each call's
-- results and buffer to a file, so that the native build and the DLL under
-- Wine can be compared byte for byte (drawing_crosscheck_compare.lua).
-- Only texts without surrogate pairs and without characters the face lacks:
-- there the native layer does more than Wine's GDI, on purpose.
-- usage: drawing_crosscheck.lua <module search pattern> <probe search pattern> <output file>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local output = assert(arg[3], "usage: drawing_crosscheck.lua MODULE PROBE OUTPUT")

local LATIN_FACES = { "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans",
                      "Liberation Serif" }
local CJK_FACES = { "Noto Sans CJK JP", "IPAGothic" }
local LATIN_TEXTS = { "Ag", "Hello, World!", "fi ffl AV To", "0123456789", "{57}ide {7B}41}" }
-- 日本語のテキスト, ｱｲｳ, and Latin through a CJK face
local CJK_TEXTS = { "\147\250\150\123\140\234\130\204\131\101\131\76\131\88\131\103",
                    "\177\178\179", "Ag 12" }

-- height, color, spacing, weight, italic, strikeout
local VARIANTS = {
    { -48, 0x000000, 0, 400, 0, 0 },
    { 48, 0xFFFFFF, 0, 400, 0, 0 },
    { -12, 0x336699, 0, 400, 0, 0 },
    { 12, 0x808080, 0, 400, 0, 0 },
    { 0, 0x00FF00, 0, 0, 0, 0 },
    { -9, 0x000000, 0, 400, 0, 0 },
    { 16, 0xC03020, 0, 400, 0, 0 },
    { -30, 0x000000, 5, 400, 0, 0 },
    { -30, 0x000000, -40, 400, 0, 0 },
    { -30, 0x102030, 0, 700, 0, 0 },
    { -30, 0x000000, 0, 900, 1, 0 },
    { -30, 0x7F7F7F, 0, 400, 1, 0 },
    { 40, 0x000000, 0, 400, 0, 1 },
    { -100, 0x204080, 2, 600, 1, 1 },
}

local cases = {}
local function add(text, face)
    for _, v in ipairs(VARIANTS) do
        cases[#cases + 1] = { text, face, v[1], v[2], v[3], v[4], v[5], v[6] }
    end
end
for _, face in ipairs(LATIN_FACES) do
    for _, text in ipairs(LATIN_TEXTS) do add(text, face) end
end
for _, face in ipairs(CJK_FACES) do
    for _, text in ipairs(CJK_TEXTS) do add(text, face) end
end
-- Vertical fonts: kana, kanji, the long vowel mark, brackets, 、。, small
-- kana turned in their vertical forms; Latin, digits and half-width katakana
-- upright. "@MS Gothic" is IPAGothic in both builds (Wine: the vertical
-- face for a name it lacks; native: the alias). The supplementary-plane
-- kanji is left out: Wine's GDI draws two boxes for it, Windows and the
-- native build one turned character (tests/platform/vertical/vertical_test.cpp).
local VERTICAL_FACES = { "@IPAGothic", "@Noto Sans CJK JP", "@IPAPGothic", "@MS Gothic" }
-- あいう, 日本語, ラーメン, 「」『』（）, あ、い。, ぁぃゃっ, Ab, 0123, ｱｲｳ, Ag日本
local VERTICAL_TEXTS = { "\130\160\130\162\130\164", "\147\250\150\123\140\234",
                         "\131\137\129\91\131\129\131\147",
                         "\129\117\129\118\129\119\129\120\129\105\129\106",
                         "\130\160\129\65\130\162\129\66",
                         "\130\159\130\161\130\225\130\193", "Ab", "0123", "\177\178\179",
                         "\65\103\147\250\150\123" }
local VERTICAL_VARIANTS = {
    { -32, 0x000000, 0, 400, 0, 0 },
    { 48, 0xFFFFFF, 0, 400, 0, 0 },
    { -12, 0x336699, 0, 400, 0, 0 },
    { 16, 0xC03020, 0, 400, 0, 0 },
    { 0, 0x00FF00, 0, 0, 0, 0 },
    { -30, 0x000000, 5, 400, 0, 0 },
    { -30, 0x000000, -40, 400, 0, 0 },
    { -30, 0x7F7F7F, 0, 400, 1, 0 },
    { 40, 0x0000FF, 0, 400, 0, 1 },
    { -30, 0x102030, 0, 700, 0, 0 },
    { -100, 0x204080, 2, 600, 1, 1 },
}
for _, face in ipairs(VERTICAL_FACES) do
    for _, text in ipairs(VERTICAL_TEXTS) do
        for _, v in ipairs(VERTICAL_VARIANTS) do
            cases[#cases + 1] = { text, face, v[1], v[2], v[3], v[4], v[5], v[6] }
        end
    end
end
-- Characters that turn only in a vertical form of the face, whatever their
-- orientation in Unicode: “”‘’￣＿－ (the forms reach past the ascent and
-- descent and are cut there), ：；―‐…‥＝→ (IPAGothic has no form for ：;
-- Noto Sans CJK JP's vrt2 none for ：；, which stay upright).
local FORM_TEXTS = { "\129\103\129\104\129\101\129\102\129\80\129\81\129\124",
                     "\129\70\129\71\129\92\129\93\129\99\129\100\129\129\129\168" }
for _, face in ipairs({ "@IPAGothic", "@IPAPGothic", "@Noto Sans CJK JP" }) do
    for _, text in ipairs(FORM_TEXTS) do
        for _, v in ipairs(VERTICAL_VARIANTS) do
            cases[#cases + 1] = { text, face, v[1], v[2], v[3], v[4], v[5], v[6] }
        end
    end
end
-- Synthetic italic where the sizes make it subtle: turned glyphs whose shear
-- of the descent leaves a fraction of a pixel (most sizes), synthetic bold
-- whose centring leaves another, a real bold face (Noto Sans CJK JP), and
-- sizes the gasp table draws bilevel (IPAGothic 9..16 px, Liberation Sans
-- 9..17 px), which an italic face draws in grey.
local ITALIC_VARIANTS = {
    { -13, 0x000000, 0, 400, 1, 0 },
    { -15, 0x336699, 0, 700, 1, 0 },
    { -24, 0x000000, 0, 400, 1, 0 },
    { -24, 0x000000, 0, 700, 1, 0 },
    { -45, 0xC03020, 3, 600, 1, 0 },
    { -71, 0x000000, 0, 900, 1, 1 },
    { 20, 0x7F7F7F, 0, 400, 1, 0 },
    { 64, 0x102030, 0, 700, 1, 0 },
}
for _, face in ipairs({ "@IPAGothic", "@IPAPGothic", "@Noto Sans CJK JP" }) do
    for _, text in ipairs({ VERTICAL_TEXTS[2], VERTICAL_TEXTS[3], VERTICAL_TEXTS[4],
                            VERTICAL_TEXTS[5], VERTICAL_TEXTS[10] }) do
        for _, v in ipairs(ITALIC_VARIANTS) do
            cases[#cases + 1] = { text, face, v[1], v[2], v[3], v[4], v[5], v[6] }
        end
    end
end
for _, face in ipairs({ "IPAGothic", "IPAPGothic" }) do
    for _, h in ipairs({ -9, -12, -16, 12 }) do
        cases[#cases + 1] = { CJK_TEXTS[1], face, h, 0x000000, 0, 400, 1, 0 }
        cases[#cases + 1] = { CJK_TEXTS[3], face, h, 0x336699, 0, 700, 1, 0 }
    end
end
for _, h in ipairs({ -9, -12, -17, 14 }) do
    cases[#cases + 1] = { "Hello, World!", "Liberation Sans", h, 0x000000, 0, 400, 1, 0 }
end
-- Pictures drawn in bands by one build and whole by the other (the DLL's
-- bands begin at 512 KiB, the native build's at 8 MiB): glyphs cut by a
-- band's edge, ink past the advance, lines across every band.
local LONG_LATIN = string.rep("Hello, World! fi ffl AV To 0123456789 ", 4)
local LONG_CJK = string.rep(CJK_TEXTS[1], 12)
cases[#cases + 1] = { string.rep(LONG_LATIN, 3), "DejaVu Sans", -150, 0x102030, -3, 400, 1, 1 }
cases[#cases + 1] = { LONG_LATIN, "DejaVu Sans", -48, 0x336699, 0, 400, 1, 1 }
cases[#cases + 1] = { LONG_LATIN, "DejaVu Serif", -30, 0x000000, -6, 700, 1, 0 }
cases[#cases + 1] = { LONG_LATIN, "Liberation Sans", 40, 0xC03020, 9, 400, 0, 1 }
cases[#cases + 1] = { LONG_CJK, "Noto Sans CJK JP", 48, 0x204080, 0, 400, 0, 0 }
-- Every hiragana and katakana at the sizes IPAGothic's gasp table draws
-- bilevel, where GDI renders a glyph into the whole pixels around its
-- outline (a few stroke ends differ from FreeType's own monochrome render).
local function cp932_run(lead, first, last)
    local bytes = {}
    for trail = first, last do
        if trail ~= 0x7F then bytes[#bytes + 1] = string.char(lead, trail) end
    end
    return table.concat(bytes)
end
local KANA = { cp932_run(0x82, 0x9F, 0xC8), cp932_run(0x82, 0xC9, 0xF1),
               cp932_run(0x83, 0x40, 0x6B), cp932_run(0x83, 0x6C, 0x96) }
for _, face in ipairs({ "IPAGothic", "IPAPGothic" }) do
    for _, text in ipairs(KANA) do
        for _, h in ipairs({ -10, -12, 10, 12, -14, -16 }) do
            cases[#cases + 1] = { text, face, h, 0x000000, 0, 400, 0, 0 }
        end
    end
end
-- Right-to-left and joining runs, which both builds reorder and shape:
-- Arabic words and a sentence, lam-alef, Arabic marks, Arabic-Indic and
-- Persian digits, Hebrew with points, mixed directions with numbers and
-- brackets, bold, strike-out and small sizes. Wine measures joined letters
-- and ligatures unshaped, each character by its own advance, while Windows
-- and the native build measure the shaped glyphs they draw: those cases
-- ("reshaped") give Wine a wider picture, the same drawing and empty columns
-- beyond it. Without spacing only: Wine applies per-unit advances to the
-- glyphs in visual order, Windows to their characters
-- (tests/compare/shaping_probe.cpp).
local COMPLEX_TEXTS = {
    { "{645}{631}{62D}{628}{627}", true },
    { "{627}{644}{633}{644}{627}{645} {639}{644}{64A}{643}{645}", true },
    { "{644}{627} {644}{623}", true },
    { "{628}{650}{633}{652}{645}{650}", true },
    { "{660}{661}{662}{663}{664}{665}{666}{667}{668}{669}", false },
    { "{6F0}{6F1}{6F2}{6F3}{6F4}{6F5}{6F6}{6F7}{6F8}{6F9}", false },
    { "{628} {6F1}{6F2}{6F3} {628}", false },
    { "{645}{631}{62D}{628}{627} 123 ({639}{644}{64A})", true },
    { "{5E9}{5DC}{5D5}{5DD}", false },
    { "{5E9}{5C1}{5B8}{5DC}{5D5}{5B9}{5DD}", false },
    { "abc {5E9}{5DC}{5D5}{5DD} def", false },
    { "{5D0}{5D1} (12.5) {5D2}{5D3}!", false },
    { "Page 12 {5E2}{5DE}{5D5}{5D3} 3 [{5D0}]", false },
}
local COMPLEX_VARIANTS = {
    { -32, 0x000000, 0, 400, 0, 0 },
    { 48, 0xFFFFFF, 0, 400, 0, 0 },
    { -12, 0x336699, 0, 400, 0, 0 },
    { 12, 0x808080, 0, 400, 0, 0 },
    { -9, 0x000000, 0, 400, 0, 0 },
    { -30, 0x102030, 0, 700, 0, 0 },
    { 40, 0x0000FF, 0, 400, 0, 1 },
    { -64, 0x204080, 0, 600, 0, 1 },
}
for _, face in ipairs({ "DejaVu Sans", "DejaVu Sans Condensed" }) do
    for _, t in ipairs(COMPLEX_TEXTS) do
        for _, v in ipairs(COMPLEX_VARIANTS) do
            cases[#cases + 1] = { t[1], face, v[1], v[2], v[3], v[4], v[5], v[6],
                                  reshaped = t[2] }
        end
    end
end
-- The statuses as well.
cases[#cases + 1] = { "", "DejaVu Sans", -48, 0, 0, 400, 0, 0 }
cases[#cases + 1] = { "MM", "DejaVu Sans", -48, 0, -2 ^ 30, 400, 0, 0 }

local function escape(s) return (s:gsub("[^%w%p ]", function(c) return ("\\%d"):format(c:byte()) end)) end

local file = assert(io.open(output, "wb"))
for _, c in ipairs(cases) do
    local r = support.draw(c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8])
    local bytes = r.bytes or ""
    -- One header line per case, then its buffer.
    file:write(string.format("%s|%s|%d|%d|%d|%d|%d|%d%s\t%d %d %d %d %d\n", escape(c[1]), c[2], c[3],
                             c[4], c[5], c[6], c[7], c[8], c.reshaped and "|reshaped" or "",
                             r.width, r.height, r.origin_x, r.reserved, #bytes))
    file:write(bytes)
end
file:close()
print(string.format("drawing_crosscheck: %d cases written to %s", #cases, output))
