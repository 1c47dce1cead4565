-- Code-point escapes seen from a script: an escape draws as its character.
-- usage: drawing_escapes.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, plain = support.check, support.plain

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function width(text) return plain(text).width end

case("an escape draws as its character", function()
    local same = {
        { "{41}", "A" },
        { "x{41}y", "xAy" },
        { "{0041}{62}", "Ab" },
        { "{0}A{000000}", "A" },        -- value 0 removes the escape
        { "{1F600}", "{D83D}{DE00}" },  -- a pair from one escape or from two
        { "{7B}41}", "{7B}{34}{31}{7D}" }, -- a produced brace opens nothing
    }
    for _, c in ipairs(same) do
        support.check_success(plain(c[1]), c[1])
        support.check_same(plain(c[1]), plain(c[2]), c[1] .. " as " .. c[2])
    end
    check(not support.same(plain("{41}"), plain("B")), "{41} is not B")
end)

case("text that is no escape stays", function()
    -- Without kerning, a run is as wide as its pieces drawn apart.
    local kept = {
        { "{7B}41}", "{4", "1}" },
        { "{1234567}", "{123", "4567}" },
        { "{}{G}", "{}", "{G}" },
        { "{ 41}", "{ ", "41}" },
    }
    for _, c in ipairs(kept) do
        check(width(c[1]) == width(c[2]) + width(c[3]), "%s drawn as typed", c[1])
    end
end)

support.run("drawing_escapes", cases)
