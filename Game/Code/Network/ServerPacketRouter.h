#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <memory>

#include "Network/PacketRouter.h"
#include "Network/ServerPacketMessage.h"
#include "Platform/Net/Net.h"
#include "System/Event/MessageListener.h"

struct ClientRecord;

// The server's side of the packet traffic. Incoming: the client packets of a tick become
// server-bus messages, and a ping is answered at once. Outgoing: packets for every client wait
// here until the tick's flush sends each to every connected client.
class ServerPacketRouter : public PacketRouter, public ServerMessageListener {
public:
    // Keeps a copy of a kind-0 packet with its sender for this tick's processing.
    void QueueIncoming(const Packet& packet, const Platform::SocketAddress& sender);
    // Dispatches and frees every queued record in arrival order.
    void ProcessIncoming() override;
    // Posts the record's message on the server bus, or answers a ping. A request is dropped
    // unless its body has its type's form and, for all but a join and an information request,
    // its header id names a client record whose address the datagram came from.
    void Dispatch(const IncomingPacketRecord& record);
    // Keeps a copy of the packet for the next flush; the caller keeps its own.
    void QueueOutgoing(const Packet& packet);
    // Sends every queued packet to every client in record order, with the client's slot as the
    // header id; a state packet goes only to the clients that may see its object.
    void FlushOutgoing() override;
    // Frees the queued incoming records; the outgoing queue is left as it is.
    void Clear() override;

    size_t GetIncomingCount() const { return incoming.size(); }
    size_t GetOutgoingCount() const { return outgoing.size(); }

private:
    void AnswerPing(const ClientRecord& client);

    std::list<IncomingPacketRecord> incoming;
    std::deque<std::unique_ptr<Packet>> outgoing;
};
