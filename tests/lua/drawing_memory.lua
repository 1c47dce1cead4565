-- A process out of address space (a 32-bit one's, or the limit a 64-bit
-- Windows tree sets on it): the platform still makes the bitmap, the Lua
-- state cannot allocate the buffer. The memory error reaches the script, the
-- call releases every GDI object (a leak of one a call would use up the
-- process's GDI handles within the loop), and the state stays usable.
-- Windows build only (the probe counts GDI objects there).
-- usage: drawing_memory.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, probe = support.check, support.probe
local drawtextcalcalpha = support.glyphkiln.drawtextcalcalpha

local BIG = { string.rep("M", 9), support.LATIN, -3600, 0, 0, 400, 0, 0 } -- about 447 MiB
local function big() return pcall(drawtextcalcalpha, unpack(BIG)) end

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("out of memory after the bitmap", function()
    local room = probe.gdi_room()
    check(room, "the probe counts GDI objects")

    -- Each buffer kept takes its size from the address space; the call that
    -- finds room for the bitmap but not for a second copy fails in Lua.
    local held, err = {}, nil
    while not err do
        local ok, buffer, width = big()
        if ok then
            check(width >= 1, "the bitmap is made while there is room for it, got %s", width)
            held[#held + 1] = buffer
        else
            err = buffer
        end
    end
    check(err == "not enough memory", "the Lua memory error, got %s", tostring(err))
    check(#held >= 1, "at least one buffer was made before")

    -- More calls than the process has GDI handles: any object left behind
    -- by a failed call would make later ones fail differently.
    local calls = room + 100
    for i = 1, calls do
        local ok, e = big()
        if ok or e ~= "not enough memory" then
            error(string.format("call %d of %d: %s, %s", i, calls, tostring(ok), tostring(e)))
        end
    end
    check(probe.gdi_room() == room, "every GDI object released: %d of %d left",
          probe.gdi_room(), room)

    held = nil
    collectgarbage()
    local r = support.plain("Ag")
    support.check_success(r, "drawing after the memory errors")
    local ok, _, width = big()
    check(ok and width >= 1, "the big drawing succeeds again, got %s", tostring(width))
end)

support.run("drawing_memory", cases)
