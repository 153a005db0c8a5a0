/*
 * Packets arrive through QueueIncoming as copies and wait until ProcessIncoming hands them to
 * Translate one at a time. Translate first shows each packet to worldAnswers, which may keep it,
 * let go of a spawn it held back or complete a world. What is left goes to ActOn, which posts it
 * as a message or applies its effect directly. A packet whose body fails its type's check has no
 * effect. Outgoing packets have a queue of their own, which FlushOutgoing empties.
 */
#include "Network/ClientPacketRouter.h"

#include <algorithm>

#include "Graphics/Map.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/PacketBody.h"
#include "Network/PacketMessage.h"
#include "Network/WorldMessage.h"
#include "Platform/Clock/Clock.h"
#include "Sound/SoundManager.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// The body read here is thrown away, since only the success of the read matters: Post passes on
// the whole packet, not its parsed fields.
bool IsSpawn(const Packet& packet) {
    SpawnBody body;
    return ReadSpawnBody(packet, body);
}

bool IsRemoval(const Packet& packet) {
    RemovalBody body;
    return ReadRemovalBody(packet, body);
}

bool IsState(const Packet& packet) {
    StateBody body;
    return ReadStateBody(packet, body);
}

// Server packets that become App-bus messages, with the check of their body.
struct PostedPacket {
    uint32_t type;
    int messageId;
    bool (*hasForm)(const Packet&);
};

// Both spawn types lead to the same message. A type listed here never reaches the switch in ActOn.
const PostedPacket POSTED_PACKETS[] = {
    {PKT_OBJECT_SPAWN, MSG_NET_SPAWN, &IsSpawn}, {PKT_RESERVED_44, MSG_NET_PACKET_44, &IsEmptyBody},
    {PKT_SPAWN, MSG_NET_SPAWN, &IsSpawn},        {PKT_REMOVE, MSG_NET_REMOVE, &IsRemoval},
    {PKT_STATE, MSG_NET_STATE, &IsState},
};

double Now() {
    return static_cast<double>(Platform::PerformanceCounter()) / static_cast<double>(Platform::PerformanceFrequency());
}

// The characters of a zero-ended copy of the text, cut at the capacity.
std::string CutText(const std::string& text, size_t capacity) {
    // With no zero in the text, find gives npos, the largest size_t, so the minimum is the full
    // length. For "ab", a zero and "cd", a capacity of 255 gives "ab" and a capacity of 1 gives
    // "a".
    const size_t untilZero = std::min(text.find('\0'), text.size());
    return text.substr(0, std::min(untilZero, capacity));
}

}  // namespace

void ClientPacketRouter::QueueIncoming(const Packet& packet) {
    incoming.push_back(Packet::Clone(packet));
}

void ClientPacketRouter::ProcessIncoming() {
    // The count is taken once, so packets queued during the loop wait for the next call. The empty
    // test ends the loop early if Clear runs meanwhile.
    const size_t count = incoming.size();
    for (size_t i = 0; i < count && !incoming.empty(); ++i) {
        // The packet leaves the queue before it is translated, so it stays alive even if the queue
        // changes during Translate.
        const std::unique_ptr<Packet> packet = std::move(incoming.front());
        incoming.pop_front();
        Translate(*packet);
    }
    // This runs even when nothing arrived, so a held spawn does not depend on another packet to be
    // let go.
    if (const std::optional<Packet> released = worldAnswers.Expire(Now())) {
        ActOn(*released);
    }
}

void ClientPacketRouter::FlushOutgoing() {
    Client* client = Singleton<Client>::Get();
    while (!outgoing.empty()) {
        client->Send(*outgoing.front(), client->GetServerAddress());
        outgoing.pop_front();
    }
}

void ClientPacketRouter::Clear() {
    incoming.clear();
    worldAnswers.Clear();
}

void ClientPacketRouter::Translate(const Packet& packet) {
    WorldAnswerCollector::Outcome outcome = worldAnswers.Look(packet, Now());
    // The released spawn arrived before this packet, so it takes effect first.
    if (outcome.released) {
        ActOn(*outcome.released);
    }
    // The world goes before the end's own effect, and behind every message posted before it.
    if (outcome.completed) {
        WorldMessage world(std::move(*outcome.completed));
        world.SetId(MSG_NET_WORLD);
        Broadcast(world);
    }
    if (!outcome.taken) {
        ActOn(packet);
    }
}

void ClientPacketRouter::ActOn(const Packet& packet) {
    for (const PostedPacket& posted : POSTED_PACKETS) {
        if (posted.type == packet.type) {
            // A listed type with a malformed body is dropped: the return below is reached whether
            // or not it was posted.
            if (posted.hasForm(packet)) {
                Post(posted.messageId, packet);
            }
            return;
        }
    }
    Client* client = Singleton<Client>::Get();
    int32_t playerIndex = 0;
    switch (packet.type) {
        case PKT_WELCOME:
            // The header id is the slot the server gave this client; a slot is never negative.
            if (packet.id >= 0 && ReadValueBody(packet, playerIndex)) {
                client->SetClientId(packet.id);
                Post(MSG_NET_WELCOME, packet);
            }
            break;
        case PKT_SERVER_CLOSED:
            if (IsEmptyBody(packet)) {
                client->SetClientId(0);
                // The host's level belongs to its own server, which unloads it when it stops.
                NetworkManager* network = Singleton<NetworkManager>::Find();
                // With no network manager the client counts as not hosting.
                const bool hosting = network != nullptr && network->IsHosting();
                Map* map = Singleton<Map>::Find();
                if (!hosting && map != nullptr) {
                    Singleton<Map>::Get()->Unload();
                }
                // Without its server the joined game is over: the player goes back to the main
                // menu rather than standing in an empty level until the silence gives it up.
                if (!hosting && client->IsConnected()) {
                    client->EndGame(Client::SERVER_CLOSED_LINE);
                }
            }
            break;
        case PKT_PLAY_SOUND: {
            std::string sound;
            SoundManager* sounds = Singleton<SoundManager>::Find();
            if (ReadTextBody(packet, sound, SOUND_NAME_CAPACITY) && sounds != nullptr) {
                Singleton<SoundManager>::Get()->PlaySound(sound);
            }
            break;
        }
        case PKT_INTERNET_SERVER:
            // A body that cannot be read gives null and adds nothing; otherwise the manager takes
            // over the record.
            if (std::unique_ptr<ServerInfo> info = ParseServerInfo(packet)) {
                Singleton<NetworkManager>::Get()->AddInternetServer(std::move(info));
            }
            break;
        case PKT_LAN_ANNOUNCE:
            if (std::unique_ptr<ServerInfo> info = ParseServerInfo(packet)) {
                Singleton<NetworkManager>::Get()->AddLanServer(std::move(info));
            }
            break;
        case PKT_ENTER_GAME:
            if (IsEmptyBody(packet)) {
                client->SetInGame(true);
            }
            break;
        case PKT_PING_REPLY:
            if (IsEmptyBody(packet)) {
                MeasurePing();
            }
            break;
        default:
            break;
    }
}

void ClientPacketRouter::Post(int messageId, const Packet& packet) {
    PacketMessage message(packet);
    message.SetId(messageId);
    Broadcast(message);
}

void ClientPacketRouter::MeasurePing() {
    Client* client = Singleton<Client>::Get();
    // An answer with no request waiting for it measures nothing.
    if (client->GetPingSentMark() == 0) {
        return;
    }
    client->SetPingReceivedMark(Platform::PerformanceCounter());
    // The marks are subtracted before the conversion to float, which could not hold a large
    // counter value exactly.
    const float elapsed = static_cast<float>(client->GetPingReceivedMark() - client->GetPingSentMark());
    // Ticks over ticks per second, times 1000, gives milliseconds: 250000 ticks at 10000000 per
    // second are 25.
    const float ping = static_cast<float>(elapsed / static_cast<float>(client->GetCounterFrequency()) * 1000.0);
    client->GetCurrentServer().ping = ping;
    client->SetPingSentMark(0);
    client->SetPingReceivedMark(0);
    Singleton<DebugOutput>::Get()->ConsolePrint("%f", ping);
}

std::unique_ptr<ServerInfo> ClientPacketRouter::ParseServerInfo(const Packet& packet) {
    ServerInfoBody body;
    if (!ReadServerInfoBody(packet, body)) {
        return nullptr;
    }
    // The whole text is cut before the search, so a dash beyond the capacity does not count.
    const std::string text = CutText(body.text, SERVER_TEXT_CAPACITY);
    // Only the first dash divides: "My-Host-arena" gives the name "My" and the map "Host-arena".
    // Without a dash the text is all name and the map is not set.
    const size_t dash = text.find('-');
    auto info = std::make_unique<ServerInfo>();
    if (dash == std::string::npos) {
        info->name = CutText(text, SERVER_NAME_CAPACITY);
    } else {
        info->name = CutText(text.substr(0, dash), SERVER_NAME_CAPACITY);
        info->map = CutText(text.substr(dash + 1), SERVER_MAP_CAPACITY);
    }
    info->address = body.address;
    info->players = body.clientCount;
    info->maximum = body.maxClients;
    info->ping = 0.0f;
    return info;
}
