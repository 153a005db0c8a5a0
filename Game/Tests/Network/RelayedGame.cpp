/*
 * Runs a real server, the game's own client and scripted bots in one process and moves them
 * forward in small steps, so that a test can lose chosen datagrams and compare both ends. The own
 * client talks to the server through the relay, while bots send to the server directly and so
 * never meet the filter. Waiting is done by stepping: StepUntil repeats Step, which ticks the
 * server, pumps the relay, runs a client frame and drains the bots. The remaining functions read
 * the state of both sides, the camera and the kernel's socket table.
 */
#include "Network/RelayedGame.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Network/ClientRecord.h"
#include "Network/GameObject.h"
#include "Network/NetworkConfig.h"
#include "Network/PacketBody.h"
#include "Network/ServerEntityManager.h"
#include "Platform/Clock/Clock.h"
#include "Support/HostedServer.h"
#include "System/Event/MessageBus.h"

namespace {

constexpr int MAX_PLAYERS = 16;
// The bots' pings keep their records alive well inside the server's silence limit.
constexpr double BOT_KEEP_ALIVE = 2.0;
// Room for whatever a step brings, so the relay and the bots lose nothing themselves.
constexpr int TOOL_RECEIVE_BUFFER = 8 * 1024 * 1024;

// The difference is made a double before dividing, so fractions survive: 25 counts at 10 per
// second give 2.5.
double SecondsSince(int64_t mark) {
    return static_cast<double>(Platform::PerformanceCounter() - mark) /
           static_cast<double>(Platform::PerformanceFrequency());
}

// A column of the socket's line in /proc/net/udp: the line whose local address ends in the
// port, its columns split at blanks.
std::optional<std::vector<std::string>> UdpLineOfPort(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    // The first line holds the column headings. Where the table can't be opened, both reads fail
    // and the result is empty.
    std::getline(table, line);
    char wanted[8];
    // The table writes ports as four uppercase hexadecimal digits, so 27015 is looked for as
    // ":6987".
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream columns(line);
        std::vector<std::string> split;
        for (std::string column; columns >> column;) {
            split.push_back(column);
        }
        // The drop count is the thirteenth column, so a shorter line is passed over; callers may
        // then use column 4 and the last one unchecked. The first matching line wins.
        if (split.size() > 12 && split[1].size() > 5 && split[1].substr(split[1].size() - 5) == wanted) {
            return split;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint64_t> ReceiveDropsOfPort(uint16_t port) {
    const std::optional<std::vector<std::string>> line = UdpLineOfPort(port);
    if (!line) {
        return std::nullopt;
    }
    return std::stoull(line->back());
}

std::optional<uint64_t> ReceiveQueueOfPort(uint16_t port) {
    const std::optional<std::vector<std::string>> line = UdpLineOfPort(port);
    if (!line) {
        return std::nullopt;
    }
    // "tx_queue:rx_queue" in hexadecimal.
    const std::string& queues = (*line)[4];
    // Only the part after the colon counts: "00000000:00000300" gives 768.
    return std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
}

// Called once per frame. The looks on, off, off, on leave 4 frames, 2 of them off, a longest run
// of 2, and a longest time measured from the first off look to the on look that ends it.
void FollowWatch::Look(bool follows) {
    ++frames;
    if (follows) {
        // A stretch off lasts until the first frame back on.
        if (offFrames > 0) {
            longestOffSeconds = std::max(longestOffSeconds, SecondsSince(offSince));
        }
        offFrames = 0;
        return;
    }
    ++framesOff;
    // Only the first frame of a stretch sets the mark; later ones must not move it, or the stretch
    // would be timed too short.
    if (offFrames++ == 0) {
        offSince = Platform::PerformanceCounter();
    }
    longestOffFrames = std::max(longestOffFrames, offFrames);
}

double FollowWatch::GetLongestOffSeconds() const {
    // A stretch that is still running has not reached longestOffSeconds yet, so its time up to now
    // is weighed in here.
    return offFrames > 0 ? std::max(longestOffSeconds, SecondsSince(offSince)) : longestOffSeconds;
}

LossyRelay::LossyRelay(const Platform::SocketAddress& server) : server(server) {
    clientSide.socket.SetReceiveBufferSize(TOOL_RECEIVE_BUFFER);
    serverSide.socket.SetReceiveBufferSize(TOOL_RECEIVE_BUFFER);
}

size_t LossyRelay::GetSentByClient(uint32_t type) const {
    const auto found = sentByClient.find(type);
    return found != sentByClient.end() ? found->second : 0;
}

// Empties both sockets without waiting, the client's side first, so that the client's address is
// known before the server's answers are handed on.
void LossyRelay::Pump() {
    uint8_t buffer[PacketRouter::MAX_DATAGRAM_SIZE];
    for (;;) {
        Platform::SocketAddress from;
        const Platform::ReceiveResult result = clientSide.socket.ReceiveFrom(buffer, sizeof(buffer), from);
        if (result.status != Platform::ReceiveStatus::DATAGRAM) {
            break;
        }
        client = from;
        // Decoding serves the count only: a datagram that can't be decoded is still passed on
        // unchanged.
        if (const std::unique_ptr<Packet> packet =
                PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length))) {
            ++sentByClient[packet->type];
        }
        serverSide.socket.SendTo(buffer, result.length, server);
    }
    for (;;) {
        Platform::SocketAddress from;
        const Platform::ReceiveResult result = serverSide.socket.ReceiveFrom(buffer, sizeof(buffer), from);
        if (result.status != Platform::ReceiveStatus::DATAGRAM) {
            break;
        }
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        // Before the client has sent anything there is no address to forward to, so the datagram
        // counts as dropped. The filter sees decoded packets only; undecodable ones go through.
        if (!client || (packet != nullptr && filter && filter(*packet))) {
            ++dropped;
            continue;
        }
        clientSide.socket.SendTo(buffer, result.length, *client);
        ++forwarded;
    }
}

RelayedGame::RelayedGame() {
    InstallShippedLevel("vask2.qmp", "vask2.qmp");
    server = SetUpHostedServer();
    server->SetMode(Server::MODE_INTERNET);
    server->SetMapName("vask2.qmp");
    // Port 0 lets the system pick a free port, so the relay below must be built after this call to
    // get the real address.
    server->Start("127.0.0.1", 0);
    server->SetMaxClients(MAX_PLAYERS);
    WriteTextFile(NetworkConfig::FILE_NAME,
                  "127.0.0.1 master address\n9 master port\n127.0.0.1 local server\n0 local server port\n"
                  "0 client port\nnone LAN group\n0 LAN port\n");
    client = Singleton<Client>::Get();
    client->Initialize();
    client->SetPlayerName(OWN_NAME);
    entities = Singleton<ClientEntityManager>::Get();
    camera = std::make_unique<Camera>();
    relay = std::make_unique<LossyRelay>(server->GetAddress());
    lastKeepAlive = Platform::PerformanceCounter();
}

// The camera goes before the client and entity singletons, and the relay's and bots' sockets close
// before the server is torn down. The working directory and app core are members, so they outlive
// this body.
RelayedGame::~RelayedGame() {
    camera.reset();
    Singleton<Client>::Destroy();
    Singleton<ClientEntityManager>::Destroy();
    relay.reset();
    bots.clear();
    TearDownHostedServer();
}

// Bots are held by pointer, so the returned reference stays valid as more are added. A failed join
// is reported but does not stop the function.
RelayedGame::Bot& RelayedGame::AddBot(const std::string& name) {
    bots.push_back(std::make_unique<Bot>());
    Bot& bot = *bots.back();
    bot.name = name;
    bot.peer.socket.SetReceiveBufferSize(TOOL_RECEIVE_BUFFER);
    bot.peer.Send(BuildTextPacket(PKT_JOIN, -1, name).value(), server->GetAddress());
    const size_t before = static_cast<size_t>(server->GetClientCount());
    EXPECT_TRUE(StepUntil([&] { return static_cast<size_t>(server->GetClientCount()) > before; }, 2.0)) << name;
    // Requests are known by their address, whatever slot they name.
    bot.peer.Send(BuildPacket(PKT_CLIENT_READY, 0), server->GetAddress());
    StepFor(0.05);
    return bot;
}

void RelayedGame::Leave(Bot& bot) {
    bot.peer.Send(BuildPacket(PKT_SERVER_CLOSED, 0), server->GetAddress());
}

void RelayedGame::Shoot(Bot& bot, float pitch) {
    bot.peer.Send(BuildFloatPacket(PKT_CAST, 0, pitch), server->GetAddress());
}

void RelayedGame::Turn(Bot& bot, int32_t amount) {
    bot.peer.Send(BuildValuePacket(PKT_MOUSE_X, 0, amount), server->GetAddress());
}

// The client is given the relay's address as the server's. Success needs both the in-game state
// and the own player's replica, within five seconds.
bool RelayedGame::JoinOwnClient() {
    ServerInfo info;
    info.name = "Relayed";
    info.address = relay->GetClientSide();
    info.map = "vask2.qmp";
    client->SetServerInfo(info);
    client->Send(BuildTextPacket(PKT_JOIN, -1, OWN_NAME).value(), relay->GetClientSide());
    camera->FollowOwnPlayer();
    return StepUntil([this] { return client->IsInGame() && entities->GetOwnPlayer() != nullptr; }, 5.0);
}

void RelayedGame::Step() {
    server->Tick();
    // Brings the tick's datagrams to the client before its frame. It also runs during a stall, so
    // they pile up in the client's socket.
    relay->Pump();
    if (!clientStalled) {
        app->GetMessageBus()->Dispatch();
        client->Update();
        // Hands on what the client sent in this frame, so it is waiting at the server for the next
        // tick.
        relay->Pump();
        camera->Update();
    }
    DrainBots();
    if (SecondsSince(lastKeepAlive) >= BOT_KEEP_ALIVE) {
        lastKeepAlive = Platform::PerformanceCounter();
        for (const std::unique_ptr<Bot>& bot : bots) {
            bot->peer.Send(BuildPacket(PKT_PING, 0), server->GetAddress());
        }
    }
}

// The contents are thrown away; reading only keeps the bots' receive buffers from filling up.
void RelayedGame::DrainBots() {
    uint8_t buffer[PacketRouter::MAX_DATAGRAM_SIZE];
    for (const std::unique_ptr<Bot>& bot : bots) {
        Platform::SocketAddress from;
        while (bot->peer.socket.ReceiveFrom(buffer, sizeof(buffer), from).status == Platform::ReceiveStatus::DATAGRAM) {
        }
    }
}

// The condition is tested before the clock, so it is checked once even with zero seconds, and
// again after the last step.
bool RelayedGame::StepUntil(const std::function<bool()>& condition, double seconds) {
    const int64_t start = Platform::PerformanceCounter();
    while (!condition()) {
        if (SecondsSince(start) >= seconds) {
            return false;
        }
        Step();
        Platform::SleepMilliseconds(1);
    }
    return true;
}

void RelayedGame::StepFor(double seconds) {
    StepUntil([] { return false; }, seconds);
}

RelayedGame::Lists RelayedGame::ServerLists() const {
    Lists lists;
    const ServerEntityManager* manager = server->GetEntityManager();
    // The order must match the client's kind numbers, since ListsEqual compares the lists position
    // by position. It needs an entry for each kind the loop visits.
    const std::vector<std::unique_ptr<GameObject>>* byKind[] = {&manager->GetPlayers(), &manager->GetEnemies(),
                                                                &manager->GetMapObjects(), &manager->GetProjectiles()};
    for (size_t kind = 0; kind < lists.size(); ++kind) {
        for (const std::unique_ptr<GameObject>& object : *byKind[kind]) {
            lists[kind].push_back(object->GetName());
        }
    }
    return lists;
}

RelayedGame::Lists RelayedGame::ClientLists() const {
    Lists lists;
    for (uint32_t kind = 0; kind < lists.size(); ++kind) {
        for (int i = 0; const ClientEntity* entity = entities->GetEntity(kind, i); ++i) {
            lists[kind].push_back(entity->GetName());
        }
    }
    return lists;
}

// The search ends at the first slot without a record, and the first match wins, so no bot may bear
// OWN_NAME.
const ClientRecord* RelayedGame::OwnRecord() const {
    for (int slot = 0; const ClientRecord* record = server->GetClient(slot); ++slot) {
        if (record->name == OWN_NAME) {
            return record;
        }
    }
    return nullptr;
}

GameObject* RelayedGame::OwnPlayerOnServer() const {
    const ClientRecord* record = OwnRecord();
    return record != nullptr ? server->GetEntityManager()->GetPlayer(record->playerIndex) : nullptr;
}

bool RelayedGame::CameraFollowsOwnPlayer(float tolerance) const {
    const ClientRecord* record = OwnRecord();
    GameObject* player = OwnPlayerOnServer();
    // With the record in slot 2, the client's id and own player index must both be 2.
    if (record == nullptr || player == nullptr || client->GetClientId() != record->slot ||
        client->GetOwnPlayerIndex() != static_cast<uint32_t>(record->slot) || !camera->IsFollowing()) {
        return false;
    }
    const Vector3 eye = *camera->GetViewParameters().GetEye();
    // The player's position is raised by the eye height before comparing. The limit is exclusive:
    // at a tolerance of 60, a distance of exactly 60 fails.
    return Vec3Length(eye - (player->GetPosition() + Vector3(0.0f, Camera::EYE_HEIGHT, 0.0f))) < tolerance;
}

bool RelayedGame::OwnReplicaBearsOwnName() const {
    const ClientEntity* own = entities->GetOwnPlayer();
    return own != nullptr && own->GetName() == OWN_NAME;
}
