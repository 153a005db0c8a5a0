/*
 * Steps state machines that are kept by name. A step goes from the manager to the machine, which
 * finds the object's current state, asks that state's edges for a target and then runs the action
 * of a single state. The machine stores no progress for an object: the caller's state name is the
 * only memory between steps, so one machine can serve many objects.
 */
#include "Ai/StateMachines/StateMachines.h"

#include <utility>

Edge::Edge(std::string name, EdgeCheckFunction check, std::string target)
    : name(std::move(name)), check(check), target(std::move(target)) {}

bool Edge::Check(int objectId) const {
    return check != nullptr && check(*this, objectId);
}

State::State(std::string name, StateActionFunction action) : name(std::move(name)), action(action) {}

bool State::AddEdge(const Edge& edge) {
    return edges.emplace(edge.GetName(), edge).second;
}

void State::RemoveEdge(const std::string& edgeName) {
    edges.erase(edgeName);
}

std::optional<std::string> State::FindFiringEdge(int objectId) const {
    // A check runs a script, which may add edges to this state: the map keeps its iterators
    // valid through insertions.
    for (const auto& [edgeName, edge] : edges) {
        if (edge.Check(objectId)) {
            // Edges after the first that fires are not checked, so their scripts do not run in
            // that step.
            return edge.GetTarget();
        }
    }
    return std::nullopt;
}

void State::RunAction(int mode, int objectId) const {
    if (action != nullptr) {
        action(name, mode, objectId);
    }
}

bool StateMachine::AddState(const State& state) {
    if (enabled) {
        return false;
    }
    return states.emplace(state.GetName(), state).second;
}

bool StateMachine::RemoveState(const std::string& stateName) {
    if (enabled) {
        return false;
    }
    states.erase(stateName);
    return true;
}

State* StateMachine::GetState(const std::string& stateName) {
    const auto found = states.find(stateName);
    return found != states.end() ? &found->second : nullptr;
}

void StateMachine::Update(int objectId, std::string& currentState) {
    // The updating flag belongs to the machine, not to an object, so a nested step for a different
    // object is refused too.
    if (!enabled || updating) {
        return;
    }
    updating = true;
    bool entered = false;
    State* state = GetState(currentState);
    if (state == nullptr && !states.empty()) {
        state = &states.begin()->second;
        currentState = state->GetName();
        // The edges of this first state are still checked below, so an object may move on in the
        // same step without the first state's entering action ever running.
        entered = true;
    }
    // States are never removed from an enabled machine, so the pointers stay good while the
    // scripts of its edges and actions run.
    if (state != nullptr) {
        if (const std::optional<std::string> target = state->FindFiringEdge(objectId)) {
            // An edge to a state that does not exist is ignored and the current state acts as
            // usual; an edge back to the same state enters it again.
            if (State* next = GetState(*target)) {
                state = next;
                currentState = next->GetName();
                entered = true;
            }
        }
        state->RunAction(entered ? State::MODE_ENTERED : State::MODE_REPEATED, objectId);
    }
    // Without this reset the machine would refuse every later step.
    updating = false;
}

bool StateMachineManager::Add(const std::string& name, const StateMachine& machine) {
    return machines.emplace(name, machine).second;
}

StateMachine* StateMachineManager::Get(const std::string& name) {
    const auto found = machines.find(name);
    return found != machines.end() ? &found->second : nullptr;
}

void StateMachineManager::Remove(const std::string& name) {
    machines.erase(name);
}

void StateMachineManager::Update(const std::string& name, int objectId, std::string& currentState) {
    if (StateMachine* machine = Get(name)) {
        machine->Update(objectId, currentState);
    }
}
