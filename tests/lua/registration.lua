-- How loading the module registers its table; one case per fresh interpreter.
-- usage: registration.lua <module search pattern> <case>
local pattern, case = arg[1], arg[2]
package.cpath = pattern .. ";" .. package.cpath

local function check(cond, what)
    if not cond then error(what, 2) end
end

local function check_functions(t)
    check(type(t.get_ver) == "function", "get_ver registered")
    local a, b, c, extra = t.get_ver("ignored", 1)
    check(a == 0 and b == 2 and c == 0 and extra == nil, "get_ver returns 0, 2, 0")
    check(select("#", t.get_ver()) == 3, "get_ver returns three values")
end

local cases = {}

function cases.fresh_state()
    check(glyphkiln == nil and package.loaded.glyphkiln == nil, "clean start")
    local m = require "glyphkiln"
    check(type(m) == "table", "require gives a table")
    check(rawequal(m, glyphkiln), "global is the module table")
    check(rawequal(m, package.loaded.glyphkiln), "package.loaded is the module table")
    check_functions(m)
end

function cases.preloaded_table()
    local pre = { mine = true }
    package.loaded.glyphkiln = pre
    -- require returns package.loaded's entry without calling the entry, so
    -- call the loader itself to see what registration does with it.
    local loader = package.loadlib((pattern:gsub("%?", "glyphkiln")), "luaopen_glyphkiln")
    check(type(loader) == "function", "entry found")
    local m = loader("glyphkiln")
    check(rawequal(m, pre), "the loaded table becomes the module table")
    check(pre.mine == true, "its fields stay")
    check(glyphkiln == nil, "the global is neither read nor set")
    check_functions(m)
end

function cases.global_table()
    local pre = { mine = 42, get_ver = "replaced" }
    glyphkiln = pre
    local m = require "glyphkiln"
    check(rawequal(m, pre) and rawequal(package.loaded.glyphkiln, pre), "global table reused")
    check(pre.mine == 42, "other fields stay")
    check_functions(m)
end

function cases.second_require()
    local m = require "glyphkiln"
    m.marker = "kept"
    local again = require "glyphkiln"
    check(rawequal(m, again), "same table")
    check(again.marker == "kept", "entry not run again")
end

local function conflict(value)
    glyphkiln = value
    local ok, err = pcall(require, "glyphkiln")
    check(not ok, "loading fails")
    check(tostring(err):find("name conflict for module 'glyphkiln'", 1, true), "message: " .. tostring(err))
    check(glyphkiln == value, "global untouched")
    check(type(package.loaded.glyphkiln) ~= "table", "no table registered")
end

function cases.conflict_number() conflict(7) end
function cases.conflict_string() conflict("taken") end

local run = cases[case]
check(run, "unknown case " .. tostring(case))
run()
print("registration." .. case .. ": ok")
