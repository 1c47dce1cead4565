-- Letter spacing seen from a script: once per cluster, clusters move whole,
-- negative spacing moves the origin.
-- usage: drawing_spacing.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, draw, plain = support.check, support.draw, support.plain
local LATIN = support.LATIN

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function spaced(text, spacing) return draw(text, LATIN, -48, 0, spacing, 400, 0, 0) end

-- Texts (escapes expanded by the module) and their number of clusters.
local clusters = {
    { "III", 3 },
    { "I{1F600}I", 3 },              -- a surrogate pair is one cluster
    { "I{FE0E}I", 2 },               -- a variation selector joins its base
    { "I{FE0E}{FE0F}I", 2 },
    { "I{200D}I", 1 },               -- a joiner ties its neighbours
    { "I{200D}I{200D}I", 1 },
    { "I{200D}II", 2 },
    { "{1F600}{FE0F}I", 2 },
    { "I{200D}", 1 },                -- a trailing joiner leaves the cluster open
}

case("width grows by the spacing per cluster boundary", function()
    for _, c in ipairs(clusters) do
        local text, count = c[1], c[2]
        local base = spaced(text, 0)
        for _, s in ipairs({ 3, 11 }) do
            local r = spaced(text, s)
            support.check_success(r, text)
            check(r.width == base.width + s * (count - 1) and r.origin_x == 0
                  and r.height == base.height,
                  "%s with spacing %d: width %d from %d, origin %d", text, s, r.width, base.width,
                  r.origin_x)
        end
    end
end)

case("spacing after the last cluster adds nothing", function()
    support.check_same(spaced("I", 25), spaced("I", 0), "one cluster")
    support.check_same(spaced("I{FE0E}", 25), spaced("I{FE0E}", 0), "base and selector")
end)

case("a cluster moves as one piece", function()
    local s = 9
    local lead = spaced("I", 0).width
    for _, cluster in ipairs({ "{1F600}", "I{FE0E}", "I{200D}I", "{1F600}{FE0F}" }) do
        local text = "I" .. cluster
        local base, moved = spaced(text, 0), spaced(text, s)
        check(moved.width == base.width + s, "%s: one boundary", cluster)
        check(support.columns_equal(moved, 0, base, 0, lead), "%s: the leading I stays", cluster)
        check(support.columns_blank(moved, lead, s), "%s: the gap is empty", cluster)
        check(support.columns_equal(moved, lead + s, base, lead, base.width - lead),
              "%s: the cluster moved by the spacing, all of it", cluster)
    end
end)

case("negative spacing beyond the advances", function()
    local one = spaced("I", 0)
    local a = one.width
    local r = spaced("II", -100)
    -- The second I starts 100 - a to the left of the first; the leftmost
    -- start is drawn at x = 0.
    check(r.origin_x == 100 - a and r.width == 100,
          "II with spacing -100: origin %d width %d, advance %d", r.origin_x, r.width, a)
    check(support.columns_equal(r, 0, one, 0, a), "second I at x 0")
    check(support.columns_equal(r, r.origin_x, one, 0, a), "first I at the origin")
    check(support.columns_blank(r, a, r.origin_x - a), "nothing between them")
    local three = spaced("III", -100)
    check(three.origin_x == 2 * (100 - a) and three.width == 200 - a,
          "III with spacing -100: origin %d width %d", three.origin_x, three.width)
    -- Spacing that only narrows the run keeps the origin.
    local narrow = spaced("II", -2)
    check(narrow.origin_x == 0 and narrow.width == 2 * a - 2, "II with spacing -2")
end)

case("spacing on text without any advance", function()
    -- Joiners alone lay out to nothing: the measured width, 0, is refused.
    support.check_failure(spaced("{200D}{200D}", 5), -3, 0, "two joiners")
end)

support.run("drawing_spacing", cases)
