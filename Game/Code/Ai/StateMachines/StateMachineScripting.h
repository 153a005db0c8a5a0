#pragma once

#include <string>

class Edge;
class ScriptManager;

// The scripts the state machines run: a state's action on entering it and on every later step,
// and every edge's check.
extern const char* const STATE_INITIAL_ACTIONS_SCRIPT;
extern const char* const STATE_ACTIONS_SCRIPT;
extern const char* const EDGE_CHECK_SCRIPT;

// The action of every state the bindings make: sets StateName and ObjectID, then runs the
// entering script for mode 0 and the repeating script otherwise.
void StateAction(const std::string& stateName, int mode, int objectId);
// The check of every edge the bindings make: sets EdgeName and ObjectID, runs the check script
// and takes the number it handed back through "ReturnToCPP"; true for a number other than 0,
// false when none came back.
bool EdgeCheck(const Edge& edge, int objectId);

// "CreateStateMachine", "AddState", "AddEdge" and "EnableStateMachine" (4 Lua globals). Each
// takes only string arguments and does nothing when one is missing or not a string, or when a
// machine or state it names does not exist.
void RegisterStateMachineBindings(ScriptManager& scripts);
