#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Network/Packet.h"

// The base of the server's and the client's routers, and the run-length codec that turns a
// serialised packet into a datagram and back. The codec reads no member of a router.
class PacketRouter {
public:
    // The coder's output buffer: no datagram the system sends is longer.
    static constexpr size_t MAX_CODED_SIZE = 1024;
    // The longest datagram a receiver takes, and the longest decoded packet.
    static constexpr size_t MAX_DATAGRAM_SIZE = 1036;

    virtual ~PacketRouter() = default;
    // Handles the packets received since the last call.
    virtual void ProcessIncoming() = 0;
    // Frees the packets waiting to be handled.
    virtual void Clear() = 0;
    // Sends the packets waiting to go out.
    virtual void FlushOutgoing() = 0;

    // The datagram for the bytes: a u32 total coded length, then (count, value) pairs of runs of
    // at most 255 equal bytes. Empty when it would not fit MAX_CODED_SIZE bytes.
    static std::vector<uint8_t> RunLengthEncode(std::span<const uint8_t> bytes);
    // The bytes a datagram codes. Empty when the coded length is odd, below 4 or beyond what
    // arrived, or when the expansion would pass MAX_DATAGRAM_SIZE bytes.
    static std::vector<uint8_t> RunLengthDecode(std::span<const uint8_t> datagram);

    // The same into the caller's buffer, replacing what it held; false, leaving it empty, when
    // the coded form would not fit.
    static bool RunLengthEncodeInto(std::span<const uint8_t> bytes, std::vector<uint8_t>& coded);

    // The send path's coding: serialise, then run-length encode. Empty when the packet's L is
    // outside 4 to 1024 or its coded form would not fit.
    static std::vector<uint8_t> EncodePacket(const Packet& packet);
    // The same into the caller's buffer; false, leaving it empty, when EncodePacket would give
    // nothing.
    static bool EncodePacketInto(const Packet& packet, std::vector<uint8_t>& coded);
    // The receive path's decoding: run-length decode, then deserialise. Null for a datagram that
    // does not decode to exactly one well-formed packet.
    static std::unique_ptr<Packet> DecodeDatagram(std::span<const uint8_t> datagram);
};
