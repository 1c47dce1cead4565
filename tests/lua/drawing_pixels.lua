-- The pixel buffer: colour in every pixel, alpha as coverage, rows from the
-- top, the contrast background per colour, and the font's style arguments.
-- usage: drawing_pixels.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, draw, plain = support.check, support.draw, support.plain
local alpha = support.alpha
local LATIN = support.LATIN

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function coloured(text, color) return draw(text, LATIN, -48, color, 0, 400, 0, 0) end

local function alpha_bytes(r)
    local out = {}
    for i = 4, #r.bytes, 4 do out[#out + 1] = r.bytes:sub(i, i) end
    return table.concat(out)
end

local function alpha_sum(r)
    local sum = 0
    for i = 4, #r.bytes, 4 do sum = sum + r.bytes:byte(i) end
    return sum
end

-- Colours whose most distinct channel has the same text and background
-- values, so the extracted alpha must be the same.
local colour_groups = {
    { name = "dark over 255", 0x000000, 0x00FF00, 0x0000FF, 0x800000 },
    { name = "255 over 0", 0xFFFFFF, 0xFF0000, 0x80FF80 },
    { name = "128 over 0", 0x808080, 0x7F808080 },
}

case("every pixel carries the text colour", function()
    for _, group in ipairs(colour_groups) do
        for _, color in ipairs(group) do
            local r = coloured("Ag", color)
            support.check_success(r, "colour")
            local rgb = color % 0x1000000
            local red, green, blue = math.floor(rgb / 0x10000), math.floor(rgb / 0x100) % 0x100,
                rgb % 0x100
            local max = 0
            for i = 0, r.width * r.height - 1 do
                local b, g, rr, a = r.bytes:byte(i * 4 + 1, i * 4 + 4)
                check(b == blue and g == green and rr == red,
                      "colour %06X: pixel %d is %02X%02X%02X", rgb, i, rr, g, b)
                if a > max then max = a end
            end
            check(max == 255, "colour %06X: full coverage inside the strokes, max %d", rgb, max)
            check(alpha(r, 0, 0) == 0 and alpha(r, r.width - 1, 0) == 0,
                  "colour %06X: alpha 0 where nothing was drawn", rgb)
        end
    end
end)

case("same sampled difference, same alpha", function()
    for _, group in ipairs(colour_groups) do
        local first = alpha_bytes(coloured("Ag", group[1]))
        for i = 2, #group do
            check(alpha_bytes(coloured("Ag", group[i])) == first, "%s: %06X and %06X differ",
                  group.name, group[1], group[i])
        end
    end
end)

case("colour bits 24 to 31 are ignored", function()
    support.check_same(coloured("Ag", 0xFF00FF00), coloured("Ag", 0x00FF00), "0xFF00FF00")
    support.check_same(coloured("Ag", -1), coloured("Ag", 0xFFFFFF), "-1")
end)

case("alpha is the coverage", function()
    local r = plain("Ag")
    local full, partial = 0, 0
    for i = 4, #r.bytes, 4 do
        local a = r.bytes:byte(i)
        if a == 255 then full = full + 1 elseif a > 0 then partial = partial + 1 end
    end
    check(full > 0 and partial > 0, "opaque strokes and smoothed edges: %d, %d", full, partial)
    -- The stem of l, halfway down, is opaque across its middle.
    local l = plain("l")
    local first, last = support.ink_rows(l)
    local y = math.floor((first + last) / 2)
    local opaque = 0
    for x = 0, l.width - 1 do
        if alpha(l, x, y) == 255 then opaque = opaque + 1 end
    end
    check(opaque >= 2, "stem of l opaque, %d pixels", opaque)
end)

case("rows run from the top", function()
    local tee, low = plain("T"), plain("_")
    local tee_first, tee_last = support.ink_rows(tee)
    local low_first = support.ink_rows(low)
    check(tee_first < tee.height / 2, "the bar of T in the upper half, row %d", tee_first)
    check(low_first > low.height / 2, "the underscore in the lower half, row %d", low_first)
    check(tee_last < low_first, "T stands above the underscore")
end)

case("italic leans", function()
    local function lean(r)
        local first, last = support.ink_rows(r)
        local quarter = math.floor((last - first) / 4)
        return support.ink_centre(r, first, first + quarter)
            - support.ink_centre(r, last - quarter, last)
    end
    local upright = draw("l", LATIN, -48, 0, 0, 400, 0, 0)
    local italic = draw("l", LATIN, -48, 0, 0, 400, 1, 0)
    check(math.abs(lean(upright)) < 1, "upright l stands straight, lean %.2f", lean(upright))
    check(lean(italic) > 3, "italic l leans to the right, lean %.2f", lean(italic))
    support.check_same(draw("l", LATIN, -48, 0, 0, 400, -5, 0), italic, "italic -5")
    support.check_same(draw("l", LATIN, -48, 0, 0, 400, 2, 0), italic, "italic 2")
end)

case("strike-out paints a band", function()
    local blank = draw("   ", LATIN, 48, 0, 0, 400, 0, 0)
    check(alpha_sum(blank) == 0, "spaces draw nothing")
    local struck = draw("   ", LATIN, 48, 0, 0, 400, 0, 1)
    local band_first, band_last = support.ink_rows(struck)
    check(band_first, "strike-out drawn")
    for y = 0, struck.height - 1 do
        for x = 0, struck.width - 1 do
            local a = alpha(struck, x, y)
            if y >= band_first and y <= band_last then
                check(a == 255, "band row %d opaque across the run, x %d alpha %d", y, x, a)
            else
                check(a == 0, "nothing outside the band, row %d", y)
            end
        end
    end
    check(band_first > struck.height / 4 and band_last < struck.height * 3 / 4,
          "band rows %d..%d inside the cell of %d", band_first, band_last, struck.height)
    for _, value in ipairs({ -1, 2, 1000 }) do
        support.check_same(draw("   ", LATIN, 48, 0, 0, 400, 0, value), struck,
                           "strikeout " .. value)
    end
    -- Over a glyph, the rows outside the band stay as without strike-out.
    local a, a_struck = draw("A", LATIN, 48, 0, 0, 400, 0, 0), draw("A", LATIN, 48, 0, 0, 400, 0, 1)
    local row = a.width * 4
    check(a.bytes:sub(1, band_first * row) == a_struck.bytes:sub(1, band_first * row)
          and a.bytes:sub((band_last + 1) * row + 1) == a_struck.bytes:sub((band_last + 1) * row + 1),
          "A unchanged outside the band")
    check(a.bytes ~= a_struck.bytes, "A struck through")
end)

case("weight and height reach the font", function()
    local regular, bold = plain("Ag"), draw("Ag", LATIN, -48, 0, 0, 700, 0, 0)
    check(alpha_sum(bold) > alpha_sum(regular), "bold is darker")
    support.check_same(draw("Ag", LATIN, -48, 0, 0, 0, 0, 0), regular, "weight 0 as 400")
    support.check_same(plain("Ag", LATIN, 0), plain("Ag", LATIN, 16), "height 0 as 16")
    check(plain("Ag", LATIN, -24).height < plain("Ag", LATIN, -48).height, "smaller height")
end)

support.run("drawing_pixels", cases)
