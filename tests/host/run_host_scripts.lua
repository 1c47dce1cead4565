-- Runs every host script of the release archive, as the archive holds it
-- (code page 932, CRLF), through the double of the host's obj table, and
-- checks what reaches the object's image: the pixels drawtextcalcalpha
-- returned, placed and turned as the script says; and, when the module is
-- missing or will not load, a call fails or the image is above the host's
-- maximum size, a message image naming the cause and one line of debug
-- output, never a Lua error.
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
local FOLDER = double.SCRIPT_FOLDER

-- glyphkiln as the scripts get it: the real module, every call recorded.
-- status: a failure every call reports instead of its own (the null
-- userdata of a call without text stands for the buffer).
local function recording_module(status)
    local calls = {}
    local module = {
        get_ver = glyphkiln.get_ver,
        drawtextcalcalpha = function(...)
            local results = { glyphkiln.drawtextcalcalpha(...) }
            if status then
                results = { glyphkiln.drawtextcalcalpha(nil, nil) }
                results[2] = status
            end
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

local function image_is(image, w, h, bytes, what)
    check(image.w == w and image.h == h,
          string.format("%s: image %s x %s, expected %d x %d", what, tostring(image.w),
                        tostring(image.h), w, h))
    check(image.bytes == bytes, what .. ": the image's pixels are not the expected ones")
end

local function image_is_call(image, call, what)
    if check(call and call.bytes, what .. ": no successful call to show") then
        image_is(image, call.results[2], call.results[3], call.bytes, what)
    end
end

local function no_message(host, what)
    check(not host.image.text, what .. ": a message image: " .. tostring(host.image.text))
    check(#host.log == 0, what .. ": debug output " .. table.concat(host.log, " | "))
end

local function untouched(host, calls, what)
    check(#host.draws == 0, what .. ": " .. #host.draws .. " draws")
    check(host.final and host.final.image.bytes == BEFORE.bytes and host.final.image.w == BEFORE.w
          and host.final.image.h == BEFORE.h, what .. ": the object's image changed")
    check(host.loads == 0, what .. ": the object loaded an image")
    no_message(host, what)
    for i, call in ipairs(calls) do
        check(call.results[2] < 1, what .. ": call " .. i .. " succeeded")
    end
end

-- The object shows a message (drawn at the script's end) holding each of
-- the markers, and the debug output has it as one line.
local function message(...)
    local markers = { ... }
    return function(host, calls, what)
        local image = host.final and host.final.image
        if not check(image and image.text, what .. ": no message image") then
            return
        end
        check(image.font.size > 0, what .. ": the message has no font size")
        for _, marker in ipairs(markers) do
            check(image.text:find(marker, 1, true), what .. ": the message lacks " .. marker
                  .. ": " .. image.text)
        end
        check(#host.log == 1 and host.log[1]:find(image.text:gsub("\n", " "), 1, true),
              what .. ": debug output " .. table.concat(host.log, " | "))
        check(not image.text:find("[\r\n]$"), what .. ": the message ends in a line break")
    end
end

local MS_GOTHIC = "\130\108\130\114\32\131\83\131\86\131\98\131\78" -- ＭＳ ゴシック
local MS_MINCHO = "\130\108\130\114\32\150\190\146\169" -- ＭＳ 明朝
local MEIRYO = "\131\129\131\67\131\138\131\73" -- メイリオ

local function one_image(host, calls, what)
    check(#calls == 1, what .. ": " .. #calls .. " calls")
    check(#host.draws == 0 and host.final, what .. ": drawn by obj.draw instead of at the end")
    no_message(host, what)
    if host.final then
        image_is_call(host.final.image, calls[1], what)
    end
    return calls[1] or { args = {}, results = {} }
end

-- A B G R A buffer of w x h turned a quarter clockwise: h x w.
local function turned(bytes, w, h)
    local out = {}
    for y = 0, w - 1 do
        for x = 0, h - 1 do
            -- the pixel that lands at (x, y) came from (y, h - 1 - x)
            local s = ((h - 1 - x) * w + y) * 4
            out[#out + 1] = bytes:sub(s + 1, s + 4)
        end
    end
    return table.concat(out)
end

-- What every script does when the module or a call fails; each script's
-- own cases follow.
local FAILURES = {
    { name = "no glyphkiln.dll anywhere", files = {},
      expect = message("glyphkiln.dll", "script") },
    { name = "a glyphkiln.dll that does not load (the other width)",
      files = { [FOLDER .. "glyphkiln.dll"] = "broken" }, expect = message("glyphkiln.dll", "32") },
    { name = "a text typed without quotes, status -1", globals = { text = "nil" },
      expect = message("-1", '"') },
    { name = "a face typed without quotes, status -1", globals = { face = "nil" },
      expect = message("-1", '"') },
    { name = "status -2", status = -2, expect = message("-2") },
    { name = "a text with nothing to draw, status -3", globals = { text = '"{0}"' },
      expect = message("-3") },
    { name = "status -3 from the module", status = -3, expect = message("-3") },
    { name = "an empty text", globals = { text = '""' }, expect = untouched },
    { name = "an image above the maximum image size", image_max = { 60, 20 },
      expect = function(host, calls, what)
        -- the drawing the script was about to show is the last that succeeded
        local last
        for _, call in ipairs(calls) do
            last = call.bytes and call or last
        end
        if check(last and (last.results[2] > 60 or last.results[3] > 20),
                 what .. ": no drawing above the maximum") then
            message(last.results[2] .. " x " .. last.results[3], "60 x 20")(host, calls, what)
        end
    end },
}

-- For every script: cases of { name, tracks, check0, globals, time, obj,
-- files, script_path, image_max, status, runs (in one Lua state), expect }.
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
        -- or as 0 and 1: the scripts take both, and pass 1 or 0 on.
        { name = "the check boxes as booleans", check0 = 1,
          globals = { italic = "true", strikeout = "false" }, expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[6] == 700 and call.args[7] == 1 and call.args[8] == 0,
                  what .. ": weight, italic, strike-out " .. tostring(call.args[6]) .. ", "
                  .. tostring(call.args[7]) .. ", " .. tostring(call.args[8]))
        end },
        { name = "the check box as the number 0", check0 = 0, expect = function(host, calls, what)
            local call = one_image(host, calls, what)
            check(call.args[6] == 400, what .. ": weight " .. tostring(call.args[6]))
        end },
        { name = "a script in a subfolder, the DLL beside it, run twice in one state", runs = 2,
          script_path = FOLDER .. "glyphkiln\\", files = { [FOLDER .. "glyphkiln\\glyphkiln.dll"] = "module" },
          expect = function(host, calls, what)
            check(#calls == 2, what .. ": " .. #calls .. " calls")
            image_is_call(host.final.image, calls[2], what)
            local _, count = host.cpath:gsub("glyphkiln\\%?%.dll", "")
            check(count == 1, what .. ": package.cpath " .. host.cpath)
        end },
        { name = "a script in a subfolder, the DLL in the script folder",
          script_path = FOLDER .. "glyphkiln\\", expect = one_image },
        { name = "the maximum image size given, the image within it", image_max = { 4000, 2000 },
          expect = function(host, calls, what)
            one_image(host, calls, what)
            check(table.concat(host.getinfo, ","):find("image_max", 1, true),
                  what .. ": the maximum image size was not asked for")
        end },
    },
    ["glyphkiln_vertical.obj"] = {
        { name = "the dialog's defaults, turned upright by the script", obj = { rz = 30 },
          expect = function(host, calls, what)
            check(#calls == 1 and #host.draws == 0, what .. ": " .. #calls .. " calls, "
                  .. #host.draws .. " draws")
            no_message(host, what)
            local call = calls[1]
            if not check(call and call.bytes and host.final, what .. ": nothing drawn") then
                return
            end
            check(call.args[2] == "@" .. MS_MINCHO, what .. ": face " .. tostring(call.args[2]))
            local w, h = call.results[2], call.results[3]
            image_is(host.final.image, h, w, turned(call.bytes, w, h), what)
            check(host.final.obj_rz == 30, what .. ": the user's rotation became " .. host.final.obj_rz)
            same_as_escaped(call, "{7E26}{66F8}{304D}{306E}{6587}{5B57}{3001}{300C}{304B}{304E}"
                                  .. "{62EC}{5F27}{300D}{3002}", what)
        end },
        { name = "a face already written with @", globals = { face = '"@Noto Sans CJK JP"' },
          expect = function(host, calls, what)
            check(calls[1] and calls[1].args[2] == "@Noto Sans CJK JP",
                  what .. ": face " .. tostring(calls[1] and calls[1].args[2]))
        end },
        { name = "the turned image above the maximum image size",
          globals = { text = '"ABCDEF"' }, image_max = { 400, 100 }, expect = function(host, calls, what)
            local call = calls[1]
            -- the line fits lying down, but not stood up: h x w is too high
            if check(call and call.results[2] <= 400 and call.results[3] <= 100
                     and call.results[2] > 100, what .. ": the line does not fit as the case needs") then
                message(call.results[3] .. " x " .. call.results[2], "400 x 100")(host, calls, what)
            end
        end },
    },
    ["glyphkiln_chars.obj"] = {
        { name = "the dialog's defaults, all characters shown", time = 5,
          expect = "characters", clusters = { "{4E00}", "{6587}", "{5B57}", "{305A}", "{3064}",
                                              "{73FE}", "{308C}", "{308B}" } },
        { name = "joined characters stay whole: ZWJ, variation selector, marks, flag, ﾞ",
          time = 5, tracks = { [1] = 4 },
          globals = { text = '"{1F468}{200D}{1F469}{200D}{1F467}A{2764}{FE0F}e{301}{323}\182\222'
                             .. '{1F1EF}{1F1F5}{1F44D}{1F3FD}{0}B"' },
          expect = "characters", clusters = { "{1F468}{200D}{1F469}{200D}{1F467}", "A",
                                              "{2764}{FE0F}", "e{301}{323}", "\182\222",
                                              "{1F1EF}{1F1F5}", "{1F44D}{1F3FD}{0}", "B" } },
        { name = "a character that draws nothing", time = 5,
          tracks = { [1] = 4 }, globals = { text = '"A{200B}B"' },
          expect = "characters", clusters = { "A", "{200B}", "B" } },
        -- the line's width then reaches only as far as its widest point
        { name = "a negative spacing", time = 5, tracks = { [1] = -10 }, globals = { text = '"AB"' },
          expect = "characters", clusters = { "A", "B" } },
        { name = "before any character has begun", time = 0, globals = { text = '"AB"' },
          expect = function(host, calls, what)
            check(#host.draws == 2 and host.draws[1].alpha == 0 and host.draws[2].alpha == 0,
                  what .. ": not two transparent draws")
        end },
        { name = "fading out at the object's end, the first character first", time = 9.7,
          obj = { totaltime = 10 }, globals = { text = '"AB"' }, expect = function(host, calls, what)
            -- interval 0.1, fade 0.5: A is gone at 9.9, B at 10.
            local a, b = host.draws[1], host.draws[2]
            check(#host.draws == 2 and math.abs(a.alpha - 0.4) < 1e-9 and math.abs(b.alpha - 0.6) < 1e-9,
                  what .. ": alphas " .. tostring(a and a.alpha) .. ", " .. tostring(b and b.alpha))
        end },
        { name = "without fade-out, shown to the end", time = 9.9, obj = { totaltime = 10 },
          globals = { text = '"AB"', fade_out = "0" }, expect = function(host, calls, what)
            check(#host.draws == 2 and host.draws[1].alpha == 1 and host.draws[2].alpha == 1,
                  what .. ": not shown to the end")
        end },
    },
}

-- The per-character script's drawings: one image per cluster that draws,
-- each the cluster's own pixels at spacing 0, its centre where the whole
-- line, drawn with the same settings, has it: a cluster starts where the
-- clusters before it end plus one spacing, and the line's picture is
-- centred on the object.
local function characters_case(case)
    return function(host, calls, what)
        no_message(host, what)
        local line = calls[1]
        if not check(line and line.bytes, what .. ": the line was not drawn first") then
            return
        end
        local face, size, spacing, weight = line.args[2], line.args[3], line.args[5], line.args[6]
        check(face == (case.globals and case.globals.face and case.globals.face:sub(2, -2) or MEIRYO),
              what .. ": face " .. tostring(face))
        local line_w, line_origin = line.results[2], line.results[4]
        local prefix, d = "", 0
        for i, cluster in ipairs(case.clusters) do
            local start = 0
            if i > 1 then
                local _, w = glyphkiln.drawtextcalcalpha(prefix, face, size, 0, spacing, weight, 0, 0)
                start = w + spacing
            end
            prefix = prefix .. cluster
            local alone, w, h = glyphkiln.drawtextcalcalpha(cluster, face, size, line.args[4], 0,
                                                            weight, 0, 0)
            if w >= 1 then
                d = d + 1
                local draw = host.draws[d]
                if check(draw, what .. ": cluster " .. i .. " (" .. cluster .. ") not drawn") then
                    image_is(draw.image, w, h, probe.bytes(alone), what .. ", cluster " .. i)
                    local ox = line_origin + start + w / 2 - line_w / 2
                    check(draw.ox == ox, string.format("%s, cluster %d: at %s, the line has it at %s",
                                                       what, i, tostring(draw.ox), tostring(ox)))
                    check(draw.alpha == 1, what .. ", cluster " .. i .. ": alpha " .. draw.alpha)
                end
            end
        end
        check(#host.draws == d, what .. ": " .. #host.draws .. " draws, expected " .. d)
    end
end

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
        local all = {}
        for _, case in ipairs(FAILURES) do
            all[#all + 1] = case
        end
        for _, case in ipairs(cases) do
            all[#all + 1] = case
        end
        for _, case in ipairs(all) do
            local what = name .. ", " .. case.name
            local module, calls = recording_module(case.status)
            local run = setmetatable({ package = { cpath = FOLDER .. "?.dll", loaded = {} } },
                                     { __index = case })
            local ran, host
            for _ = 1, case.runs or 1 do
                ran, host = pcall(double.run, source, name, settings, run,
                                  { glyphkiln = module }, probe, BEFORE)
            end
            if check(ran, what .. ": " .. tostring(host)) then
                local expect = case.expect == "characters" and characters_case(case) or case.expect
                expect(host, calls, what)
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
