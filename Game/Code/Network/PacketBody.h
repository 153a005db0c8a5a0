#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Network/Packet.h"
#include "Platform/Math/Math.h"
#include "Platform/Net/Net.h"

// The bodies of the packet types: builders that lay each body out byte for byte (kind 0, the
// given type and header id), and readers that take a received body apart only when it has its
// type's exact form. Offsets count from the start of the serialised form; the body proper
// begins at offset 16, after L.

// The packed floats of the state body: the upper two or three bytes of the single, rounded by
// the highest bit left out (a carry out of the top is lost).
void PackFloat16(float value, uint8_t bytes[2]);
float UnpackFloat16(const uint8_t bytes[2]);
void PackFloat24(float value, uint8_t bytes[3]);
float UnpackFloat24(const uint8_t bytes[3]);

// The longest name a reader keeps: a player name as a client record holds it, or a model key.
constexpr size_t PACKET_NAME_CAPACITY = 263;
// Object kinds 0 (player) to 3 (projectile or effect).
constexpr uint32_t OBJECT_KIND_COUNT = 4;

// Types 52, 54, 56 and 59: the text is the server name, "-", the map name.
struct ServerInfoBody {
    std::string text;
    Platform::SocketAddress address;
    uint32_t clientCount = 0;
    uint32_t maxClients = 0;
};

// Types 42 and 45.
struct SpawnBody {
    uint32_t kind = 0;
    Vector3 position;
    std::string name;
    float pitch = 0.0f;
};

// Type 46.
struct RemovalBody {
    uint32_t kind = 0;
    uint32_t index = 0;
};

// Type 47. Position, orientation, facing, health and age travel as packed floats.
struct StateBody {
    uint32_t kind = 0;
    uint32_t index = 0;
    Vector3 position;
    Quaternion orientation;
    Vector3 facing;
    float health = 0.0f;
    float age = 0.0f;
    std::string animation;
    uint32_t kills = 0;
    uint32_t deaths = 0;
};

// L = 4: every type without a body.
Packet BuildPacket(uint32_t type, int32_t id);
// L = 8 with an i32: the mouse movements (9, 10, 11) and the welcome's player index (37).
Packet BuildValuePacket(uint32_t type, int32_t id, int32_t value);
// L = 8 with an f32: the cast and grenade pitches (17, 19).
Packet BuildFloatPacket(uint32_t type, int32_t id, float value);
// L = n + 4 with n raw text bytes: chat (23, 48), join (26), sound (49). Empty when the text does
// not fit the body.
std::optional<Packet> BuildTextPacket(uint32_t type, int32_t id, std::string_view text);
std::optional<Packet> BuildServerInfoPacket(uint32_t type, int32_t id, const ServerInfoBody& body);
std::optional<Packet> BuildSpawnPacket(uint32_t type, int32_t id, const SpawnBody& body);
Packet BuildRemovalPacket(int32_t id, const RemovalBody& body);
std::optional<Packet> BuildStatePacket(int32_t id, const StateBody& body);

// True when L is exactly 4.
bool IsEmptyBody(const Packet& packet);
// L exactly 8: the i32 at offset 16.
bool ReadValueBody(const Packet& packet, int32_t& value);
// L exactly 8 and a finite f32 at offset 16.
bool ReadFloatBody(const Packet& packet, float& value);
// As ReadFloatBody, and the value within 0 to 1.
bool ReadPitchBody(const Packet& packet, float& pitch);
// The L - 4 text bytes, up to the first zero byte and cut to the capacity.
bool ReadTextBody(const Packet& packet, std::string& text, size_t capacity);
// L of at least 28; the whole text of L - 28 bytes.
bool ReadServerInfoBody(const Packet& packet, ServerInfoBody& body);
// L of at least 24, a known kind, a finite position and a pitch within 0 to 1; the name is read
// as ReadTextBody reads a text, with PACKET_NAME_CAPACITY.
bool ReadSpawnBody(const Packet& packet, SpawnBody& body);
// L exactly 12 and a known kind.
bool ReadRemovalBody(const Packet& packet, RemovalBody& body);
// L of at least 47, a known kind and every packed float finite; the animation name as in a spawn.
bool ReadStateBody(const Packet& packet, StateBody& body);
// Just the position of a state body (offset 24), for the flush's visibility test.
bool ReadStatePosition(const Packet& packet, Vector3& position);
