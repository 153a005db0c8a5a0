#pragma once

#include <cstdint>
#include <string>

// An engine component with a start, a per-frame update and a stop, run by a SystemHandler.
class System {
public:
    virtual ~System() = default;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Stop() = 0;

    const std::string& GetName() const { return name; }
    // Milliseconds the last update took (the first includes the start).
    float GetLastUpdateDuration() const { return lastUpdateDuration; }
    void SetLastUpdateDuration(float milliseconds) { lastUpdateDuration = milliseconds; }
    uint32_t GetGroupMask() const { return groupMask; }
    bool IsStarted() const { return started; }
    void SetStarted(bool value) { started = value; }

protected:
    std::string name;
    float lastUpdateDuration = 0.0f;
    uint32_t groupMask = 0xFFFFFFFF;
    bool started = false;
};

// A system of the client side: joins the App's handler when constructed, so client systems
// start and update in construction order.
class ClientSystem : public System {
public:
    ClientSystem();
    void Start() override {}
    void Update() override {}
    void Stop() override {}
};

// A system of the game server: joins the Server's handler when constructed, so it may only be
// made while a server runs.
class ServerSystem : public System {
public:
    ServerSystem();
    void Start() override {}
    void Update() override {}
    void Stop() override {}
};
