#pragma once

#include "Network/Packet.h"
#include "System/Event/Message.h"

// A message carrying a copy of a received packet, copied whole.
class PacketMessage : public MessageOf<PacketMessage> {
public:
    PacketMessage() = default;
    explicit PacketMessage(const Packet& packet) : packet(packet) {}
    const void* GetData() const override { return &packet; }
    size_t GetDataSize() const override { return sizeof(packet); }

    Packet packet{};
};
