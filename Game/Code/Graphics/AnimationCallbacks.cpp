#include "Graphics/AnimationCallbacks.h"

#include "Graphics/Actor.h"

AnimationCallbacks::AnimationCallbacks() = default;

void AnimationCallbacks::Start() {
    pending.clear();
    fired.clear();
}

void AnimationCallbacks::Stop() {
    pending.clear();
    fired.clear();
}

void AnimationCallbacks::Register(AnimatedModelInstance* instance, Callback callback) {
    if (instance != nullptr && callback != nullptr) {
        pending.emplace(instance, callback);
    }
}

void AnimationCallbacks::Forget(const AnimatedModelInstance* instance) {
    pending.erase(const_cast<AnimatedModelInstance*>(instance));
    fired.erase(const_cast<AnimatedModelInstance*>(instance));
}

bool AnimationCallbacks::IsPending(const AnimatedModelInstance* instance) const {
    return pending.count(const_cast<AnimatedModelInstance*>(instance)) != 0;
}

void AnimationCallbacks::Update() {
    // A callback runs while its own entry is still pending, so one that registers again for its
    // instance is ignored; the entries go after the walk. The walk goes over the entries as they
    // were when it began, and skips one a callback has forgotten since.
    const std::map<AnimatedModelInstance*, Callback> walk = pending;
    for (const auto& [instance, callback] : walk) {
        if (pending.count(instance) != 0 && instance->IsFinished()) {
            callback(instance);
            fired.emplace(instance, callback);
        }
    }
    EraseFired();
}

void AnimationCallbacks::EraseFired() {
    for (const auto& entry : fired) {
        pending.erase(entry.first);
    }
    fired.clear();
}
