#pragma once

#include "Network/Packet.h"
#include "Platform/Net/Net.h"
#include "System/Event/Message.h"

// A client packet as the server received it: the packet's in-memory form, then its sender.
struct IncomingPacketRecord {
    Packet packet;
    Platform::SocketAddress sender;
};

static_assert(sizeof(IncomingPacketRecord) == 1052, "an incoming record is a packet and a 16-byte address");

// A received client packet on the server bus, with its sender's address.
class ServerPacketMessage : public MessageOf<ServerPacketMessage> {
public:
    ServerPacketMessage() = default;
    explicit ServerPacketMessage(const IncomingPacketRecord& record) : record(record) {}
    const void* GetData() const override { return &record; }
    size_t GetDataSize() const override { return sizeof(record); }

    IncomingPacketRecord record{};
};
