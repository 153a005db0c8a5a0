#include "Network/Server.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "Graphics/Map.h"
#include "Network/Client.h"
#include "Network/GameObject.h"
#include "Network/NetworkConfig.h"
#include "Network/Packet.h"
#include "Network/PacketRouter.h"
#include "Network/ServerEntityManager.h"
#include "Network/ServerFunctors.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "System/TimerManager.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

const char* const CONSTRUCTED_NAME = "Default Quelmarvik Server";
const char* const STOPPED_NAME = "Default Name";
const char* const DEFAULT_MAP_NAME = "vask2";

// A send that would block is tried again, but not for ever, as the batches' sends are.
constexpr int MAX_SEND_ATTEMPTS = Platform::BatchSender::MAX_SEND_ATTEMPTS;

// Announcements leave no further than the local network.
constexpr uint8_t LAN_TIME_TO_LIVE = 1;

void PrintSendError(int errorCode) {
    Singleton<DebugOutput>::Get()->ConsolePrint("-Server- Error Code: %i", errorCode);
}

}  // namespace

Server::Server() : name(CONSTRUCTED_NAME), mapName(DEFAULT_MAP_NAME) {
    Singleton<DebugOutput>::Get()->OpenLog("server", "srvDebug.txt");
}

Server::~Server() {
    Stop();
}

void Server::Start(const std::string& ip, uint16_t port) {
    // A second start would replace the systems and socket of the running game under it.
    if (running || !SetUpSocket(ip, port)) {
        return;
    }
    sender = std::make_unique<Platform::BatchSender>(socket, sendSettings);
    CreateSystemObjects();
    timer = std::make_unique<Timer>();
    packetRouter = std::make_unique<ServerPacketRouter>();
    entityManager = std::make_unique<ServerEntityManager>();
    // Each server system joins this server's handler as it is made, so the order of creation is
    // the order in which they start and update.
    Singleton<Physics>::Create();
    Singleton<ServerFunctors>::Create();
    Singleton<ServerTimerManager>::Create();
    announcementAccumulator = 0.0f;
    Singleton<ServerLevelEntities>::Provide(&levelLoader);
    timer->Start();
    systemHandler->StartAll();
    timer->Mark(tickMark);
    entityManager->Initialize();
    // The level's entities make their objects and spawn points on this server as it loads.
    Map* map = Singleton<Map>::Get();
    map->LoadMap(mapName);
    const std::vector<Vector3>& vertices = map->GetVertices();
    Singleton<Physics>::Get()->CookLevelMesh(*map, vertices.data(), static_cast<uint32_t>(vertices.size()),
                                             map->GetTriangleIndices());
    if (!vertices.empty()) {
        const auto lowest = std::min_element(vertices.begin(), vertices.end(),
                                             [](const Vector3& a, const Vector3& b) { return a.y < b.y; });
        entityManager->SetLowestLevelPoint(lowest->y);
    }
    running = true;
}

bool Server::SetUpSocket(const std::string& ip, uint16_t port) {
    Platform::SocketAddress address;
    if (!Platform::ParseSocketAddress(ip, port, address) || !socket.Open()) {
        Singleton<DebugOutput>::Get()->ConsolePrint("-Server- No socket for %s:%u: the game is not started", ip.c_str(),
                                                    static_cast<unsigned>(port));
        return false;
    }
    if (!socket.SetNonBlocking(true) || !socket.SetReceiveBufferSize(RECEIVE_BUFFER_SIZE) || !socket.Bind(address)) {
        socket.Close();
        // Most often another program holds the port.
        Singleton<DebugOutput>::Get()->ConsolePrint("-Server- Could not bind %s:%u: the game is not started",
                                                    ip.c_str(), static_cast<unsigned>(port));
        return false;
    }
    if (!socket.GetLocalAddress(boundAddress)) {
        boundAddress = address;
    }
    if (mode == MODE_LAN) {
        const NetworkConfig& config = ProgramNetworkConfig();
        // Announcements to port 0 could never be sent: every one would fail with a console line.
        if (config.GetLanPort() == 0) {
            Singleton<DebugOutput>::Get()->ConsolePrint(
                "-Server- No LAN port in network.ini: the LAN game is not started");
            socket.Close();
            return false;
        }
        // The announcements go only to a multicast group, whose time-to-live keeps them on the
        // local network; a unicast destination would carry them anywhere.
        Platform::SocketAddress group;
        if (!Platform::ParseSocketAddress(config.GetLanGroupAddress(), config.GetLanPort(), group) ||
            !Platform::IsMulticastAddress(group) || !socket.SetMulticastTimeToLive(LAN_TIME_TO_LIVE) ||
            !socket.SetMulticastInterface(address)) {
            socket.Close();
            return false;
        }
        lanGroupAddress = group;
    }
    return true;
}

void Server::Stop() {
    if (!running) {
        return;
    }
    spawnPoints.clear();
    Map* map = Singleton<Map>::Find();
    if (map != nullptr) {
        Map* map = Singleton<Map>::Get();
        Singleton<Physics>::Get()->ReleaseObject(*map);
        map->Unload();
    }
    entityManager->Clear();
    Singleton<ServerLevelEntities>::Withdraw(&levelLoader);
    sender.reset();
    socket.Close();
    systemHandler->StopAll();
    packetRouter->Clear();
    RemoveAllClients();
    Singleton<Physics>::Destroy();
    Singleton<ServerFunctors>::Destroy();
    Singleton<ServerTimerManager>::Destroy();
    // Packets still queued for sending go with the router.
    packetRouter.reset();
    timer.reset();
    DestroySystemObjects();
    entityManager.reset();
    name = STOPPED_NAME;
    mapName = DEFAULT_MAP_NAME;
    clientCount = 0;
    maxClients = DEFAULT_MAX_CLIENTS;
    running = false;
}

void Server::Tick() {
    if (!running) {
        return;
    }
    // No catching up: the server runs at the lower of the frame rate and 120 ticks a second.
    const float sinceLastTick = timer->SecondsSince(tickMark);
    if (sinceLastTick < TICK_INTERVAL) {
        return;
    }
    tickStep = sinceLastTick;
    // The next step runs from the start of this tick, so the time the tick itself takes counts
    // and the world keeps up with real time however busy the server is.
    timer->Mark(tickMark);
    timer->Tick();
    ReceivePending();
    packetRouter->ProcessIncoming();
    messageBus->Dispatch();
    systemHandler->UpdateAll();
    entityManager->Update();
    entityManager->BroadcastStates();
    packetRouter->FlushOutgoing();
    AnnounceToLan();
    tickStep = 0.0f;
}

void Server::ReceivePending() {
    uint8_t buffer[PacketRouter::MAX_DATAGRAM_SIZE];
    for (;;) {
        Platform::SocketAddress sender;
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), sender);
        if (result.status == Platform::ReceiveStatus::NOTHING_PENDING ||
            result.status == Platform::ReceiveStatus::FAILED) {
            return;
        }
        // An empty datagram is not the end of what is pending, and a cut one is not a packet.
        if (result.status == Platform::ReceiveStatus::TRUNCATED || result.length == 0) {
            continue;
        }
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        if (packet != nullptr && packet->kind == 0) {
            packetRouter->QueueIncoming(*packet, sender);
        }
    }
}

void Server::AnnounceToLan() {
    if (mode != MODE_LAN) {
        return;
    }
    announcementAccumulator += static_cast<float>(timer->GetFrameTime());
    if (announcementAccumulator < ANNOUNCEMENT_INTERVAL) {
        return;
    }
    const std::optional<Packet> announcement = BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, GetServerInfoBody());
    if (announcement) {
        SendToLanGroup(*announcement);
    } else {
        Singleton<DebugOutput>::Get()->Write("server", "-Server- Announcement not sent: the server text is too long\n");
    }
    announcementAccumulator = 0.0f;
}

void Server::SendTo(const Packet& packet, const Platform::SocketAddress& destination) {
    std::vector<uint8_t> coded;
    if (!socket.IsOpen() || !EncodeForSending(packet, coded)) {
        return;
    }
    for (int attempt = 0; attempt < MAX_SEND_ATTEMPTS; ++attempt) {
        const Platform::SendResult result = socket.SendTo(coded.data(), coded.size(), destination);
        if (result.sent) {
            return;
        }
        PrintSendError(result.errorCode);
        if (result.errorCode != Platform::WouldBlockError()) {
            return;
        }
    }
}

bool Server::EncodeForSending(const Packet& packet, std::vector<uint8_t>& coded) const {
    if (PacketRouter::EncodePacketInto(packet, coded)) {
        return true;
    }
    ReportUnsendable(packet.type);
    return false;
}

void Server::ReportUnsendable(uint32_t type) const {
    Singleton<DebugOutput>::Get()->Write("server",
                                         "-Server- Packet of type %u not sent: its coded form does not fit %zu bytes\n",
                                         type, PacketRouter::MAX_CODED_SIZE);
}

void Server::FillAndSendBatch(Platform::DatagramBatch& batch, Platform::DatagramSource& source) {
    if (sender == nullptr) {
        return;
    }
    sendFailures.clear();
    sender->FillAndSend(batch, source, sendFailures);
    for (const Platform::SendFailure& failure : sendFailures) {
        PrintSendError(failure.errorCode);
    }
}

void Server::SetSendSettings(const Platform::BatchSender::Settings& settings) {
    if (settings == sendSettings && sender != nullptr) {
        return;
    }
    sendSettings = settings;
    if (sender != nullptr) {
        sender.reset();
        sender = std::make_unique<Platform::BatchSender>(socket, sendSettings);
    }
}

void Server::SendToLanGroup(const Packet& packet) {
    SendTo(packet, lanGroupAddress);
}

void Server::AddClient(std::unique_ptr<ClientRecord> record) {
    record->lastHeardTime = timer != nullptr ? timer->GetTimeSinceStart() : 0.0;
    clientRecords.push_back(std::move(record));
    ++clientCount;
}

ClientRecord* Server::GetClient(int slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= clientRecords.size()) {
        return nullptr;
    }
    return clientRecords[static_cast<size_t>(slot)].get();
}

void Server::RemoveClient(int slot) {
    if (GetClient(slot) == nullptr) {
        return;
    }
    // However the client goes, its time-out notice goes with it.
    if (ServerFunctors* serverFunctors = Singleton<ServerFunctors>::Find()) {
        serverFunctors->EndTimeoutNotice(slot, static_cast<int>(clientRecords.size()));
    }
    --clientCount;
    // The player goes in the removal pass; when that pass is what removes it, this second entry
    // finds it gone.
    const ClientRecord& record = *clientRecords[static_cast<size_t>(slot)];
    GameObject* player = entityManager != nullptr ? entityManager->GetPlayer(record.playerIndex) : nullptr;
    if (player != nullptr && player->GetClientRecord() == &record) {
        // The player forgets the record before it is deleted.
        player->SetClientRecord(nullptr);
        entityManager->QueueRemoval(*player);
    }
    clientRecords.erase(clientRecords.begin() + slot);
    // The player list closes its gap in the same removal, so slot, position and player index
    // stay one number and a later request or flush never reaches a missing or wrong player.
    for (size_t i = 0; i < clientRecords.size(); ++i) {
        clientRecords[i]->slot = static_cast<int32_t>(i);
        clientRecords[i]->playerIndex = static_cast<int32_t>(i);
    }
}

void Server::RemoveAllClients() {
    clientRecords.clear();
}

void Server::AddSpawnPoint(const Vector3& position) {
    spawnPoints.push_back(position);
}

Vector3 Server::PickSpawnPoint() const {
    if (spawnPoints.empty()) {
        return Vector3();
    }
    return spawnPoints[static_cast<size_t>(std::rand()) % spawnPoints.size()];
}

ServerInfoBody Server::GetServerInfoBody() const {
    ServerInfoBody body;
    body.text = name + "-" + mapName;
    body.address = boundAddress;
    body.clientCount = static_cast<uint32_t>(clientCount);
    body.maxClients = static_cast<uint32_t>(maxClients);
    return body;
}
