/*
 * Lets Lua scripts build state machines and lets those machines run Lua in turn. The bound
 * functions read their names from the Lua stack and look the machine up in the shared manager. The
 * states and edges they add carry StateAction and EdgeCheck as callbacks, which pass their inputs
 * to fixed scripts through global variables.
 */
#include "Ai/StateMachines/StateMachineScripting.h"

#include "Ai/StateMachines/StateMachines.h"
#include "Scripting/ScriptArgs.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

const char* const STATE_INITIAL_ACTIONS_SCRIPT = "Scripts\\StateInitialActions.lua";
const char* const STATE_ACTIONS_SCRIPT = "Scripts\\StateActions.lua";
const char* const EDGE_CHECK_SCRIPT = "Scripts\\EdgeCheck.lua";

namespace {

// Null once the manager is gone at shutdown.
StateMachineManager* Machines() {
    return Singleton<StateMachineManager>::Get();
}

StateMachine* FindMachine(const std::string& name) {
    StateMachineManager* machines = Machines();
    return machines != nullptr ? machines->Get(name) : nullptr;
}

// Reads every argument in order as a string value; false when one is missing or is not a
// string (a number included).
template <size_t N>
bool ReadNames(lua_State* state, std::string (&names)[N]) {
    ScriptArgs args(state);
    // The array's length sets how many arguments are needed. Reading stops at the first failure
    // with earlier names already filled, so callers use them only on true.
    for (std::string& name : names) {
        if (!args.ReadText(name)) {
            return false;
        }
    }
    return true;
}

int CreateStateMachine(lua_State* state) {
    std::string names[1];
    StateMachineManager* machines = Machines();
    if (ReadNames(state, names) && machines != nullptr) {
        // Add keeps an existing machine, so creating a name twice leaves the first one and its
        // states in place.
        machines->Add(names[0], StateMachine());
    }
    return 0;
}

int AddState(lua_State* state) {
    std::string names[2];
    if (!ReadNames(state, names)) {
        return 0;
    }
    if (StateMachine* machine = FindMachine(names[0])) {
        // An enabled machine refuses the state, so scripts add states before calling
        // EnableStateMachine.
        machine->AddState(State(names[1], &StateAction));
    }
    return 0;
}

// Edges can still be added once the machine is enabled.
int AddEdge(lua_State* state) {
    std::string names[4];
    if (!ReadNames(state, names)) {
        return 0;
    }
    StateMachine* machine = FindMachine(names[0]);
    if (machine == nullptr) {
        return 0;
    }
    // The argument order is machine, edge, source state, target state: ("Guard", "Sees", "Idle",
    // "Chase") gives Idle an edge Sees leading to Chase. The target is kept as a name and not
    // looked up here.
    if (State* from = machine->GetState(names[2])) {
        from->AddEdge(Edge(names[1], &EdgeCheck, names[3]));
    }
    return 0;
}

int EnableStateMachine(lua_State* state) {
    std::string names[1];
    if (!ReadNames(state, names)) {
        return 0;
    }
    if (StateMachine* machine = FindMachine(names[0])) {
        machine->Enable();
    }
    return 0;
}

const ScriptBinding STATE_MACHINE_BINDINGS[] = {
    {&CreateStateMachine, "CreateStateMachine"},
    {&AddState, "AddState"},
    {&AddEdge, "AddEdge"},
    {&EnableStateMachine, "EnableStateMachine"},
};

}  // namespace

void StateAction(const std::string& stateName, int mode, int objectId) {
    if (Singleton<ScriptManager>::Find() == nullptr) {
        return;
    }
    ScriptManager& scripts = *Singleton<ScriptManager>::Get();
    // The globals are shared by every state and object, so they are set afresh before each run.
    scripts.SetGlobalString("StateName", stateName);
    scripts.SetGlobalNumber("ObjectID", objectId);
    scripts.RunScript(mode == State::MODE_ENTERED ? STATE_INITIAL_ACTIONS_SCRIPT : STATE_ACTIONS_SCRIPT);
}

bool EdgeCheck(const Edge& edge, int objectId) {
    if (Singleton<ScriptManager>::Find() == nullptr) {
        return false;
    }
    ScriptManager& scripts = *Singleton<ScriptManager>::Get();
    scripts.SetGlobalString("EdgeName", edge.GetName());
    scripts.SetGlobalNumber("ObjectID", objectId);
    scripts.RunScript(EDGE_CHECK_SCRIPT);
    double result = 0.0;
    // The result counts only when PopNumber reports a number; a script that hands nothing back
    // leaves the edge unfired.
    return scripts.PopNumber(result) && result != 0.0;
}

void RegisterStateMachineBindings(ScriptManager& scripts) {
    scripts.RegisterFunctions(STATE_MACHINE_BINDINGS);
}
