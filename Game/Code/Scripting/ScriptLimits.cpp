#include "Scripting/ScriptLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

lua_State* ScriptLimits::OpenState() {
    lua_State* state = lua_newstate(&ScriptLimits::Allocate, this);
    if (state == nullptr) {
        return nullptr;
    }
    lua_atpanic(state, &ScriptLimits::Panic);
    lua_sethook(state, &ScriptLimits::CountInstructions, LUA_MASKCOUNT, COUNT_STEP);
    return state;
}

ScriptLimits* ScriptLimits::Of(lua_State* state) {
    if (state == nullptr) {
        return nullptr;
    }
    void* userData = nullptr;
    const lua_Alloc allocator = lua_getallocf(state, &userData);
    return allocator == &ScriptLimits::Allocate ? static_cast<ScriptLimits*>(userData) : nullptr;
}

void ScriptLimits::RestartBudget(lua_State* state) {
    executed = 0;
    budgetSpent = false;
    if (state != nullptr) {
        lua_sethook(state, &ScriptLimits::CountInstructions, LUA_MASKCOUNT, COUNT_STEP);
    }
}

bool ScriptLimits::Hold(size_t bytes) {
    const size_t held = inUse + heldOutside;
    const size_t ceiling = Ceiling();
    if (held > ceiling || bytes > ceiling - held) {
        ++refusals;
        return false;
    }
    heldOutside += bytes;
    return true;
}

void ScriptLimits::Release(size_t bytes) {
    heldOutside -= std::min(bytes, heldOutside);
}

ScriptLimits::HostWork::HostWork(lua_State* state) : limits(Of(state)) {
    if (limits != nullptr) {
        ++limits->hostWork;
    }
}

ScriptLimits::HostWork::~HostWork() {
    if (limits != nullptr && limits->hostWork > 0) {
        --limits->hostWork;
    }
}

// Lua's allocator contract: a new size of zero frees, a null block has an old size of zero, and a
// request that does not grow a block never fails. A refused growth makes Lua raise its memory
// error in the script that asked.
void* ScriptLimits::Allocate(void* userData, void* block, size_t oldSize, size_t newSize) {
    ScriptLimits* limits = static_cast<ScriptLimits*>(userData);
    if (newSize == 0) {
        std::free(block);
        limits->inUse -= std::min(oldSize, limits->inUse);
        return nullptr;
    }
    if (newSize > oldSize) {
        const size_t held = limits->inUse + limits->heldOutside;
        const size_t ceiling = limits->Ceiling();
        if (held > ceiling || newSize - oldSize > ceiling - held) {
            ++limits->refusals;
            return nullptr;
        }
    }
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr) {
        if (newSize <= oldSize) {
            moved = block;
        } else {
            ++limits->refusals;
            return nullptr;
        }
    }
    limits->inUse = limits->inUse - std::min(oldSize, limits->inUse) + newSize;
    return moved;
}

int ScriptLimits::Panic(lua_State* state) {
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "";
    std::fprintf(stderr, "Lua: unprotected error: %s\n", message);
    return 0;
}

void ScriptLimits::CountInstructions(lua_State* state, lua_Debug*) {
    ScriptLimits* limits = Of(state);
    if (limits == nullptr) {
        return;
    }
    // Every thread counts into the one budget: a script cannot win time by starting coroutines.
    const int step = lua_gethookcount(state);
    limits->executed += step;
    if (limits->executed <= INSTRUCTION_BUDGET) {
        if (step != COUNT_STEP) {
            lua_sethook(state, &ScriptLimits::CountInstructions, LUA_MASKCOUNT, COUNT_STEP);
        }
        return;
    }
    limits->budgetSpent = true;
    // From here on every instruction raises the error again, so a script that catches it in a
    // protected call cannot go on either.
    if (step != 1) {
        lua_sethook(state, &ScriptLimits::CountInstructions, LUA_MASKCOUNT, 1);
    }
    luaL_where(state, 0);
    lua_pushfstring(state, "ran past %d instructions", static_cast<int>(INSTRUCTION_BUDGET));
    lua_concat(state, 2);
    lua_error(state);
}
