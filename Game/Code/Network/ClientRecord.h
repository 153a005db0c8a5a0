#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Net/Net.h"

// One connected client, owned by the server's record list. Its slot, its position in that list
// and its player's index in the player list are one number.
struct ClientRecord {
    // The player name as a record holds it: longer join names are cut to this.
    static constexpr size_t NAME_CAPACITY = 263;

    std::string name;
    int32_t slot = 0;
    // Where the join came from; every answer goes there, and every later request must come from it.
    Platform::SocketAddress address;
    int32_t playerIndex = 0;
    int32_t killCount = 0;
    int32_t killStreak = 0;
    int32_t deathCount = 0;
    // The server's time since start when a request last came from the address; a record silent
    // for long is taken for gone.
    double lastHeardTime = 0.0;
    // Set once the world has been sent to the client: the number its spawns and removals carry
    // in the server's outgoing queue from there on (those before it are in the world). None
    // while the client waits for its world, which will hold what happens meanwhile.
    std::optional<uint64_t> worldSequence;
};
