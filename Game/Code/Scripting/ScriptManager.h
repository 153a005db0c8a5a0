#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct lua_State;
class ScriptLimits;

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
// (or reports failure) when the state could not be opened. Every run has a budget of
// instructions and the scripts' memory a cap (ScriptLimits.h): a run stopped by either fails
// with its Lua error printed on the console, and hands nothing back.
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
    // when the run succeeded. A run made from inside another (by a binding) shares its budget.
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
    // Pushes the arguments onto the return stack; false when the memory cap refused one.
    bool HandBack(lua_State* state);
    // A whole budget for an outermost run, and room in a state that scripts nearly filled.
    void BeginRun();
    // Runs the chunk on top of the Lua stack (or reports the load failure), deals with a run the
    // limits stopped, and restores the stack.
    bool FinishRun(int loadResult, int top, uint64_t refusalsBefore);
    // Prints why the limits stopped a run, once for an outermost run, and drops its values.
    void ReportStop(bool outOfMemory);
    // A full garbage collection, protected from what the scripts' finalizers may raise.
    void CollectGarbage();
    void ClearReturnStack();

    std::unique_ptr<ScriptLimits> limits;
    lua_State* state = nullptr;
    std::map<std::string, std::string> scriptCache;
    std::vector<ScriptReturnValue> returnStack;
    int runDepth = 0;           // runs under way, a run a binding made counting inside its caller
    bool stopReported = false;  // the outermost run's stop is on the console
};
