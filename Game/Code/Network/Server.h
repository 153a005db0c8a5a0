#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Network/ClientRecord.h"
#include "Network/PacketBody.h"
#include "Network/ServerLevelLoader.h"
#include "Platform/Math/Math.h"
#include "Platform/Net/BatchSender.h"
#include "Platform/Net/DatagramBatch.h"
#include "Platform/Net/Net.h"
#include "System/ServerHost.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

class ServerEntityManager;
class ServerPacketRouter;
struct Packet;

// The authoritative game server that every game runs on, also a one-player game. It owns its
// UDP socket, its own systems, bus and timer, the packet router and the entity manager from its
// start to its stop, the records of the connected clients and the level's spawn points.
class Server : public ServerHost {
public:
    using SingletonInterfaces = SingletonInterfaceList<ServerHost>;

    enum Mode : int { MODE_LOCAL = 0, MODE_LAN = 1, MODE_INTERNET = 2 };

    // At most one tick per App frame, and only once this much server time has passed.
    static constexpr float TICK_INTERVAL = 0.008333334f;
    // A LAN game announces itself this often.
    static constexpr float ANNOUNCEMENT_INTERVAL = 0.033333335f;
    // Lets datagrams queue between ticks.
    static constexpr int RECEIVE_BUFFER_SIZE = 207200;
    static constexpr int DEFAULT_MAX_CLIENTS = 8;
    // A client from whose address nothing has come for this long is taken for gone (crashed,
    // cut off, or a stranger that only joined) outside a local game; the game's own client pings
    // well within it while it plays.
    static constexpr double CLIENT_SILENCE_LIMIT = 60.0;

    // The defaults, and the "server" log channel.
    Server();
    // Stops a running server first.
    ~Server() override;

    // Brings the server up bound to the dotted IPv4 address and port (0: the system picks one).
    // Nothing happens when the socket cannot be set up, or when the server already runs.
    void Start(const std::string& ip, uint16_t port);
    // Tears it down and restores the default values; nothing when it does not run.
    void Stop();
    // One server step when at least TICK_INTERVAL has passed since the start of the last: receive,
    // route, dispatch, update the systems, flush, announce.
    void Tick();

    // Sends one packet at once; a packet whose coded form would not fit is refused and logged.
    void SendTo(const Packet& packet, const Platform::SocketAddress& destination);
    // The datagram of a packet into coded; false, with a log line, when its coded form would not
    // fit.
    bool EncodeForSending(const Packet& packet, std::vector<uint8_t>& coded) const;
    // The log line of a packet of the type that was not sent because it would not fit.
    void ReportUnsendable(uint32_t type) const;
    // Fills the batch's open destinations from the source and hands every datagram to the
    // kernel, each destination's in its order, through the sending threads; returns when all are
    // handed over. Each failed send prints its error code on the console.
    void FillAndSendBatch(Platform::DatagramBatch& batch, Platform::DatagramSource& source);
    // How batches are sent: the sending threads and segmentation. Taken at the next start, or at
    // once by a running server (which keeps its sending threads when nothing changes).
    void SetSendSettings(const Platform::BatchSender::Settings& settings);
    const Platform::BatchSender::Settings& GetSendSettings() const { return sendSettings; }
    // The same to the LAN group.
    void SendToLanGroup(const Packet& packet);

    // Appends the record (its slot is its position), counts it and marks it heard from now.
    void AddClient(std::unique_ptr<ClientRecord> record);
    // The record at the slot, or null when there is none.
    ClientRecord* GetClient(int slot) const;
    // Deletes the record at the slot, stops its time-out notice and queues its player for
    // removal; the records after it move down and take their new positions as slot and player
    // index. Nothing for a slot without a record.
    void RemoveClient(int slot);
    // Deletes every record (the client count is reset by Stop).
    void RemoveAllClients();

    void AddSpawnPoint(const Vector3& position);
    // A spawn point at random; the level's origin when the level has none.
    Vector3 PickSpawnPoint() const;
    size_t GetSpawnPointCount() const { return spawnPoints.size(); }

    // The server-information body of this server: name "-" map, bound address, clients, maximum.
    ServerInfoBody GetServerInfoBody() const;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const std::string& GetMapName() const { return mapName; }
    void SetMapName(const std::string& value) { mapName = value; }
    int GetClientCount() const { return clientCount; }
    int GetMaxClients() const { return maxClients; }
    void SetMaxClients(int value) { maxClients = value; }
    int GetMode() const { return mode; }
    void SetMode(int value) { mode = value; }
    bool IsRunning() const { return running; }
    // The address the socket is bound to.
    Platform::SocketAddress GetAddress() const { return boundAddress; }

    // The server's systems; null while the server is stopped.
    // The server bus (message ids 37 to 64); null while stopped.
    // The server's timer: the server frame time and the time since start; null while stopped.
    Timer* GetTimer() const { return timer.get(); }
    ServerPacketRouter* GetPacketRouter() const { return packetRouter.get(); }
    ServerEntityManager* GetEntityManager() const { return entityManager.get(); }
    // Seconds the current tick covers; 0 between ticks.
    // The tick sets its own step; tests set one to drive the server systems directly.

private:
    bool SetUpSocket(const std::string& ip, uint16_t port);
    void ReceivePending();
    void AnnounceToLan();

    TimerMark tickMark = 0;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<ServerPacketRouter> packetRouter;
    std::unique_ptr<ServerEntityManager> entityManager;
    std::string name;
    std::string mapName;
    int clientCount = 0;
    int maxClients = DEFAULT_MAX_CLIENTS;
    bool running = false;
    int mode = MODE_LOCAL;
    Platform::UdpSocket socket;
    // Sends from the socket; made with it at the start and gone before it closes.
    std::unique_ptr<Platform::BatchSender> sender;
    Platform::BatchSender::Settings sendSettings;
    std::vector<Platform::SendFailure> sendFailures;
    Platform::SocketAddress boundAddress;
    Platform::SocketAddress lanGroupAddress;
    float announcementAccumulator = 0.0f;
    std::vector<std::unique_ptr<ClientRecord>> clientRecords;
    std::vector<Vector3> spawnPoints;
    // What the levels this program hosts make of their entities.
    ServerLevelLoader levelLoader;
};
