#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "Network/PacketRouter.h"
#include "Network/ServerPacketMessage.h"
#include "Platform/Net/DatagramBatch.h"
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
    // it came from the address of a client record. That record is the sender: it is marked as
    // heard from, and the message carries its current slot as the header id.
    void Dispatch(const IncomingPacketRecord& record);
    // Keeps a copy of the packet for the next flush, numbered in queue order; the caller keeps
    // its own.
    void QueueOutgoing(const Packet& packet);
    // The number the next queued packet gets.
    uint64_t GetNextSequence() const { return nextSequence; }
    // Sends every queued packet to every client in record order, with the client's slot as the
    // header id; a state packet goes only to the clients that may see its object, and spawns and
    // removals only to clients whose world does not hold them yet (a client waiting for its world
    // takes only the removals of players). States and sounds go only to clients that reported
    // ready. Each client's datagrams are coded in queue order and
    // handed to the server's send path together.
    void FlushOutgoing() override;
    // Frees the queued incoming records; the outgoing queue is left as it is.
    void Clear() override;

    size_t GetIncomingCount() const { return incoming.size(); }
    size_t GetOutgoingCount() const { return outgoing.size(); }

private:
    void AnswerPing(const ClientRecord& client);

    struct OutgoingPacket {
        std::unique_ptr<Packet> packet;
        uint64_t sequence;
    };

    std::list<IncomingPacketRecord> incoming;
    std::deque<OutgoingPacket> outgoing;
    uint64_t nextSequence = 0;
    // Kept between flushes so its storage is reused.
    Platform::DatagramBatch batch;
};
