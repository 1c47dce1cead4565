-- A stand-in for the host's script environment (AviUtl ExEdit), holding only
-- what the host's script reference states for the functions the shipped
-- scripts use. Whatever the reference leaves open, or a script asks for
-- beyond these, raises an error instead of being guessed at.
--
--   header lines   --trackN:name,min,max,default[,step] gives obj.trackN;
--                  --check0:name,default gives obj.check0; --color:value
--                  gives the global color; --dialog:label,var=value;...
--                  gives each var as a global, value a Lua expression.
--   obj.setoption("drawtarget", "tempbuffer", w, h)
--                  draws go to the temporary buffer, which a size clears to
--                  w x h transparent pixels; ("drawtarget", "framebuffer")
--                  sends them to the frame again.
--   obj.load("tempbuffer")
--                  the object's image becomes the temporary buffer's; the
--                  image it had is dropped.
--   obj.getpixeldata()
--                  the object's image data, its width and height.
--   obj.putpixeldata(data)
--                  overwrites the object's image with data; width and height
--                  stay the object's, 4 bytes a pixel, B G R A from the low
--                  byte, top left pixel first, no row padding.
--   obj.draw(ox, oy, oz, zoom, alpha, rx, ry, rz)
--                  draws the object's current image; without any call the
--                  object is drawn once when the script ends.
local M = {}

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
                settings.globals[var] = evaluate(value, where)
            end
        else
            error(where .. ": a header line this double does not model", 0)
        end
    end
    return settings
end

-- A host for one run of a script. image: { w, h, bytes } the object starts
-- with. The probe reads the bytes of the userdata a script passes on.
function M.new(probe, image)
    local host = {
        image = { w = image.w, h = image.h, bytes = image.bytes },
        draws = {},
        loads = 0,
    }
    local target = "framebuffer"
    local temp = nil
    local handle = newproxy(false)
    local obj = { ox = 0, oy = 0, oz = 0, rx = 0, ry = 0, rz = 0, zoom = 1, alpha = 1,
                  time = 0, w = image.w, h = image.h }
    host.obj = obj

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
                temp = { w = w, h = h, bytes = string.rep("\0", w * h * 4) }
            end
        else
            fail("drawtarget " .. tostring(value) .. " is not modeled")
        end
    end

    function obj.load(kind, ...)
        if kind ~= "tempbuffer" or select("#", ...) > 0 then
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
        return handle, host.image.w, host.image.h
    end

    function obj.putpixeldata(data)
        if data == handle then
            return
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

-- Runs the script's source with the settings (header defaults overridden by
-- case.tracks, case.check0, case.globals, case.time) in its own globals.
-- modules: what require gives the script. Returns the host after the run;
-- a script error propagates.
function M.run(source, name, settings, case, modules, probe, image)
    local host = M.new(probe, image)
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
    local globals = { obj = obj }
    for k, v in pairs(settings.globals) do
        globals[k] = v
    end
    for k, v in pairs(case.globals or {}) do
        globals[k] = evaluate(v, name)
    end
    globals.require = function(module)
        return modules[module] or fail("require of " .. tostring(module))
    end
    setmetatable(globals, { __index = _G })
    local chunk, message = loadstring(source, "@" .. name)
    if not chunk then
        error(message, 0)
    end
    setfenv(chunk, globals)
    chunk()
    if #host.draws == 0 then
        host.final = { image = host.image, obj_rz = obj.rz }
    end
    return host
end

return M
