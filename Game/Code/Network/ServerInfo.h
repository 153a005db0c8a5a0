#pragma once

#include <cstdint>
#include <string>

#include "Platform/Net/Net.h"

// What the client knows of one server: an entry of a server list, or the server it talks to.
struct ServerInfo {
    std::string name;
    Platform::SocketAddress address;
    std::string map;
    uint32_t players = 0;
    uint32_t maximum = 0;
    // Milliseconds from the last ping request to its answer; 0 until measured.
    float ping = 0.0f;
};
