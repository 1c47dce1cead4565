-- With no font installed at all, no font can be created: STATUS_FONT_FAILED.
-- Native build only, run with FONTCONFIG_FILE=no_fonts.conf (a system that
-- has fonts never fails to create one: it substitutes).
-- usage: drawing_nofont.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local draw = support.draw

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("font creation fails", function()
    local calls = {
        { "plain", { "Ag", support.LATIN, -48, 0, 0, 400, 0, 0 } },
        { "spaced", { "Ag", support.LATIN, -48, 0, -100, 400, 0, 0 } },
        { "styled", { "Ag", support.LATIN, 48, 0xFFFFFF, 3, 700, 1, 1 } },
        { "empty text", { "", support.LATIN, -48, 0, 0, 400, 0, 0 } },
    }
    for _, c in ipairs(calls) do
        local a = c[2]
        support.check_failure(draw(a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]), -2, 0, c[1])
    end
end)

support.run("drawing_nofont", cases)
