#pragma once

#include <cstdint>

// One UDP message in its in-memory form: a 12-byte header and a body whose first 32-bit word is
// the body length L (counting itself, 4 to 1024).
struct Packet {
    static constexpr int BODY_SIZE = 1024;

    uint32_t kind;
    uint32_t type;
    int32_t id;
    uint8_t body[BODY_SIZE];
};

static_assert(sizeof(Packet) == 1036, "a packet is a 12-byte header and a 1024-byte body");
