#include "Network/Packet.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The serialised form is the record's own bytes, and the wire is little-endian.
static_assert(std::endian::native == std::endian::little, "the packet record is laid out little-endian");

namespace {

// L as the copy routines use it: never more than the body holds, never less than its own word.
size_t HeldBodyLength(const Packet& packet) {
    return std::clamp<uint32_t>(packet.GetBodyLength(), Packet::MIN_BODY_LENGTH, Packet::BODY_SIZE);
}

}  // namespace

uint32_t Packet::GetBodyLength() const {
    uint32_t length = 0;
    std::memcpy(&length, body, sizeof(length));
    return length;
}

void Packet::SetBodyLength(uint32_t length) {
    std::memcpy(body, &length, sizeof(length));
}

bool Packet::HasValidBodyLength() const {
    const uint32_t length = GetBodyLength();
    return length >= MIN_BODY_LENGTH && length <= static_cast<uint32_t>(BODY_SIZE);
}

std::vector<uint8_t> Packet::Serialize(const Packet& packet) {
    const size_t size = HEADER_SIZE + HeldBodyLength(packet);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&packet);
    return std::vector<uint8_t>(bytes, bytes + size);
}

std::unique_ptr<Packet> Packet::Deserialize(std::span<const uint8_t> bytes) {
    if (bytes.size() < HEADER_SIZE + MIN_BODY_LENGTH || bytes.size() > MAX_SIZE) {
        return nullptr;
    }
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + HEADER_SIZE, sizeof(length));
    if (length < MIN_BODY_LENGTH || length > static_cast<uint32_t>(BODY_SIZE) || bytes.size() != HEADER_SIZE + length) {
        return nullptr;
    }
    auto packet = std::make_unique<Packet>();  // value-initialised: the unused body stays zero
    std::memcpy(packet.get(), bytes.data(), bytes.size());
    return packet;
}

std::unique_ptr<Packet> Packet::Clone(const Packet& packet) {
    auto copy = std::make_unique<Packet>();
    std::memcpy(copy.get(), &packet, HEADER_SIZE + HeldBodyLength(packet));
    return copy;
}
