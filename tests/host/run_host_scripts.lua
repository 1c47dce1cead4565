-- Runs every host script of the release archive, as the archive holds it
-- (code page 932, CRLF), through the double of the host's obj table, and
-- checks what reaches the object's image: the pixels drawtextcalcalpha
-- returned, nothing at all after a failed call (and no error), and the
-- script's Shift_JIS literals as the characters they were written as.
--
-- usage: lua run_host_scripts.lua MODULE_PATTERN PROBE_PATTERN SCRIPTS_DIR
-- SCRIPTS_DIR holds the unpacked scripts and scripts.txt, one name a line.
local module_pattern, probe_pattern, scripts_dir = ...
package.cpath = module_pattern .. ";" .. probe_pattern
local here = debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "./"
local double = dofile(here .. "host_double.lua")
local glyphkiln = require "glyphkiln"
local probe = require "glyphkiln_probe"

local failures = {}
local function check(cond, what)
    if not cond then
        failures[#failures + 1] = what
    end
    return cond
end

-- The image the object has before a script runs: any pixels a script must
-- leave alone.
local BEFORE = { w = 2, h = 1, bytes = "\1\2\3\4\5\6\7\8" }

-- glyphkiln as the scripts get it: the real module, every call recorded.
local function recording_module()
    local calls = {}
    local module = {
        get_ver = glyphkiln.get_ver,
        drawtextcalcalpha = function(...)
            local results = { glyphkiln.drawtextcalcalpha(...) }
            local call = { args = { ... }, n = select("#", ...), results = results }
            if results[2] >= 1 then
                call.bytes = probe.bytes(results[1])
            end
            calls[#calls + 1] = call
            return unpack(results, 1, 5)
        end,
    }
    return module, calls
end

-- A text in code-point escapes drawn with a recorded call's other
-- arguments: what the call's text, decoded from code page 932, must draw.
local function same_as_escaped(call, escaped, what)
    if not check(escaped and call.bytes, what .. ": no drawing to compare with " .. tostring(escaped)) then
        return
    end
    local args = { unpack(call.args, 1, call.n) }
    args[1] = escaped
    local buffer, w, h = glyphkiln.drawtextcalcalpha(unpack(args, 1, call.n))
    if not check(w == call.results[2] and h == call.results[3],
                 string.format("%s: %s x %s, %s draws %s x %s", what, tostring(call.results[2]),
                               tostring(call.results[3]), escaped, tostring(w), tostring(h))) then
        return
    end
    check(probe.bytes(buffer) == call.bytes, what .. ": the pixels differ from " .. escaped .. "'s")
end

local function image_is_call(image, call, what)
    if not check(call and call.bytes, what .. ": no successful call to show") then
        return
    end
    check(image.w == call.results[2] and image.h == call.results[3],
          string.format("%s: image %d x %d, the call drew %d x %d", what, image.w, image.h,
                        call.results[2], call.results[3]))
    check(image.bytes == call.bytes, what .. ": the image's pixels are not the call's buffer")
end

local function untouched(host, calls, what)
    check(#host.draws == 0, what .. ": " .. #host.draws .. " draws")
    check(host.final and host.final.image.bytes == BEFORE.bytes and host.final.image.w == BEFORE.w
          and host.final.image.h == BEFORE.h, what .. ": the object's image changed")
    check(host.loads == 0, what .. ": the object loaded an image")
    for i, call in ipairs(calls) do
        check(call.results[2] < 1, what .. ": call " .. i .. " succeeded")
    end
end

local MS_GOTHIC = "\130\108\130\114\32\131\83\131\86\131\98\131\78" -- ＭＳ ゴシック
local MS_MINCHO = "\130\108\130\114\32\150\190\146\169" -- ＭＳ 明朝
local MEIRYO = "\131\129\131\67\131\138\131\73" -- メイリオ

local function one_image(host, calls, what)
    check(#calls == 1, what .. ": " .. #calls .. " calls")
    check(#host.draws == 0 and host.final, what .. ": drawn by obj.draw instead of at the end")
    if host.final then
        image_is_call(host.final.image, calls[1], what)
    end
    return calls[1] or { args = {}, results = {} }
end

-- For every script: cases of { name, tracks, check0, globals, time, expect }.
local CASES = {
    ["glyphkiln_text.obj"] = {
        { name = "the dialog's defaults", expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[2] == MS_GOTHIC, what .. ": face " .. tostring(call.args[2]))
            check(call.args[3] == -48 and call.args[4] == 0xFFFFFF and call.args[5] == 0
                  and call.args[6] == 400 and call.args[7] == 0 and call.args[8] == 0,
                  what .. ": the header's defaults did not arrive")
            same_as_escaped(call, "glyphkiln{3067}{63CF}{3044}{305F}{6587}{5B57}", what)
        end },
        { name = "size, spacing, bold, italic, strike-out and colour set",
          tracks = { [0] = 30, [1] = 3 }, check0 = true,
          globals = { text = '"Tg{1F600}"', face = '"Arial"', italic = "1", strikeout = "1",
                      color = "0x3366CC" },
          expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[1] == "Tg{1F600}" and call.args[2] == "Arial" and call.args[3] == -30
                  and call.args[4] == 0x3366CC and call.args[5] == 3 and call.args[6] == 700
                  and call.args[7] == 1 and call.args[8] == 1,
                  what .. ": the settings did not arrive as the call's arguments")
        end },
        -- The reference does not say whether a check box reads as a boolean
        -- or as 0 and 1: the scripts take both.
        { name = "the check box as the number 1", check0 = 1, expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[6] == 700, what .. ": weight " .. tostring(call.args[6]))
        end },
        { name = "the check box as the number 0", check0 = 0, expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[6] == 400, what .. ": weight " .. tostring(call.args[6]))
        end },
        { name = "an empty text", globals = { text = '""' }, expect = untouched },
        { name = "no text at all", globals = { text = "nil" }, expect = untouched },
    },
    ["glyphkiln_vertical.obj"] = {
        { name = "the dialog's defaults", expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[2] == "@" .. MS_MINCHO, what .. ": face " .. tostring(call.args[2]))
            check(host.final and host.final.obj_rz == 90, what .. ": the image is not turned 90")
            same_as_escaped(call, "{7E26}{66F8}{304D}{306E}{6587}{5B57}{3001}{300C}{304B}{304E}"
                                  .. "{62EC}{5F27}{300D}{3002}", what)
        end },
        { name = "a face already written with @", globals = { face = '"@Noto Sans CJK JP"' },
          expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[2] == "@Noto Sans CJK JP", what .. ": face " .. tostring(call.args[2]))
        end },
        { name = "an empty text", globals = { text = '""' }, expect = function(host, calls, what)
            untouched(host, calls, what)
            check(host.obj.rz == 0, what .. ": the object was turned")
        end },
    },
    ["glyphkiln_chars.obj"] = {
        { name = "the dialog's defaults, all characters shown", time = 100,
          expect = function(host, calls, what)
            local code_points = { "{4E00}", "{6587}", "{5B57}", "{305A}", "{3064}", "{73FE}",
                                  "{308C}", "{308B}" }
            check(#calls == #code_points and #host.draws == #code_points,
                  what .. ": " .. #calls .. " calls, " .. #host.draws .. " draws")
            local previous = nil
            for i, draw in ipairs(host.draws) do
                local call = calls[i]
                if call then
                    image_is_call(draw.image, call, what .. ", character " .. i)
                    check(call.args[2] == MEIRYO, what .. ": face " .. tostring(call.args[2]))
                    same_as_escaped(call, code_points[i], what .. ", character " .. i)
                end
                check(draw.alpha == 1, what .. ", character " .. i .. ": alpha " .. draw.alpha)
                check(not previous or draw.ox > previous, what .. ": character " .. i
                      .. " is not right of the one before")
                previous = draw.ox
            end
        end },
        { name = "escapes and a character that draws nothing", time = 100,
          globals = { text = '"A{1F600}{0}B"' }, expect = function(host, calls, what)
            local texts = {}
            for i, call in ipairs(calls) do
                texts[i] = call.args[1]
            end
            check(table.concat(texts, "|") == "A|{1F600}|{0}|B",
                  what .. ": characters " .. table.concat(texts, "|"))
            if check(#host.draws == 3 and #calls == 4,
                     what .. ": " .. #host.draws .. " draws of " .. #calls .. " calls") then
                image_is_call(host.draws[1].image, calls[1], what .. ", A")
                image_is_call(host.draws[2].image, calls[2], what .. ", the emoji")
                check(calls[3].results[2] < 1, what .. ": {0} drew")
                image_is_call(host.draws[3].image, calls[4], what .. ", B")
            end
        end },
        { name = "before any character has begun", time = 0, globals = { text = '"AB"' },
          expect = function(host, calls, what)
            check(#host.draws == 2 and host.draws[1].alpha == 0 and host.draws[2].alpha == 0,
                  what .. ": not two transparent draws")
        end },
        { name = "an empty text", globals = { text = '""' }, expect = untouched },
    },
}

local function read(path)
    local f = assert(io.open(path, "rb"))
    local data = f:read("*a")
    f:close()
    return data
end

local listed = {}
for name in read(scripts_dir .. "/scripts.txt"):gmatch("[^\r\n]+") do
    listed[#listed + 1] = name
end
check(#listed > 0, "scripts.txt lists no script")
local seen = {}
for _, name in ipairs(listed) do
    seen[name] = true
    local source = read(scripts_dir .. "/" .. name)
    check(not source:gsub("\r\n", ""):find("[\r\n]"), name .. ": line ends other than CRLF")
    local ok, settings = pcall(double.parse_header, source, name)
    local cases = CASES[name]
    if check(ok, tostring(settings)) and check(cases, name .. ": no cases for this script") then
        for _, case in ipairs(cases) do
            local what = name .. ", " .. case.name
            local module, calls = recording_module()
            local ran, host = pcall(double.run, source, name, settings, case,
                                    { glyphkiln = module }, probe, BEFORE)
            if check(ran, what .. ": " .. tostring(host)) then
                case.expect(host, calls, what)
            end
        end
    end
end
for name in pairs(CASES) do
    check(seen[name], name .. " has cases but is not in the archive")
end

for _, f in ipairs(failures) do
    print("FAIL: " .. f)
end
if #failures > 0 then
    os.exit(1)
end
print(string.format("run_host_scripts: %d scripts ran as the host runs them", #listed))
