#pragma once

#include <utility>

#include "Network/WorldSnapshot.h"
#include "System/Event/Message.h"

// MSG_NET_WORLD: the world an answer to the ready request brought, copied whole.
class WorldMessage : public MessageOf<WorldMessage> {
public:
    WorldMessage() = default;
    explicit WorldMessage(WorldSnapshot snapshot) : snapshot(std::move(snapshot)) {}
    const void* GetData() const override { return &snapshot; }
    size_t GetDataSize() const override { return sizeof(snapshot); }

    WorldSnapshot snapshot;
};
