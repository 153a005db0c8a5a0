#include "Network/GameObject.h"

#include <algorithm>

GameObject::GameObject() = default;

GameObject::~GameObject() = default;

void GameObject::AddState(int state) {
    if (!HasState(state)) {
        activeStates.push_back(state);
    }
}

void GameObject::RemoveState(int state) {
    auto found = std::find(activeStates.begin(), activeStates.end(), state);
    if (found != activeStates.end()) {
        activeStates.erase(found);
    }
}

bool GameObject::HasState(int state) const {
    return std::find(activeStates.begin(), activeStates.end(), state) != activeStates.end();
}

void GameObject::ClearStates() {
    activeStates.clear();
}
