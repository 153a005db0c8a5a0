#pragma once

#include <string>
#include <vector>

class ScriptManager;

// What a protected call of Lua code gave back: whether it ran without raising an error, and
// its results as text (numbers in "%.14g" form, strings quoted with '', anything else by type).
struct LuaCallResult {
    bool ok = false;
    std::vector<std::string> results;
};

// Runs "return <expression>" in the manager's state and leaves the stack as it was.
LuaCallResult CallLua(ScriptManager& scripts, const std::string& expression);

// The value of a global as the same text form.
std::string LuaGlobal(ScriptManager& scripts, const std::string& name);

// The exact bytes of a string global; empty when it is not a string.
std::string LuaGlobalBytes(ScriptManager& scripts, const std::string& name);
