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
    // Where the join came from; every answer goes there, and a request is this client's when it
    // comes from there.
    Platform::SocketAddress address;
    int32_t playerIndex = 0;
    int32_t killCount = 0;
    int32_t killStreak = 0;
    int32_t deathCount = 0;
    // The server's time since start when a request last came from the address; a record silent
    // for long is taken for gone.
    double lastHeardTime = 0.0;
    // The server's time when the world was last sent to the client.
    std::optional<double> worldAnswerTime;
    // Set when the world is sent to the client: the outgoing queue's number from which spawns and
    // removals are news to it (those queued before are in that world). None while the client
    // waits for its world, which will hold whatever happens meanwhile.
    std::optional<uint64_t> worldSequence;
    // Set when the client reports ready. Until then it has no world to apply object states to
    // or to hear sounds in, and gets only what the join needs: the answers to its own requests,
    // chat, the departures of players (its own number moves down with them) and the closing
    // of the game.
    bool ready = false;
};
