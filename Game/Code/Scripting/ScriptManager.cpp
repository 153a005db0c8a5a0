#include "Scripting/ScriptManager.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Platform/Path/Path.h"
#include "Scripting/ScriptArgs.h"

namespace {

struct Library {
    lua_CFunction opener;
    const char* name;
};

// Base (with the coroutine functions), io with os, string, math, debug, table; never the
// package library, so no script loads native code.
const Library LIBRARIES[] = {
    {luaopen_base, ""},
    {luaopen_io, LUA_IOLIBNAME},
    {luaopen_os, LUA_OSLIBNAME},
    {luaopen_string, LUA_STRLIBNAME},
    {luaopen_math, LUA_MATHLIBNAME},
    {luaopen_debug, LUA_DBLIBNAME},
    {luaopen_table, LUA_TABLIBNAME},
};

// The globals are set inside a protected call: a metatable a script put on the globals table
// may raise an error, which must not reach the host unprotected.
struct GlobalAssignment {
    const std::string* name;
    const std::string* text;
    double number;
    bool isNumber;
};

int AssignGlobal(lua_State* state) {
    const GlobalAssignment* assignment = static_cast<const GlobalAssignment*>(lua_touserdata(state, 1));
    if (assignment->isNumber) {
        lua_pushnumber(state, assignment->number);
    } else {
        lua_pushlstring(state, assignment->text->data(), assignment->text->size());
    }
    lua_setfield(state, LUA_GLOBALSINDEX, assignment->name->c_str());
    return 0;
}

// The registry key under which the state keeps its host, so "ReturnToCPP" finds the stack it
// fills without reaching for the singleton.
const char* const HOST_KEY = "ScriptManager";

}  // namespace

ScriptManager::ScriptManager() {
    state = luaL_newstate();
    if (state == nullptr) {
        return;
    }
    for (const Library& library : LIBRARIES) {
        lua_pushcfunction(state, library.opener);
        lua_pushstring(state, library.name);
        lua_call(state, 1, 0);
    }
    lua_settop(state, 0);
    lua_pushlightuserdata(state, this);
    lua_setfield(state, LUA_REGISTRYINDEX, HOST_KEY);
    RegisterFunction(&ScriptManager::ReturnToCpp, "ReturnToCPP");
}

ScriptManager::~ScriptManager() {
    if (state != nullptr) {
        lua_close(state);
        state = nullptr;
    }
}

void ScriptManager::RegisterFunction(ScriptFunction function, const char* name) {
    if (state == nullptr || function == nullptr || name == nullptr) {
        return;
    }
    lua_pushstring(state, name);
    lua_pushcclosure(state, function, 0);
    lua_settable(state, LUA_GLOBALSINDEX);
}

void ScriptManager::RegisterFunctions(std::span<const ScriptBinding> bindings) {
    for (const ScriptBinding& binding : bindings) {
        RegisterFunction(binding.function, binding.name);
    }
}

bool ScriptManager::PreloadScript(const std::string& fileName) {
    FILE* file = std::fopen(Platform::NativePath(fileName).c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, read);
    }
    std::fclose(file);
    scriptCache[fileName] = std::move(text);
    return true;
}

bool ScriptManager::RunScript(const std::string& fileName) {
    returnStack.clear();
    if (state == nullptr) {
        return false;
    }
    const int top = lua_gettop(state);
    const auto cached = scriptCache.find(fileName);
    if (cached != scriptCache.end()) {
        const std::string chunkName = "@" + fileName;
        return RunLoaded(luaL_loadbuffer(state, cached->second.data(), cached->second.size(), chunkName.c_str()), top);
    }
    return RunLoaded(luaL_loadfile(state, Platform::NativePath(fileName).c_str()), top);
}

bool ScriptManager::RunString(const std::string& text) {
    returnStack.clear();
    if (state == nullptr) {
        return false;
    }
    const int top = lua_gettop(state);
    return RunLoaded(luaL_loadbuffer(state, text.data(), text.size(), text.c_str()), top);
}

bool ScriptManager::RunLoaded(int loadResult, int top) {
    bool succeeded = false;
    if (loadResult == 0) {
        succeeded = lua_pcall(state, 0, LUA_MULTRET, 0) == 0;
    }
    // Results and error messages are dropped: callers report failures in their own words.
    lua_settop(state, top);
    return succeeded;
}

void ScriptManager::SetGlobalString(const std::string& name, const std::string& value) {
    if (state == nullptr) {
        return;
    }
    GlobalAssignment assignment{&name, &value, 0.0, false};
    const int top = lua_gettop(state);
    lua_cpcall(state, &AssignGlobal, &assignment);
    lua_settop(state, top);
}

void ScriptManager::SetGlobalNumber(const std::string& name, double value) {
    if (state == nullptr) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.12g", value);
    GlobalAssignment assignment{&name, nullptr, std::strtod(text, nullptr), true};
    const int top = lua_gettop(state);
    lua_cpcall(state, &AssignGlobal, &assignment);
    lua_settop(state, top);
}

bool ScriptManager::PopNumber(double& value) {
    if (returnStack.empty() || returnStack.back().kind != ScriptReturnValue::NUMBER) {
        return false;
    }
    value = returnStack.back().number;
    returnStack.pop_back();
    return true;
}

int ScriptManager::ReturnToCpp(lua_State* state) {
    lua_getfield(state, LUA_REGISTRYINDEX, HOST_KEY);
    // Only the host stores a light userdata there; anything else a script put in its place is
    // not followed.
    ScriptManager* host =
        lua_islightuserdata(state, -1) ? static_cast<ScriptManager*>(lua_touserdata(state, -1)) : nullptr;
    lua_pop(state, 1);
    if (host == nullptr) {
        return 0;
    }
    ScriptArgs args(state);
    for (int i = args.Count() - 1; i >= 0; --i) {
        ScriptReturnValue value;
        if (args.ReadNumber(value.number, i)) {
            value.kind = ScriptReturnValue::NUMBER;
        } else if (args.ReadString(value.text, i)) {
            value.kind = ScriptReturnValue::TEXT;
        } else {
            continue;
        }
        host->returnStack.push_back(std::move(value));
    }
    return 0;
}
