/*
 * Gives bindings checked access to the arguments on their Lua stack and pushes their results back.
 * The readers share one cursor, which moves past an argument only after a read without an explicit
 * index succeeds, so a binding can try another type on the same argument. The argument count is
 * fixed at construction, so values pushed later are never taken for arguments.
 */
#include "Scripting/ScriptArgs.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "Scripting/ScriptLimits.h"

ScriptArgs::ScriptArgs(lua_State* state) : state(state), count(state != nullptr ? lua_gettop(state) : 0) {}

bool ScriptArgs::IsNumber(int i) const {
    return state != nullptr && i >= 0 && i < count && lua_isnumber(state, i + 1) != 0;
}

bool ScriptArgs::IsString(int i) const {
    return state != nullptr && i >= 0 && i < count && lua_isstring(state, i + 1) != 0;
}

bool ScriptArgs::ReadNumber(double& value, int i) {
    const int index = i >= 0 ? i : next;
    if (!IsNumber(index)) {
        return false;
    }
    value = lua_tonumber(state, index + 1);
    if (i < 0) {
        ++next;
    }
    return true;
}

bool ScriptArgs::ReadString(std::string& value, int i) {
    const int index = i >= 0 ? i : next;
    if (!IsString(index)) {
        return false;
    }
    // Converting a copy leaves a number argument a number for later reads. The conversion may
    // allocate, and a binding's frame must never be left by a memory error.
    const ScriptLimits::HostWork hostWork(state);
    lua_pushvalue(state, index + 1);
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    // The text must be copied before the pop, since Lua may collect the string once it leaves the
    // stack; passing the length keeps embedded zero bytes.
    value.assign(text, length);
    lua_pop(state, 1);
    if (i < 0) {
        ++next;
    }
    return true;
}

bool ScriptArgs::ReadText(std::string& value, int i) {
    const int index = i >= 0 ? i : next;
    if (state == nullptr || index < 0 || index >= count || lua_type(state, index + 1) != LUA_TSTRING) {
        return false;
    }
    // Passes i, not index, so that ReadString itself advances the cursor.
    return ReadString(value, i);
}

bool ScriptArgs::ReadInteger(int& value, int i) {
    const int index = i >= 0 ? i : next;
    double number = 0.0;
    // The resolved index keeps ReadNumber from advancing, so a number that then fails the
    // conversion stays unread.
    if (!ReadNumber(number, index) || !ScriptNumberToInteger(number, value)) {
        return false;
    }
    if (i < 0) {
        ++next;
    }
    return true;
}

void ScriptPushNumber(lua_State* state, double value) {
    if (state != nullptr) {
        lua_pushnumber(state, value);
    }
}

void ScriptPushString(lua_State* state, const char* value) {
    if (state != nullptr) {
        const ScriptLimits::HostWork hostWork(state);
        lua_pushstring(state, value != nullptr ? value : "");
    }
}

bool ScriptNumberToInteger(double value, int& result) {
    if (!std::isfinite(value)) {
        return false;
    }
    // Truncating before the range check accepts 2147483647.9 as 2147483647, while 2147483648.0 is
    // refused.
    const double truncated = std::trunc(value);
    if (truncated < static_cast<double>(INT32_MIN) || truncated > static_cast<double>(INT32_MAX)) {
        return false;
    }
    result = static_cast<int>(truncated);
    return true;
}
