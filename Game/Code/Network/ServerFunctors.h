#pragma once

#include <array>
#include <vector>

#include "System/Event/MessageHandler.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"
#include "Utility/TimerManager.h"

// The request handlers of the server: each runs for the server messages its table row names
// (the packet router made them from client packets in the same tick). They read the request's
// packet and sender; requests from a dead player's client that would act are ignored.
class StateRequestHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // ready: the whole world to the sender
};
class IgnoredRequestHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class JoinHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // a new player, its record, its welcome
};
class LeaveHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class ServerInfoRequestHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class ChatHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // relayed to every client, the sender too
};
class MoveStartHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class MoveStopHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class StrafeStartHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class StrafeStopHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class ProjectileHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // a shot of the request's pitch
};
class TraceRequestHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class TurnHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class PitchHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // looking up and down, never past vertical
};
class JumpHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class GrenadeHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class CrouchHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;
};
class BoulderHandler : public MessageHandler {
public:
    void Handle(const Message& message) override;  // a boulder spawner's request
};

// The repeating notice of one client number (1 to 8): printed while the game is not local and
// at least that many clients are connected. Nobody is disconnected.
class ClientTimeoutHandler : public TimerCallback {
public:
    explicit ClientTimeoutHandler(int number) : number(number) {}
    void Call() override;
    int GetNumber() const { return number; }

private:
    int number;
};

// The server system "Server Functors": acts on the client requests of each tick through its
// handlers, and holds the time-out notices that every join starts. Made by the server's start
// and destroyed by its stop.
class ServerFunctors : public ServerSystem, public ServerMessageListener {
public:
    static constexpr int TIMEOUT_HANDLER_COUNT = 8;
    static constexpr float TIMEOUT_PERIOD = 10.0f;

    ServerFunctors();
    ~ServerFunctors() override;

    // The system's start.
    void Start() override { Initialize(); }
    // Subscribes the handlers to their server message ids and fills the time-out list.
    void Initialize();
    // Runs the handlers of the queued requests in arrival order, then lets clients go that have
    // been silent too long.
    void Update() override;
    // Outside a local game, every client from whose address nothing has come for
    // Server::CLIENT_SILENCE_LIMIT leaves as a leave request makes it leave, with its time-out
    // line on the console.
    void RemoveSilentClients();

    // The time-out notice of a slot; null for a slot without one (8 or more).
    ClientTimeoutHandler* GetTimeoutHandler(int slot) const;

private:
    StateRequestHandler stateRequestHandler;
    IgnoredRequestHandler ignoredRequestHandler;
    JoinHandler joinHandler;
    LeaveHandler leaveHandler;
    ServerInfoRequestHandler serverInfoRequestHandler;
    ChatHandler chatHandler;
    MoveStartHandler moveStartHandler;
    MoveStopHandler moveStopHandler;
    StrafeStartHandler strafeStartHandler;
    StrafeStopHandler strafeStopHandler;
    ProjectileHandler projectileHandler;
    TraceRequestHandler traceRequestHandler;
    TurnHandler turnHandler;
    PitchHandler pitchHandler;
    JumpHandler jumpHandler;
    GrenadeHandler grenadeHandler;
    CrouchHandler crouchHandler;
    BoulderHandler boulderHandler;
    std::vector<ClientTimeoutHandler*> timeoutHandlers;
    std::array<ClientTimeoutHandler, TIMEOUT_HANDLER_COUNT> timeoutHandlerObjects{
        ClientTimeoutHandler(1), ClientTimeoutHandler(2), ClientTimeoutHandler(3), ClientTimeoutHandler(4),
        ClientTimeoutHandler(5), ClientTimeoutHandler(6), ClientTimeoutHandler(7), ClientTimeoutHandler(8)};
    std::vector<int> subscribedIds;
};
