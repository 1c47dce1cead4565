#include "tests/threads/lua_worker.h"

#include "tests/threads/linked_module.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cstdlib>
#include <sstream>

namespace {

void* counting_alloc(void* ud, void* block, std::size_t old_size, std::size_t new_size)
{
    auto* allocator = static_cast<CountingAllocator*>(ud);
    if (new_size == 0) {
        std::free(block);
        allocator->in_use -= old_size;
        return nullptr;
    }
    const std::size_t after = allocator->in_use - old_size + new_size;
    if (allocator->limit && new_size > old_size && after > allocator->limit)
        return nullptr;
    void* grown = std::realloc(block, new_size);
    if (grown)
        allocator->in_use = after;
    return grown;
}

std::uint64_t fnv1a(const unsigned char* bytes, std::size_t size)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Runs in the state: require "glyphkiln", the function left on the stack.
int load_module(lua_State* L)
{
    const char* cpath = lua_tostring(L, 1);
    lua_getglobal(L, "package");
    if (*cpath) {
        lua_pushstring(L, cpath);
        lua_setfield(L, -2, "cpath");
    } else {
        lua_getfield(L, -1, "preload");
        lua_pushcfunction(L, linked_module_entry());
        lua_setfield(L, -2, "glyphkiln");
        lua_pop(L, 1);
    }
    lua_getglobal(L, "require");
    lua_pushliteral(L, "glyphkiln");
    lua_call(L, 1, 1);
    lua_getfield(L, -1, "drawtextcalcalpha");
    return 1;
}

} // namespace

bool DrawResult::operator==(const DrawResult& o) const
{
    return error == o.error && null_buffer == o.null_buffer && width == o.width &&
           height == o.height && origin_x == o.origin_x && fifth == o.fifth &&
           bytes == o.bytes && hash == o.hash;
}

std::string describe(const DrawResult& r)
{
    std::ostringstream out;
    if (!r.error.empty())
        out << "error \"" << r.error << "\"";
    else
        out << (r.null_buffer ? "null" : "buffer") << ", " << r.width << ", " << r.height << ", "
            << r.origin_x << ", " << r.fifth << " (" << r.bytes << " bytes, hash " << std::hex
            << r.hash << ")";
    return out.str();
}

LuaWorker::LuaWorker(const std::string& cpath)
{
    if (cpath.empty() && !linked_module_entry()) {
        error_ = "no module linked in: give its file's pattern";
        return;
    }
    L_ = lua_newstate(counting_alloc, &allocator_);
    // LuaJIT on x86-64 takes no allocator of its own.
    if (!L_) {
        L_ = luaL_newstate();
        allocator_.fixed = true;
    }
    if (!L_) {
        error_ = "no Lua state";
        return;
    }
    luaL_openlibs(L_);
    lua_pushcfunction(L_, load_module);
    lua_pushstring(L_, cpath.c_str());
    if (lua_pcall(L_, 1, 1, 0) != 0) {
        error_ = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "require failed";
        lua_pop(L_, 1);
        return;
    }
    draw_ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
}

LuaWorker::~LuaWorker()
{
    if (L_)
        lua_close(L_);
}

DrawResult LuaWorker::draw(const DrawCall& c, std::size_t headroom)
{
    DrawResult r{};
    const int top = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, draw_ref_);
    if (c.text_is_nil)
        lua_pushnil(L_);
    else
        lua_pushlstring(L_, c.text.data(), c.text.size());
    lua_pushstring(L_, c.face.c_str());
    lua_pushinteger(L_, c.height);
    lua_pushinteger(L_, c.color);
    lua_pushinteger(L_, c.spacing);
    lua_pushinteger(L_, c.weight);
    lua_pushinteger(L_, c.italic);
    lua_pushinteger(L_, c.strikeout);
    if (headroom && !allocator_.fixed) {
        // No garbage left whose collection during the call could make room.
        lua_gc(L_, LUA_GCCOLLECT, 0);
        allocator_.limit = allocator_.in_use + headroom;
    }
    const int status = lua_pcall(L_, 8, 5, 0);
    allocator_.limit = 0;
    if (status != 0) {
        r.error = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "(not a string)";
        lua_settop(L_, top);
        return r;
    }
    r.width = lua_tointeger(L_, top + 2);
    r.height = lua_tointeger(L_, top + 3);
    r.origin_x = lua_tointeger(L_, top + 4);
    r.fifth = lua_tointeger(L_, top + 5);
    if (lua_type(L_, top + 1) == LUA_TUSERDATA) {
        r.bytes = lua_objlen(L_, top + 1);
        r.hash = fnv1a(static_cast<const unsigned char*>(lua_touserdata(L_, top + 1)), r.bytes);
    } else {
        r.null_buffer = lua_type(L_, top + 1) == LUA_TLIGHTUSERDATA && !lua_touserdata(L_, top + 1);
    }
    lua_settop(L_, top);
    return r;
}
