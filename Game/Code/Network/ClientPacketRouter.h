#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "Network/PacketRouter.h"
#include "Network/ServerInfo.h"
#include "Network/WorldSnapshot.h"
#include "System/Event/MessageListener.h"

// Turns the packets the network client receives into effects: most become messages on the
// App's bus, handled in the next frame; the client id, the in-game flag, a sound, the ping and
// the server lists are dealt with at once. The answers to the ready request are gathered, and
// each one whose opening and end came is posted whole as MSG_NET_WORLD when its end comes. Its
// listener only posts; it binds no handlers.
class ClientPacketRouter : public PacketRouter, public MessageListener {
public:
    // The longest server text, name and map a server record keeps.
    static constexpr size_t SERVER_TEXT_CAPACITY = 511;
    static constexpr size_t SERVER_NAME_CAPACITY = 255;
    static constexpr size_t SERVER_MAP_CAPACITY = 259;
    // The longest sound name a sound packet may carry.
    static constexpr size_t SOUND_NAME_CAPACITY = 1020;

    // Keeps a copy of the packet; the caller keeps its own.
    void QueueIncoming(const Packet& packet);
    // Translates and frees, in arrival order, as many packets as were queued when it began;
    // then a spawn held back long enough is acted on.
    void ProcessIncoming() override;
    // Sends every queued packet to the current server.
    void FlushOutgoing() override;
    // Frees the incoming packets and forgets an answer being gathered; the outgoing queue is
    // left as it is.
    void Clear() override;
    // Acts on one server packet whose body has its type's form; ignores every other packet. A
    // packet of an answer to the ready request goes into that answer instead (WorldAnswerCollector
    // tells which), and a spawn that may open an answer whose opening was lost waits for the next
    // packet.
    void Translate(const Packet& packet);

    // A server record from a server-information body (the name before the text's first "-",
    // the map after it); null when the body is too short for its fields.
    static std::unique_ptr<ServerInfo> ParseServerInfo(const Packet& packet);

    size_t GetIncomingCount() const { return incoming.size(); }
    size_t GetOutgoingCount() const { return outgoing.size(); }
    const WorldAnswerCollector& GetWorldAnswers() const { return worldAnswers; }

private:
    // The effect of one packet, the answers aside.
    void ActOn(const Packet& packet);
    // Posts a copy of the whole packet as the message of the id.
    void Post(int messageId, const Packet& packet);
    void MeasurePing();

    std::deque<std::unique_ptr<Packet>> incoming;
    std::deque<std::unique_ptr<Packet>> outgoing;
    WorldAnswerCollector worldAnswers;
};
