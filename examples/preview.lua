-- Draws one run of text with glyphkiln and writes it as a PNG with its alpha.
--
-- usage: lua5.1 preview.lua [-o FILE] [-u] [--cpath PATTERN] TEXT FACE [HEIGHT
--        [COLOR [SPACING [WEIGHT [ITALIC [STRIKEOUT [FILE]]]]]]]
--
-- The arguments after the options are drawtextcalcalpha's, in its order;
-- numbers are decimal or 0x hexadecimal (COLOR as 0xRRGGBB), and one left
-- out reads as 0, as in a script. TEXT and FACE are passed as their bytes,
-- which the module reads as code page 932; with -u (--utf8) TEXT is read as
-- UTF-8 instead and each non-ASCII character is passed as a {XXXX} escape.
-- -o, or a ninth argument, names the PNG (default preview.png); --cpath puts a search pattern for
-- glyphkiln.so and pngwrite.so first on package.cpath (a built tree's
-- build/native/?.so is tried last anyway).
-- Prints the five results. A failed call prints its status by name and
-- exits with 1; bad usage exits with 2.

local USAGE = "usage: preview.lua [-o FILE] [-u] [--cpath PATTERN] TEXT FACE"
    .. " [HEIGHT [COLOR [SPACING [WEIGHT [ITALIC [STRIKEOUT [FILE]]]]]]]"
local NUMBER_NAMES = { "height", "color", "spacing", "weight", "italic", "strikeout" }
local STATUS_NAMES = {
    [-1] = "no input",
    [-2] = "font creation failed",
    [-3] = "bitmap creation failed",
}

local function fail_usage(message)
    io.stderr:write("preview.lua: ", message, "\n", USAGE, "\n")
    os.exit(2)
end

-- Options first; "--" ends them, and so does the first other argument, so
-- that a negative height such as -48 is never taken for one.
local function parse(argv)
    local options = { output = "preview.png" }
    local i = 1
    while argv[i] do
        local a = argv[i]
        if a == "-o" or a == "--output" or a == "--cpath" then
            if argv[i + 1] == nil then fail_usage(a .. " needs a value") end
            options[a == "--cpath" and "cpath" or "output"] = argv[i + 1]
            i = i + 2
        elseif a == "-u" or a == "--utf8" then
            options.utf8 = true
            i = i + 1
        elseif a == "--" then
            i = i + 1
            break
        else
            break
        end
    end
    local call = { n = 0 }
    for k = i, #argv do
        call.n = call.n + 1
        call[call.n] = argv[k]
    end
    if call.n == 0 then fail_usage("no text") end
    -- A ninth argument names the PNG, as -o does.
    if call.n == 9 then
        options.output = call[9]
        call[9], call.n = nil, 8
    end
    if call.n > 8 then fail_usage("at most 8 arguments for drawtextcalcalpha and a file") end
    for k = 3, call.n do
        local value = tonumber(call[k])
        if value == nil then
            fail_usage(string.format("%s: not a number: %s", NUMBER_NAMES[k - 2], call[k]))
        end
        call[k] = value
    end
    return options, call
end

-- UTF-8 to ASCII with escapes. A byte that starts no well-formed sequence
-- (overlong forms and surrogates included) is kept as it is.
local UTF8_MIN = { [2] = 0x80, [3] = 0x800, [4] = 0x10000 }

local function utf8_sequence(text, i)
    local b = text:byte(i)
    local length = b >= 0xF0 and 4 or b >= 0xE0 and 3 or b >= 0xC0 and 2 or 1
    if length == 1 then return nil end
    local code = b % 2 ^ (7 - length)
    for k = i + 1, i + length - 1 do
        local c = text:byte(k)
        if not c or c < 0x80 or c > 0xBF then return nil end
        code = code * 64 + c % 64
    end
    if code < UTF8_MIN[length] or code > 0x10FFFF or (code >= 0xD800 and code <= 0xDFFF) then
        return nil
    end
    return code, length
end

local function utf8_to_escapes(text)
    local out, i = {}, 1
    while i <= #text do
        local code, length = utf8_sequence(text, i)
        if code then
            out[#out + 1] = string.format("{%X}", code)
            i = i + length
        else
            out[#out + 1] = text:sub(i, i)
            i = i + 1
        end
    end
    return table.concat(out)
end

local function add_search_paths(options)
    local script_dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
    local built = script_dir .. "/../build/native/?.so"
    package.cpath = (options.cpath and options.cpath .. ";" or "") .. package.cpath
        .. ";" .. built
end

local options, call = parse(arg or {})
add_search_paths(options)
if options.utf8 then call[1] = utf8_to_escapes(call[1]) end
local glyphkiln = require "glyphkiln"
local pngwrite = require "pngwrite"

-- unpack with an explicit count: absent arguments stay absent.
local buffer, width, height, origin_x, reserved =
    glyphkiln.drawtextcalcalpha(unpack(call, 1, call.n))

print(string.format("buffer    %s", tostring(buffer)))
print(string.format("width     %d", width))
print(string.format("height    %d", height))
print(string.format("origin_x  %d", origin_x))
print(string.format("reserved  %d", reserved))

if width < 1 then
    local name = STATUS_NAMES[width] or "nothing drawn"
    io.stderr:write(string.format("preview.lua: %s (%d)\n", name, width))
    os.exit(1)
end

local ok, message = pngwrite.write(options.output, buffer, width, height)
if not ok then
    io.stderr:write("preview.lua: ", message, "\n")
    os.exit(1)
end
print(string.format("wrote %s (%dx%d, RGBA)", options.output, width, height))
