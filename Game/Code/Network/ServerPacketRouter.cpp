#include "Network/ServerPacketRouter.h"

#include <vector>

#include "Graphics/Map.h"
#include "Network/ClientRecord.h"
#include "Network/GameObject.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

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

// The record the request names by its header id, when the datagram came from that record's
// address; null for a stranger or a spoofed slot.
const ClientRecord* FindSender(const IncomingPacketRecord& record) {
    const ClientRecord* client = Singleton<Server>::Get()->GetClient(record.packet.id);
    if (client == nullptr || !Platform::SameEndpoint(client->address, record.sender)) {
        return nullptr;
    }
    return client;
}

// A client as the flush sees it: its record and the cluster its player stands in, looked up
// once a flush.
struct ClientView {
    const ClientRecord* client;
    bool hasPlayer;
    int16_t playerCluster;
};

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
        const ClientRecord* client = FindSender(record);
        if (client != nullptr && IsEmptyBody(packet)) {
            AnswerPing(*client);
        }
        return;
    }
    const RequestRoute* route = FindRoute(packet.type);
    if (route == nullptr || !HasForm(packet, route->form)) {
        return;
    }
    if (route->sender == Sender::CLIENT && FindSender(record) == nullptr) {
        return;
    }
    ServerPacketMessage message(record);
    message.SetId(route->messageId);
    Broadcast(message);
}

void ServerPacketRouter::AnswerPing(const ClientRecord& client) {
    Singleton<Server>::Get()->SendTo(BuildPacket(PKT_PING_REPLY, client.slot), client.address);
}

void ServerPacketRouter::QueueOutgoing(const Packet& packet) {
    outgoing.push_back(Packet::Clone(packet));
}

void ServerPacketRouter::FlushOutgoing() {
    Server* server = Singleton<Server>::Get();
    const std::vector<ClientView> views = ViewsOfClients();
    while (!outgoing.empty()) {
        Packet& packet = *outgoing.front();
        const bool state = packet.type == PKT_STATE;
        Vector3 objectPosition;
        // A state packet whose position cannot be read goes to nobody.
        const bool readable = !state || ReadStatePosition(packet, objectPosition);
        const int16_t objectCluster = state && readable ? VisibilityClusterOf(objectPosition) : int16_t{-1};
        for (const ClientView& view : views) {
            if (state && (!readable || !PassesVisibilityTest(objectCluster, view))) {
                continue;
            }
            packet.id = view.client->slot;
            server->SendTo(packet, view.client->address);
        }
        outgoing.pop_front();
    }
}

void ServerPacketRouter::Clear() {
    incoming.clear();
}
