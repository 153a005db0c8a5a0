/*
 * Exercises the script host from both sides of the Lua boundary. The ScriptManager tests each
 * build their own host, run Lua text or files, and read the outcome from the return stack, from
 * globals or through CallLua. Most ScriptArgs tests register a C function and call it from Lua:
 * InspectArguments leaves its findings in a shared log, while the other two hand results back on
 * the Lua stack. Tests that write scripts create a TemporaryWorkingDirectory first, because the
 * script paths are relative.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "LuaCall.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "Support/TestSupport.h"

namespace {

using Results = std::vector<std::string>;

TEST(ScriptManager, OpensTheStandardLibrariesButNeverThePackageLibrary) {
    ScriptManager scripts;
    ASSERT_NE(nullptr, scripts.GetState());
    const std::vector<std::pair<std::string, std::string>> globals = {
        {"print", "function"}, {"coroutine", "table"},      {"io", "table"},
        {"os", "table"},       {"string", "table"},         {"math", "table"},
        {"debug", "table"},    {"table", "table"},          {"package", "nil"},
        {"require", "nil"},    {"ReturnToCPP", "function"},
    };
    // A missing global is nil, and type(nil) is the string "nil", so absent libraries fit the same
    // check as present ones. CallLua shows strings in single quotes, hence the added quotes.
    for (const auto& [name, type] : globals) {
        EXPECT_EQ(Results{"'" + type + "'"}, CallLua(scripts, "type(" + name + ")").results) << name;
    }
}

TEST(ScriptManager, ReturnToCppPutsTheFirstArgumentOnTopAndPopNumberStopsAtText) {
    ScriptManager scripts;
    // The arguments are stacked in reverse, giving 7, "x", 3 from bottom to top, and back() is the
    // top.
    ASSERT_TRUE(scripts.RunString("ReturnToCPP(3, \"x\", 7)"));
    double value = 0.0;
    EXPECT_TRUE(scripts.PopNumber(value));
    EXPECT_EQ(3.0, value);
    // The pop that meets "x" must leave it in place: of three values only the 3 is gone, so two
    // remain.
    EXPECT_FALSE(scripts.PopNumber(value));
    ASSERT_EQ(2u, scripts.GetReturnStack().size());
    EXPECT_EQ("x", scripts.GetReturnStack().back().text);
    EXPECT_EQ(ScriptReturnValue::TEXT, scripts.GetReturnStack().back().kind);
}

TEST(ScriptManager, ReturnToCppTakesNumericStringsAsNumbersAndSkipsOtherValues) {
    ScriptManager scripts;
    // Of seven arguments three are kept: '12', 'word' and 4.5. With the first on top, '12' sits at
    // index 2 as the number 12 and 4.5 at index 0.
    ASSERT_TRUE(scripts.RunString("ReturnToCPP('12', nil, {}, true, print, 'word', 4.5)"));
    const std::vector<ScriptReturnValue>& stack = scripts.GetReturnStack();
    ASSERT_EQ(3u, stack.size());
    EXPECT_EQ(ScriptReturnValue::NUMBER, stack[2].kind);
    EXPECT_EQ(12.0, stack[2].number);
    EXPECT_EQ("word", stack[1].text);
    EXPECT_EQ(4.5, stack[0].number);
}

TEST(ScriptManager, EveryRunEmptiesTheReturnStack) {
    ScriptManager scripts;
    ASSERT_TRUE(scripts.RunString("ReturnToCPP(1, 2)"));
    // This script returns nothing itself, so an empty stack afterwards means the run cleared the 1
    // and 2 left by the one before.
    EXPECT_TRUE(scripts.RunString("local unused = 0"));
    double value = 0.0;
    EXPECT_FALSE(scripts.PopNumber(value));
    ASSERT_TRUE(scripts.RunString("ReturnToCPP(1)"));
    // A run that fails before any Lua executes must clear the stack too, or a caller could pop the
    // previous script's 1 as its answer.
    EXPECT_FALSE(scripts.RunScript("Scripts/Missing.lua"));
    EXPECT_TRUE(scripts.GetReturnStack().empty());
}

TEST(ScriptManager, SetGlobalStringSetsExactlyTheValueAndNeverRunsIt) {
    ScriptManager scripts;
    // Pasted into Lua source, these values would close a double-quoted, a long-bracket or a
    // single-quoted string and assign Ran. The explicit length 10 keeps the embedded NUL, at which
    // the string constructor would otherwise stop.
    const std::vector<std::string> values = {
        "say \"hi\"\nnext line", "\"; Ran = 1; x = \"",          "]] Ran = 1 --[[",
        "') Ran = 1 print('",    std::string("nul\0inside", 10), "",
    };
    for (const std::string& value : values) {
        scripts.SetGlobalString("Value", value);
        EXPECT_EQ(value, LuaGlobalBytes(scripts, "Value"));
        EXPECT_EQ("nil", LuaGlobal(scripts, "Ran")) << value;
    }
}

TEST(ScriptManager, SetGlobalNumberRoundsToTwelveSignificantDigits) {
    ScriptManager scripts;
    // The last case has fifteen digits; keeping twelve turns 123456789012345 into 123456789012000.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333"},
        {-2.0, "-2"},
        {123456789012345.0, "1.23456789012e+14"},
    };
    for (const auto& [value, expected] : cases) {
        scripts.SetGlobalNumber("Number", value);
        EXPECT_EQ(expected, LuaGlobal(scripts, "Number"));
    }
    // Number still holds the last case of the loop. Comparing inside Lua shows that the stored
    // value is rounded, not just its printed form.
    EXPECT_EQ(Results{"'true'"}, CallLua(scripts, "tostring(Number == 123456789012000)").results);
}

TEST(ScriptManager, SettingGlobalsSurvivesAGlobalsTableThatRaisesErrors) {
    ScriptManager scripts;
    // Lua consults __newindex only for keys the table lacks, so both setters below, using fresh
    // names, raise the error. Outside a protected call such an error would end the process.
    ASSERT_TRUE(scripts.RunString("setmetatable(_G, {__newindex = function() error('no new globals') end})"));
    const int top = lua_gettop(scripts.GetState());
    scripts.SetGlobalString("Fresh", "text");
    scripts.SetGlobalNumber("FreshNumber", 1.0);
    EXPECT_EQ(top, lua_gettop(scripts.GetState()));
    EXPECT_EQ("nil", LuaGlobal(scripts, "Fresh"));
}

TEST(ScriptManager, ARunOfACachedNameUsesTheCachedTextEvenAfterTheFileChanged) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("Scripts/Cached.lua", "Seen = 'first'");
    ScriptManager scripts;
    ASSERT_TRUE(scripts.PreloadScript("Scripts\\Cached.lua"));
    // Rewriting the file after the preload means that 'first' can come only from the cached text.
    WriteTextFile("Scripts/Cached.lua", "Seen = 'second'");
    ASSERT_TRUE(scripts.RunScript("Scripts\\Cached.lua"));
    EXPECT_EQ("'first'", LuaGlobal(scripts, "Seen"));
    // The cache is keyed by the name as spelled: another spelling reads the file.
    ASSERT_TRUE(scripts.RunScript("Scripts/Cached.lua"));
    EXPECT_EQ("'second'", LuaGlobal(scripts, "Seen"));
}

TEST(ScriptManager, PreloadingAMissingFileCachesNothingSoALaterRunReadsTheFile) {
    TemporaryWorkingDirectory directory;
    ScriptManager scripts;
    EXPECT_FALSE(scripts.PreloadScript("Scripts/Late.lua"));
    // Neither the failed preload nor this failed run may leave an entry under the name, or the run
    // after the file is written would not see its text.
    EXPECT_FALSE(scripts.RunScript("Scripts/Late.lua"));
    WriteTextFile("Scripts/Late.lua", "Seen = 'late'");
    EXPECT_TRUE(scripts.RunScript("Scripts/Late.lua"));
    EXPECT_EQ("'late'", LuaGlobal(scripts, "Seen"));
}

TEST(ScriptManager, EveryOperationLeavesTheLuaStackAsItFoundIt) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("Scripts/Good.lua", "return 1, 2, 3");
    WriteTextFile("Scripts/Broken.lua", "this is not lua");
    ScriptManager scripts;
    lua_State* state = scripts.GetState();
    lua_pushnumber(state, 42);  // something of the caller's below
    const int top = lua_gettop(state);
    struct Operation {
        const char* name;
        std::function<bool()> run;
        bool succeeds;
    };
    // One host runs all operations in turn, so each starts from what the earlier ones left. The
    // setters return nothing, so their lambdas report true and only the stack height is really
    // tested. error({}) raises a table, which leaves the host without a message string.
    const std::vector<Operation> operations = {
        {"results left over", [&] { return scripts.RunString("return 1, 'two', {}"); }, true},
        {"syntax error", [&] { return scripts.RunString("if then"); }, false},
        {"runtime error", [&] { return scripts.RunString("error('boom')"); }, false},
        {"error object", [&] { return scripts.RunString("error({})"); }, false},
        {"calling nil", [&] { return scripts.RunString("Undefined()"); }, false},
        {"file", [&] { return scripts.RunScript("Scripts/Good.lua"); }, true},
        {"broken file", [&] { return scripts.RunScript("Scripts/Broken.lua"); }, false},
        {"cached broken file",
         [&] { return scripts.PreloadScript("Scripts/Broken.lua") && scripts.RunScript("Scripts/Broken.lua"); }, false},
        {"missing file", [&] { return scripts.RunScript("Scripts/None.lua"); }, false},
        {"string global",
         [&] {
             scripts.SetGlobalString("A", "b");
             return true;
         },
         true},
        {"number global",
         [&] {
             scripts.SetGlobalNumber("N", 2.5);
             return true;
         },
         true},
        {"return values", [&] { return scripts.RunString("ReturnToCPP(1, 'a', nil)"); }, true},
    };
    for (const Operation& operation : operations) {
        EXPECT_EQ(operation.succeeds, operation.run()) << operation.name;
        EXPECT_EQ(top, lua_gettop(state)) << operation.name;
    }
    // An equal height would not reveal a slot that was popped and refilled, so the caller's own
    // value is checked as well.
    EXPECT_EQ(42.0, lua_tonumber(state, top));
}

// The arguments a test binding saw, read through ScriptArgs.
struct ArgumentLog {
    // Starts at -1 to tell a binding that never ran from one called without arguments.
    int count = -1;
    std::vector<bool> isNumber;
    std::vector<bool> isString;
    bool firstNumber = false;
    double number = 0.0;
    // Starts true because the test expects false, so an unwritten field cannot pass.
    bool secondNumber = true;
    bool text = false;
    std::string string;
};

// A plain C function called by Lua has no access to the test's locals, so the log lives at file
// level and is reset on each call.
ArgumentLog argumentLog;

int InspectArguments(lua_State* state) {
    ScriptArgs args(state);
    argumentLog = ArgumentLog{};
    argumentLog.count = args.Count();
    // Runs one index past the last argument on purpose: five arguments give six entries, the last
    // of which must be false.
    for (int i = 0; i <= args.Count(); ++i) {
        argumentLog.isNumber.push_back(args.IsNumber(i));
        argumentLog.isString.push_back(args.IsString(i));
    }
    // Reading in order: the number advances, the failed read does not, so the string after it
    // is then read from the same place.
    argumentLog.firstNumber = args.ReadNumber(argumentLog.number);
    argumentLog.secondNumber = args.ReadNumber(argumentLog.number);
    argumentLog.text = args.ReadString(argumentLog.string);
    return 0;
}

TEST(ScriptArgs, ReadsInOrderAndAdvancesOnlyOnSuccess) {
    ScriptManager scripts;
    scripts.RegisterFunction(&InspectArguments, "Inspect");
    ASSERT_TRUE(scripts.RunString("Inspect(5, 'a')"));
    EXPECT_EQ(2, argumentLog.count);
    EXPECT_TRUE(argumentLog.firstNumber);
    // Both number reads share one variable, so 5 here also shows that the failed second read left
    // it untouched.
    EXPECT_EQ(5.0, argumentLog.number);
    EXPECT_FALSE(argumentLog.secondNumber);
    EXPECT_TRUE(argumentLog.text);
    EXPECT_EQ("a", argumentLog.string);
}

TEST(ScriptArgs, NumericStringsAreNumbersAndNumbersAreStrings) {
    ScriptManager scripts;
    scripts.RegisterFunction(&InspectArguments, "Inspect");
    ASSERT_TRUE(scripts.RunString("Inspect('7', 2, 'x', nil, {})"));
    EXPECT_EQ(5, argumentLog.count);
    EXPECT_EQ((std::vector<bool>{true, true, false, false, false, false}), argumentLog.isNumber);
    EXPECT_EQ((std::vector<bool>{true, true, true, false, false, false}), argumentLog.isString);
    // '7' is read first and then overwritten by 2; the string read continues at 'x'.
    EXPECT_EQ(2.0, argumentLog.number);
    EXPECT_EQ("x", argumentLog.string);
}

// Gives back its first argument read as a string, and whether it still reads as a number.
int EchoAsString(lua_State* state) {
    ScriptArgs args(state);
    std::string text;
    // Reads by explicit index. A value that is neither string nor number, such as true, ends the
    // call with no results.
    if (!args.ReadString(text, 0)) {
        return 0;
    }
    ScriptPushString(state, text.c_str());
    // Asked after the string read, since Lua's own conversion to a string can change the
    // argument's slot. Numeric text counts as a number, 'word' does not.
    ScriptPushNumber(state, args.IsNumber(0) ? 1.0 : 0.0);
    return 2;
}

TEST(ScriptArgs, ANumberReadAsAStringIsItsTextAndStaysANumber) {
    ScriptManager scripts;
    scripts.RegisterFunction(&EchoAsString, "Echo");
    EXPECT_EQ((Results{"'2'", "1"}), CallLua(scripts, "Echo(2)").results);
    EXPECT_EQ((Results{"'0.5'", "1"}), CallLua(scripts, "Echo(0.5)").results);
    EXPECT_EQ((Results{"'word'", "0"}), CallLua(scripts, "Echo('word')").results);
    EXPECT_EQ(Results{}, CallLua(scripts, "Echo(true)").results);
}

TEST(ScriptArgs, AReaderWithoutAStateReadsNothing) {
    ScriptArgs args(nullptr);
    double number = 0.0;
    std::string text;
    EXPECT_EQ(0, args.Count());
    EXPECT_FALSE(args.ReadNumber(number, 0));
    EXPECT_FALSE(args.ReadString(text));
    // The pushes have no result to check; getting past them with a null state is the test.
    ScriptPushNumber(nullptr, 1.0);
    ScriptPushString(nullptr, "x");
}

// Gives back every integer read in order, then the argument that stopped the reading, as text.
int ReadIntegers(lua_State* state) {
    ScriptArgs args(state);
    int pushed = 0;
    int value = 0;
    // Results are pushed onto the stack that holds the arguments, so the loop ends only because
    // the reader does not take them for further arguments.
    while (args.ReadInteger(value)) {
        ScriptPushNumber(state, value);
        ++pushed;
    }
    std::string refused;
    // The refused argument is still the current one, so 1e300 comes back as '1e+300' and the 3
    // after it is never reached. A table is no string either and adds nothing.
    if (args.ReadString(refused)) {
        ScriptPushString(state, refused.c_str());
        ++pushed;
    }
    return pushed;
}

TEST(ScriptArgs, ReadIntegerTruncatesAndStopsWithoutAdvancingAtAValueNoIntegerHolds) {
    ScriptManager scripts;
    scripts.RegisterFunction(&ReadIntegers, "ReadIntegers");
    const std::vector<std::pair<const char*, Results>> cases = {
        {"ReadIntegers(2.9, -1.5, '7')", {"2", "-1", "7"}},
        {"ReadIntegers(1, 1e300, 3)", {"1", "'1e+300'"}},
        {"ReadIntegers(4, 'x', 5)", {"4", "'x'"}},
        {"ReadIntegers(6, {})", {"6"}},
        {"ReadIntegers()", {}},
    };
    for (const auto& [call, results] : cases) {
        EXPECT_EQ(results, CallLua(scripts, call).results) << call;
    }
}

TEST(ScriptArgs, IntegersAreTruncatedTowardZeroAndImpossibleValuesRefused) {
    struct Case {
        double value;
        bool accepted;
        int result;
    };
    // 2147483647 is the largest 32-bit int and must pass. The last two values are NaN and
    // infinity; converting these or an out-of-range double to int is undefined in C++, so they
    // must be refused before any cast.
    const std::vector<Case> cases = {
        {256.9, true, 256}, {-2.5, true, -2},  {-0.5, true, 0},       {2147483647.0, true, 2147483647},
        {1e300, false, 0},  {-1e10, false, 0}, {0.0 / 0.0, false, 0}, {1.0 / 0.0, false, 0},
    };
    for (const Case& c : cases) {
        int result = 0;
        EXPECT_EQ(c.accepted, ScriptNumberToInteger(c.value, result)) << c.value;
        // The 0 in refused rows is filler and is not compared.
        if (c.accepted) {
            EXPECT_EQ(c.result, result) << c.value;
        }
    }
}

}  // namespace
