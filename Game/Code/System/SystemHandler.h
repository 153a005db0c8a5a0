#pragma once

#include <vector>

class System;

// The ordered systems of the App or of the Server, started, updated (each update timed) and
// stopped in registration order under the App's active-system mask. Holds no ownership.
class SystemHandler {
public:
    // Opens the "syshandler" log channel.
    SystemHandler();

    // Appends a system to the end of the list.
    void Register(System* system);
    // Starts every system not yet started; nothing while the mask is 0.
    void StartAll();
    // Updates every system, starting any that is not started just before its first update;
    // nothing while the mask is 0.
    void UpdateAll();
    // Stops every started system whose group shares no bit with the mask.
    void StopAll();

    const std::vector<System*>& GetSystems() const { return systems; }

private:
    std::vector<System*> systems;
};
