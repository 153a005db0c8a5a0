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

private:
    float tickStep = 0.0f;
    std::unique_ptr<SystemHandler> systemHandler;
    std::unique_ptr<MessageBus> messageBus;
    std::unique_ptr<Timer> timer;
};
