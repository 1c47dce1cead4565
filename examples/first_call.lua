-- Draws a run of text and reads one pixel of the result.
local glyphkiln = require "glyphkiln"

print("glyphkiln " .. table.concat({ glyphkiln.get_ver() }, "."))

-- Text and face are code page 932 strings; {1F600} is a code-point escape.
local buffer, width, height, origin_x = glyphkiln.drawtextcalcalpha(
    "Hello {1F600}", "Arial", -48, 0x3366CC, 2, 700, 0, 0)

-- A failed call has a status below 1 as its second result. Its first result
-- is then a null light userdata, which counts as true: test the width.
if width < 1 then
    local names = { [-1] = "no input", [-2] = "font creation failed",
                    [-3] = "bitmap creation failed" }
    error("drawtextcalcalpha: " .. (names[width] or "nothing drawn"))
end
print(string.format("%d x %d pixels, run drawn at x = %d", width, height, origin_x))

-- Pixel (x, y), counted from the top left, is the 4 bytes at offset
-- (y * width + x) * 4: blue, green, red (the text colour) and alpha (the
-- coverage). LuaJIT's ffi can read them; plain Lua 5.1 cannot.
local has_ffi, ffi = pcall(require, "ffi")
if has_ffi then
    local bytes = ffi.cast("const uint8_t *", buffer)
    local x, y = 8, 30 -- in the stem of the H
    local i = (y * width + x) * 4
    print(string.format("pixel (%d, %d): B %d G %d R %d A %d", x, y,
                        bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]))
end
