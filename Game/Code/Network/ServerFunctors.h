#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/Math.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"
#include "System/TimerManager.h"

class GameObject;

// A projectile the server puts into the world: a player's shot or grenade, or an enemy's.
struct ProjectileLaunch {
    const char* name = "Projectile";
    Vector3 position;  // the centre its sphere starts at
    float radius = 0.0f;
    float density = 0.0f;
    bool gravity = false;
    Vector3 velocity;
    float pitch = 0.0f;
    float explosionStrength = 0.0f;
    bool removeFlag = false;  // flagged, it goes in this tick's projectile walk
    int32_t ownerIndex = 0;
    uint64_t ownerIdentity = 0;
};

// Makes the projectile (spawned, kind 3, flying: state 1) with a collidable, dynamic sphere
// while physics runs, adds it to the projectile list (its index stored in it) and queues its
// spawn for every client. Null, making nothing, while no game is hosted.
GameObject* LaunchProjectile(const ProjectileLaunch& launch);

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
// handlers, and holds the time-out notices that every join starts and every departure ends. Made
// by the server's start and destroyed by its stop. Each handler runs for the server messages its
// table row names (the packet router made them from client packets in the same tick) and reads
// the request's packet and sender; requests from a dead player's client that would act are
// ignored.
class ServerFunctors : public ServerSystem, public ServerMessageListener {
public:
    static constexpr int TIMEOUT_HANDLER_COUNT = 8;
    static constexpr float TIMEOUT_PERIOD = 10.0f;
    // Of a longer tick only this much counts towards a client's silence: the server itself
    // stood still (its program stalled), and what the clients sent meanwhile is read in that
    // tick; the program's own client could send nothing at all.
    static constexpr double LONGEST_COUNTED_TICK = 1.0;
    // A client's ready request within this many seconds of the last one answered goes
    // unanswered (its game's client asks at most twice a second).
    static constexpr double WORLD_ANSWER_GAP = 0.2;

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
    // line on the console. Of a tick's step only LONGEST_COUNTED_TICK counts as silence.
    void RemoveSilentClients();

    // The time-out notice of a slot; null for a slot without one (8 or more).
    ClientTimeoutHandler* GetTimeoutHandler(int slot) const;
    // Starts the repeating notice of the client that joined at the slot (none for a slot
    // without a notice).
    void StartTimeoutNotice(int slot);
    // The client at the slot leaves, while the count of clients (it among them) are connected:
    // its timer stops, and each client above it takes its timer down a slot with it, so that the
    // timers and their notices are those of a server whose remaining clients had just joined.
    void EndTimeoutNotice(int slot, int clientCount);

private:
    // The request handlers (ServerFunctors.cpp).
    class Requests;

    std::unique_ptr<Requests> requests;
    std::vector<ClientTimeoutHandler*> timeoutHandlers;
    std::array<ClientTimeoutHandler, TIMEOUT_HANDLER_COUNT> timeoutHandlerObjects{
        ClientTimeoutHandler(1), ClientTimeoutHandler(2), ClientTimeoutHandler(3), ClientTimeoutHandler(4),
        ClientTimeoutHandler(5), ClientTimeoutHandler(6), ClientTimeoutHandler(7), ClientTimeoutHandler(8)};
};
