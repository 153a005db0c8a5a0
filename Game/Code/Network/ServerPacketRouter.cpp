#include "Network/ServerPacketRouter.h"

#include <cstring>
#include <vector>

#include "Graphics/Map.h"
#include "Network/ClientRecord.h"
#include "Network/GameObject.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Platform/Net/BatchSender.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// What a request's body must be for its handlers to read it.
enum class BodyForm {
    NONE,   // L = 4
    VALUE,  // L = 8, an i32
    PITCH,  // L = 8, a finite f32 from 0 to 1
    TEXT    // L from 4 to 1024, raw text
};

// Whether the sender must be a connected client.
enum class Sender { CLIENT, ANYONE };

struct RequestRoute {
    uint32_t type;
    int messageId;
    BodyForm form;
    Sender sender;
};

// Client packet types and the server messages they become; every other type is dropped. The
// mouse wheel shares id 63 with the last pitch selection, and nothing subscribes to 59 to 63.
const RequestRoute REQUEST_ROUTES[] = {
    {PKT_FORWARD_DOWN, MSG_SV_FORWARD_DOWN, BodyForm::NONE, Sender::CLIENT},
    {PKT_BACK_DOWN, MSG_SV_BACK_DOWN, BodyForm::NONE, Sender::CLIENT},
    {PKT_LEFT_DOWN, MSG_SV_LEFT_DOWN, BodyForm::NONE, Sender::CLIENT},
    {PKT_RIGHT_DOWN, MSG_SV_RIGHT_DOWN, BodyForm::NONE, Sender::CLIENT},
    {PKT_FORWARD_UP, MSG_SV_FORWARD_UP, BodyForm::NONE, Sender::CLIENT},
    {PKT_BACK_UP, MSG_SV_BACK_UP, BodyForm::NONE, Sender::CLIENT},
    {PKT_LEFT_UP, MSG_SV_LEFT_UP, BodyForm::NONE, Sender::CLIENT},
    {PKT_RIGHT_UP, MSG_SV_RIGHT_UP, BodyForm::NONE, Sender::CLIENT},
    {PKT_MOUSE_X, MSG_SV_MOUSE_X, BodyForm::VALUE, Sender::CLIENT},
    {PKT_MOUSE_Y, MSG_SV_MOUSE_Y, BodyForm::VALUE, Sender::CLIENT},
    {PKT_MOUSE_WHEEL, MSG_SV_SELECT_PITCH_4, BodyForm::VALUE, Sender::CLIENT},
    {PKT_SELECT_PITCH_0, MSG_SV_SELECT_PITCH_0, BodyForm::NONE, Sender::CLIENT},
    {PKT_SELECT_PITCH_1, MSG_SV_SELECT_PITCH_1, BodyForm::NONE, Sender::CLIENT},
    {PKT_SELECT_PITCH_2, MSG_SV_SELECT_PITCH_2, BodyForm::NONE, Sender::CLIENT},
    {PKT_SELECT_PITCH_3, MSG_SV_SELECT_PITCH_3, BodyForm::NONE, Sender::CLIENT},
    {PKT_SELECT_PITCH_4, MSG_SV_SELECT_PITCH_4, BodyForm::NONE, Sender::CLIENT},
    {PKT_CAST, MSG_SV_CAST, BodyForm::PITCH, Sender::CLIENT},
    {PKT_ACTION_8, MSG_SV_ACTION_8, BodyForm::NONE, Sender::CLIENT},
    {PKT_GRENADE, MSG_SV_GRENADE, BodyForm::PITCH, Sender::CLIENT},
    {PKT_JUMP, MSG_SV_JUMP, BodyForm::NONE, Sender::CLIENT},
    {PKT_CROUCH_DOWN, MSG_SV_CROUCH, BodyForm::NONE, Sender::CLIENT},
    {PKT_CROUCH_UP, MSG_SV_CROUCH, BodyForm::NONE, Sender::CLIENT},
    {PKT_CHAT, MSG_SV_CHAT, BodyForm::TEXT, Sender::CLIENT},
    {PKT_CLIENT_READY, MSG_SV_CLIENT_READY, BodyForm::NONE, Sender::CLIENT},
    {PKT_JOIN, MSG_SV_JOIN, BodyForm::TEXT, Sender::ANYONE},
    {PKT_RESERVED_28, MSG_SV_RESERVED_28, BodyForm::NONE, Sender::CLIENT},
    {PKT_INFO_REQUEST, MSG_SV_INFO_REQUEST, BodyForm::NONE, Sender::ANYONE},
    {PKT_SERVER_CLOSED, MSG_SV_LEAVE, BodyForm::NONE, Sender::CLIENT},
    {PKT_SPAWN_BOULDER, MSG_SV_SPAWN_BOULDER, BodyForm::NONE, Sender::CLIENT},
};

const RequestRoute* FindRoute(uint32_t type) {
    for (const RequestRoute& route : REQUEST_ROUTES) {
        if (route.type == type) {
            return &route;
        }
    }
    return nullptr;
}

bool HasForm(const Packet& packet, BodyForm form) {
    int32_t value = 0;
    float pitch = 0.0f;
    switch (form) {
        case BodyForm::NONE:
            return IsEmptyBody(packet);
        case BodyForm::VALUE:
            return ReadValueBody(packet, value);
        case BodyForm::PITCH:
            return ReadPitchBody(packet, pitch);
        case BodyForm::TEXT:
            return packet.HasValidBodyLength();
    }
    return false;
}

// The record of the client that sent the request: the one whose address and port the datagram
// came from, whatever slot its header id names (a client that has not yet heard of a departure
// below it still sends its old slot). A client that joined twice from one address has a record
// for each join: the header id tells them apart where it names one of them, else the newest
// is taken. Null for a stranger; one address never acts for another.
ClientRecord* FindSender(const IncomingPacketRecord& record) {
    ClientRecord* found = nullptr;
    const Server* server = Singleton<Server>::Get();
    for (int slot = 0; ClientRecord* client = server->GetClient(slot); ++slot) {
        if (Platform::SameEndpoint(client->address, record.sender)) {
            found = client;
            if (slot == record.packet.id) {
                return client;
            }
        }
    }
    return found;
}

double ServerTime() {
    const Timer* timer = Singleton<Server>::Get()->GetTimer();
    return timer != nullptr ? timer->GetTimeSinceStart() : 0.0;
}

// A client as the flush sees it: its record and the cluster its player stands in, looked up
// once a flush.
struct ClientView {
    const ClientRecord* client;
    bool hasPlayer;
    int16_t playerCluster;
};

// Spawns and removals change the clients' replica lists.
bool ChangesReplicas(const Packet& packet) {
    return packet.type == PKT_OBJECT_SPAWN || packet.type == PKT_SPAWN || packet.type == PKT_REMOVE;
}

// The packets that only a world gives meaning to: a client that has not reported ready has none.
bool NeedsWorld(const Packet& packet) {
    return packet.type == PKT_STATE || packet.type == PKT_PLAY_SOUND;
}

bool RemovesPlayer(const Packet& packet) {
    RemovalBody body;
    return packet.type == PKT_REMOVE && ReadRemovalBody(packet, body) && body.kind == GameObject::KIND_PLAYER;
}

std::vector<ClientView> ViewsOfClients() {
    std::vector<ClientView> views;
    const Server* server = Singleton<Server>::Get();
    const ServerEntityManager* manager = server->GetEntityManager();
    for (int slot = 0; const ClientRecord* client = server->GetClient(slot); ++slot) {
        GameObject* player = manager != nullptr ? manager->GetPlayer(client->playerIndex) : nullptr;
        views.push_back(
            {client, player != nullptr, player != nullptr ? VisibilityClusterOf(player->GetPosition()) : int16_t{-1}});
    }
    return views;
}

// Whether the client may receive the state packet of an object in the cluster: the object
// must be potentially visible from the client's player (IsPotentiallyVisible of the two
// positions). A client whose player is not there (yet) is not held back.
bool PassesVisibilityTest(int16_t objectCluster, const ClientView& view) {
    return !view.hasPlayer || IsClusterPotentiallyVisible(objectCluster, view.playerCluster);
}

// A queued packet as the flush sends it: its visibility test and what it does to the replicas
// are worked out once, before the sending threads share it out.
struct QueuedPacket {
    const Packet* packet;
    uint64_t sequence;
    bool state;
    // A state packet whose position cannot be read goes to nobody.
    bool readable;
    int16_t objectCluster;
    bool changesReplicas;
    bool removesPlayer;
    bool needsWorld;
};

QueuedPacket Examine(const Packet& packet, uint64_t sequence) {
    QueuedPacket queued{
        &packet,           sequence, packet.type == PKT_STATE, true, -1, ChangesReplicas(packet), RemovesPlayer(packet),
        NeedsWorld(packet)};
    Vector3 objectPosition;
    if (queued.state) {
        queued.readable = ReadStatePosition(packet, objectPosition);
        if (queued.readable) {
            queued.objectCluster = VisibilityClusterOf(objectPosition);
        }
    }
    return queued;
}

// Whether a spawn or removal belongs in the client's replicas. The world a client is sent when
// it is ready already holds what the spawns and removals queued before it did; one that waits
// for its world takes only the departures of players, which move its own number down, and no
// replica changes it would otherwise get twice.
bool ReachesReplicas(const QueuedPacket& entry, const ClientView& view) {
    if (!entry.changesReplicas) {
        return true;
    }
    if (!view.client->worldSequence) {
        return entry.removesPlayer;
    }
    return entry.sequence >= *view.client->worldSequence;
}

// The datagram of a packet with the recipient's slot as its header id, coded from a copy so the
// queued packet, which every sending thread reads, is never written.
bool EncodeForRecipient(const Packet& packet, int32_t slot, std::vector<uint8_t>& coded) {
    if (!packet.HasValidBodyLength()) {
        coded.clear();
        return false;
    }
    uint8_t serialised[Packet::MAX_SIZE];
    const size_t size = Packet::HEADER_SIZE + packet.GetBodyLength();
    std::memcpy(serialised, &packet, size);
    std::memcpy(serialised + offsetof(Packet, id), &slot, sizeof(slot));
    return PacketRouter::RunLengthEncodeInto(std::span<const uint8_t>(serialised, size), coded);
}

// Fills each client's datagrams of a flush in queue order, on the thread that sends them.
class FlushSource : public Platform::DatagramSource {
public:
    FlushSource(const std::vector<QueuedPacket>& queued, const std::vector<ClientView>& views)
        : refusedTypes(views.size()), queued(queued), views(views) {}

    void Fill(size_t destination, Platform::DatagramBatch& batch) override {
        const ClientView& view = views[destination];
        std::vector<uint8_t> coded;
        coded.reserve(PacketRouter::MAX_CODED_SIZE);
        for (const QueuedPacket& entry : queued) {
            if (entry.needsWorld && !view.client->ready) {
                continue;
            }
            if (entry.state && (!entry.readable || !PassesVisibilityTest(entry.objectCluster, view))) {
                continue;
            }
            if (!ReachesReplicas(entry, view)) {
                continue;
            }
            if (EncodeForRecipient(*entry.packet, view.client->slot, coded)) {
                batch.Append(destination, coded);
            } else {
                refusedTypes[destination].push_back(entry.packet->type);
            }
        }
    }

    // Per client, the types of the packets whose coded form would not fit; logged afterwards on
    // the flushing thread.
    std::vector<std::vector<uint32_t>> refusedTypes;

private:
    const std::vector<QueuedPacket>& queued;
    const std::vector<ClientView>& views;
};

}  // namespace

void ServerPacketRouter::QueueIncoming(const Packet& packet, const Platform::SocketAddress& sender) {
    IncomingPacketRecord& record = incoming.emplace_back();
    record.packet = *Packet::Clone(packet);
    record.sender = sender;
}

void ServerPacketRouter::ProcessIncoming() {
    while (!incoming.empty()) {
        Dispatch(incoming.front());
        incoming.pop_front();
    }
}

void ServerPacketRouter::Dispatch(const IncomingPacketRecord& record) {
    const Packet& packet = record.packet;
    if (packet.type == PKT_PING) {
        ClientRecord* client = FindSender(record);
        if (client != nullptr && IsEmptyBody(packet)) {
            client->lastHeardTime = ServerTime();
            AnswerPing(*client);
        }
        return;
    }
    const RequestRoute* route = FindRoute(packet.type);
    if (route == nullptr || !HasForm(packet, route->form)) {
        return;
    }
    ServerPacketMessage message(record);
    message.SetId(route->messageId);
    if (route->sender == Sender::CLIENT) {
        ClientRecord* client = FindSender(record);
        if (client == nullptr) {
            return;
        }
        client->lastHeardTime = ServerTime();
        // The handlers find the sender by the header id: it names the sender's slot as it is now.
        message.record.packet.id = client->slot;
    }
    Broadcast(message);
}

void ServerPacketRouter::AnswerPing(const ClientRecord& client) {
    Singleton<Server>::Get()->SendTo(BuildPacket(PKT_PING_REPLY, client.slot), client.address);
}

void ServerPacketRouter::QueueOutgoing(const Packet& packet) {
    outgoing.push_back({Packet::Clone(packet), nextSequence++});
}

void ServerPacketRouter::FlushOutgoing() {
    Server* server = Singleton<Server>::Get();
    const std::vector<ClientView> views = ViewsOfClients();
    std::vector<QueuedPacket> queued;
    queued.reserve(outgoing.size());
    for (const OutgoingPacket& entry : outgoing) {
        queued.push_back(Examine(*entry.packet, entry.sequence));
    }
    // Destination i of the batch is the client of views[i].
    batch.Clear();
    for (const ClientView& view : views) {
        batch.AddDestination(view.client->address);
    }
    FlushSource source(queued, views);
    server->FillAndSendBatch(batch, source);
    for (const std::vector<uint32_t>& refused : source.refusedTypes) {
        for (const uint32_t type : refused) {
            server->ReportUnsendable(type);
        }
    }
    outgoing.clear();
}

void ServerPacketRouter::Clear() {
    incoming.clear();
}
