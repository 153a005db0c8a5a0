/*
 * Turns the fields of packet bodies into bytes and back. Each build function fills a BodyWriter,
 * whose offset advances with every put and becomes L in Finish. The readers that fill a struct
 * check L first, then walk a BodyReader over the fields in the order they were written, so a
 * change of layout has to be made in the builder, the reader and the length constants together.
 * Those readers work on a local struct and hand it over at the end, which leaves the caller's
 * struct untouched when a body is refused.
 */
#include "Network/PacketBody.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Serialised offsets of the fields that follow L.
constexpr size_t FIELDS_OFFSET = 16;
// Each fixed size counts L's own word: here 4 for L, 16 for the address and 4 for each of the two
// counts. The text has no length of its own on the wire, so a reader gets it by subtraction: L =
// 40 leaves 12 bytes of text.
constexpr size_t SERVER_INFO_FIXED = 28;  // L without the text
// 4 for L, 4 for the kind, 12 for the position and 4 for the pitch.
constexpr size_t SPAWN_FIXED = 24;        // L without the name
constexpr size_t REMOVAL_LENGTH = 12;
// 4 for L, 8 for kind and index, 9 for the position, 8 for the orientation, 6 for the facing, 4
// for health and age, 8 for kills and deaths.
constexpr size_t STATE_FIXED = 47;  // L without the animation name
constexpr size_t VALUE_LENGTH = 8;
// The 12-byte header, then L, kind and index at 4 bytes each; ReadStatePosition depends on nothing
// of variable size coming before the position.
constexpr size_t STATE_POSITION_OFFSET = 24;

// Appends the fields of a body after L and writes L at the end.
class BodyWriter {
public:
    BodyWriter(uint32_t type, int32_t id) {
        packet.kind = 0;
        packet.type = type;
        packet.id = id;
    }

    // True when n more bytes fit the body.
    bool Fits(size_t n) const { return offset + n <= Packet::MAX_SIZE; }

    // Copies without a bounds check of its own, so a builder with text of variable size must ask
    // Fits first. The bodies without text add at most 8 bytes.
    void PutBytes(const void* data, size_t n) {
        std::memcpy(packet.body + (offset - Packet::HEADER_SIZE), data, n);
        offset += n;
    }
    void PutU32(uint32_t value) { PutBytes(&value, sizeof(value)); }
    void PutI32(int32_t value) { PutBytes(&value, sizeof(value)); }
    void PutF32(float value) { PutBytes(&value, sizeof(value)); }
    void PutFloat16(float value) {
        uint8_t bytes[2];
        PackFloat16(value, bytes);
        PutBytes(bytes, sizeof(bytes));
    }
    void PutFloat24(float value) {
        uint8_t bytes[3];
        PackFloat24(value, bytes);
        PutBytes(bytes, sizeof(bytes));
    }
    // The wire form of an address: u16 family, then port and address as they are stored (network
    // order), then 8 zero bytes.
    void PutAddress(const Platform::SocketAddress& address) {
        const uint16_t family = address.family;
        PutBytes(&family, sizeof(family));
        PutBytes(&address.port, sizeof(address.port));
        PutBytes(&address.address, sizeof(address.address));
        const uint8_t zero[8] = {};
        PutBytes(zero, sizeof(zero));
    }

    // L runs from the end of the header and so includes its own word: a removal ends at offset 24
    // and gets L = 12.
    Packet Finish() {
        packet.SetBodyLength(static_cast<uint32_t>(offset - Packet::HEADER_SIZE));
        return packet;
    }

private:
    // Zeroed, so the body bytes past L have a defined value when the whole record is copied.
    Packet packet{};
    size_t offset = FIELDS_OFFSET;
};

// Takes the fields of a received body apart; every read stays within the first 12 + L bytes.
class BodyReader {
public:
    // An L above 1024 is capped, which keeps reads inside the record. An L below 4 puts the end
    // before the first field, and Remaining then gives 0 instead of wrapping. The reader keeps a
    // reference, so the packet must outlive it.
    explicit BodyReader(const Packet& packet)
        : packet(packet), end(Packet::HEADER_SIZE + std::min<uint32_t>(packet.GetBodyLength(), Packet::BODY_SIZE)) {}

    size_t Remaining() const { return offset <= end ? end - offset : 0; }

    // A failed read changes neither the data nor the offset.
    bool GetBytes(void* data, size_t n) {
        if (Remaining() < n) {
            return false;
        }
        std::memcpy(data, packet.body + (offset - Packet::HEADER_SIZE), n);
        offset += n;
        return true;
    }
    bool GetU32(uint32_t& value) { return GetBytes(&value, sizeof(value)); }
    bool GetI32(int32_t& value) { return GetBytes(&value, sizeof(value)); }
    // NaN and infinity are refused, but by then the value is already overwritten and the offset
    // has moved on.
    bool GetF32(float& value) { return GetBytes(&value, sizeof(value)) && std::isfinite(value); }
    bool GetFloat16(float& value) {
        uint8_t bytes[2];
        if (!GetBytes(bytes, sizeof(bytes))) {
            return false;
        }
        value = UnpackFloat16(bytes);
        return std::isfinite(value);
    }
    bool GetFloat24(float& value) {
        uint8_t bytes[3];
        if (!GetBytes(bytes, sizeof(bytes))) {
            return false;
        }
        value = UnpackFloat24(bytes);
        return std::isfinite(value);
    }
    bool GetVector24(Vector3& v) { return GetFloat24(v.x) && GetFloat24(v.y) && GetFloat24(v.z); }
    bool GetVector16(Vector3& v) { return GetFloat16(v.x) && GetFloat16(v.y) && GetFloat16(v.z); }
    bool GetAddress(Platform::SocketAddress& address) {
        return GetBytes(&address.family, sizeof(address.family)) && GetBytes(&address.port, sizeof(address.port)) &&
               GetBytes(&address.address, sizeof(address.address)) && GetBytes(address.zero, sizeof(address.zero));
    }
    // n raw bytes as text, up to the first zero byte and at most capacity characters.
    bool GetText(size_t n, std::string& text, size_t capacity) {
        if (Remaining() < n) {
            return false;
        }
        const char* start = reinterpret_cast<const char*>(packet.body + (offset - Packet::HEADER_SIZE));
        const size_t untilZero = std::find(start, start + n, '\0') - start;
        text.assign(start, std::min(untilZero, capacity));
        // Steps over all n bytes even when the text was cut, so that the next field is read from
        // its right place: "abc", a zero and three more bytes give "abc" and advance 7.
        offset += n;
        return true;
    }

private:
    const Packet& packet;
    size_t end;
    size_t offset = FIELDS_OFFSET;
};

uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

bool IsKnownKind(uint32_t kind) {
    return kind < OBJECT_KIND_COUNT;
}

// NaN fails both comparisons and is refused with the values out of range.
bool IsPitch(float value) {
    return value >= 0.0f && value <= 1.0f;
}

}  // namespace

// The result goes low byte first. 0.1f is 0x3DCCCCCD: the top half is 0x3DCC, bit 15 is set, so it
// rounds up to 0x3DCD and is stored as CD 3D. Reading that back gives about 0.1001. Finite values
// next to the largest float round up to infinity, which GetFloat16 refuses.
void PackFloat16(float value, uint8_t bytes[2]) {
    const uint32_t bits = FloatBits(value);
    uint16_t packed = static_cast<uint16_t>(bits >> 16);
    if ((bits & 0x8000u) != 0) {
        ++packed;
    }
    bytes[0] = static_cast<uint8_t>(packed);
    bytes[1] = static_cast<uint8_t>(packed >> 8);
}

// The two bytes return to the top of the word and the lower 16 bits become zero, so a value such
// as 1.0f (0x3F800000) comes back exactly.
float UnpackFloat16(const uint8_t bytes[2]) {
    const uint32_t bits = (static_cast<uint32_t>(bytes[0]) << 16) | (static_cast<uint32_t>(bytes[1]) << 24);
    return std::bit_cast<float>(bits);
}

// With one more byte kept, 0.1f (0x3DCCCCCD) becomes 0x3DCCCD, stored as CD CC 3D.
void PackFloat24(float value, uint8_t bytes[3]) {
    const uint32_t bits = FloatBits(value);
    uint32_t packed = bits >> 8;
    if ((bits & 0x80u) != 0) {
        packed = (packed + 1) & 0xFFFFFFu;
    }
    bytes[0] = static_cast<uint8_t>(packed);
    bytes[1] = static_cast<uint8_t>(packed >> 8);
    bytes[2] = static_cast<uint8_t>(packed >> 16);
}

float UnpackFloat24(const uint8_t bytes[3]) {
    const uint32_t bits = (static_cast<uint32_t>(bytes[0]) << 8) | (static_cast<uint32_t>(bytes[1]) << 16) |
                          (static_cast<uint32_t>(bytes[2]) << 24);
    return std::bit_cast<float>(bits);
}

Packet BuildPacket(uint32_t type, int32_t id) {
    return BodyWriter(type, id).Finish();
}

Packet BuildValuePacket(uint32_t type, int32_t id, int32_t value) {
    BodyWriter writer(type, id);
    writer.PutI32(value);
    return writer.Finish();
}

Packet BuildFloatPacket(uint32_t type, int32_t id, float value) {
    BodyWriter writer(type, id);
    writer.PutF32(value);
    return writer.Finish();
}

std::optional<Packet> BuildTextPacket(uint32_t type, int32_t id, std::string_view text) {
    BodyWriter writer(type, id);
    // The text may have up to 1020 bytes, which with L's own word fills the body.
    if (!writer.Fits(text.size())) {
        return std::nullopt;
    }
    writer.PutBytes(text.data(), text.size());
    return writer.Finish();
}

std::optional<Packet> BuildServerInfoPacket(uint32_t type, int32_t id, const ServerInfoBody& body) {
    BodyWriter writer(type, id);
    // The 4 comes off because the fixed size counts L, which the writer's offset is already past.
    // The longest text is 996 bytes, giving L = 1024.
    if (!writer.Fits(body.text.size() + SERVER_INFO_FIXED - 4)) {
        return std::nullopt;
    }
    writer.PutBytes(body.text.data(), body.text.size());
    writer.PutAddress(body.address);
    writer.PutU32(body.clientCount);
    writer.PutU32(body.maxClients);
    return writer.Finish();
}

std::optional<Packet> BuildSpawnPacket(uint32_t type, int32_t id, const SpawnBody& body) {
    BodyWriter writer(type, id);
    if (!writer.Fits(body.name.size() + SPAWN_FIXED - 4)) {
        return std::nullopt;
    }
    writer.PutU32(body.kind);
    writer.PutF32(body.position.x);
    writer.PutF32(body.position.y);
    writer.PutF32(body.position.z);
    writer.PutBytes(body.name.data(), body.name.size());
    writer.PutF32(body.pitch);
    return writer.Finish();
}

Packet BuildRemovalPacket(int32_t id, const RemovalBody& body) {
    BodyWriter writer(PKT_REMOVE, id);
    writer.PutU32(body.kind);
    writer.PutU32(body.index);
    return writer.Finish();
}

std::optional<Packet> BuildStatePacket(int32_t id, const StateBody& body) {
    BodyWriter writer(PKT_STATE, id);
    // Leaves room for an animation name of up to 977 bytes; nothing is written before this check
    // passes.
    if (!writer.Fits(body.animation.size() + STATE_FIXED - 4)) {
        return std::nullopt;
    }
    writer.PutU32(body.kind);
    writer.PutU32(body.index);
    writer.PutFloat24(body.position.x);
    writer.PutFloat24(body.position.y);
    writer.PutFloat24(body.position.z);
    writer.PutFloat16(body.orientation.x);
    writer.PutFloat16(body.orientation.y);
    writer.PutFloat16(body.orientation.z);
    writer.PutFloat16(body.orientation.w);
    writer.PutFloat16(body.facing.x);
    writer.PutFloat16(body.facing.y);
    writer.PutFloat16(body.facing.z);
    writer.PutFloat16(body.health);
    writer.PutFloat16(body.age);
    writer.PutBytes(body.animation.data(), body.animation.size());
    writer.PutU32(body.kills);
    writer.PutU32(body.deaths);
    return writer.Finish();
}

bool IsEmptyBody(const Packet& packet) {
    return packet.GetBodyLength() == Packet::MIN_BODY_LENGTH;
}

bool ReadValueBody(const Packet& packet, int32_t& value) {
    BodyReader reader(packet);
    return packet.GetBodyLength() == VALUE_LENGTH && reader.GetI32(value);
}

bool ReadFloatBody(const Packet& packet, float& value) {
    BodyReader reader(packet);
    return packet.GetBodyLength() == VALUE_LENGTH && reader.GetF32(value);
}

// Reads into a local because ReadFloatBody stores a non-finite value before refusing it; the
// caller's pitch changes only on success.
bool ReadPitchBody(const Packet& packet, float& pitch) {
    float value = 0.0f;
    if (!ReadFloatBody(packet, value) || !IsPitch(value)) {
        return false;
    }
    pitch = value;
    return true;
}

bool ReadTextBody(const Packet& packet, std::string& text, size_t capacity) {
    // The reader alone would cap an L above 1024 and take one below 4 as empty text; this refuses
    // both. L = 4 is accepted and gives an empty text.
    if (!packet.HasValidBodyLength()) {
        return false;
    }
    BodyReader reader(packet);
    return reader.GetText(reader.Remaining(), text, capacity);
}

bool ReadServerInfoBody(const Packet& packet, ServerInfoBody& body) {
    const uint32_t length = packet.GetBodyLength();
    if (!packet.HasValidBodyLength() || length < SERVER_INFO_FIXED) {
        return false;
    }
    BodyReader reader(packet);
    ServerInfoBody read;
    // Cannot wrap, since L is known to be at least 28, and is at most 996.
    const size_t n = length - SERVER_INFO_FIXED;
    read.text.resize(n);
    // The text is taken as raw bytes, so zero bytes inside it are kept, unlike in the names read
    // by GetText.
    if (!reader.GetBytes(read.text.data(), n) || !reader.GetAddress(read.address) || !reader.GetU32(read.clientCount) ||
        !reader.GetU32(read.maxClients)) {
        return false;
    }
    body = std::move(read);
    return true;
}

bool ReadSpawnBody(const Packet& packet, SpawnBody& body) {
    const uint32_t length = packet.GetBodyLength();
    if (!packet.HasValidBodyLength() || length < SPAWN_FIXED) {
        return false;
    }
    BodyReader reader(packet);
    SpawnBody read;
    // The chain stops at the first bad field, and its order is the wire order: the pitch comes
    // after the name, so it is found only once the name's full length has been stepped over.
    if (!reader.GetU32(read.kind) || !IsKnownKind(read.kind) || !reader.GetF32(read.position.x) ||
        !reader.GetF32(read.position.y) || !reader.GetF32(read.position.z) ||
        !reader.GetText(length - SPAWN_FIXED, read.name, PACKET_NAME_CAPACITY) || !reader.GetF32(read.pitch) ||
        !IsPitch(read.pitch)) {
        return false;
    }
    body = std::move(read);
    return true;
}

bool ReadRemovalBody(const Packet& packet, RemovalBody& body) {
    BodyReader reader(packet);
    RemovalBody read;
    // Only the kind is checked against a range; the index comes back as sent.
    if (packet.GetBodyLength() != REMOVAL_LENGTH || !reader.GetU32(read.kind) || !IsKnownKind(read.kind) ||
        !reader.GetU32(read.index)) {
        return false;
    }
    body = read;
    return true;
}

bool ReadStateBody(const Packet& packet, StateBody& body) {
    const uint32_t length = packet.GetBodyLength();
    if (!packet.HasValidBodyLength() || length < STATE_FIXED) {
        return false;
    }
    BodyReader reader(packet);
    StateBody read;
    // Orientation and facing need only be finite: their lengths are not checked, nor are the
    // ranges of index, health and age.
    if (!reader.GetU32(read.kind) || !IsKnownKind(read.kind) || !reader.GetU32(read.index) ||
        !reader.GetVector24(read.position) || !reader.GetFloat16(read.orientation.x) ||
        !reader.GetFloat16(read.orientation.y) || !reader.GetFloat16(read.orientation.z) ||
        !reader.GetFloat16(read.orientation.w) || !reader.GetVector16(read.facing) || !reader.GetFloat16(read.health) ||
        !reader.GetFloat16(read.age) || !reader.GetText(length - STATE_FIXED, read.animation, PACKET_NAME_CAPACITY) ||
        !reader.GetU32(read.kills) || !reader.GetU32(read.deaths)) {
        return false;
    }
    body = std::move(read);
    return true;
}

bool ReadStatePosition(const Packet& packet, Vector3& position) {
    // With L at least 47, the nine position bytes at offsets 24 to 32 lie within the body. The
    // kind is not looked at, so success here does not mean that ReadStateBody would accept the
    // packet.
    if (!packet.HasValidBodyLength() || packet.GetBodyLength() < STATE_FIXED) {
        return false;
    }
    const uint8_t* field = packet.body + (STATE_POSITION_OFFSET - Packet::HEADER_SIZE);
    const Vector3 read(UnpackFloat24(field), UnpackFloat24(field + 3), UnpackFloat24(field + 6));
    if (!std::isfinite(read.x) || !std::isfinite(read.y) || !std::isfinite(read.z)) {
        return false;
    }
    position = read;
    return true;
}
