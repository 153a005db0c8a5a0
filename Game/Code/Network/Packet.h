#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Packet types. Types 25, 27, 31 to 36, 39, 51, 53 and 57 are unassigned.
enum PacketType : uint32_t {
    PKT_FORWARD_DOWN = 1,
    PKT_BACK_DOWN = 2,
    PKT_LEFT_DOWN = 3,
    PKT_RIGHT_DOWN = 4,
    PKT_FORWARD_UP = 5,
    PKT_BACK_UP = 6,
    PKT_LEFT_UP = 7,
    PKT_RIGHT_UP = 8,
    PKT_MOUSE_X = 9,
    PKT_MOUSE_Y = 10,
    PKT_MOUSE_WHEEL = 11,
    PKT_SELECT_PITCH_0 = 12,
    PKT_SELECT_PITCH_1 = 13,
    PKT_SELECT_PITCH_2 = 14,
    PKT_SELECT_PITCH_3 = 15,
    PKT_SELECT_PITCH_4 = 16,
    PKT_CAST = 17,
    PKT_ACTION_8 = 18,
    PKT_GRENADE = 19,
    PKT_JUMP = 20,
    PKT_CROUCH_DOWN = 21,
    PKT_CROUCH_UP = 22,
    PKT_CHAT = 23,
    PKT_CLIENT_READY = 24,
    PKT_JOIN = 26,
    PKT_RESERVED_28 = 28,
    PKT_INFO_REQUEST = 29,
    PKT_PING = 30,
    PKT_WELCOME = 37,
    PKT_SERVER_FULL = 38,
    PKT_SERVER_CLOSED = 40,
    PKT_READY_ACK = 41,
    PKT_OBJECT_SPAWN = 42,
    PKT_ENTER_GAME = 43,
    PKT_RESERVED_44 = 44,
    PKT_SPAWN = 45,
    PKT_REMOVE = 46,
    PKT_STATE = 47,
    PKT_CHAT_RELAY = 48,
    PKT_PLAY_SOUND = 49,
    PKT_PING_REPLY = 50,
    PKT_INTERNET_SERVER = 52,
    PKT_LAN_ANNOUNCE = 54,
    PKT_SPAWN_BOULDER = 55,
    PKT_MASTER_REGISTER = 56,
    PKT_MASTER_LIST_REQUEST = 58,
    PKT_INFO_REPLY = 59
};

// One UDP message in its in-memory form: a 12-byte header and a body whose first 32-bit word is
// the body length L (counting itself, 4 to 1024). A plain record: what a builder does not set is
// undefined.
struct Packet {
    static constexpr int BODY_SIZE = 1024;
    static constexpr size_t HEADER_SIZE = 12;
    static constexpr size_t MAX_SIZE = HEADER_SIZE + BODY_SIZE;
    static constexpr uint32_t MIN_BODY_LENGTH = 4;

    uint32_t kind;
    uint32_t type;
    int32_t id;
    uint8_t body[BODY_SIZE];

    // The body length L, the first body word.
    uint32_t GetBodyLength() const;
    void SetBodyLength(uint32_t length);
    // True when L lies in 4 to 1024.
    bool HasValidBodyLength() const;

    // The serialised form: the first 12 + L bytes of the record (L held to 4 to 1024).
    static std::vector<uint8_t> Serialize(const Packet& packet);
    // A packet from a serialised form; null unless the bytes are exactly 12 + L long with L in
    // 4 to 1024.
    static std::unique_ptr<Packet> Deserialize(std::span<const uint8_t> bytes);
    // A new packet with the header and the first L body bytes of another (L held to 4 to 1024).
    static std::unique_ptr<Packet> Clone(const Packet& packet);
};

static_assert(sizeof(Packet) == 1036, "a packet is a 12-byte header and a 1024-byte body");
