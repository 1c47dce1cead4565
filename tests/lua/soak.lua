-- Many calls in one Lua state, success and every failure path interleaved:
-- nothing may pile up. After the first tenth of the calls, the Lua heap and
-- (natively) the resident memory stay flat, and on Windows the room for GDI
-- objects stays the same; with more calls than the process has GDI handles, a
-- handle left behind by every call would also make the later calls fail.
-- usage: soak.lua <module search pattern> <probe search pattern> [calls]
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"
local check, probe = support.check, support.probe
local drawtextcalcalpha = support.glyphkiln.drawtextcalcalpha
local LATIN, CJK = support.LATIN, support.CJK

local calls = tonumber(arg[3]) or 100000
-- Growth allowed over the measured calls before it counts as a leak. Resident
-- memory shows growth, not a small leak whose blocks fill holes in the heap:
-- the memcheck run of this script finds those.
local RSS_MARGIN_BYTES = 1024 * 1024
local LUA_HEAP_MARGIN_KB = 64
local PAGE_BYTES = 4096
local WINDOWS = package.config:sub(1, 1) == "\\"

-- Under memcheck freed blocks wait in valgrind's own queue; it checks leaks itself.
local MEMCHECK = (os.getenv("LD_PRELOAD") or ""):find("vgpreload_memcheck", 1, true) ~= nil

local function resident_bytes()
    -- Under Wine /proc/self is the wineserver's, not this process's.
    if WINDOWS or MEMCHECK then return nil end
    local f = io.open("/proc/self/statm", "r")
    if not f then return nil end
    local line = f:read("*l")
    f:close()
    local resident = line and line:match("^%d+%s+(%d+)")
    return resident and tonumber(resident) * PAGE_BYTES or nil
end

local texts = { "Ag", "glyphkiln", "W", "\147\250\150\123\140\234", "a b\tc", "MMMMMMMMMMMM" }
local faces = { LATIN, CJK, "No Such Face", "", "DejaVu Sans Bold" }

-- The i-th call: its arguments and the outcome it must have ("drawn" or a
-- status). The kinds follow each other so that every path runs between any
-- two calls of another.
local function nth_call(i)
    local kind = i % 8
    local text, face = texts[i % #texts + 1], faces[math.floor(i / 8) % #faces + 1]
    local height = -8 - i % 33
    local colour = (i * 2654435761) % 4294967296 - 2147483648
    if kind == 0 then
        return { text, face, height, colour, i % 9 - 4, 100 * (i % 10), i % 3, i % 2 }, "drawn"
    elseif kind == 1 then
        return { nil, face, height, colour }, -1
    elseif kind == 2 then
        return { "", face, height, colour, i % 5 }, -3
    elseif kind == 3 then
        -- A cell larger than any bitmap: refused before one is made.
        return { "Ag", LATIN, -65535, colour }, -3
    elseif kind == 4 then
        return { text, nil, height }, -1
    elseif kind == 5 then
        -- The laid-out width does not fit 32 bits.
        return { "MM", face, height, colour, 2147483647 }, -3
    elseif kind == 6 then
        -- One escape in a thousand calls: each writes a trace line.
        local pair = i % 1000 == 6 and "{1F600}" or "\129\148"
        return { "A" .. pair .. "\129\69", face, height, colour, -2 }, "drawn"
    else
        -- A conversion that does not fit: the text keeps its first 4080 units.
        return { string.rep("i", 4100 + i % 7), LATIN, -6, colour, 0, 700 }, "drawn"
    end
end

local function counted(...)
    return select("#", ...), ...
end

local function run_call(i)
    local a, expected = nth_call(i)
    local n, buffer, width, height, origin_x, reserved =
        counted(drawtextcalcalpha(a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]))
    local what = string.format("call %d (kind %d)", i, i % 8)
    check(n == 5, "%s: %d results", what, n)
    if expected == "drawn" then
        check(width >= 1 and height >= 1 and origin_x >= 0 and reserved == 0,
              "%s: expected a drawing, got %s %s %s %s", what, tostring(width), tostring(height),
              tostring(origin_x), tostring(reserved))
        check(probe.size(buffer) == width * height * 4, "%s: buffer size", what)
    else
        check(width == expected and height == 0 and reserved == 0 and probe.is_null(buffer),
              "%s: expected status %d, got %s %s %s", what, expected, tostring(width),
              tostring(height), tostring(reserved))
    end
end

local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case(string.format("%d calls", calls), function()
    check(calls >= 100, "at least 100 calls, got %s", tostring(arg[3]))
    local tenth = math.ceil(calls / 10)
    local function settle()
        collectgarbage()
        collectgarbage()
        -- The GDI object count where the system reports it, else the room left.
        return { gdi = probe.gdi_objects() or probe.gdi_room(), rss = resident_bytes(),
                 lua_kb = collectgarbage("count") }
    end
    local first
    for i = 1, calls do
        run_call(i)
        if i == tenth then first = settle() end
    end
    local last = settle()

    if first.gdi then
        check(last.gdi == first.gdi, "GDI objects: %d after a tenth, %d at the end",
              first.gdi, last.gdi)
    end
    check(last.lua_kb - first.lua_kb <= LUA_HEAP_MARGIN_KB,
          "Lua heap: %.0f KiB after a tenth, %.0f KiB at the end", first.lua_kb, last.lua_kb)
    if first.rss and last.rss then
        local growth = last.rss - first.rss
        print(string.format("soak: resident %.1f MiB after a tenth, %.1f MiB at the end "
                            .. "(%d bytes per call after the tenth)", first.rss / 1048576,
                            last.rss / 1048576, math.floor(growth / (calls - tenth))))
        check(growth <= RSS_MARGIN_BYTES, "resident memory grew by %d bytes", growth)
    else
        print("soak: resident memory not measured here; results, Lua heap and GDI checked")
    end
    -- Still usable after all that.
    support.check_success(support.plain("Ag"), "a normal drawing at the end")
end)

support.run("soak", cases)
