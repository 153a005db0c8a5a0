#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/Camera.h"
#include "Graphics/ClientEntityManager.h"
#include "Network/Client.h"
#include "Network/ClientRecord.h"
#include "Network/GameObject.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"

// Stands between a game server and one client on loopback: what the client sends goes on to the
// server from the relay's own socket (the address the server knows the client by), and what the
// server sends back goes on to the client, unless the filter says the datagram is lost.
class LossyRelay {
public:
    // True: the server's datagram, decoded, does not reach the client.
    using Filter = std::function<bool(const Packet&)>;

    explicit LossyRelay(const Platform::SocketAddress& server);

    // Where the client sends, and where the server's datagrams reach it from.
    const Platform::SocketAddress& GetClientSide() const { return clientSide.Address(); }
    void SetFilter(Filter filter) { this->filter = std::move(filter); }
    // Forwards everything waiting, both ways.
    void Pump();

    size_t GetForwarded() const { return forwarded; }
    size_t GetDropped() const { return dropped; }
    // How many packets of the type the client has sent through the relay.
    size_t GetSentByClient(uint32_t type) const;

private:
    Peer clientSide;
    Peer serverSide;
    Platform::SocketAddress server;
    std::optional<Platform::SocketAddress> client;
    Filter filter;
    std::map<uint32_t, size_t> sentByClient;
    size_t forwarded = 0;
    size_t dropped = 0;
};

// A game on "vask2.qmp" hosted in this process (a LAN-like game on 127.0.0.1, up to sixteen
// players), the game's own client joined to it through a LossyRelay, with the Client Entity
// Manager and a camera following the own player, and scripted players (bots) that join, report
// ready, keep their records alive, shoot and leave as the test tells them. Everything runs in
// real time, a step at a time: the server's tick when due, the relay, one client frame.
class RelayedGame {
public:
    static constexpr const char* OWN_NAME = "Own";

    struct Bot {
        std::string name;
        Peer peer;
    };

    RelayedGame();
    ~RelayedGame();
    RelayedGame(const RelayedGame&) = delete;
    RelayedGame& operator=(const RelayedGame&) = delete;

    // A bot joins and reports ready once welcomed; it is in the server's lists on return.
    Bot& AddBot(const std::string& name);
    // The bot leaves the game as a leaving client does.
    void Leave(Bot& bot);
    // The bot shoots along its facing at the pitch.
    void Shoot(Bot& bot, float pitch);
    // The game's client joins through the relay; false when it is not in the game in time.
    bool JoinOwnClient();
    // Turns the bot's player by the mouse movement.
    void Turn(Bot& bot, int32_t amount);

    // One step: the server's tick when it is due, the relay both ways, a client frame (unless
    // the client is stalled), and the bots' keep-alives.
    void Step();
    // A stalled client runs no frames: what comes for it waits in its socket.
    void SetClientStalled(bool stalled) { clientStalled = stalled; }
    // Steps (a millisecond apart) until the condition holds or the time runs out.
    bool StepUntil(const std::function<bool()>& condition, double seconds);
    void StepFor(double seconds);

    // The server's lists and the client's, by kind, as names in index order.
    using Lists = std::array<std::vector<std::string>, ClientEntity::KIND_COUNT>;
    Lists ServerLists() const;
    Lists ClientLists() const;
    bool ListsEqual() const { return ServerLists() == ClientLists(); }
    // The server's record and player of the game's client (null when it has none).
    const ClientRecord* OwnRecord() const;
    GameObject* OwnPlayerOnServer() const;
    // Whether the camera follows the own player: the client's id and own player index are its
    // slot on the server, and the camera's eye stands where the server's own player is (within
    // the tolerance: the client sees the server's last tick).
    bool CameraFollowsOwnPlayer(float tolerance = 60.0f) const;
    // Whether the replica at the client's id bears the own name.
    bool OwnReplicaBearsOwnName() const;

    LossyRelay& GetRelay() { return *relay; }
    Server& GetServer() const { return *server; }
    Client& GetClient() const { return *client; }
    ClientEntityManager& GetEntities() const { return *entities; }
    Camera& GetCamera() { return *camera; }
    std::vector<std::unique_ptr<Bot>>& GetBots() { return bots; }

private:
    void DrainBots();

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    Server* server = nullptr;
    Client* client = nullptr;
    ClientEntityManager* entities = nullptr;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<LossyRelay> relay;
    std::vector<std::unique_ptr<Bot>> bots;
    int64_t lastKeepAlive = 0;
    bool clientStalled = false;
};

// Counts how long the camera stays off the own player: a client handles what the server sent
// one frame after it came, so for a frame or two after a tick it may still show the tick before.
class FollowWatch {
public:
    // After each step: whether the camera follows the own player now.
    void Look(bool follows);
    int GetFrames() const { return frames; }
    int GetFramesOff() const { return framesOff; }
    // The most frames in a row, and the longest time, it was off (until the next frame on).
    int GetLongestOffFrames() const { return longestOffFrames; }
    double GetLongestOffSeconds() const;

private:
    int frames = 0;
    int framesOff = 0;
    int offFrames = 0;
    int64_t offSince = 0;
    int longestOffFrames = 0;
    double longestOffSeconds = 0.0;
};

// The most frames in a row a client that keeps up may show the tick before.
constexpr int LONGEST_LAG_FRAMES = 3;

// The drops of the socket bound to the port on every address of this machine, as the kernel
// counts them (/proc/net/udp); empty when no such socket is listed.
std::optional<uint64_t> ReceiveDropsOfPort(uint16_t port);
// The bytes that wait in that socket's receive queue.
std::optional<uint64_t> ReceiveQueueOfPort(uint16_t port);
