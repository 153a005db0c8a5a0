#include "Scripting/ScriptManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Platform/Path/Path.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptLimits.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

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

// A state this full is collected before a run begins, so that garbage a stopped script left
// does not stop the next one.
const size_t NEARLY_FULL = ScriptLimits::MEMORY_CAP - ScriptLimits::MEMORY_CAP / 8;

// What a value on the return stack holds outside the Lua state, counted against the cap.
size_t HeldBytes(const ScriptReturnValue& value) {
    return sizeof(ScriptReturnValue) + value.text.size();
}

int CollectAll(lua_State* state) {
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace

ScriptManager::ScriptManager() : limits(std::make_unique<ScriptLimits>()) {
    state = limits->OpenState();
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
    ClearReturnStack();
    if (state == nullptr) {
        return false;
    }
    BeginRun();
    const int top = lua_gettop(state);
    const uint64_t refusalsBefore = limits->GetRefusals();
    const auto cached = scriptCache.find(fileName);
    const std::string chunkName = "@" + fileName;
    const std::string path = Platform::NativePath(fileName);
    int loaded = 0;
    {
        // Loading is the host's own work: a state the scripts filled still takes the next script.
        ScriptLimits::HostWork hostWork(state);
        loaded = cached != scriptCache.end()
                     ? luaL_loadbuffer(state, cached->second.data(), cached->second.size(), chunkName.c_str())
                     : luaL_loadfile(state, path.c_str());
    }
    return FinishRun(loaded, top, refusalsBefore);
}

bool ScriptManager::RunString(const std::string& text) {
    ClearReturnStack();
    if (state == nullptr) {
        return false;
    }
    BeginRun();
    const int top = lua_gettop(state);
    const uint64_t refusalsBefore = limits->GetRefusals();
    int loaded = 0;
    {
        ScriptLimits::HostWork hostWork(state);
        loaded = luaL_loadbuffer(state, text.data(), text.size(), text.c_str());
    }
    return FinishRun(loaded, top, refusalsBefore);
}

void ScriptManager::BeginRun() {
    if (runDepth++ > 0) {
        return;
    }
    // No host work is under way when an outermost run begins.
    limits->CloseHostWork();
    limits->RestartBudget(state);
    stopReported = false;
    if (limits->GetMemoryInUse() + limits->GetHeldOutside() > NEARLY_FULL) {
        CollectGarbage();
    }
}

bool ScriptManager::FinishRun(int loadResult, int top, uint64_t refusalsBefore) {
    bool succeeded = false;
    if (loadResult == 0) {
        succeeded = lua_pcall(state, 0, LUA_MULTRET, 0) == 0;
    }
    if (!succeeded) {
        const bool outOfMemory = limits->GetRefusals() != refusalsBefore;
        if (limits->IsBudgetSpent() || outOfMemory) {
            ReportStop(outOfMemory);
        }
    }
    // Results and other error messages are dropped: callers report failures in their own words.
    lua_settop(state, top);
    // Lua code the host calls between runs (a metatable's, a finalizer's) has a budget as well.
    if (--runDepth == 0) {
        limits->RestartBudget(state);
    }
    return succeeded;
}

void ScriptManager::ReportStop(bool outOfMemory) {
    if (!stopReported) {
        stopReported = true;
        std::string line = "Script stopped: ";
        if (lua_type(state, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* message = lua_tolstring(state, -1, &length);
            line.append(message, length);
        } else {
            line += limits->IsBudgetSpent()
                        ? "ran past " + std::to_string(ScriptLimits::INSTRUCTION_BUDGET) + " instructions"
                        : std::string("not enough memory");
        }
        if (outOfMemory && !limits->IsBudgetSpent()) {
            line += " (scripts may hold " + std::to_string(ScriptLimits::MEMORY_CAP >> 20) + " MB)";
        }
        if (DebugOutput* debugOutput = Singleton<DebugOutput>::Find()) {
            debugOutput->ConsoleLine(line);
        }
    }
    // A stopped run hands nothing back, and what it built and let go of is freed at once: Lua
    // does not collect by itself when an allocation is refused.
    ClearReturnStack();
    if (outOfMemory) {
        CollectGarbage();
    }
}

void ScriptManager::CollectGarbage() {
    ScriptLimits::HostWork hostWork(state);
    const int top = lua_gettop(state);
    lua_cpcall(state, &CollectAll, nullptr);
    lua_settop(state, top);
}

void ScriptManager::ClearReturnStack() {
    returnStack.clear();
    limits->ReleaseAll();
}

void ScriptManager::SetGlobalString(const std::string& name, const std::string& value) {
    if (state == nullptr) {
        return;
    }
    GlobalAssignment assignment{&name, &value, 0.0, false};
    ScriptLimits::HostWork hostWork(state);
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
    ScriptLimits::HostWork hostWork(state);
    const int top = lua_gettop(state);
    lua_cpcall(state, &AssignGlobal, &assignment);
    lua_settop(state, top);
}

bool ScriptManager::PopNumber(double& value) {
    if (returnStack.empty() || returnStack.back().kind != ScriptReturnValue::NUMBER) {
        return false;
    }
    value = returnStack.back().number;
    limits->Release(HeldBytes(returnStack.back()));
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
    if (host == nullptr || host->HandBack(state)) {
        return 0;
    }
    // Raised from a frame that holds no C++ object: the values' copies are already gone.
    return luaL_error(state, "not enough memory");
}

bool ScriptManager::HandBack(lua_State* state) {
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
        if (!limits->Hold(HeldBytes(value))) {
            return false;
        }
        returnStack.push_back(std::move(value));
    }
    return true;
}
