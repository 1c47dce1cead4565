#include "module/script_functions.h"

#include "module/to_utf16_cp932.h"
#include "render/render_text.h"
#include "text/codepoint_escapes.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

namespace {

enum class DrawFailure {
    none,
    lua_error,     // the Lua state's own error value is on top of the stack
    out_of_memory, // a C++ allocation failed
    internal,      // any other C++ exception
};

struct DrawOutcome {
    DrawResult result;
    DrawFailure failure;
};

// The steps between reading the arguments and pushing the results. A null
// argument (no string value) goes on to render_text as null. The arguments
// are Lua's own strings, 0-terminated and anchored in their stack slots for
// the whole call; each conversion ends at the first zero byte.
DrawResult convert_and_render(lua_State* L, const char* text_argument,
                              const char* face_argument, const DrawParams& params)
{
    std::wstring expanded;
    if (text_argument) {
        WideBuffer text_buffer;
        to_utf16_cp932(text_argument, text_buffer);
        expanded = expand_codepoint_escapes(text_buffer);
    }
    WideBuffer face_buffer;
    if (face_argument)
        to_utf16_cp932(face_argument, face_buffer);

    return render_text(L, text_argument ? expanded.c_str() : nullptr,
                       face_argument ? face_buffer : nullptr, params);
}

// Every C++ object of a call lives and dies in here, so that the caller can
// raise a Lua error (a longjmp) with nothing of ours left to destroy.
DrawOutcome draw(lua_State* L, const char* text, const char* face, const DrawParams& params)
{
    try {
        const DrawResult result = convert_and_render(L, text, face, params);
        return {result, result.lua_error_pending ? DrawFailure::lua_error : DrawFailure::none};
    } catch (const std::bad_alloc&) {
        return {DrawResult{}, DrawFailure::out_of_memory};
    } catch (const std::exception&) {
        return {DrawResult{}, DrawFailure::internal};
    }
}

std::int32_t integer_argument(lua_State* L, int index)
{
    return static_cast<std::int32_t>(lua_tointeger(L, index));
}

} // namespace

int drawtextcalcalpha(lua_State* L)
{
    // lua_tolstring may itself raise a memory error (turning a number into a
    // string), so the arguments are read before any C++ object exists.
    const char* text = lua_tolstring(L, 1, nullptr);
    const char* face = lua_tolstring(L, 2, nullptr);
    DrawParams params;
    params.height = integer_argument(L, 3);
    params.color = integer_argument(L, 4);
    params.spacing = integer_argument(L, 5);
    params.weight = integer_argument(L, 6);
    params.italic = integer_argument(L, 7);
    params.underline = 0;
    params.strikeout = integer_argument(L, 8);

    const DrawOutcome outcome = draw(L, text, face, params);
    switch (outcome.failure) {
    case DrawFailure::none:
        break;
    case DrawFailure::lua_error:
        return lua_error(L);
    case DrawFailure::out_of_memory:
        lua_pushliteral(L, "not enough memory");
        return lua_error(L);
    case DrawFailure::internal:
        lua_pushliteral(L, "glyphkiln: text drawing failed");
        return lua_error(L);
    }

    const DrawResult& result = outcome.result;
    if (result.width < 1)
        lua_pushlightuserdata(L, result.pixels);
    lua_pushnumber(L, result.width);
    lua_pushnumber(L, result.height);
    lua_pushnumber(L, result.origin_x);
    lua_pushnumber(L, result.reserved);
    return 5;
}
