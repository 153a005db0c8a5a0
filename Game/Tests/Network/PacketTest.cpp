/*
 * Pins down the bytes that packets take on the wire and how damaged input is turned away. The
 * tests build a Packet, take it through Serialize and the run-length coder, and compare the result
 * with literal bytes or decode it back. A record is a 12-byte header followed by a body whose
 * first four bytes hold its own length L, so L is at least 4 and the whole is 12 + L bytes. The
 * last tests cover the packing of floats into two or three bytes. No state is shared between
 * tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Network/NetworkTestSupport.h"
#include "Network/Packet.h"
#include "Network/PacketBody.h"
#include "Network/PacketMessage.h"
#include "Network/PacketRouter.h"
#include "System/Event/MessageIds.h"

namespace {

using Coded = std::vector<uint8_t>;

// Yields the four-byte length followed by count and value pairs, or an empty vector when the coded
// form would pass 1024 bytes.
Coded Encode(const std::vector<uint8_t>& bytes) {
    return PacketRouter::RunLengthEncode(bytes);
}

// Copies the first four bytes in the machine's own byte order, so the vector must hold at least
// four. The expected values assume a little-endian machine.
uint32_t CodedLength(const Coded& coded) {
    uint32_t length = 0;
    std::memcpy(&length, coded.data(), sizeof(length));
    return length;
}

// Byte 1023 is the last of the body, so finding it in the clone shows that the full array was
// copied and not just the L bytes in use. The data size is the 12-byte header plus 1024 body
// bytes, 1036, and differing data pointers show that the clone has storage of its own.
TEST(PacketMessage, ACloneCarriesItsIdAndTheWholePacket) {
    Packet packet{};
    packet.type = 47;
    packet.body[1023] = 9;
    PacketMessage carried(packet);
    carried.SetId(MSG_NET_STATE);
    const std::unique_ptr<Message> copy = carried.Clone();
    EXPECT_EQ(MSG_NET_STATE, copy->GetId());
    EXPECT_EQ(typeid(carried), typeid(*copy));
    EXPECT_EQ(1036u, copy->GetDataSize());
    EXPECT_NE(carried.GetData(), copy->GetData());
    EXPECT_EQ(9, static_cast<PacketMessage&>(*copy).packet.body[1023]);
}

// The length counts itself: 4 bytes plus one pair gives 6.
TEST(RunLength, SixteenEqualBytesCodeToOnePair) {
    const Coded coded = Encode(std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ((Coded{6, 0, 0, 0, 16, 0xAB}), coded);
}

// A count is a single byte, so 300 equal bytes split into runs of 255 and 45, and the coded length
// is 4 + 2 * 2 = 8.
TEST(RunLength, ARunStopsAt255Bytes) {
    const Coded coded = Encode(std::vector<uint8_t>(300, 7));
    EXPECT_EQ((Coded{8, 0, 0, 0, 255, 7, 45, 7}), coded);
}

// Bytes that don't repeat double in size, since each needs its own count: 4 + 3 * 2 = 10.
TEST(RunLength, ThreeDifferentBytesCodeToTenBytes) {
    const Coded coded = Encode({'a', 'b', 'c'});
    EXPECT_EQ((Coded{10, 0, 0, 0, 1, 'a', 1, 'b', 1, 'c'}), coded);
}

// The 16 serialised bytes are four little-endian fields: 0, 0x1E, 2 and L = 4. They form seven
// runs, so the coded form is 4 + 7 * 2 = 18 bytes.
TEST(RunLength, APingRequestCodesToEighteenBytes) {
    const Coded coded = PacketRouter::EncodePacket(BuildPacket(PKT_PING, 2));
    const Coded expected = {0x12, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x1E, 0x03,
                            0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x04, 0x03, 0x00};
    EXPECT_EQ(expected, coded);
    EXPECT_EQ(18u, CodedLength(coded));
}

// L is 54 here and the record 12 + 54 = 66 bytes. This works on the coder alone, without the
// packet checks of DecodeDatagram.
TEST(RunLength, DecodingGivesBackTheSerialisedForm) {
    StateBody state;
    state.kind = 1;
    state.index = 4;
    state.position = {10.0f, -20.5f, 300.25f};
    state.animation = "Nothing";
    const Packet packet = *BuildStatePacket(-1, state);
    EXPECT_EQ(54u, packet.GetBodyLength());
    const std::vector<uint8_t> serialised = Packet::Serialize(packet);
    EXPECT_EQ(66u, serialised.size());
    EXPECT_EQ(serialised, PacketRouter::RunLengthDecode(PacketRouter::RunLengthEncode(serialised)));
}

TEST(RunLength, APacketLongerThan127BytesArrivesWhole) {
    const std::string chat =
        "A long chat line of more than one hundred and twenty-seven bytes, which a short buffer "
        "or a signed length would cut or lose on its way.";
    // The 16 are the header and the length field in front of the text. The assertion keeps the
    // test meaningful if someone shortens the line.
    ASSERT_GT(chat.size() + 16, 127u);
    const Packet packet = *BuildTextPacket(PKT_CHAT, 1, chat);
    const std::unique_ptr<Packet> decoded = PacketRouter::DecodeDatagram(PacketRouter::EncodePacket(packet));
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(Bytes(packet), Bytes(*decoded));
}

// Alternating 0 and 1 leaves no run longer than one byte, so 510 bytes cost 4 + 510 * 2 = 1024,
// and one more would need 1026.
TEST(RunLength, TheCoderNeverWritesPast1024Bytes) {
    std::vector<uint8_t> alternating(510);
    for (size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = static_cast<uint8_t>(i % 2);
    }
    EXPECT_EQ(1024u, Encode(alternating).size());  // 510 pairs fit exactly
    alternating.push_back(0);
    EXPECT_TRUE(Encode(alternating).empty());  // one pair more is refused, never cut
}

// The plain packet can be built, but its 1000 alternating letters alone need 2000 bytes of pairs,
// so only the coding step can refuse it.
TEST(RunLength, APacketWhoseCodedFormWouldNotFitIsRefused) {
    std::string text(1000, 'a');
    for (size_t i = 0; i < text.size(); i += 2) {
        text[i] = 'b';
    }
    const Packet packet = *BuildTextPacket(PKT_CHAT_RELAY, 0, text);
    EXPECT_TRUE(PacketRouter::EncodePacket(packet).empty());
}

// 0 and 3 lie just outside the lower limit of 4, and 1025 just past the upper one of 1024. With
// 0xFFFFFFFF, 12 + L wraps round to 11 in 32 bits, so L must be checked before it is added to
// anything.
TEST(RunLength, APacketWithABadBodyLengthIsNotEncoded) {
    Packet packet = BuildPacket(PKT_PING, 0);
    for (const uint32_t length : {0u, 3u, 1025u, 0xFFFFFFFFu}) {
        packet.SetBodyLength(length);
        EXPECT_TRUE(PacketRouter::EncodePacket(packet).empty()) << length;
    }
}

// The text names the variant in the message of a failed expectation.
struct MalformedDatagram {
    const char* what;
    Coded bytes;
};

// A ping as its 18 coded bytes, then variants that must not decode.
Coded Ping() {
    return PacketRouter::EncodePacket(BuildPacket(PKT_PING, 2));
}

// Overwrites only the length field and leaves the pairs alone. The argument needs at least four
// bytes.
Coded WithLength(Coded coded, uint32_t length) {
    std::memcpy(coded.data(), &length, sizeof(length));
    return coded;
}

// Each entry is meant to break one rule, with the coded length kept plausible where that is not
// the rule tested. Five runs of 255 expand to 1275 bytes, past 1036. Making the first count 5
// shifts the fields by one byte, so L reads as 1024 while only 17 bytes were decoded. In the entry
// for L = 1025, the bytes 1, 4, 0, 0 after the twelve zeros read as 0x0401.
std::vector<MalformedDatagram> MalformedDatagrams() {
    Coded fivePairsOf255 = {14, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        fivePairsOf255.push_back(255);
        fivePairsOf255.push_back(0);
    }
    Coded wrongTotal = Ping();
    wrongTotal[4] = 5;  // the first run claims 5 zero bytes of kind: 12 + L no longer matches
    Coded lengthBelow4 = Ping();
    lengthBelow4[15] = 2;                                           // the run that writes L's low byte: 4 becomes 2
    Coded lengthAbove1024 = {0, 0, 0, 0, 12, 0, 1, 1, 1, 4, 2, 0};  // a header, then L = 1025
    lengthAbove1024 = WithLength(lengthAbove1024, static_cast<uint32_t>(lengthAbove1024.size()));
    return {
        {"shorter than its length field", {4, 0}},
        {"no pairs at all", {4, 0, 0, 0}},
        {"an odd coded length", WithLength(Ping(), 17)},
        {"a coded length below 4", WithLength(Ping(), 2)},
        {"a coded length beyond what arrived", WithLength(Ping(), 20)},
        {"an expansion past 1036 bytes", fivePairsOf255},
        {"a decoded length that is not 12 + L", wrongTotal},
        {"L below 4", lengthBelow4},
        {"L above 1024", lengthAbove1024},
        {"a header without a body", WithLength({0, 0, 0, 0, 12, 0}, 6)},
    };
}

TEST(RunLength, MalformedDatagramsDecodeToNoPacket) {
    for (const MalformedDatagram& datagram : MalformedDatagrams()) {
        EXPECT_EQ(nullptr, PacketRouter::DecodeDatagram(datagram.bytes)) << datagram.what;
    }
    // The untouched ping must still decode, or the refusals above would prove nothing.
    EXPECT_NE(nullptr, PacketRouter::DecodeDatagram(Ping()));
}

// The length still says 18, so the added pair is ignored. Were it read, the record would grow from
// 16 to 216 bytes and no longer match 12 + L.
TEST(RunLength, PairsBeyondTheCodedLengthAreNotRead) {
    Coded coded = Ping();
    coded.push_back(200);
    coded.push_back(9);
    const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(coded);
    ASSERT_NE(nullptr, packet);
    EXPECT_EQ(PKT_PING, packet->type);
}

TEST(RunLength, RandomDatagramsNeverDecodeOutsideTheirBytes) {
    // A fixed seed gives the same datagrams in every run, so a failure can be repeated.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int round = 0; round < 3000; ++round) {
        // Sizes are multiples of 5 from 0 to 1095, so empty datagrams and ones beyond 1024 bytes
        // both can occur.
        Coded datagram(next() * 5 % 1100);
        for (uint8_t& byte : datagram) {
            byte = static_cast<uint8_t>(next());
        }
        if (datagram.size() >= 4 && round % 2 == 0) {
            // Clearing the lowest bit makes the length even, as whole pairs need: 15 bytes give
            // 14. Without this, random lengths would nearly always be refused before a pair is
            // expanded.
            const uint32_t length = static_cast<uint32_t>(datagram.size() & ~1u);
            std::memcpy(datagram.data(), &length, sizeof(length));  // a plausible coded length
        }
        const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(datagram);
        if (packet != nullptr) {
            EXPECT_TRUE(packet->HasValidBodyLength());
        }
    }
}

// The fields are 0, the type 9, the sender 3, then L = 8 for the length field and one value. The
// value -7 is stored in two's complement as F9 FF FF FF.
TEST(PacketRecord, SerialisingGivesTheFirst12PlusLBytes) {
    const Packet packet = BuildValuePacket(PKT_MOUSE_X, 3, -7);
    const std::vector<uint8_t> bytes = Packet::Serialize(packet);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(expected, bytes);
}

// The good form has 20 bytes. One byte less, one more, a bare header and 2000 zero bytes, whose L
// is 0, must each give null.
TEST(PacketRecord, DeserialisingTakesOnlyExactForms) {
    const std::vector<uint8_t> good = Packet::Serialize(BuildValuePacket(PKT_MOUSE_Y, 1, 5));
    ASSERT_NE(nullptr, Packet::Deserialize(good));
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 12);
    std::vector<uint8_t> huge(2000, 0);
    for (const std::vector<uint8_t>& bad : {shorter, longer, headerOnly, huge}) {
        EXPECT_EQ(nullptr, Packet::Deserialize(bad)) << bad.size();
    }
}

TEST(PacketRecord, ACloneCopiesTheHeaderAndTheFirstLBodyBytes) {
    Packet packet = BuildTextPacket(PKT_CHAT, 4, "hello").value();
    packet.body[100] = 0x55;  // past L: not part of the packet
    const std::unique_ptr<Packet> copy = Packet::Clone(packet);
    EXPECT_EQ(Bytes(packet), Bytes(*copy));
    EXPECT_EQ(0, copy->body[100]);
}

// The clone keeps the bad length as it stands but must not use it as a copy size. Serialize
// likewise stops at MAX_SIZE.
TEST(PacketRecord, ACloneOfABadLengthStaysInsideTheBody) {
    Packet packet = BuildPacket(PKT_PING, 0);
    packet.SetBodyLength(0xFFFFFFFFu);
    const std::unique_ptr<Packet> copy = Packet::Clone(packet);
    EXPECT_EQ(0xFFFFFFFFu, copy->GetBodyLength());
    EXPECT_EQ(Packet::MAX_SIZE, Packet::Serialize(packet).size());
}

// 1.0f is 0x3F800000. The packed bytes are its top 16 or 24 bits, lowest byte first, so nothing is
// lost for this value.
TEST(FloatPacking, OnePacksToItsUpperBytes) {
    uint8_t two[2];
    uint8_t three[3];
    PackFloat16(1.0f, two);
    PackFloat24(1.0f, three);
    EXPECT_EQ(0x80, two[0]);
    EXPECT_EQ(0x3F, two[1]);
    EXPECT_EQ(0x00, three[0]);
    EXPECT_EQ(0x80, three[1]);
    EXPECT_EQ(0x3F, three[2]);
    EXPECT_EQ(1.0f, UnpackFloat16(two));
    EXPECT_EQ(1.0f, UnpackFloat24(three));
}

// Packing adds the highest dropped bit to the bits it keeps: 0x3F808000 has bit 15 set, so its
// upper half 0x3F80 becomes 0x3F81.
TEST(FloatPacking, TheHighestBitLeftOutRoundsUp) {
    struct Case {
        uint32_t bits;
        uint16_t packed16;
        uint32_t packed24;
    };
    const Case cases[] = {
        {0x3F808000u, 0x3F81, 0x3F8080},  // bit 15 set
        {0x3F807FFFu, 0x3F80, 0x3F8080},  // bit 15 clear, bit 7 set
        {0x3F800040u, 0x3F80, 0x3F8000},  // neither
        {0xFFFFFF80u, 0x0000, 0x000000},  // the carry out of the top is lost
    };
    for (const Case& c : cases) {
        // The last pattern is a NaN, which never compares equal to itself, so the test looks at
        // the packed bits and not at unpacked floats.
        const float value = std::bit_cast<float>(c.bits);
        uint8_t two[2];
        uint8_t three[3];
        PackFloat16(value, two);
        PackFloat24(value, three);
        EXPECT_EQ(c.packed16, two[0] | (two[1] << 8)) << std::hex << c.bits;
        EXPECT_EQ(c.packed24, static_cast<uint32_t>(three[0] | (three[1] << 8) | (three[2] << 16)))
            << std::hex << c.bits;
    }
}

// The dropped low bits come back as zero: 49 40 gives 0x4049 shifted up by 16, and 12 49 40 gives
// 0x404912 shifted up by 8.
TEST(FloatPacking, UnpackingLeavesTheLowBitsZero) {
    const uint8_t two[2] = {0x49, 0x40};
    const uint8_t three[3] = {0x12, 0x49, 0x40};
    EXPECT_EQ(0x40490000u, std::bit_cast<uint32_t>(UnpackFloat16(two)));
    EXPECT_EQ(0x40491200u, std::bit_cast<uint32_t>(UnpackFloat24(three)));
}

}  // namespace
