/*
 * Checks the byte layout of packet bodies, the sizes at which builders refuse and the input that
 * readers reject. For the layout, the expected bytes are put together by hand with the small
 * helpers and compared with the serialised form of a built packet. For the readers, a packet is
 * built, in some cases given a different body length, and passed to the reader, whose result tells
 * whether it was accepted. Builders do not check the meaning of values, so they can also produce
 * the bad packets that readers must turn down.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Network/NetworkTestSupport.h"
#include "Network/Packet.h"
#include "Network/PacketBody.h"

namespace {

using ByteList = std::vector<uint8_t>;

// Little-endian fields of an expected serialised form.
void Append32(ByteList& bytes, uint32_t value) {
    // The lowest byte goes first whatever the machine's own order: 27015 is 0x6987 and gives 87 69
    // 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Writes the bit pattern and not a converted number: 1.0 is 0x3F800000 and gives 00 00 80 3F.
void AppendFloat(ByteList& bytes, float value) {
    Append32(bytes, std::bit_cast<uint32_t>(value));
}

void AppendText(ByteList& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The length counts its own four bytes as well as the body after it. An empty body therefore has
// length 4 and a body of one number has 8. A negative id is written as its two's complement, so -1
// becomes four bytes of FF.
ByteList Header(uint32_t type, int32_t id, uint32_t length) {
    ByteList bytes;
    Append32(bytes, 0);
    Append32(bytes, type);
    Append32(bytes, static_cast<uint32_t>(id));
    Append32(bytes, length);
    return bytes;
}

Platform::SocketAddress ServerAddress() {
    return Loopback(27015);
}

// A packet whose serialised form is the given bytes.
Packet FromBytes(const ByteList& bytes) {
    const std::unique_ptr<Packet> packet = Packet::Deserialize(bytes);
    EXPECT_NE(nullptr, packet);
    // An empty packet stands in when the bytes are refused, so the test reports the failure and
    // goes on without using a null pointer.
    return packet ? *packet : Packet{};
}

TEST(PacketBody, TheEmptyBodyIsJustL) {
    EXPECT_EQ(Header(PKT_CLIENT_READY, 3, 4), Bytes(BuildPacket(PKT_CLIENT_READY, 3)));
    EXPECT_EQ(Header(PKT_SERVER_FULL, -1, 4), Bytes(BuildPacket(PKT_SERVER_FULL, -1)));
}

TEST(PacketBody, AValueBodyHoldsOneI32) {
    ByteList expected = Header(PKT_WELCOME, 2, 8);
    Append32(expected, 2);
    EXPECT_EQ(expected, Bytes(BuildValuePacket(PKT_WELCOME, 2, 2)));
    expected = Header(PKT_MOUSE_X, 1, 8);
    // Negative values travel as two's complement: -12 is written as F4 FF FF FF.
    Append32(expected, static_cast<uint32_t>(-12));
    EXPECT_EQ(expected, Bytes(BuildValuePacket(PKT_MOUSE_X, 1, -12)));
}

TEST(PacketBody, AFloatBodyHoldsOneF32) {
    ByteList expected = Header(PKT_CAST, 0, 8);
    AppendFloat(expected, 0.5f);
    EXPECT_EQ(expected, Bytes(BuildFloatPacket(PKT_CAST, 0, 0.5f)));
}

TEST(PacketBody, ATextBodyIsRawBytesWithoutATerminatingZero) {
    // The length 6 is the four bytes of the length field plus two letters. As no zero ends the
    // text, the length alone tells where it stops, and an empty text looks the same as an empty
    // body.
    ByteList expected = Header(PKT_CHAT, 1, 6);
    AppendText(expected, "hi");
    EXPECT_EQ(expected, Bytes(BuildTextPacket(PKT_CHAT, 1, "hi").value()));
    EXPECT_EQ(Header(PKT_JOIN, 0, 4), Bytes(BuildTextPacket(PKT_JOIN, 0, "").value()));
}

TEST(PacketBody, TheServerInformationBodyCarriesTheAddressInNetworkOrder) {
    ServerInfoBody body;
    body.text = "Srv-map";
    body.address = ServerAddress();
    body.clientCount = 3;
    body.maxClients = 8;
    // 35 is 4 for the length field, 7 for the text, 16 for the address and 4 for each of the two
    // counts.
    ByteList expected = Header(PKT_LAN_ANNOUNCE, -1, 35);
    AppendText(expected, "Srv-map");
    // Port 27015 is 0x6987 and appears high byte first, unlike the counts after it, which are low
    // byte first.
    const ByteList address = {0x02, 0x00, 0x69, 0x87, 0x7F, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), address.begin(), address.end());
    Append32(expected, 3);
    Append32(expected, 8);
    EXPECT_EQ(expected, Bytes(BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, body).value()));
}

TEST(PacketBody, TheSpawnBodyIsKindPositionNameAndPitch) {
    SpawnBody body;
    body.kind = 3;
    body.position = {1.0f, 2.0f, -3.0f};
    body.name = "Projectile";
    body.pitch = 0.5f;
    // 34 is 4 for the length field, 4 for the kind, 12 for the position, 10 for the name and 4 for
    // the pitch. The name has no length of its own: it is what remains between the fixed fields.
    ByteList expected = Header(PKT_SPAWN, -1, 34);
    Append32(expected, 3);
    AppendFloat(expected, 1.0f);
    AppendFloat(expected, 2.0f);
    AppendFloat(expected, -3.0f);
    AppendText(expected, "Projectile");
    AppendFloat(expected, 0.5f);
    EXPECT_EQ(expected, Bytes(BuildSpawnPacket(PKT_SPAWN, -1, body).value()));
}

TEST(PacketBody, TheRemovalBodyIsKindAndIndex) {
    ByteList expected = Header(PKT_REMOVE, -1, 12);
    Append32(expected, 0);
    Append32(expected, 2);
    EXPECT_EQ(expected, Bytes(BuildRemovalPacket(-1, RemovalBody{0, 2})));
}

TEST(PacketBody, TheStateBodyPacksItsFloats) {
    StateBody body;
    body.kind = 1;
    body.index = 4;
    body.position = {1.0f, 2.0f, -3.0f};
    body.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    body.facing = {0.0f, 0.0f, 1.0f};
    body.health = 100.0f;
    body.age = 0.5f;
    body.animation = "Run";
    body.kills = 3;
    body.deaths = 1;
    // 50 is 4 for the length field, 8 for kind and index, 27 for the packed floats, 3 for "Run"
    // and 8 for the two counters.
    ByteList expected = Header(PKT_STATE, -1, 50);
    Append32(expected, 1);
    Append32(expected, 4);
    // Packing drops the low bytes of a float. The position keeps three bytes, so 1.0 (0x3F800000)
    // becomes 00 80 3F. The other fields keep two, so 100.0 (0x42C80000) becomes C8 42.
    const ByteList packed = {
        0x00, 0x80, 0x3F, 0x00, 0x00, 0x40, 0x00, 0x40, 0xC0,  // position, 24-bit
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,        // orientation, 16-bit
        0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,                    // facing
        0xC8, 0x42,                                            // health 100
        0x00, 0x3F,                                            // age 0.5
    };
    expected.insert(expected.end(), packed.begin(), packed.end());
    AppendText(expected, "Run");
    Append32(expected, 3);
    Append32(expected, 1);
    EXPECT_EQ(expected, Bytes(BuildStatePacket(-1, body).value()));
}

TEST(PacketBody, BuildersRefuseWhatDoesNotFitTheBody) {
    // At most 1020 bytes may follow the length field, and each pair below tests that limit and one
    // byte more. The fixed fields take 20 bytes in a spawn, 43 in a state and 24 in the server
    // information, which leaves 1000, 977 and 996 for the text.
    EXPECT_TRUE(BuildTextPacket(PKT_CHAT, 0, std::string(1020, 'x')).has_value());
    EXPECT_FALSE(BuildTextPacket(PKT_CHAT, 0, std::string(1021, 'x')).has_value());
    SpawnBody spawn;
    spawn.name = std::string(1000, 'n');
    EXPECT_TRUE(BuildSpawnPacket(PKT_SPAWN, -1, spawn).has_value());
    spawn.name += 'n';
    EXPECT_FALSE(BuildSpawnPacket(PKT_SPAWN, -1, spawn).has_value());
    StateBody state;
    state.animation = std::string(977, 'a');
    EXPECT_TRUE(BuildStatePacket(-1, state).has_value());
    state.animation += 'a';
    EXPECT_FALSE(BuildStatePacket(-1, state).has_value());
    ServerInfoBody info;
    info.text = std::string(996, 's');
    EXPECT_TRUE(BuildServerInfoPacket(PKT_INFO_REPLY, -1, info).has_value());
    info.text += 's';
    EXPECT_FALSE(BuildServerInfoPacket(PKT_INFO_REPLY, -1, info).has_value());
}

TEST(PacketBody, EveryBodyReadsBackAsBuilt) {
    SpawnBody spawn{2, {5.0f, 6.0f, 7.0f}, "Vase1", 0.25f};
    SpawnBody spawnRead;
    ASSERT_TRUE(ReadSpawnBody(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, spawn).value(), spawnRead));
    EXPECT_EQ(spawn.kind, spawnRead.kind);
    EXPECT_EQ(spawn.position, spawnRead.position);
    EXPECT_EQ(spawn.name, spawnRead.name);
    EXPECT_EQ(spawn.pitch, spawnRead.pitch);

    StateBody state;
    state.kind = 0;
    state.index = 1;
    // These numbers have only zeros in the bits that packing drops, so they come back exactly. A
    // value such as 0.1 would not compare equal after the trip.
    state.position = {128.0f, -64.0f, 2.0f};
    state.facing = {0.0f, 1.0f, 0.0f};
    state.health = 50.0f;
    state.animation = "ZilpaRun";
    state.kills = 7;
    state.deaths = 9;
    StateBody stateRead;
    ASSERT_TRUE(ReadStateBody(BuildStatePacket(-1, state).value(), stateRead));
    EXPECT_EQ(state.position, stateRead.position);
    EXPECT_EQ(state.facing, stateRead.facing);
    EXPECT_EQ(state.health, stateRead.health);
    EXPECT_EQ(state.animation, stateRead.animation);
    EXPECT_EQ(7u, stateRead.kills);
    EXPECT_EQ(9u, stateRead.deaths);
    Vector3 position;
    // The position can also be read alone from a state packet and must agree with the full read.
    ASSERT_TRUE(ReadStatePosition(BuildStatePacket(-1, state).value(), position));
    EXPECT_EQ(state.position, position);

    RemovalBody removal;
    ASSERT_TRUE(ReadRemovalBody(BuildRemovalPacket(-1, RemovalBody{3, 11}), removal));
    EXPECT_EQ(3u, removal.kind);
    EXPECT_EQ(11u, removal.index);

    ServerInfoBody info{"Name-Map", ServerAddress(), 1, 4};
    ServerInfoBody infoRead;
    ASSERT_TRUE(ReadServerInfoBody(BuildServerInfoPacket(PKT_INFO_REPLY, -1, info).value(), infoRead));
    EXPECT_EQ("Name-Map", infoRead.text);
    EXPECT_TRUE(Platform::SameEndpoint(info.address, infoRead.address));
    EXPECT_EQ(1u, infoRead.clientCount);
    EXPECT_EQ(4u, infoRead.maxClients);
}

TEST(PacketBody, FixedBodiesMustHaveTheirExactLength) {
    int32_t value = 0;
    float pitch = 0.0f;
    RemovalBody removal;
    Packet packet = BuildValuePacket(PKT_MOUSE_X, 0, 1);
    EXPECT_TRUE(ReadValueBody(packet, value));
    // 4 is an empty body, 7 is one byte short and 12 is four bytes too long. A body that is too
    // long is refused just like one that is too short.
    for (const uint32_t length : {4u, 7u, 12u}) {
        packet.SetBodyLength(length);
        EXPECT_FALSE(ReadValueBody(packet, value)) << length;
        EXPECT_FALSE(ReadPitchBody(packet, pitch)) << length;
    }
    EXPECT_FALSE(IsEmptyBody(BuildValuePacket(PKT_FORWARD_DOWN, 0, 1)));
    packet = BuildRemovalPacket(-1, RemovalBody{0, 0});
    // A removal has length 12, so 16 claims four extra bytes.
    packet.SetBodyLength(16);
    EXPECT_FALSE(ReadRemovalBody(packet, removal));
}

TEST(PacketBody, APitchIsAFiniteFloatFromZeroToOne) {
    struct Case {
        float value;
        bool accepted;
    };
    // Both ends of the range are accepted. NaN needs its own case because every ordered comparison
    // with it is false, so a check written as "below 0 or above 1" would let it through.
    const Case cases[] = {
        {0.0f, true},
        {1.0f, true},
        {0.5f, true},
        {-0.01f, false},
        {1.01f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        float pitch = -1.0f;
        EXPECT_EQ(c.accepted, ReadPitchBody(BuildFloatPacket(PKT_GRENADE, 0, c.value), pitch)) << c.value;
    }
    float value = 0.0f;
    // The plain float reader refuses infinity too, so callers of either reader get a finite
    // number.
    EXPECT_FALSE(ReadFloatBody(BuildFloatPacket(PKT_CAST, 0, std::numeric_limits<float>::infinity()), value));
}

TEST(PacketBody, TextsStopAtAZeroByteAndAreCutToTheirCapacity) {
    std::string text;
    // The explicit length 7 puts the zero byte and "Bob" into the packet. Without it the string
    // would already end at "Ann" and the reader's stop would go untested.
    ASSERT_TRUE(ReadTextBody(BuildTextPacket(PKT_JOIN, 0, std::string("Ann\0Bob", 7)).value(), text, 100));
    EXPECT_EQ("Ann", text);
    ASSERT_TRUE(ReadTextBody(BuildTextPacket(PKT_JOIN, 0, std::string(400, 'z')).value(), text, 263));
    EXPECT_EQ(std::string(263, 'z'), text);
    SpawnBody spawn;
    spawn.name = std::string(500, 'm');
    SpawnBody read;
    // Only the copy of the name is cut. The pitch lies after all 500 letters and must be found
    // there: taken from right after the shortened name, it would be letters read as a huge float,
    // and the body would be rejected.
    ASSERT_TRUE(ReadSpawnBody(BuildSpawnPacket(PKT_SPAWN, -1, spawn).value(), read));
    EXPECT_EQ(PACKET_NAME_CAPACITY, read.name.size());
}

TEST(PacketBody, MalformedObjectBodiesAreRejected) {
    SpawnBody spawn;
    SpawnBody spawnRead;
    // Kind 3 is still accepted in a removal, so 4 is just past the range. Each wrong field is put
    // right before the next one is tried, so that one rule at a time causes the rejection.
    spawn.kind = 4;
    EXPECT_FALSE(ReadSpawnBody(BuildSpawnPacket(PKT_SPAWN, -1, spawn).value(), spawnRead));
    spawn.kind = 0;
    spawn.pitch = 2.0f;
    EXPECT_FALSE(ReadSpawnBody(BuildSpawnPacket(PKT_SPAWN, -1, spawn).value(), spawnRead));
    spawn.pitch = 0.0f;
    spawn.position.y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ReadSpawnBody(BuildSpawnPacket(PKT_SPAWN, -1, spawn).value(), spawnRead));
    Packet shortSpawn = BuildSpawnPacket(PKT_SPAWN, -1, SpawnBody{}).value();
    // The shortest spawn has length 24, the length field and 20 fixed bytes with an empty name, so
    // 23 is one too few.
    shortSpawn.SetBodyLength(23);
    EXPECT_FALSE(ReadSpawnBody(shortSpawn, spawnRead));

    StateBody state;
    StateBody stateRead;
    state.kind = 9;
    EXPECT_FALSE(ReadStateBody(BuildStatePacket(-1, state).value(), stateRead));
    state.kind = 0;
    state.health = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(ReadStateBody(BuildStatePacket(-1, state).value(), stateRead));
    Packet shortState = BuildStatePacket(-1, StateBody{}).value();
    // The shortest state has length 47. The position reader refuses 46 as well, although the
    // position itself lies wholly within those bytes.
    shortState.SetBodyLength(46);
    EXPECT_FALSE(ReadStateBody(shortState, stateRead));
    Vector3 position;
    EXPECT_FALSE(ReadStatePosition(shortState, position));

    RemovalBody removal;
    EXPECT_FALSE(ReadRemovalBody(BuildRemovalPacket(-1, RemovalBody{7, 0}), removal));

    ServerInfoBody info;
    Packet shortInfo = BuildServerInfoPacket(PKT_INFO_REPLY, -1, ServerInfoBody{}).value();
    // A length of 28, with an empty text, is the shortest one accepted, and 27 is refused.
    EXPECT_TRUE(ReadServerInfoBody(shortInfo, info));
    shortInfo.SetBodyLength(27);
    EXPECT_FALSE(ReadServerInfoBody(shortInfo, info));
}

TEST(PacketBody, ABodyLengthBeyondTheBodyIsNeverRead) {
    ByteList bytes = Header(PKT_STATE, -1, 4);
    Packet packet = FromBytes(bytes);
    // The length is raised only after the packet exists, so the readers themselves have to compare
    // it with the room in the body. Trusting 5000 would make them read past the end of the
    // packet's memory.
    packet.SetBodyLength(5000);
    StateBody state;
    SpawnBody spawn;
    ServerInfoBody info;
    std::string text;
    EXPECT_FALSE(ReadStateBody(packet, state));
    EXPECT_FALSE(ReadSpawnBody(packet, spawn));
    EXPECT_FALSE(ReadServerInfoBody(packet, info));
    EXPECT_FALSE(ReadTextBody(packet, text, 10));
}

}  // namespace
