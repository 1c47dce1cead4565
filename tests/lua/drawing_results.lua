-- drawtextcalcalpha's five results: success, each status, argument coercion.
-- usage: drawing_results.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, draw, plain = support.check, support.draw, support.plain
local probe = support.probe
local LATIN, CJK = support.LATIN, support.CJK

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("success", function()
    local r = plain("Ag")
    support.check_success(r, "Ag")
    check(r.origin_x == 0, "origin 0 without spacing, got %d", r.origin_x)
    -- Each character by its own advance: the run is as wide as its parts.
    check(r.width == plain("A").width + plain("g").width, "width is the sum of advances")
    -- Font heights reach font creation unchanged: cell height vs character height.
    check(r.height == 56, "height -48 gives a 56-pixel cell, got %d", r.height)
    check(plain("Ag", LATIN, 48).height == 48, "height 48 gives a 48-pixel cell")
end)

case("missing text or face gives STATUS_NO_INPUT", function()
    local null = plain("").buffer
    local no_string = {
        { "nil", nil }, { "true", true }, { "false", false }, { "table", {} },
        { "function", print }, { "full userdata", io.stdout }, { "light userdata", null },
    }
    for _, v in ipairs(no_string) do
        support.check_failure(draw(v[2], LATIN, -48, 0, 0, 400, 0, 0), -1, 0, "text " .. v[1])
        support.check_failure(draw("A", v[2], -48, 0, 0, 400, 0, 0), -1, 0, "face " .. v[1])
    end
    support.check_failure(draw(), -1, 0, "no arguments")
    support.check_failure(draw("A"), -1, 0, "no face")
end)

case("empty text: the bitmap is refused", function()
    support.check_failure(plain(""), -3, 0, "empty text")
    support.check_failure(draw("", LATIN, -48, 0, 7, 400, 0, 0), -3, 0, "empty text, spaced")
    support.check_failure(draw("\0abc", LATIN, -48, 0, 0, 400, 0, 0), -3, 0, "zero byte first")
end)

case("a bitmap too large for a 32-bit buffer", function()
    -- About 52000 x 70000 pixels: the byte count exceeds 32 bits.
    support.check_failure(plain("M", LATIN, -60000), -3, 0, "huge font")
    -- The laid-out origin survives the failure: a spacing of -2^30 puts the
    -- second M 2^30 - advance to the left of the first.
    local advance = plain("M").width
    local r = draw("MM", LATIN, -48, 0, -2 ^ 30, 400, 0, 0)
    support.check_failure(r, -3, 2 ^ 30 - advance, "spacing -2^30")
    -- A layout beyond 32 bits has no origin to report.
    support.check_failure(draw("MM", LATIN, -48, 0, 2 ^ 31 - 1, 400, 0, 0), -3, 0,
                          "spacing 2^31-1")
    support.check_failure(draw(string.rep("M", 4000), LATIN, -48, 0, -2 ^ 31, 400, 0, 0), -3,
                          0, "spacing -2^31 over 4000 units")
end)

case("five results on every path", function()
    local calls = {
        { "success", { "A", LATIN, -24, 0, 0, 400, 0, 0 } },
        { "no input", { nil, LATIN } },
        { "bitmap failed", { "", LATIN } },
    }
    for _, c in ipairs(calls) do
        local a = c[2]
        check(select("#", support.glyphkiln.drawtextcalcalpha(a[1], a[2], a[3], a[4], a[5],
              a[6], a[7], a[8])) == 5, "%s: five values", c[1])
    end
    -- The null light userdata is a true value: failure shows in the width.
    local r = plain("")
    check(r.buffer and type(r.buffer) == "userdata", "failure buffer is a true userdata")
end)

-- Each pair draws the same; differs, when given, must not (so that the
-- argument is seen to matter at all).
local coercions = {
    { "number as text", { 12, LATIN }, { "12", LATIN }, { "13", LATIN } },
    { "number as face", { "Ag", 12 }, { "Ag", "12" } },
    { "height as string", { "Ag", LATIN, "-30" }, { "Ag", LATIN, -30 }, { "Ag", LATIN, 0 } },
    { "color as string", { "Ag", LATIN, -30, "16711680" }, { "Ag", LATIN, -30, 0xFF0000 },
      { "Ag", LATIN, -30, 0 } },
    { "spacing as string", { "Ag", LATIN, -30, 0, "4" }, { "Ag", LATIN, -30, 0, 4 },
      { "Ag", LATIN, -30, 0, 0 } },
    { "weight as string", { "Ag", LATIN, -30, 0, 0, "700" }, { "Ag", LATIN, -30, 0, 0, 700 },
      { "Ag", LATIN, -30, 0, 0, 400 } },
    { "italic as string", { "Ag", LATIN, -30, 0, 0, 400, "1" }, { "Ag", LATIN, -30, 0, 0, 400, 1 },
      { "Ag", LATIN, -30, 0, 0, 400, 0 } },
    { "strikeout as string", { "Ag", LATIN, -30, 0, 0, 400, 0, "1" },
      { "Ag", LATIN, -30, 0, 0, 400, 0, 1 }, { "Ag", LATIN, -30, 0, 0, 400, 0, 0 } },
    { "height true", { "Ag", LATIN, true }, { "Ag", LATIN, 0 } },
    { "height absent", { "Ag", LATIN }, { "Ag", LATIN, 0, 0, 0, 0, 0, 0 } },
    { "color table", { "Ag", LATIN, -30, {} }, { "Ag", LATIN, -30, 0 } },
    { "spacing not a number", { "Ag", LATIN, -30, 0, "wide" }, { "Ag", LATIN, -30, 0, 0 } },
    { "weight false", { "Ag", LATIN, -30, 0, 0, false }, { "Ag", LATIN, -30, 0, 0, 0 } },
    { "italic true is upright", { "Ag", LATIN, -30, 0, 0, 400, true },
      { "Ag", LATIN, -30, 0, 0, 400, 0 } },
    { "strikeout true is none", { "Ag", LATIN, -30, 0, 0, 400, 0, true },
      { "Ag", LATIN, -30, 0, 0, 400, 0, 0 } },
    { "strikeout function", { "Ag", LATIN, -30, 0, 0, 400, 0, print },
      { "Ag", LATIN, -30, 0, 0, 400, 0, 0 } },
    { "arguments after the eighth", { "Ag", LATIN, -30, 0, 0, 400, 0, 0, 1, "x", {} },
      { "Ag", LATIN, -30, 0, 0, 400, 0, 0 } },
    { "zero byte in the text", { "AB\0CD", LATIN }, { "AB", LATIN }, { "ABCD", LATIN } },
    { "zero byte in the face", { "Ag", "DejaVu Sans\0 Mono" }, { "Ag", LATIN },
      { "Ag", "DejaVu Sans Mono" } },
    -- Escapes belong to the text: in a face name the braces stay, so the
    -- name matches no face and the system's substitute draws.
    { "braces in the face", { "Ag", "{4E}oto Sans CJK JP" }, { "Ag", "No Such Face" },
      { "Ag", CJK } },
}

local function call(a)
    return draw(a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11])
end
-- call() passes nils where the list ends early; these keep the real count.
local exact = {
    ["height absent"] = function() return draw("Ag", LATIN) end,
}

case("argument coercion", function()
    for _, c in ipairs(coercions) do
        local name, a, same, differs = c[1], c[2], c[3], c[4]
        local r = exact[name] and exact[name]() or call(a)
        support.check_success(r, name)
        support.check_same(r, call(same), name)
        if differs then
            check(not support.same(r, call(differs)), "%s: the argument changes nothing", name)
        end
    end
end)

case("long text keeps the units that fit", function()
    local advance = plain("A", LATIN, -8).width
    local function width(count) return plain(string.rep("A", count), LATIN, -8).width end
    -- 4079 units and the terminator fill the conversion exactly.
    check(width(4079) == 4079 * advance, "4079 units drawn whole")
    local fit = plain(string.rep("A", 4080), LATIN, -8)
    check(fit.width == 4080 * advance, "a text one unit too long keeps 4080 units, got width %d",
          fit.width)
    support.check_same(plain(string.rep("A", 6000), LATIN, -8), fit, "6000 units")
    -- Double-byte characters count one unit each.
    local kana = plain(string.rep("\130\160", 5000), CJK, -8)
    support.check_same(kana, plain(string.rep("\130\160", 4080), CJK, -8), "5000 kana")
    check(kana.width == 4080 * plain("\130\160", CJK, -8).width, "4080 kana drawn")
end)

case("code page 932 text", function()
    -- 日本語
    support.check_same(plain("\147\250\150\123\140\234", CJK), plain("{65E5}{672C}{8A9E}", CJK),
                       "double-byte characters")
    -- 本 ends in the byte of "{", which opens no escape: 本41} stays as it is.
    support.check_same(plain("\150\12341}", CJK), plain("{672C}41}", CJK), "trail byte 0x7B")
    -- Half-width katakana ｱ.
    support.check_same(plain("\177", CJK), plain("{FF71}", CJK), "single-byte katakana")
end)

support.run("drawing_results", cases)
