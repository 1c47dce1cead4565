-- Compares two files written by drawing_crosscheck.lua: every case must
-- give the same five results and the same bytes. Prints how many cases
-- match and, for the first differing ones, where they differ.
-- usage: drawing_crosscheck_compare.lua <native file> <windows file>
local SHOWN = 20

local function read_cases(path)
    local file = assert(io.open(path, "rb"))
    local cases = {}
    while true do
        local header = file:read("*l")
        if not header then break end
        local name, results = header:match("^(.-)\t(.*)$")
        assert(name, path .. ": bad header " .. header)
        local size = tonumber(results:match("(%d+)$"))
        cases[#cases + 1] = { name = name, results = results, bytes = file:read(size) or "" }
    end
    file:close()
    return cases
end

local function first_difference(a, b)
    local width = tonumber(a.results:match("^(%-?%d+)"))
    for i = 1, math.min(#a.bytes, #b.bytes) do
        if a.bytes:byte(i) ~= b.bytes:byte(i) then
            local pixel, channel = math.floor((i - 1) / 4), (i - 1) % 4
            local count = 0
            for k = i, math.min(#a.bytes, #b.bytes) do
                if a.bytes:byte(k) ~= b.bytes:byte(k) then count = count + 1 end
            end
            return string.format("first at x %d, y %d, %s: native %d, Wine %d (%d bytes differ)",
                                 pixel % width, math.floor(pixel / width),
                                 ({ "blue", "green", "red", "alpha" })[channel + 1],
                                 a.bytes:byte(i), b.bytes:byte(i), count)
        end
    end
    return "sizes differ"
end

-- Joined letters and ligatures, which Wine measures unshaped: the shaped
-- glyphs are at most as wide as the characters alone, so the native picture
-- is at most as wide as Wine's, with the same height, origin and drawing in
-- every column it has. Past it Wine's picture may show only ink that
-- overhangs the run's end (a mark below the last letter, which the narrower
-- picture cuts as any picture cuts it): none further than an eighth of the
-- height, where a lost last glyph would show. Nil when they are so; else why not.
local function unshaped_difference(a, b)
    local wa, ha, oa = a.results:match("^(%-?%d+) (%-?%d+) (%-?%d+)")
    local wb, hb, ob = b.results:match("^(%-?%d+) (%-?%d+) (%-?%d+)")
    wa, ha, wb, hb = tonumber(wa), tonumber(ha), tonumber(wb), tonumber(hb)
    if wa < 1 or wb < 1 or ha ~= hb or oa ~= ob or wa > wb then
        return "results: native " .. a.results .. ", Wine " .. b.results
    end
    for y = 0, ha - 1 do
        local ra = a.bytes:sub(y * wa * 4 + 1, (y + 1) * wa * 4)
        local rb = b.bytes:sub(y * wb * 4 + 1, (y + 1) * wb * 4)
        if ra ~= rb:sub(1, wa * 4) then
            return string.format("pixels differ in row %d", y)
        end
        for x = wa + math.ceil(ha / 8), wb - 1 do
            if rb:byte(x * 4 + 4) ~= 0 then
                return string.format("Wine's picture has ink at x %d, y %d, beyond an overhang " ..
                                     "of the native width %d", x, y, wa)
            end
        end
    end
    return nil
end

local native, windows = read_cases(arg[1]), read_cases(arg[2])
local matched, shown, unshaped = 0, 0, 0
for i = 1, math.max(#native, #windows) do
    local a, b = native[i], windows[i]
    local why
    if not a or not b then
        why = "missing in one file"
    elseif a.name ~= b.name then
        why = "different cases: " .. a.name .. " / " .. b.name
    elseif a.name:match("|reshaped$") and a.results ~= b.results then
        why = unshaped_difference(a, b)
        if not why then
            unshaped = unshaped + 1
            if unshaped <= SHOWN then
                print(a.name .. ": as drawn; native " .. a.results .. ", Wine (unshaped) " .. b.results)
            end
        end
    elseif a.results ~= b.results then
        why = "results: native " .. a.results .. ", Wine " .. b.results
    elseif a.bytes ~= b.bytes then
        why = "pixels: " .. first_difference(a, b)
    end
    if why then
        shown = shown + 1
        if shown <= SHOWN then print((a or b).name .. ": " .. why) end
    else
        matched = matched + 1
    end
end
local total = math.max(#native, #windows)
print(string.format("drawing_crosscheck: %d of %d cases match, %d of them joined letters or " ..
                    "ligatures that Wine measures unshaped", matched, total, unshaped))
if total == 0 or matched ~= total then os.exit(1) end
