#pragma once

#include <string>

struct lua_State;

// Reads the arguments of a binding call. Argument indices are 0-based (argument i is Lua stack
// index i + 1); a negative index reads the next argument and advances only when it succeeds.
class ScriptArgs {
public:
    explicit ScriptArgs(lua_State* state);

    // The number of arguments of the call (0 without a state).
    int Count() const { return count; }
    // Whether argument i exists and is a number (a numeric string counts).
    bool IsNumber(int i) const;
    // Whether argument i exists and is a string (a number counts).
    bool IsString(int i) const;

    // Reads a number; false, without advancing, when it is missing or not a number.
    bool ReadNumber(double& value, int i = -1);
    // Reads a string (a number's text form); false, without advancing, when missing or not one.
    bool ReadString(std::string& value, int i = -1);
    // Reads a number as an integer, truncated toward zero (ScriptNumberToInteger); false, without
    // advancing, when it is missing, not a number or no 32-bit integer holds it.
    bool ReadInteger(int& value, int i = -1);
    // Reads an argument that is a string itself: a number is refused, as anything else that is
    // not a string; false, without advancing, then.
    bool ReadText(std::string& value, int i = -1);

private:
    lua_State* state;
    int next = 0;
    int count = 0;
};

// Push one result of a binding when the state exists.
void ScriptPushNumber(lua_State* state, double value);
void ScriptPushString(lua_State* state, const char* value);

// Turns a number a binding uses as an integer into one, truncated toward zero; false for a
// value that is not finite or lies outside the 32-bit range, which no binding can use.
bool ScriptNumberToInteger(double value, int& result);
