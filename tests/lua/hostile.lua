-- Hostile arguments: extreme numbers, long and invalid strings, lone
-- surrogates, odd face names. Every call gives five results of the documented
-- shape, and a normal drawing right after each one is still the same.
-- usage: hostile.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, draw = support.check, support.draw
local LATIN, CJK = support.LATIN, support.CJK

local INT32_MAX, INT32_MIN = 2147483647, -2147483648

-- What a case may give: "drawn", a status, or "any" (only the shape is
-- checked, where the platforms may decide either way).
local DRAWN, ANY = "drawn", "any"

-- { name, arguments, expected outcome }; the arguments after the text
-- default to LATIN, -24, black, no spacing, 400, upright, no strike-out.
local hostile = {
    { "height 0", { "Ag", LATIN, 0 }, DRAWN },
    { "height 1", { "Ag", LATIN, 1 }, DRAWN },
    { "height -1", { "Ag", LATIN, -1 }, DRAWN },
    -- Past 65535 pixels a font is one pixel tall.
    { "height 100000", { "Ag", LATIN, 100000 }, DRAWN },
    { "height -100000", { "Ag", LATIN, -100000 }, DRAWN },
    { "height -2147483648", { "Ag", LATIN, INT32_MIN }, DRAWN },
    { "height 2147483647", { "Ag", LATIN, INT32_MAX }, DRAWN },
    -- The largest pixel size: far beyond any bitmap that can be made.
    { "height -65535", { "Ag", LATIN, -65535 }, -3 },
    { "height 65535", { "Ag", LATIN, 65535 }, -3 },
    -- A large bitmap that can be made (about 35 MiB).
    { "height -3000", { "M", LATIN, -3000 }, DRAWN },
    -- What lua_tointeger makes of these is the Lua library's.
    { "height 1e300", { "Ag", LATIN, 1e300 }, ANY },
    { "height -1e300", { "Ag", LATIN, -1e300 }, ANY },
    { "height 0/0", { "Ag", LATIN, 0 / 0 }, ANY },
    { "height 2^53", { "Ag", LATIN, 2 ^ 53 }, ANY },

    { "weight -1", { "Ag", LATIN, -24, 0, 0, -1 }, DRAWN },
    { "weight 0", { "Ag", LATIN, -24, 0, 0, 0 }, DRAWN },
    { "weight 1000", { "Ag", LATIN, -24, 0, 0, 1000 }, DRAWN },
    { "weight 100000", { "Ag", LATIN, -24, 0, 0, 100000 }, DRAWN },
    { "weight -2147483648", { "Ag", LATIN, -24, 0, 0, INT32_MIN }, DRAWN },

    -- One cluster: the spacing after the last one adds nothing to the width,
    -- but its advance must still be a 32-bit value.
    { "spacing 2147483647, one unit", { "M", LATIN, -24, 0, INT32_MAX }, -3 },
    -- A unit without advance: the layout is 0 wide, and so is the bitmap.
    { "spacing 2147483647, no advance", { "{200B}", LATIN, -24, 0, INT32_MAX }, -3 },
    { "spacing -2147483647, one unit", { "M", LATIN, -24, 0, -INT32_MAX }, DRAWN },
    { "spacing -2147483648, one unit", { "M", LATIN, -24, 0, INT32_MIN }, DRAWN },
    -- Two clusters: a layout 2^31 pixels wide is no bitmap.
    { "spacing 2147483647, two units", { "MM", LATIN, -24, 0, INT32_MAX }, -3 },
    { "spacing -2147483647, two units", { "MM", LATIN, -24, 0, -INT32_MAX }, -3 },
    { "spacing -2147483648, two units", { "MM", LATIN, -24, 0, INT32_MIN }, -3 },
    -- Which unit of the pair carries the advance is the platform's.
    { "spacing 2147483647, joined pair", { "{1F600}", LATIN, -24, 0, INT32_MAX }, ANY },
    { "spacing -2147483647 over 4079 units",
      { string.rep("M", 4079), LATIN, -8, 0, -INT32_MAX }, -3 },

    { "italic and strikeout -1", { "Ag", LATIN, -24, 0, 0, 400, -1, -1 }, DRAWN },
    { "italic and strikeout -2147483648", { "Ag", LATIN, -24, 0, 0, 400, INT32_MIN, INT32_MIN },
      DRAWN },

    { "text of 4079 units", { string.rep("A", 4079), LATIN, -8 }, DRAWN },
    { "text of 10000 bytes", { string.rep("A", 10000), LATIN, -8 }, DRAWN },
    { "10000 lead bytes", { string.rep("\130", 10000), CJK, -8 }, DRAWN },
    { "10000 escapes", { string.rep("{41}", 2500), LATIN, -8 }, DRAWN },
    { "escapes longer than the buffer", { string.rep("{1F600}", 1500), LATIN, -8 }, DRAWN },
    { "braces and digits", { string.rep("{{1234567}{", 400), LATIN, -8 }, DRAWN },

    { "bytes code page 932 lacks", { "\128\160\253\254\255", CJK }, DRAWN },
    { "unassigned pairs", { "\133\64\130\65", CJK }, DRAWN },
    { "lead byte and a blank", { "\130 A", CJK }, DRAWN },
    { "lead byte at the end", { "A\130", CJK }, DRAWN },
    { "lead byte only", { "\159", CJK }, DRAWN },
    { "control bytes", { "\1\2\t\n\r\27\127", LATIN }, DRAWN },

    { "lone high surrogate", { "{D800}", LATIN }, DRAWN },
    { "lone low surrogate", { "{DC00}", LATIN }, DRAWN },
    { "reversed pair", { "{DFFF}{D800}", LATIN }, DRAWN },
    { "high surrogates then a base", { "{DBFF}{D800}A", LATIN }, DRAWN },
    { "lone surrogates, spaced", { "A{D800}{DC00}{DC00}{D800}", LATIN, -24, 0, -7 }, DRAWN },
    { "noncharacters", { "{FFFE}{FFFF}{10FFFF}{FFFFFF}", LATIN }, DRAWN },
    { "escape of 0 only", { "{0}", LATIN }, -3 },
    { "joiners only, spaced", { "{200D}{200D}", LATIN, -24, 0, 9 }, -3 },

    { "face of 200 characters", { "Ag", string.rep("x", 200) }, DRAWN },
    { "face of 200 characters after a real name",
      { "Ag", LATIN .. string.rep("x", 189) }, DRAWN },
    { "face of 10000 bytes", { "Ag", string.rep("\130\160", 5000) }, DRAWN },
    { "empty face", { "Ag", "" }, DRAWN },
    { "face of invalid bytes", { "Ag", "\255\128\130" }, DRAWN },
    { "face with escapes", { "Ag", "{D800}{0}" }, DRAWN },
}

-- Colours: bits 24 to 31 are ignored, negative values included.
local colours = {
    { 0xFF000000, 0x000000 }, { 0x7F123456, 0x123456 }, { 0x80FFFFFF, 0xFFFFFF },
    { -1, 0xFFFFFF }, { INT32_MIN, 0x000000 }, { -0x00EDCBAA, 0x123456 },
    { 2 ^ 32 + 0x00FF00, 0x00FF00 },
}

local function call(a, defaults)
    defaults = defaults or { nil, LATIN, -24, 0, 0, 400, 0, 0 }
    local v = {}
    for i = 1, 8 do
        if a[i] ~= nil then v[i] = a[i] else v[i] = defaults[i] end
    end
    return draw(v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8])
end

-- Pixels have the colour's blue, green and red: every pixel of a small
-- buffer, evenly spread ones of a large one (a Lua loop over millions of
-- pixels would take minutes under memcheck).
local PIXELS_CHECKED_MAX = 65536
local function pixels_coloured(r, colour)
    local b, g, red = colour % 256, math.floor(colour / 256) % 256,
                      math.floor(colour / 65536) % 256
    local bytes, byte = r.bytes, string.byte
    local stride = 4 * math.ceil(r.width * r.height / PIXELS_CHECKED_MAX)
    for i = 1, #bytes, stride do
        local pb, pg, pr = byte(bytes, i, i + 2)
        if pb ~= b or pg ~= g or pr ~= red then return false end
    end
    return true
end

local function check_outcome(r, expected, colour, what)
    if r.width >= 1 then
        check(expected == DRAWN or expected == ANY, "%s: expected status %s, got %s", what,
              tostring(expected), support.describe(r))
        check(r.height >= 1 and r.origin_x >= 0 and r.reserved == 0, "%s: got %s", what,
              support.describe(r))
        check(pixels_coloured(r, colour), "%s: a pixel without the text colour", what)
        return
    end
    check(expected ~= DRAWN, "%s: expected a drawing, got %s", what, support.describe(r))
    check(expected == ANY or r.width == expected, "%s: expected status %s, got %s", what,
          tostring(expected), support.describe(r))
    if r.width == -3 then
        check(r.height == 0 and r.origin_x >= 0 and r.reserved == 0, "%s: got %s", what,
              support.describe(r))
    else
        check(r.width == -1 or r.width == -2 or r.width == 0, "%s: unknown status in %s", what,
              support.describe(r))
        support.check_failure(r, r.width, 0, what)
    end
end

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local reference = support.plain("Ag")

local function still_usable(what)
    support.check_same(support.plain("Ag"), reference, "a normal drawing after " .. what)
end

case("hostile arguments", function()
    support.check_success(reference, "reference drawing")
    for _, h in ipairs(hostile) do
        local name, a, expected = h[1], h[2], h[3]
        check_outcome(call(a), expected, 0, name)
        still_usable(name)
    end
end)

case("colours with high bits", function()
    for _, c in ipairs(colours) do
        local given, meant = c[1], c[2]
        local what = string.format("colour %.0f", given)
        local r = call({ "Ag", LATIN, -24, given })
        check_outcome(r, DRAWN, meant, what)
        support.check_same(r, call({ "Ag", LATIN, -24, meant }), what)
        still_usable(what)
    end
end)

case("missing strings", function()
    for _, a in ipairs({ { nil, LATIN }, { "Ag", nil }, { {}, {} }, { print, "Ag" } }) do
        local r = draw(a[1], a[2], -24, 0, 0, 400, 0, 0)
        support.check_failure(r, -1, 0, "no string value")
        still_usable("a missing string")
    end
end)

support.run("hostile", cases)
