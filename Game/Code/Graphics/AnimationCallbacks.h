#pragma once

#include <map>

#include "System/System.h"

class AnimatedModelInstance;

// Hands a clip over to another when it ends: a caller attaches a one-shot function to an
// animated instance, and each update the functions of the instances whose clips have finished
// run, once, in the order of the instances' addresses, and are forgotten. The instances are
// borrowed: their owners keep them alive while a callback waits (or Forget them first).
class AnimationCallbacks : public ClientSystem {
public:
    using Callback = void (*)(AnimatedModelInstance* instance);

    AnimationCallbacks();

    // Empties both maps.
    void Start() override;
    // Runs the callbacks of finished instances, then forgets them.
    void Update() override;
    void Stop() override;

    // Keeps the callback unless the instance already has one waiting (the first one stays).
    void Register(AnimatedModelInstance* instance, Callback callback);
    // Drops the instance's waiting callback: for an owner that deletes the instance first.
    void Forget(const AnimatedModelInstance* instance);

    bool IsPending(const AnimatedModelInstance* instance) const;
    size_t GetPendingCount() const { return pending.size(); }

private:
    void EraseFired();

    std::map<AnimatedModelInstance*, Callback> pending;
    std::map<AnimatedModelInstance*, Callback> fired;
};
