#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

struct lua_State;

// A C function that Lua calls: reads its arguments with ScriptArgs, pushes its results with
// ScriptPushNumber and ScriptPushString, and returns how many it pushed.
using ScriptFunction = int (*)(lua_State* state);

// One Lua global of a binding group: the function and the name scripts call it by.
struct ScriptBinding {
    ScriptFunction function;
    const char* name;
};

// One value a script handed back through "ReturnToCPP".
struct ScriptReturnValue {
    enum Kind : int { TEXT = 0, NUMBER = 1 };

    std::string text;     // a text value's characters; empty for a number
    double number = 0.0;  // a number value; not read for a text
    int kind = TEXT;
};

// The program's one Lua state: its libraries and binding functions, the cache of script texts,
// the runs of scripts and chunks, the globals set for scripts, and the return stack that
// "ReturnToCPP" fills. Every operation leaves the Lua stack as it found it, and does nothing
// (or reports failure) when the state could not be opened.
class ScriptManager {
public:
    // Opens the state, its libraries and "ReturnToCPP". The binding groups of the layers above
    // are registered by the code that assembles the program.
    ScriptManager();
    ~ScriptManager();
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // Makes the function the Lua global of that name.
    void RegisterFunction(ScriptFunction function, const char* name);
    // Registers every binding of a group, in its order.
    void RegisterFunctions(std::span<const ScriptBinding> bindings);

    // Reads the file whole into the cache under the name as given; false when it does not open.
    bool PreloadScript(const std::string& fileName);
    // Empties the return stack, then runs the cached text of the name, or else the file; true
    // when the run succeeded.
    bool RunScript(const std::string& fileName);
    // Empties the return stack, then runs the text as a chunk; true when the run succeeded.
    bool RunString(const std::string& text);

    // Sets the global to exactly the string value; the value is never run as code.
    void SetGlobalString(const std::string& name, const std::string& value);
    // Sets the global to the value rounded to 12 significant digits.
    void SetGlobalNumber(const std::string& name, double value);

    // Takes the number on top of the return stack; false (the stack unchanged) when the stack
    // is empty or its top is a text.
    bool PopNumber(double& value);

    // The Lua state, null when opening it failed.
    lua_State* GetState() const { return state; }
    const std::vector<ScriptReturnValue>& GetReturnStack() const { return returnStack; }

private:
    // The body of "ReturnToCPP": its arguments, the first ending on top.
    static int ReturnToCpp(lua_State* state);
    // Runs the chunk on top of the Lua stack (or reports the load failure) and restores the stack.
    bool RunLoaded(int loadResult, int top);

    lua_State* state = nullptr;
    std::map<std::string, std::string> scriptCache;
    std::vector<ScriptReturnValue> returnStack;
};
