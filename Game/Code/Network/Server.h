#pragma once

#include <memory>
#include <string>

class MessageBus;
class SystemHandler;
class Timer;

// The authoritative game server that every game runs on: its own systems, bus and timer live
// from its start to its stop.
class Server {
public:
    Server();
    ~Server();

    // The server's systems; null while the server is stopped.
    SystemHandler* GetSystemHandler() const { return systemHandler.get(); }
    // The server bus (message ids 37 to 64); null while stopped.
    MessageBus* GetMessageBus() const { return messageBus.get(); }
    // The server's timer; null while stopped.
    Timer* GetTimer() const { return timer.get(); }
    // Seconds the current tick covers; 0 between ticks.
    float GetTickStep() const { return tickStep; }
    // The tick sets its own step; tests set one to drive the server systems directly.
    void SetTickStep(float seconds) { tickStep = seconds; }
    // The console's no-clip switch: controllers pass through everything and do not fall.
    bool IsNoClip() const { return noClip; }
    void SetNoClip(bool value) { noClip = value; }

private:
    float tickStep = 0.0f;
    bool noClip = false;
    std::unique_ptr<SystemHandler> systemHandler;
    std::unique_ptr<MessageBus> messageBus;
    std::unique_ptr<Timer> timer;
};
