#include "Network/PacketRouter.h"

#include <cstring>

namespace {

constexpr size_t LENGTH_FIELD_SIZE = 4;
constexpr size_t MAX_RUN = 255;

}  // namespace

std::vector<uint8_t> PacketRouter::RunLengthEncode(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> coded(LENGTH_FIELD_SIZE, 0);
    size_t position = 0;
    while (position < bytes.size()) {
        const uint8_t value = bytes[position];
        size_t run = 1;
        while (position + run < bytes.size() && run < MAX_RUN && bytes[position + run] == value) {
            ++run;
        }
        if (coded.size() + 2 > MAX_CODED_SIZE) {
            return {};
        }
        coded.push_back(static_cast<uint8_t>(run));
        coded.push_back(value);
        position += run;
    }
    const uint32_t total = static_cast<uint32_t>(coded.size());
    std::memcpy(coded.data(), &total, sizeof(total));
    return coded;
}

std::vector<uint8_t> PacketRouter::RunLengthDecode(std::span<const uint8_t> datagram) {
    if (datagram.size() < LENGTH_FIELD_SIZE) {
        return {};
    }
    uint32_t total = 0;
    std::memcpy(&total, datagram.data(), sizeof(total));
    if (total < LENGTH_FIELD_SIZE || total % 2 != 0 || total > datagram.size()) {
        return {};
    }
    std::vector<uint8_t> decoded;
    decoded.reserve(MAX_DATAGRAM_SIZE);
    for (size_t offset = LENGTH_FIELD_SIZE; offset + 1 < total; offset += 2) {
        const size_t count = datagram[offset];
        if (decoded.size() + count > MAX_DATAGRAM_SIZE) {
            return {};
        }
        decoded.insert(decoded.end(), count, datagram[offset + 1]);
    }
    return decoded;
}

std::vector<uint8_t> PacketRouter::EncodePacket(const Packet& packet) {
    if (!packet.HasValidBodyLength()) {
        return {};
    }
    const std::vector<uint8_t> serialised = Packet::Serialize(packet);
    return RunLengthEncode(serialised);
}

std::unique_ptr<Packet> PacketRouter::DecodeDatagram(std::span<const uint8_t> datagram) {
    const std::vector<uint8_t> decoded = RunLengthDecode(datagram);
    if (decoded.empty()) {
        return nullptr;
    }
    return Packet::Deserialize(decoded);
}
