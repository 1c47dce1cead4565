-- Shared by the drawing tests: loads glyphkiln and the probe, calls
-- drawtextcalcalpha, reads buffers and runs a list of named cases.
-- A test script is run as: <script> <module search pattern> <probe search pattern>
local support = {}

local module_pattern, probe_pattern = arg[1], arg[2]
package.cpath = module_pattern .. ";" .. (probe_pattern or "") .. ";" .. package.cpath
local glyphkiln = require "glyphkiln"
local probe = require "glyphkiln_probe"
support.glyphkiln, support.probe = glyphkiln, probe

support.LATIN = "DejaVu Sans"
support.CJK = "Noto Sans CJK JP"

function support.check(cond, fmt, ...)
    if not cond then error(string.format(fmt, ...), 2) end
end
local check = support.check

-- Every result of one call, with how many there were.
local function collect(...)
    local r = { count = select("#", ...) }
    r.buffer, r.width, r.height, r.origin_x, r.reserved = ...
    return r
end

-- draw(text, face, height, color, spacing, weight, italic, strikeout, ...):
-- the results as a record; bytes holds the buffer's content on success.
function support.draw(...)
    local r = collect(glyphkiln.drawtextcalcalpha(...))
    check(r.count == 5, "five results, got %d", r.count)
    if r.width >= 1 then
        check(probe.kind(r.buffer) == "full", "a full userdata on success")
        check(probe.size(r.buffer) == r.width * r.height * 4,
              "buffer of %d bytes for %dx%d", probe.size(r.buffer), r.width, r.height)
        r.bytes = probe.bytes(r.buffer)
    else
        check(probe.is_null(r.buffer), "a null light userdata on failure, got %s",
              probe.kind(r.buffer))
    end
    return r
end

-- The usual drawing: black, no spacing, regular, upright.
function support.plain(text, face, height)
    return support.draw(text, face or support.LATIN, height or -48, 0, 0, 400, 0, 0)
end

function support.describe(r)
    return string.format("(%s, %s, %s, %s, %s)", probe.kind(r.buffer), tostring(r.width),
                         tostring(r.height), tostring(r.origin_x), tostring(r.reserved))
end

function support.check_failure(r, status, origin_x, what)
    check(r.width == status and r.height == 0 and r.origin_x == (origin_x or 0)
          and r.reserved == 0,
          "%s: expected (light, %d, 0, %d, 0), got %s", what, status, origin_x or 0,
          support.describe(r))
end

function support.check_success(r, what)
    check(r.width >= 1 and r.height >= 1 and r.reserved == 0, "%s: drawn, got %s", what,
          support.describe(r))
end

function support.same(a, b)
    return a.width == b.width and a.height == b.height and a.origin_x == b.origin_x
        and a.reserved == b.reserved and a.bytes == b.bytes
end

function support.check_same(a, b, what)
    check(support.same(a, b), "%s: %s and %s differ%s", what, support.describe(a),
          support.describe(b), (a.bytes and b.bytes and a.bytes ~= b.bytes) and " in pixels" or "")
end

-- Pixel access on a success record; x and y from 0, y from the top.
function support.pixel(r, x, y)
    local i = (y * r.width + x) * 4
    return r.bytes:byte(i + 1, i + 4)
end

function support.alpha(r, x, y)
    return r.bytes:byte((y * r.width + x) * 4 + 4)
end

-- Rows with any ink, as first and last row (nil when there is none).
function support.ink_rows(r)
    local first, last
    for y = 0, r.height - 1 do
        for x = 0, r.width - 1 do
            if support.alpha(r, x, y) > 0 then
                first = first or y
                last = y
                break
            end
        end
    end
    return first, last
end

-- The alpha-weighted mean x of the ink in rows first..last.
function support.ink_centre(r, first, last)
    local sum, weight = 0, 0
    for y = first, last do
        for x = 0, r.width - 1 do
            local a = support.alpha(r, x, y)
            sum, weight = sum + a * x, weight + a
        end
    end
    return weight > 0 and sum / weight or nil
end

-- Columns x0 .. x0+count-1 of a, all rows, equal columns x1.. of b.
function support.columns_equal(a, x0, b, x1, count)
    if a.height ~= b.height then return false end
    for y = 0, a.height - 1 do
        local ia = (y * a.width + x0) * 4
        local ib = (y * b.width + x1) * 4
        if a.bytes:sub(ia + 1, ia + count * 4) ~= b.bytes:sub(ib + 1, ib + count * 4) then
            return false
        end
    end
    return true
end

function support.columns_blank(r, x0, count)
    for y = 0, r.height - 1 do
        for x = x0, x0 + count - 1 do
            if support.alpha(r, x, y) ~= 0 then return false end
        end
    end
    return true
end

-- Runs cases, a list of { name, function }; fails the script when any fails.
-- Where the probe can count the process's GDI objects, the whole run must
-- leave as many as one warm-up drawing did (the system keeps some objects
-- of its own from the first drawing on).
function support.run(script, cases)
    local failed = 0
    support.plain("warm-up")
    local room = probe.gdi_room()
    for _, case in ipairs(cases) do
        local ok, err = pcall(case[2])
        if ok then
            print(script .. "." .. case[1] .. ": ok")
        else
            failed = failed + 1
            print(script .. "." .. case[1] .. ": FAILED: " .. tostring(err))
        end
    end
    if room then
        local left = room - probe.gdi_room()
        if left ~= 0 then
            failed = failed + 1
            print(string.format("%s: FAILED: %d GDI objects left behind", script, left))
        end
    end
    io.stdout:flush()
    if failed > 0 then
        error(string.format("%s: %d of %d cases failed", script, failed, #cases), 0)
    end
end

return support
