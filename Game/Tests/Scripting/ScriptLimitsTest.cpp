// Runaway scripts typed into the console: each is stopped with its Lua error on the console, the
// host is left as a run leaves it, and the next line runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "Interface/Interface.h"
#include "LuaCall.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptLimits.h"
#include "Scripting/ScriptManager.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

using Lines = std::vector<std::string>;

const char* const BAD_SCRIPT = "Bad Script, Execution Failed";
const std::string BUDGET_STOP = "ran past " + std::to_string(ScriptLimits::INSTRUCTION_BUDGET) + " instructions";
const std::string MEMORY_STOP =
    "not enough memory (scripts may hold " + std::to_string(ScriptLimits::MEMORY_CAP >> 20) + " MB)";
// Small tables kept in a global, so few bytes are left under the cap when it stops; seven
// tables a turn reach the cap well inside the instruction budget.
const char* const FILLING_CHAIN = "while true do greedy = {greedy, {}, {}, {}, {}, {}, {}} end";

// A binding that runs a script from inside a run, as a state machine's action would, and
// answers whether that run succeeded.
int RunNested(lua_State* state) {
    ScriptArgs args(state);
    std::string text;
    if (!args.ReadString(text)) {
        return 0;
    }
    const bool ran = Singleton<ScriptManager>::Get()->RunString(text);
    ScriptPushNumber(state, ran ? 1.0 : 0.0);
    return 1;
}

// A binding that reads a number argument as text and pushes a long new string: both allocate in
// the state. It notes how far it came, since a Lua error would leave its frame early.
bool bindingFinished = false;

int ConvertAndPush(lua_State* state) {
    bindingFinished = false;
    ScriptArgs args(state);
    std::string text;
    if (!args.ReadString(text)) {
        return 0;
    }
    ScriptPushString(state, (text + std::string(100000, 'z')).c_str());
    bindingFinished = true;
    return 1;
}

// The console with its script host, as the program makes them.
class ConsoleScriptLimits : public ::testing::Test {
protected:
    void SetUp() override {
        Singleton<Interface>::Destroy();
        Singleton<Interface>::Create();
        Singleton<DebugOutput>::Create();
        Singleton<ScriptManager>::Create();
        Scripts().RegisterFunction(&RunNested, "RunNested");
        Scripts().RegisterFunction(&ConvertAndPush, "ConvertAndPush");
        bindingFinished = false;
        console = Singleton<Interface>::Get()->GetConsole();
    }

    void TearDown() override {
        Singleton<ScriptManager>::Destroy();
        Singleton<DebugOutput>::Destroy();
        Singleton<Interface>::Destroy();
    }

    ScriptManager& Scripts() { return *Singleton<ScriptManager>::Get(); }

    // The lines a typed line added to the console.
    Lines Type(const std::string& line) {
        const size_t before = console->GetLines().size();
        console->Execute(line);
        return {console->GetLines().begin() + static_cast<long>(before), console->GetLines().end()};
    }

    // What the state holds now, in bytes, as Lua counts it (asking allocates nothing).
    double MemoryInUse() {
        lua_State* state = Scripts().GetState();
        return 1024.0 * lua_gc(state, LUA_GCCOUNT, 0) + lua_gc(state, LUA_GCCOUNTB, 0);
    }

    // The line that follows a stopped run runs, and so does a line that needs new memory.
    void ExpectTheNextLinesRun(const std::string& name) {
        EXPECT_EQ(Lines{}, Type("script greedy = nil")) << name;
        EXPECT_EQ(Lines{}, Type("script after = {value = 42}")) << name;
        EXPECT_TRUE(Scripts().RunString("assert(after.value == 42)")) << name;
        EXPECT_EQ(0, lua_gettop(Scripts().GetState())) << name;
        EXPECT_TRUE(Scripts().GetReturnStack().empty()) << name;
        // What a stopped run handed back no longer counts against the cap.
        ASSERT_TRUE(Scripts().RunString("ReturnToCPP(5, string.rep('v', 1000))")) << name;
        double value = 0.0;
        EXPECT_TRUE(Scripts().PopNumber(value)) << name;
        EXPECT_EQ(5.0, value) << name;
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
    Console* console = nullptr;
};

TEST_F(ConsoleScriptLimits, ARunawayScriptStopsWithItsLuaErrorAndTheNextLineRuns) {
    struct Case {
        const char* name;
        const char* script;
        std::string stop;  // the end of the stop line
    };
    const std::vector<Case> cases = {
        {"endless loop", "while true do end", BUDGET_STOP},
        {"endless recursion in a tail call", "local function f() return f() end f()", BUDGET_STOP},
        {"a loop that catches the stop", "while true do pcall(function() while true do end end) end", BUDGET_STOP},
        {"endless coroutines",
         "while true do coroutine.resume(coroutine.create(function() for i = 1, 900 do end end)) end", BUDGET_STOP},
        // A number at a time, the budget runs out before the memory does.
        {"a table that grows by numbers", "local t = {} while true do t[#t + 1] = #t end", BUDGET_STOP},
        {"a table that grows by strings", "local t = {} while true do t[#t + 1] = string.rep(#t .. ' ', 100) end",
         MEMORY_STOP},
        {"a global chain of small tables", FILLING_CHAIN, MEMORY_STOP},
        {"a string that doubles", "greedy = 'x' while true do greedy = greedy .. greedy end", MEMORY_STOP},
        {"one huge string", "greedy = string.rep('x', 2 ^ 30)", MEMORY_STOP},
        {"values handed back without end", "while true do ReturnToCPP(string.rep('x', 2 ^ 20), 1) end", MEMORY_STOP},
    };
    for (const Case& c : cases) {
        const Lines lines = Type(std::string("script ") + c.script);
        ASSERT_EQ(2u, lines.size()) << c.name;
        EXPECT_EQ(0u, lines[0].rfind("Script stopped: ", 0)) << c.name << ": " << lines[0];
        EXPECT_TRUE(lines[0].ends_with(c.stop)) << c.name << ": " << lines[0];
        EXPECT_EQ(BAD_SCRIPT, lines[1]) << c.name;
        EXPECT_TRUE(Scripts().GetReturnStack().empty()) << c.name;
        EXPECT_GE(static_cast<double>(ScriptLimits::MEMORY_CAP), MemoryInUse()) << c.name;
        ExpectTheNextLinesRun(c.name);
    }
}

TEST_F(ConsoleScriptLimits, TheStopNamesWhereTheScriptWas) {
    // The console hands the chunk its text after the command word.
    EXPECT_EQ((Lines{"Script stopped: [string \" while true do end\"]:1: " + BUDGET_STOP, BAD_SCRIPT}),
              Type("script while true do end"));
}

// The budget is a run's, not the game's: runs that each take a good part of it never add up.
TEST_F(ConsoleScriptLimits, EveryRunHasAWholeBudget) {
    const std::string loop =
        "local n = 0 for i = 1, " + std::to_string(ScriptLimits::INSTRUCTION_BUDGET / 4) + " do n = n + 1 end";
    for (int run = 0; run < 8; ++run) {
        EXPECT_EQ(Lines{}, Type("script " + loop)) << run;
    }
}

TEST_F(ConsoleScriptLimits, AStopInARunABindingMadeLeavesTheHostAsARunLeavesIt) {
    lua_State* state = Scripts().GetState();
    lua_pushnumber(state, 42);  // something of the caller's below
    EXPECT_FALSE(Scripts().RunString(
        "ReturnToCPP(1) Inner = RunNested('ReturnToCPP(2) while true do end') ReturnToCPP(3) Outer = true"));
    EXPECT_EQ(1, lua_gettop(state));
    EXPECT_EQ(42.0, lua_tonumber(state, 1));
    EXPECT_TRUE(Scripts().GetReturnStack().empty());
    // The stop ends the run that called the binding too, and is printed once.
    EXPECT_EQ(Lines{"Script stopped: [string \"ReturnToCPP(2) while true do end\"]:1: " + BUDGET_STOP},
              Lines(console->GetLines().begin(), console->GetLines().end()));
    EXPECT_EQ("nil", LuaGlobal(Scripts(), "Outer"));

    ASSERT_TRUE(Scripts().RunString("ReturnToCPP(7, RunNested('ReturnToCPP(8)'))"));
    double value = 0.0;
    ASSERT_TRUE(Scripts().PopNumber(value));
    EXPECT_EQ(7.0, value);
    ASSERT_TRUE(Scripts().PopNumber(value));
    EXPECT_EQ(1.0, value);
    EXPECT_EQ(1, lua_gettop(state));
}

TEST_F(ConsoleScriptLimits, AScriptThatFillsTheStateLeavesRoomForTheHostsOwnWork) {
    const Lines lines = Type(std::string("script ") + FILLING_CHAIN);
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(lines[0].ends_with(MEMORY_STOP)) << lines[0];
    EXPECT_LT(static_cast<double>(ScriptLimits::MEMORY_CAP - ScriptLimits::MEMORY_CAP / 8), MemoryInUse());
    // Globals for the menu script are still set, a binding's arguments and results still fit,
    // and the next line still loads.
    Scripts().SetGlobalString("MessageType", "Button");
    lua_getglobal(Scripts().GetState(), "MessageType");
    EXPECT_STREQ("Button", lua_tostring(Scripts().GetState(), -1));
    lua_pop(Scripts().GetState(), 1);
    Scripts().RunString("ConvertAndPush(12345.5)");
    EXPECT_TRUE(bindingFinished);
    EXPECT_EQ(Lines{}, Type("script greedy = nil"));
    EXPECT_EQ(Lines{}, Type("script after = string.rep('y', 1000)"));
    EXPECT_GT(static_cast<double>(ScriptLimits::MEMORY_CAP / 8), MemoryInUse());
}

}  // namespace
