#pragma once

#include <cstdint>

#include "System/System.h"

// A system of the group its mask names that counts its starts, updates and stops. It joins no
// handler by itself: the test registers it where it wants it.
class CountingSystem : public System {
public:
    explicit CountingSystem(uint32_t mask) { groupMask = mask; }
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void Stop() override { ++stops; }

    int starts = 0;
    int updates = 0;
    int stops = 0;
};
