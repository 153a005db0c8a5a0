/*
 * Codes a packet's serialised bytes as runs for sending and expands a received datagram back into
 * a packet. Encoding checks L, then writes pairs behind a length field that is filled in last.
 * Decoding checks that field against what arrived before expanding, and leaves the check of the
 * packet's own form to Packet::Deserialize.
 */
#include "Network/PacketRouter.h"

#include <cstring>

namespace {

constexpr size_t LENGTH_FIELD_SIZE = 4;
// The largest count one byte holds; 300 equal bytes become runs of 255 and 45, 8 coded bytes in
// all.
constexpr size_t MAX_RUN = 255;

}  // namespace

std::vector<uint8_t> PacketRouter::RunLengthEncode(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> coded;
    RunLengthEncodeInto(bytes, coded);
    return coded;
}

bool PacketRouter::RunLengthEncodeInto(std::span<const uint8_t> bytes, std::vector<uint8_t>& coded) {
    // Coded in a buffer of the coder's size, then copied once: the flush codes thousands a tick.
    uint8_t output[MAX_CODED_SIZE];
    size_t length = LENGTH_FIELD_SIZE;
    for (size_t position = 0; position < bytes.size();) {
        const uint8_t value = bytes[position];
        size_t run = 1;
        while (position + run < bytes.size() && run < MAX_RUN && bytes[position + run] == value) {
            ++run;
        }
        // The buffer has room for 510 pairs, so bytes with few repeats can fail although the
        // packet itself is valid.
        if (length + 2 > MAX_CODED_SIZE) {
            coded.clear();
            return false;
        }
        output[length++] = static_cast<uint8_t>(run);
        output[length++] = value;
        position += run;
    }
    const uint32_t total = static_cast<uint32_t>(length);
    std::memcpy(output, &total, sizeof(total));
    coded.assign(output, output + length);
    return true;
}

std::vector<uint8_t> PacketRouter::RunLengthDecode(std::span<const uint8_t> datagram) {
    if (datagram.size() < LENGTH_FIELD_SIZE) {
        return {};
    }
    uint32_t total = 0;
    std::memcpy(&total, datagram.data(), sizeof(total));
    // The total counts its own 4 bytes and whole pairs, so it must be even. Bytes that arrived
    // beyond it are ignored.
    if (total < LENGTH_FIELD_SIZE || total % 2 != 0 || total > datagram.size()) {
        return {};
    }
    std::vector<uint8_t> decoded;
    decoded.reserve(MAX_DATAGRAM_SIZE);
    for (size_t offset = LENGTH_FIELD_SIZE; offset + 1 < total; offset += 2) {
        const size_t count = datagram[offset];
        // Checked before each insert, so the result never outgrows the reserved size.
        if (decoded.size() + count > MAX_DATAGRAM_SIZE) {
            return {};
        }
        decoded.insert(decoded.end(), count, datagram[offset + 1]);
    }
    return decoded;
}

std::vector<uint8_t> PacketRouter::EncodePacket(const Packet& packet) {
    std::vector<uint8_t> coded;
    EncodePacketInto(packet, coded);
    return coded;
}

bool PacketRouter::EncodePacketInto(const Packet& packet, std::vector<uint8_t>& coded) {
    // Must come first, as L sets the length of the span below.
    if (!packet.HasValidBodyLength()) {
        coded.clear();
        return false;
    }
    // The serialised form is the record's own first 12 + L bytes.
    const std::span<const uint8_t> serialised(reinterpret_cast<const uint8_t*>(&packet),
                                              Packet::HEADER_SIZE + packet.GetBodyLength());
    return RunLengthEncodeInto(serialised, coded);
}

std::unique_ptr<Packet> PacketRouter::DecodeDatagram(std::span<const uint8_t> datagram) {
    const std::vector<uint8_t> decoded = RunLengthDecode(datagram);
    if (decoded.empty()) {
        return nullptr;
    }
    return Packet::Deserialize(decoded);
}
