-- A stand-in for the host's script environment (AviUtl ExEdit), holding only
-- what the host's script reference states for the functions the shipped
-- scripts use. Whatever the reference leaves open, or a script asks for
-- beyond these, raises an error instead of being guessed at.
--
-- Pages each behaviour rests on: [L] the host's lua.txt as quoted on
-- aviutlscript.wiki.fc2.com (obj.getinfo; obj.getpixeldata, obj.putpixeldata;
-- 変数一覧) and formatted on ocraviutl.fandom.com/ja/wiki/Lua; [W] the 64-bit
-- host's own reference, docs.aviutl2.jp/lua/index, where it states what the
-- old format keeps; [S] scrapbox.io/aviutl/最大画像サイズ; [5] the Lua 5.1
-- reference manual (require, package.cpath).
--
--   header lines   --trackN:name,min,max,default[,step] gives obj.trackN;
--                  --check0:name,default gives obj.check0; --color:value
--                  gives the global color; --dialog:label,var=value;...
--                  gives each var as a global, value a Lua expression; a
--                  label ending in /chk is a check box, var 0 or 1 [L].
--   require        searches package.cpath, ';'-separated templates with '?'
--                  for the name, among the files the case puts there [5];
--                  the host's own cpath is taken to hold the script folder,
--                  whose DLLs the reference's example loads [L].
--   obj.getinfo("script_path")
--                  the script folder's path, ending in '\' (the reference's
--                  example appends a file name) [L]. Which folder a script
--                  in a subfolder gets is open: each case says.
--   obj.getinfo("image_max")
--                  the maximum image width and height [W]; the ExEdit text
--                  found lists no such name, so only a case that gives the
--                  sizes answers, any other raises.
--   obj.setfont(name, size[, type, col1, col2]), obj.load("text", text)
--                  the object's image becomes the text; a font must be set
--                  in the same run [L].
--   obj.setoption("drawtarget", "tempbuffer", w, h)
--                  draws go to the temporary buffer, which a size clears to
--                  w x h transparent pixels; ("drawtarget", "framebuffer")
--                  sends them to the frame again [L]. A size above the
--                  maximum image size is open and raises.
--   obj.load("tempbuffer")
--                  the object's image becomes the temporary buffer's; the
--                  image it had is dropped [L].
--   obj.getpixeldata()
--                  the object's image data, its width and height [L].
--   obj.putpixeldata(data)
--                  overwrites the object's image with data; width and height
--                  stay the object's, 4 bytes a pixel, B G R A from the low
--                  byte, top left pixel first, no row padding [L].
--   obj.drawpoly(x0,y0,z0, ..., x3,y3,z3, u0,v0, ..., u3,v3)
--                  into the temporary buffer, at the arguments' coordinates
--                  from its centre [L][W]; modelled for the whole image
--                  turned by quarter turns onto whole pixels of a clear
--                  buffer, vertices clockwise (the front side [W]).
--   obj.draw(ox, oy, oz, zoom, alpha, rx, ry, rz)
--                  draws the object's current image; without any call the
--                  object is drawn once when the script ends [L].
--   debug_print(text)
--                  one line of debug output, which the host does not show on
--                  screen [W].
local M = {}

-- The script folder of the modelled installation.
M.SCRIPT_FOLDER = "C:\\aviutl\\script\\"

local function fail(message)
    error("host double: " .. message, 3)
end

local function split(s, separator)
    local parts = {}
    for part in (s .. separator):gmatch("(.-)" .. separator) do
        parts[#parts + 1] = part
    end
    return parts
end

local function evaluate(expression, where)
    local chunk, message = loadstring("return " .. expression)
    if not chunk then
        error(where .. ": value " .. expression .. " does not parse: " .. message, 0)
    end
    setfenv(chunk, {})
    return chunk()
end

-- The settings the header lines declare: { tracks = {[0] = default, ...},
-- check0 = boolean or nil, globals = { name = value } }.
function M.parse_header(source, name)
    local settings = { tracks = {}, globals = {} }
    for line in (source:gsub("\r\n", "\n") .. "\n"):gmatch("(.-)\n") do
        local kind, rest = line:match("^%-%-(%a+%d?):(.*)$")
        local where = name .. ": --" .. tostring(kind)
        if kind == nil then
            -- header lines are read wherever they are; others are code
        elseif kind:match("^track[0-3]$") then
            local fields = split(rest, ",")
            if #fields ~= 4 and #fields ~= 5 then
                error(where .. ": needs name,min,max,default[,step], got " .. rest, 0)
            end
            local low, high, default = tonumber(fields[2]), tonumber(fields[3]), tonumber(fields[4])
            if not (low and high and default and low <= default and default <= high) then
                error(where .. ": min, max and default out of order: " .. rest, 0)
            end
            local step = fields[5] and tonumber(fields[5])
            if fields[5] and not (step == 1 or step == 0.1 or step == 0.01 or step == 0.001) then
                error(where .. ": step is not 1, 0.1, 0.01 or 0.001: " .. rest, 0)
            end
            settings.tracks[tonumber(kind:sub(-1))] = default
        elseif kind == "check0" then
            local fields = split(rest, ",")
            if #fields ~= 2 or (fields[2] ~= "0" and fields[2] ~= "1") then
                error(where .. ": needs name,0 or name,1, got " .. rest, 0)
            end
            settings.check0 = fields[2] == "1"
        elseif kind == "color" then
            local value = tonumber(rest)
            if not value then
                error(where .. ": not a number: " .. rest, 0)
            end
            settings.globals.color = value
        elseif kind == "dialog" then
            for _, item in ipairs(split(rest, ";")) do
                local label, var, value = item:match("^([^,]+),([%a_][%w_]*)=(.+)$")
                if not label then
                    error(where .. ": item is not label,var=value: " .. item, 0)
                end
                local suffix = label:match("/(%a+)$")
                if suffix == "chk" then
                    if value ~= "0" and value ~= "1" then
                        error(where .. ": check box " .. var .. " needs 0 or 1, got " .. value, 0)
                    end
                    settings.globals[var] = tonumber(value)
                elseif suffix then
                    error(where .. ": a dialog item /" .. suffix .. " this double does not model", 0)
                else
                    settings.globals[var] = evaluate(value, where)
                end
            end
        else
            error(where .. ": a header line this double does not model", 0)
        end
    end
    return settings
end

local function quarter_turn(host, temp, args)
    -- Vertex k of the image's whole rectangle must land on whole pixels of
    -- the buffer, the edges a quarter turn of the image's.
    local image = host.image
    if not image.bytes then
        fail("drawpoly of an image without pixels")
    end
    local uv = { 0, 0, image.w, 0, image.w, image.h, 0, image.h }
    for i = 1, 8 do
        if args[12 + i] ~= uv[i] then
            fail("drawpoly of part of the image (u, v not the whole image's corners)")
        end
    end
    local px, py = {}, {}
    for k = 0, 3 do
        if args[3 * k + 3] ~= 0 then
            fail("drawpoly with z other than 0")
        end
        px[k], py[k] = args[3 * k + 1] + temp.w / 2, args[3 * k + 2] + temp.h / 2
        if px[k] % 1 ~= 0 or py[k] % 1 ~= 0 then
            fail("drawpoly vertex between pixels: resampling is open")
        end
    end
    local ux, uy = (px[1] - px[0]) / image.w, (py[1] - py[0]) / image.w
    local vx, vy = (px[3] - px[0]) / image.h, (py[3] - py[0]) / image.h
    local unit = (ux * ux + uy * uy == 1) and (vx * vx + vy * vy == 1) and ux * vx + uy * vy == 0
    if not unit or px[2] ~= px[1] + px[3] - px[0] or py[2] ~= py[1] + py[3] - py[0] then
        fail("drawpoly onto a shape other than the image turned: resampling is open")
    end
    -- Clockwise on screen (y down): v is u turned a quarter clockwise.
    if vx ~= -uy or vy ~= ux then
        fail("drawpoly with vertices anticlockwise: the back side is open")
    end
    local out = {}
    for i = 1, temp.w * temp.h do
        out[i] = temp.bytes:sub(4 * i - 3, 4 * i)
    end
    for sy = 0, image.h - 1 do
        for sx = 0, image.w - 1 do
            local cx = px[0] + (sx + 0.5) * ux + (sy + 0.5) * vx
            local cy = py[0] + (sx + 0.5) * uy + (sy + 0.5) * vy
            local dx, dy = math.floor(cx), math.floor(cy)
            if dx < 0 or dy < 0 or dx >= temp.w or dy >= temp.h then
                fail("drawpoly beyond the buffer's edge")
            end
            local i = dy * temp.w + dx + 1
            if out[i] ~= "\0\0\0\0" then
                fail("drawpoly over pixels already drawn: blending is open")
            end
            local s = (sy * image.w + sx) * 4
            out[i] = image.bytes:sub(s + 1, s + 4)
        end
    end
    temp.bytes = table.concat(out)
end

-- A host for one run of a script. image: { w, h, bytes } the object starts
-- with. env: { script_path, image_max = { w, h } } as the case says; the
-- probe reads the bytes of the userdata a script passes on.
function M.new(probe, image, env)
    local host = {
        image = { w = image.w, h = image.h, bytes = image.bytes },
        draws = {},
        loads = 0,
        log = {},
        getinfo = {},
    }
    local target = "framebuffer"
    local temp = nil
    local font = nil
    local handle = newproxy(false)
    local obj = { ox = 0, oy = 0, oz = 0, rx = 0, ry = 0, rz = 0, zoom = 1, alpha = 1,
                  aspect = 0, time = 0, totaltime = env.totaltime or 10, w = image.w, h = image.h }
    host.obj = obj

    function obj.getinfo(name)
        host.getinfo[#host.getinfo + 1] = name
        if name == "script_path" then
            return env.script_path or M.SCRIPT_FOLDER
        elseif name == "image_max" and env.image_max then
            return env.image_max[1], env.image_max[2]
        end
        fail("getinfo(" .. tostring(name) .. ") is not modeled for this host")
    end

    function obj.setoption(name, value, w, h)
        if name ~= "drawtarget" then
            fail("setoption " .. tostring(name) .. " is not modeled")
        end
        if value == "framebuffer" then
            target = value
        elseif value == "tempbuffer" then
            target = value
            if w ~= nil or h ~= nil then
                w, h = tonumber(w), tonumber(h)
                if not (w and h and w >= 1 and h >= 1 and w % 1 == 0 and h % 1 == 0) then
                    fail("tempbuffer size " .. tostring(w) .. " x " .. tostring(h))
                end
                if env.image_max and (w > env.image_max[1] or h > env.image_max[2]) then
                    fail(string.format("tempbuffer %d x %d above the maximum image size", w, h))
                end
                temp = { w = w, h = h, bytes = string.rep("\0", w * h * 4) }
            end
        else
            fail("drawtarget " .. tostring(value) .. " is not modeled")
        end
    end

    function obj.setfont(name, size, kind, col1, col2)
        if type(name) ~= "string" or type(size) ~= "number" or size <= 0 then
            fail("setfont needs a name and a size, got " .. tostring(name) .. ", " .. tostring(size))
        end
        font = { name = name, size = size, kind = kind, col1 = col1, col2 = col2 }
    end

    function obj.load(kind, ...)
        local n = select("#", ...)
        if kind == "text" then
            local text = ...
            if n ~= 1 or type(text) ~= "string" then
                fail("load of text needs the text alone")
            end
            if not font then
                fail("load of text without setfont in this run: the font is open")
            end
            host.image = { text = text, font = font }
            obj.w, obj.h = nil, nil
            host.loads = host.loads + 1
            return
        end
        if kind ~= "tempbuffer" or n > 0 then
            fail("load of " .. tostring(kind) .. " with a region or another kind is not modeled")
        end
        if not temp then
            fail("load of a tempbuffer that was never made")
        end
        host.image = { w = temp.w, h = temp.h, bytes = temp.bytes }
        obj.w, obj.h = temp.w, temp.h
        host.loads = host.loads + 1
    end

    function obj.getpixeldata(option)
        if option ~= nil then
            fail("getpixeldata(" .. tostring(option) .. ") is not modeled")
        end
        if not host.image.bytes then
            fail("getpixeldata of a text image is not modeled")
        end
        return handle, host.image.w, host.image.h
    end

    function obj.putpixeldata(data)
        if data == handle then
            return
        end
        if not host.image.bytes then
            fail("putpixeldata into a text image is not modeled")
        end
        local size = host.image.w * host.image.h * 4
        local kind = probe.kind(data)
        if kind ~= "full" then
            -- The host reads size bytes at the address: a null one (a
            -- failed call's result) or any other value is a crash.
            fail("putpixeldata of a " .. kind .. " userdata, not image data")
        end
        if probe.size(data) < size then
            fail(string.format("putpixeldata reads %d bytes from data of %d", size, probe.size(data)))
        end
        host.image.bytes = probe.bytes(data):sub(1, size)
    end

    function obj.drawpoly(...)
        local args = { ... }
        if select("#", ...) ~= 20 then
            fail("drawpoly with " .. select("#", ...) .. " arguments: only the 12 vertex and"
                 .. " 8 u, v coordinates are modeled")
        end
        if target ~= "tempbuffer" or not temp then
            fail("drawpoly into the frame is not modeled")
        end
        quarter_turn(host, temp, args)
    end

    function obj.draw(ox, oy, oz, zoom, alpha, rx, ry, rz)
        if target ~= "framebuffer" then
            fail("draw into the tempbuffer is not modeled")
        end
        host.draws[#host.draws + 1] = {
            image = host.image, ox = ox or 0, oy = oy or 0, oz = oz or 0, zoom = zoom or 1,
            alpha = alpha or 1, rx = rx or 0, ry = ry or 0, rz = rz or 0, obj_rz = obj.rz,
        }
    end

    return host
end

-- Lua 5.1's require over the files a case puts in place: files maps a path
-- to "module" (the module loads) or "broken" (a DLL Windows cannot load,
-- such as one of the other width).
local function requirer(package, files, modules)
    return function(name)
        if package.loaded[name] ~= nil then
            return package.loaded[name]
        end
        if type(package.cpath) ~= "string" then
            fail("package.cpath is not a string")
        end
        local tried = {}
        for template in package.cpath:gmatch("[^;]+") do
            local path = template:gsub("%?", name)
            if files[path] == "module" then
                package.loaded[name] = modules[name] or fail("no module for " .. path)
                return package.loaded[name]
            elseif files[path] == "broken" then
                error("error loading module '" .. name .. "' from file '" .. path .. "':\n\t"
                      .. "%1 is not a valid Win32 application.\r\n", 2)
            end
            tried[#tried + 1] = "\n\tno file '" .. path .. "'"
        end
        error("module '" .. name .. "' not found:" .. table.concat(tried), 2)
    end
end

-- Runs the script's source with the settings (header defaults overridden by
-- case.tracks, case.check0, case.globals, case.time, case.obj) in its own
-- globals.
-- modules: what a DLL found in place gives. case.files: the DLLs in place
-- (default: glyphkiln.dll in the script folder). Returns the host after the
-- run; a script error propagates.
function M.run(source, name, settings, case, modules, probe, image)
    local host = M.new(probe, image, case)
    local obj = host.obj
    for i = 0, 3 do
        obj["track" .. i] = (case.tracks or {})[i] or settings.tracks[i]
    end
    if case.check0 ~= nil then
        obj.check0 = case.check0
    else
        obj.check0 = settings.check0
    end
    obj.time = case.time or 0
    for k, v in pairs(case.obj or {}) do
        obj[k] = v
    end
    local globals = { obj = obj }
    for k, v in pairs(settings.globals) do
        globals[k] = v
    end
    for k, v in pairs(case.globals or {}) do
        globals[k] = evaluate(v, name)
    end
    -- The host keeps one Lua state: case.package carries package over runs.
    local package = case.package or { cpath = M.SCRIPT_FOLDER .. "?.dll", loaded = {} }
    globals.package = package
    globals.require = requirer(package, case.files or { [M.SCRIPT_FOLDER .. "glyphkiln.dll"] = "module" },
                               modules)
    globals.debug_print = function(text)
        if type(text) ~= "string" then
            fail("debug_print of a " .. type(text))
        end
        host.log[#host.log + 1] = text
    end
    setmetatable(globals, { __index = _G })
    local chunk, message = loadstring(source, "@" .. name)
    if not chunk then
        error(message, 0)
    end
    setfenv(chunk, globals)
    chunk()
    host.cpath = package.cpath
    if #host.draws == 0 then
        host.final = { image = host.image, obj_rz = obj.rz }
    end
    return host
end

return M
