-- Renders a set of sample calls through glyphkiln and writes them as PNG
-- files: each sample over a checkerboard (NN-name.png) and all of them, with
-- their calls as captions, in one picture (gallery.png).
--
-- usage: lua5.1 gallery.lua [--cpath PATTERN] [OUTPUT_DIR]
--
-- OUTPUT_DIR defaults to build/gallery. --cpath puts a search pattern for
-- glyphkiln.so and pngwrite.so first on package.cpath. Prints one line per
-- call: its name, width, height and origin.
--
-- Texts reach the module as code page 932 bytes; this file is ASCII, so the
-- Japanese texts are written as byte escapes, with the text in a comment.

local output_dir, cpath = "build/gallery", nil
do
    local i = 1
    while arg[i] do
        if arg[i] == "--cpath" then
            cpath = assert(arg[i + 1], "--cpath needs a value")
            i = i + 2
        else
            output_dir = arg[i]
            i = i + 1
        end
    end
end
if cpath then package.cpath = cpath .. ";" .. package.cpath end

local glyphkiln = require "glyphkiln"
local pngwrite = require "pngwrite"

local CJK, LATIN, SERIF = "Noto Sans CJK JP", "DejaVu Sans", "DejaVu Serif"
local INK, PAPER = 0x1A1A1A, 0xF2F2F2

-- 吾輩は猫である
local WAGAHAI = "\140\225\148\121\130\205\148\76\130\197\130\160\130\233"
-- る
local RU = "\130\233"
-- 縦書き「ラーメン」、Ab1
local VERTICAL = "\143\99\143\145\130\171\129\117\131\137\129\91\131\129\131\147\129\118\129\65\65\98\49"

-- Each sample: name, drawtextcalcalpha's eight arguments, and a dark
-- background where the text is light. shown: the text for the printed table
-- when it is not ASCII.
local samples = {
    { name = "japanese", text = WAGAHAI, shown = "(CP932) wagahai wa neko de aru",
      face = CJK, height = -48, color = INK },
    { name = "latin", text = "Sphinx of black quartz, judge my vow", face = SERIF,
      height = 40, color = 0x1F3A93 },
    { name = "emoji", text = "Smile {1F600}!", face = LATIN, height = -40, color = 0xC0392B },
    { name = "supplementary-cjk", text = "{20B9F}" .. RU, shown = "{20B9F}(CP932 ru)",
      face = CJK, height = -48, color = INK },
    { name = "spacing-positive", text = "SPACING", face = LATIN, height = -36, color = INK,
      spacing = 12 },
    { name = "spacing-negative", text = "overlap", face = LATIN, height = -36, color = INK,
      spacing = -8 },
    { name = "spacing-past-advance", text = "ABC", face = LATIN, height = -36, color = INK,
      spacing = -40 },
    { name = "variation-selector", text = "[{2764}{FE0F}][{845B}{E0100}]", face = CJK,
      height = -40, color = 0xB03060, spacing = 10 },
    { name = "zwj-sequence", text = "[{1F468}{200D}{1F469}{200D}{1F467}]", face = LATIN,
      height = -40, color = 0x2E7D32, spacing = 10 },
    -- A vertical font: the run comes out turned a quarter anticlockwise, for
    -- the host to turn upright; Latin letters and digits stay as they are.
    { name = "vertical", text = VERTICAL, shown = "(CP932) tategaki [ra-men], Ab1",
      face = "@" .. CJK, height = -40, color = INK },
    { name = "bold", text = "Bold weight 700", face = LATIN, height = -36, color = INK,
      weight = 700 },
    { name = "italic", text = "Italic text", face = SERIF, height = -36, color = INK,
      italic = 1 },
    { name = "strikeout", text = "Struck out", face = LATIN, height = -36, color = INK,
      strikeout = 1 },
    { name = "light-on-dark", text = "Light on dark", face = LATIN, height = -40,
      color = 0xFFD54F, dark = true },
    { name = "dark-on-light", text = "Dark on light", face = LATIN, height = -40,
      color = 0x263238 },
}

local function draw(s)
    return glyphkiln.drawtextcalcalpha(s.text, s.face, s.height, s.color, s.spacing or 0,
                                       s.weight or 400, s.italic or 0, s.strikeout or 0)
end

local function call_text(s, text)
    return string.format('drawtextcalcalpha("%s", "%s", %d, 0x%06X, %d, %d, %d, %d)', text,
                         s.face, s.height, s.color, s.spacing or 0, s.weight or 400,
                         s.italic or 0, s.strikeout or 0)
end

-- Checkerboards that show the alpha: light for dark text, dark for light.
local CHECKER_LIGHT = { 0xFFFFFF, 0xD9D9D9 }
local CHECKER_DARK = { 0x303030, 0x1C1C1C }
local CELL, PAD = 8, 12

local function checker(canvas, x, y, w, h, dark)
    local colors = dark and CHECKER_DARK or CHECKER_LIGHT
    canvas:checker(x, y, w, h, CELL, colors[1], colors[2])
end

-- Captions are drawn with glyphkiln too. A caption shows escapes as
-- written, so each "{" is drawn as a run of its own: no run holds a whole
-- escape, and none is expanded.
local CAPTION_FACE, CAPTION_HEIGHT = "DejaVu Sans Mono", -13

local function caption_runs(text)
    local runs = {}
    for piece, brace in text:gmatch("([^{]*)({?)") do
        if piece ~= "" then runs[#runs + 1] = piece end
        if brace ~= "" then runs[#runs + 1] = brace end
    end
    return runs
end

-- Width and height of a caption, drawing it onto canvas at (x, y) when given.
local function caption(text, color, canvas, x, y)
    local width, height = 0, 0
    for _, run in ipairs(caption_runs(text)) do
        local buffer, w, h = glyphkiln.drawtextcalcalpha(run, CAPTION_FACE, CAPTION_HEIGHT,
                                                         color, 0, 400, 0, 0)
        assert(w >= 1, "caption failed: " .. run)
        if canvas then canvas:draw(buffer, w, h, x + width, y) end
        width, height = width + w, math.max(height, h)
    end
    return width, height
end

-- Saving into a missing folder fails below with the folder's name.
os.execute(string.format("mkdir -p '%s'", output_dir))

local rows = {}
for index, s in ipairs(samples) do
    local buffer, width, height, origin_x = draw(s)
    assert(width >= 1, string.format("%s: drawtextcalcalpha failed with %d", s.name, width))
    local tile = pngwrite.canvas(width + 2 * PAD, height + 2 * PAD)
    checker(tile, 0, 0, width + 2 * PAD, height + 2 * PAD, s.dark)
    tile:draw(buffer, width, height, PAD, PAD)
    local path = string.format("%s/%02d-%s.png", output_dir, index, s.name)
    assert(tile:save(path))
    rows[#rows + 1] = { sample = s, buffer = buffer, width = width, height = height,
                        origin_x = origin_x }
end

-- The combined picture: a title, then per sample its caption (name, call,
-- results) over the sample on its checkerboard.
local MARGIN, GAP = 24, 18
local title = string.format("glyphkiln %d.%d.%d, native build: every sample drawn by "
                            .. "drawtextcalcalpha over a checkerboard", glyphkiln.get_ver())
local title_width, title_height = caption(title, INK)
local page_width = title_width + 2 * MARGIN
local page_height = MARGIN + title_height + GAP
for i, row in ipairs(rows) do
    row.caption = call_text(row.sample, row.sample.text)
    row.results = string.format("%02d %s: width %d, height %d, origin_x %d", i, row.sample.name,
                                row.width, row.height, row.origin_x)
    local cw1, ch1 = caption(row.results, INK)
    local cw2, ch2 = caption(row.caption, INK)
    row.caption_height = ch1 + ch2 + 4
    page_width = math.max(page_width, cw1 + 2 * MARGIN, cw2 + 2 * MARGIN,
                          row.width + 2 * PAD + 2 * MARGIN)
    page_height = page_height + row.caption_height + row.height + 2 * PAD + GAP
end
page_height = page_height + MARGIN - GAP

local page = pngwrite.canvas(page_width, page_height, PAPER)
local y = MARGIN
caption(title, INK, page, MARGIN, y)
y = y + title_height + GAP
for _, row in ipairs(rows) do
    local _, h = caption(row.results, 0x555555, page, MARGIN, y)
    caption(row.caption, INK, page, MARGIN, y + h + 4)
    y = y + row.caption_height
    local w, h2 = row.width + 2 * PAD, row.height + 2 * PAD
    checker(page, MARGIN, y, w, h2, row.sample.dark)
    page:draw(row.buffer, row.width, row.height, MARGIN + PAD, y + PAD)
    y = y + h2 + GAP
end
local gallery_path = output_dir .. "/gallery.png"
assert(page:save(gallery_path))

io.stdout:flush()
print(string.format("%-2s  %-22s %-62s %6s %6s %6s", "#", "sample", "call", "width", "height",
                    "origin"))
for i, row in ipairs(rows) do
    local s = row.sample
    print(string.format("%02d  %-22s %-62s %6d %6d %6d", i, s.name,
                        string.format('"%s", "%s", %d', s.shown or s.text, s.face, s.height),
                        row.width, row.height, row.origin_x))
end
print(string.format("wrote %d samples and %s", #rows, gallery_path))
