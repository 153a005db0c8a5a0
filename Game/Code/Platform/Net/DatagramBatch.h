#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Net/Net.h"

namespace Platform {

// The datagrams of one send, grouped by destination. Each destination's datagrams lie end to end
// in one buffer, in the order they were appended, which is the order they leave in. Clearing
// keeps the storage, so a batch filled every tick allocates only while it grows. Destinations
// are opened by one thread; appends to different destinations may then come from different
// threads at once.
class DatagramBatch {
public:
    // Forgets every destination and datagram.
    void Clear();
    // Opens the list of a destination; gives its position, by which datagrams are appended.
    size_t AddDestination(const SocketAddress& address);
    // Appends a copy of the bytes to the destination's list; an empty datagram or a destination
    // that was not opened is ignored.
    void Append(size_t destination, std::span<const uint8_t> datagram);

    size_t GetDestinationCount() const { return used; }
    const SocketAddress& GetAddress(size_t destination) const { return destinations[destination].address; }
    // The number of datagrams of a destination, and each one's bytes.
    size_t GetDatagramCount(size_t destination) const { return destinations[destination].ends.size(); }
    std::span<const uint8_t> GetDatagram(size_t destination, size_t datagram) const;
    // The bytes of the datagrams first to last - 1 of a destination, which lie end to end.
    std::span<const uint8_t> GetDatagrams(size_t destination, size_t first, size_t last) const;
    // Every datagram of every destination.
    size_t GetTotalDatagramCount() const;

private:
    struct Destination {
        SocketAddress address;
        std::vector<uint8_t> bytes;
        // Where each datagram ends in bytes.
        std::vector<size_t> ends;
    };

    std::vector<Destination> destinations;
    size_t used = 0;
};

}  // namespace Platform
