/*
 * Evaluates Lua expressions and reads globals for tests, turning the values into text that can be
 * compared. CallLua and LuaGlobal share one conversion, while LuaGlobalBytes hands a string back
 * without quotes. They all work on the manager's own Lua stack and leave it at the height they
 * found.
 */
#include "LuaCall.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "Scripting/ScriptManager.h"

namespace {

// The type is checked first because lua_tolstring would turn a number on the stack into a string
// in place.
std::string Describe(lua_State* state, int index) {
    switch (lua_type(state, index)) {
        case LUA_TNUMBER: {
            char text[64];
            std::snprintf(text, sizeof(text), "%.14g", lua_tonumber(state, index));
            return text;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(state, index, &length);
            // Built with the length, so a zero byte inside the string does not cut it short.
            return "'" + std::string(text, length) + "'";
        }
        default:
            return lua_typename(state, lua_type(state, index));
    }
}

}  // namespace

LuaCallResult CallLua(ScriptManager& scripts, const std::string& expression) {
    LuaCallResult result;
    lua_State* state = scripts.GetState();
    if (state == nullptr) {
        return result;
    }
    const int top = lua_gettop(state);
    const std::string chunk = "return " + expression;
    if (luaL_loadstring(state, chunk.c_str()) == 0 && lua_pcall(state, 0, LUA_MULTRET, 0) == 0) {
        result.ok = true;
        // The results start just above the old top, and a call that returns nothing gives an empty
        // list.
        for (int i = top + 1; i <= lua_gettop(state); ++i) {
            result.results.push_back(Describe(state, i));
        }
    } else {
        // A chunk that fails to compile or run leaves its error message on top, and that becomes
        // the single result.
        result.results.push_back(lua_isstring(state, -1) ? lua_tostring(state, -1) : "error");
    }
    lua_settop(state, top);
    return result;
}

std::string LuaGlobal(ScriptManager& scripts, const std::string& name) {
    lua_State* state = scripts.GetState();
    lua_getglobal(state, name.c_str());
    const std::string text = Describe(state, -1);
    lua_pop(state, 1);
    return text;
}

std::string LuaGlobalBytes(ScriptManager& scripts, const std::string& name) {
    lua_State* state = scripts.GetState();
    lua_getglobal(state, name.c_str());
    std::string bytes;
    if (lua_type(state, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        bytes.assign(text, length);
    }
    lua_pop(state, 1);
    return bytes;
}
