#pragma once

#include <map>
#include <optional>
#include <string>

// Named state machines that scripts define: states act, edges decide which state follows.
// A machine is stepped for one object at a time; the caller keeps that object's current state
// name between steps.

class Edge;

// A state's action: its name, 0 when the state was entered in this step or 1 when it goes on,
// and the object the machine is stepped for.
using StateActionFunction = void (*)(const std::string& stateName, int mode, int objectId);
// An edge's check: whether the edge fires for the object.
using EdgeCheckFunction = bool (*)(const Edge& edge, int objectId);

// The way from one state to the state named by its target, taken when its check says so.
class Edge {
public:
    Edge(std::string name, EdgeCheckFunction check, std::string target);

    // What the check says; an edge without a check never fires.
    bool Check(int objectId) const;

    const std::string& GetName() const { return name; }
    const std::string& GetTarget() const { return target; }

private:
    std::string name;
    EdgeCheckFunction check;
    std::string target;
};

class State {
public:
    static constexpr int MODE_ENTERED = 0;
    static constexpr int MODE_REPEATED = 1;

    State(std::string name, StateActionFunction action);

    // Adds a copy of the edge; false, changing nothing, when the state has an edge of its name.
    bool AddEdge(const Edge& edge);
    void RemoveEdge(const std::string& edgeName);
    // The target of the first edge, in name order, whose check fires; none when none does.
    std::optional<std::string> FindFiringEdge(int objectId) const;
    // Runs the action, when there is one, with the mode.
    void RunAction(int mode, int objectId) const;

    const std::string& GetName() const { return name; }
    const std::map<std::string, Edge>& GetEdges() const { return edges; }

private:
    std::map<std::string, Edge> edges;
    std::string name;
    StateActionFunction action;
};

class StateMachine {
public:
    // Adds a copy of the state; false, changing nothing, while enabled or when a state of its
    // name exists.
    bool AddState(const State& state);
    // False, changing nothing, while enabled.
    bool RemoveState(const std::string& stateName);
    // Null when the machine has no state of the name.
    State* GetState(const std::string& stateName);
    // From then on only edges can be added.
    void Enable() { enabled = true; }

    // One step for the object: an unknown current state becomes the first state by name, a
    // firing edge leads to its target state, and the current state acts (entered or again).
    // Nothing while not enabled, or while this machine is already stepping (a script run by
    // its states and edges cannot step it again from inside).
    void Update(int objectId, std::string& currentState);

    bool IsEnabled() const { return enabled; }
    bool IsUpdating() const { return updating; }
    const std::map<std::string, State>& GetStates() const { return states; }

private:
    std::map<std::string, State> states;
    bool enabled = false;
    bool updating = false;
};

// Keeps the machines by name. Nothing removes them during play.
class StateMachineManager {
public:
    // Stores a copy unless a machine of the name exists; whether it was stored.
    bool Add(const std::string& name, const StateMachine& machine);
    // Null when there is no machine of the name.
    StateMachine* Get(const std::string& name);
    void Remove(const std::string& name);
    // Steps the named machine for the object when it exists.
    void Update(const std::string& name, int objectId, std::string& currentState);

    const std::map<std::string, StateMachine>& GetMachines() const { return machines; }

private:
    std::map<std::string, StateMachine> machines;
};
