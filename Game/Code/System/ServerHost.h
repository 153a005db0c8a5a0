#pragma once

#include <memory>

class MessageBus;
class SystemHandler;

// The game server as the systems and listeners that join it see it: the handler its systems
// register with (which exists only while a server runs), the bus its listeners use, the time
// since the previous tick that steps them, and the no-clip rule of its character controllers.
// The Server derives from it and provides itself as Singleton<ServerHost>; a test of a lower
// layer makes one of these alone.
class ServerHost {
public:
    ServerHost();
    virtual ~ServerHost();
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // Makes the handler and the bus of a running server.
    void CreateSystemObjects();
    // Deletes the bus and the handler.
    void DestroySystemObjects();

    SystemHandler* GetSystemHandler() const { return systemHandler.get(); }
    MessageBus* GetMessageBus() const { return messageBus.get(); }
    // Seconds since the previous tick during a tick's systems, 0 outside a tick.
    float GetTickStep() const { return tickStep; }
    void SetTickStep(float seconds) { tickStep = seconds; }
    // While on, character controllers move through everything. It lasts the Server's life, not
    // a game's.
    bool IsNoClip() const { return noclip; }
    void SetNoClip(bool value) { noclip = value; }

protected:
    std::unique_ptr<SystemHandler> systemHandler;
    std::unique_ptr<MessageBus> messageBus;
    float tickStep = 0.0f;
    bool noclip = false;
};
