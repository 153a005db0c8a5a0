// Script state machines: machines built by the four bindings and stepped for an object, with
// the shipped state and edge scripts deciding through the tables a script defines.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Ai/StateMachines/StateMachineScripting.h"
#include "Ai/StateMachines/StateMachines.h"
#include "LuaCall.h"
#include "ScriptFixture.h"

namespace {

using Results = std::vector<std::string>;

// A guard's machine: what each state does is logged as "enter <state> <id>" or "stay <state>
// <id>", and each edge fires while the condition of its name is set.
const char GUARD_MACHINE[] = R"(
CreateStateMachine("Guard")
AddState("Guard", "Idle")
AddState("Guard", "Chase")
AddState("Guard", "Attack")
AddEdge("Guard", "SeesPlayer", "Idle", "Chase")
AddEdge("Guard", "InReach", "Chase", "Attack")
AddEdge("Guard", "LostPlayer", "Chase", "Idle")
AddEdge("Guard", "Done", "Attack", "Idle")
AddEdge("Guard", "Vanish", "Idle", "Nowhere")
EnableStateMachine("Guard")
log = {}
conditions = {}
local function Logger(word)
    return setmetatable({}, {__index = function(_, state)
        return function(id) log[#log + 1] = word .. " " .. state .. " " .. id end
    end})
end
StateInitialActions = Logger("enter")
StateActions = Logger("stay")
EdgeChecks = setmetatable({}, {__index = function(_, edge)
    return function(id) return conditions[edge] end
end})
)";

// The expected log lines spell this id out, as in 'enter Idle 7', so changing it means changing
// those strings too.
constexpr int GUARD_ID = 7;

// Runs the state machine bindings against a copy of the game's real Lua scripts, so a step passes
// through the manager, the shipped state or edge script, and then the Lua tables a test defines.
// Describe shows how the machines are built, while LastLog and LogSize show what their actions
// did.
class StateMachines : public ScriptFixture {
protected:
    void WriteScripts() override {
        std::filesystem::copy(SourceDirectory() / "Game" / "Scripts", "Scripts",
                              std::filesystem::copy_options::recursive);
    }

    // The manager is a singleton and would outlive the fixture object, so it is destroyed here to
    // keep one test's machines out of the next.
    void TearDown() override {
        Singleton<StateMachineManager>::Destroy();
        ScriptFixture::TearDown();
    }

    // Dereferences the singleton without a check, so it may only be called while the manager
    // exists, not between a Destroy and the following Create.
    StateMachineManager& Machines() { return *Singleton<StateMachineManager>::Get(); }

    // The machines as text: "name(enabled): state[edge>target ...] ...; ..." in name order.
    std::string Describe() {
        // A machine M that is enabled, with an edge e from S to T, reads "M(enabled): S[e>T] T[]".
        // One without states ends at its colon, as in "7:".
        std::string text;
        for (const auto& [name, machine] : Machines().GetMachines()) {
            text += (text.empty() ? "" : "; ") + name + (machine.IsEnabled() ? "(enabled):" : ":");
            for (const auto& [stateName, state] : machine.GetStates()) {
                text += " " + stateName + "[";
                for (const auto& [edgeName, edge] : state.GetEdges()) {
                    // The text ends in '[' only before a state's first edge, so that edge follows
                    // the bracket directly and later ones get a space in front.
                    text += (text.back() == '[' ? "" : " ") + edgeName + ">" + edge.GetTarget();
                }
                text += "]";
            }
        }
        return text;
    }

    // The last line of the log the machine's scripts keep.
    std::string LastLog() { return CallLua(Scripts(), "log[#log]").results.at(0); }
    // Numbers come back bare and strings in single quotes, hence "8" here but "'stay Idle 7'" from
    // LastLog. Both helpers need GUARD_MACHINE to have run, since it creates the log table.
    std::string LogSize() { return CallLua(Scripts(), "#log").results.at(0); }
};

// Conditions set in one step stay set for the later ones, so the rows depend on their order.
// Vanish is still true when SeesPlayer is set, and SeesPlayer wins because it sorts first; in the
// same way InReach beats LostPlayer in the row after it.
TEST_F(StateMachines, AMachineStepsThroughItsStatesByItsEdgeChecks) {
    ASSERT_TRUE(Scripts().RunString(GUARD_MACHINE));
    struct Step {
        const char* conditions;  // Lua run before the step
        const char* state;       // the current state after it
        const char* log;         // what the state did
    };
    // An unknown current state becomes the first state by name; edges are tried in name
    // order; an edge to a state the machine lacks leaves the state as it is.
    const Step steps[] = {
        {"", "Attack", "'enter Attack 7'"},
        {"", "Attack", "'stay Attack 7'"},
        {"conditions.Done = true", "Idle", "'enter Idle 7'"},
        {"conditions.Done = false", "Idle", "'stay Idle 7'"},
        {"conditions.Vanish = true", "Idle", "'stay Idle 7'"},
        {"conditions.SeesPlayer = true", "Chase", "'enter Chase 7'"},
        {"conditions.InReach = true conditions.LostPlayer = true", "Attack", "'enter Attack 7'"},
        {"conditions.Done = true conditions.SeesPlayer = false", "Idle", "'enter Idle 7'"},
    };
    // The caller holds the current state, and Update reads and rewrites it through the reference.
    // One variable therefore has to carry through the whole loop, starting empty so that the first
    // step has to pick a state.
    std::string current;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.conditions);
        ASSERT_TRUE(Scripts().RunString(step.conditions));
        Machines().Update("Guard", GUARD_ID, current);
        EXPECT_EQ(step.state, current);
        EXPECT_EQ(step.log, LastLog());
    }
    // Eight updates leave eight lines: a step runs either the entering action or the staying one,
    // not both.
    EXPECT_EQ("8", LogSize());
}

// GUARD_MACHINE is run for its logging tables, so that any action run by mistake would show up in
// the log. "Idle" has a state but is not enabled, "Empty" is enabled but has no states, and
// "Missing" was not created.
TEST_F(StateMachines, OnlyAnEnabledMachineWithStatesSteps) {
    ASSERT_TRUE(Scripts().RunString(GUARD_MACHINE));
    ASSERT_TRUE(Scripts().RunString(R"(CreateStateMachine("Idle") AddState("Idle", "Wait") CreateStateMachine("Empty")
                                       EnableStateMachine("Empty"))"));
    struct Case {
        const char* machine;
        const char* current;
    };
    // The empty current state for "Idle" shows that a disabled machine does not even fall back to
    // its first state.
    const Case cases[] = {{"Idle", ""}, {"Idle", "Wait"}, {"Empty", ""}, {"Missing", "Wait"}};
    for (const Case& c : cases) {
        std::string current = c.current;
        Machines().Update(c.machine, GUARD_ID, current);
        EXPECT_EQ(c.current, current) << c.machine;
    }
    EXPECT_EQ("0", LogSize());
}

// With object 42 in state A, the check for Go appends "Go42;" and returns true, then the entering
// action of B appends "B", the global ObjectID and its own argument, giving "B4242". The order in
// the string also shows that the check runs before the action.
TEST_F(StateMachines, TheChecksAndActionsSeeTheirGlobals) {
    ASSERT_TRUE(Scripts().RunString(R"(
        CreateStateMachine("M") AddState("M", "A") AddState("M", "B") AddEdge("M", "Go", "A", "B") EnableStateMachine("M")
        seen = ""
        EdgeChecks = {Go = function(id) seen = seen .. EdgeName .. ObjectID .. ";" return true end}
        StateInitialActions = {B = function(id) seen = seen .. StateName .. ObjectID .. id end})"));
    std::string current = "A";
    Machines().Update("M", 42, current);
    EXPECT_EQ("B", current);
    EXPECT_EQ("'Go42;B4242'", LuaGlobal(Scripts(), "seen"));
}

// The edge check takes the first value the script hands back.
class EdgeCheckScripts : public StateMachines {
protected:
    // Starts with an empty Scripts directory, so the edge check script is the one each case
    // writes.
    void WriteScripts() override { std::filesystem::create_directories("Scripts"); }
};

TEST_F(EdgeCheckScripts, AnEdgeFiresOnANumberOtherThanZero) {
    struct Case {
        const char* script;
        int objectId;
        bool fires;
    };
    // Text that converts to a number counts as that number, so '3' fires and 'yes' does not. In
    // (0, 1) the leading 0 decides. A script that hands back nothing or raises an error leaves the
    // edge unfired.
    const Case cases[] = {
        {"ReturnToCPP(1)", 0, true},
        {"ReturnToCPP(-2.5)", 0, true},
        {"ReturnToCPP(0)", 0, false},
        {"ReturnToCPP('3')", 0, true},
        {"ReturnToCPP('yes')", 0, false},
        {"ReturnToCPP(0, 1)", 0, false},
        {"", 0, false},
        {"error('broken')", 0, false},
        {"ReturnToCPP(ObjectID)", 0, false},
        {"ReturnToCPP(ObjectID)", 3, true},
        {"ReturnToCPP(EdgeName == 'Edge' and 1 or 0)", 0, true},
    };
    // One Edge serves all the cases; what changes is the script, which is rewritten and preloaded
    // again before each check.
    const Edge edge("Edge", &EdgeCheck, "Target");
    for (const Case& c : cases) {
        WriteTextFile("Scripts/EdgeCheck.lua", c.script);
        ASSERT_TRUE(Scripts().PreloadScript(EDGE_CHECK_SCRIPT));
        EXPECT_EQ(c.fires, edge.Check(c.objectId)) << c.script << " " << c.objectId;
    }
    // An edge without a check function does not fire, and checking it is allowed.
    EXPECT_FALSE(Edge("Unchecked", nullptr, "Target").Check(1));
}

// Each case runs the base script and its own line on a new manager, then compares the whole set of
// machines, so a change to the wrong machine fails as well.
TEST_F(StateMachines, TheBindingsChangeOnlyWhatTheirRulesAllow) {
    struct Case {
        const char* name;
        const char* script;
        const char* machines;
    };
    const char* const base = R"(CreateStateMachine("M") AddState("M", "S") AddState("M", "T") )";
    // Enabling closes a machine to new states but not to new edges. An edge may name a target that
    // does not exist, but not a source. Numbers are not taken as names: EnableStateMachine(7)
    // leaves the machine '7' disabled.
    const Case cases[] = {
        {"Built", "AddEdge('M', 'e', 'S', 'T')", "M: S[e>T] T[]"},
        {"EnabledRefusesStates", "EnableStateMachine('M') AddState('M', 'U')", "M(enabled): S[] T[]"},
        {"EnabledTakesEdges", "EnableStateMachine('M') AddEdge('M', 'e', 'S', 'T')", "M(enabled): S[e>T] T[]"},
        {"ExistingStateKept", "AddEdge('M', 'e', 'S', 'T') AddState('M', 'S')", "M: S[e>T] T[]"},
        {"ExistingMachineKept", "CreateStateMachine('M')", "M: S[] T[]"},
        {"ExistingEdgeKept", "AddEdge('M', 'e', 'S', 'T') AddEdge('M', 'e', 'S', 'S')", "M: S[e>T] T[]"},
        {"EdgeOfAMissingState", "AddEdge('M', 'e', 'X', 'T')", "M: S[] T[]"},
        {"EdgeToAMissingState", "AddEdge('M', 'e', 'S', 'X')", "M: S[e>X] T[]"},
        {"MissingMachine", "AddState('N', 'S') AddEdge('N', 'e', 'S', 'T') EnableStateMachine('N')", "M: S[] T[]"},
        {"NumberForMachine", "CreateStateMachine(5) AddState(5, 'S')", "M: S[] T[]"},
        {"NumberForState", "AddState('M', 5) AddEdge('M', 'e', 5, 'T')", "M: S[] T[]"},
        {"NumberForEdge", "AddEdge('M', 1, 'S', 'T') AddEdge('M', 'e', 'S', 2)", "M: S[] T[]"},
        {"NumberForEnable", "CreateStateMachine('7') EnableStateMachine(7)", "7:; M: S[] T[]"},
        {"MissingArguments", "CreateStateMachine() AddState('M') AddEdge('M', 'e', 'S') EnableStateMachine()",
         "M: S[] T[]"},
        {"OtherTypes", "CreateStateMachine({}) AddState('M', true) AddEdge('M', nil, 'S', 'T')", "M: S[] T[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new manager, the machine M of the previous case would be kept, along with its
        // edges and its enabled flag.
        Singleton<StateMachineManager>::Destroy();
        Singleton<StateMachineManager>::Create();
        // No binding raises an error or returns anything.
        const LuaCallResult result = CallLua(Scripts(), std::string("(function() ") + base + c.script + " end)()");
        EXPECT_TRUE(result.ok) << (result.results.empty() ? "" : result.results[0]);
        EXPECT_TRUE(result.results.empty());
        EXPECT_EQ(c.machines, Describe());
    }
    for (const char* binding : {"CreateStateMachine", "AddState", "AddEdge", "EnableStateMachine"}) {
        EXPECT_EQ(Results{}, CallLua(Scripts(), std::string(binding) + "('M', 'S', 'S', 'T')").results) << binding;
    }
}

// A state whose action steps its own machine again: the inner step is refused.
void SteppingAction(const std::string& stateName, int mode, int objectId) {
    // Update writes to the state it is given, and stateName is const, so the inner step gets a
    // copy whose changes are dropped.
    std::string inner = stateName;
    Singleton<StateMachineManager>::Get()->Update("Loop", objectId, inner);
    StateAction(stateName, mode, objectId);
}

// The outer step enters Idle, whose action asks for a step of the same machine. That request is
// refused, and StateAction then logs the single line expected; an inner step that ran would have
// logged more.
TEST_F(StateMachines, AMachineIsNotSteppedAgainFromInsideItsStep) {
    ASSERT_TRUE(Scripts().RunString(GUARD_MACHINE));
    StateMachine loop;
    ASSERT_TRUE(loop.AddState(State("Idle", &SteppingAction)));
    loop.Enable();
    // Enabling comes before these two calls because an enabled machine refuses both adding and
    // removing states.
    EXPECT_FALSE(loop.AddState(State("Other", &SteppingAction)));
    EXPECT_FALSE(loop.RemoveState("Idle"));
    ASSERT_TRUE(Machines().Add("Loop", loop));
    EXPECT_FALSE(Machines().Add("Loop", StateMachine()));
    std::string current;
    Machines().Update("Loop", GUARD_ID, current);
    EXPECT_EQ("Idle", current);
    EXPECT_EQ("1", LogSize());
    EXPECT_EQ("'enter Idle 7'", LastLog());
    // The updating mark has to be cleared once the step ends, or every later step of this machine
    // would be refused too.
    EXPECT_FALSE(Machines().Get("Loop")->IsUpdating());
}

}  // namespace
