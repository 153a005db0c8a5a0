/*
 * Stores datagrams grouped by destination, each destination's bytes in one buffer with a list of
 * end offsets beside it. Opening a destination gives the position that appends and reads then use.
 * Clearing empties the entries in use but leaves them in place, so the next round fills the same
 * ones again.
 */
#include "Platform/Net/DatagramBatch.h"

namespace Platform {

namespace {

// Where a datagram begins: where the one before it ends.
size_t BeginOf(const std::vector<size_t>& ends, size_t datagram) {
    // With ends 100 and 250, datagram 1 begins at 100, and position 2, one past the last, gives
    // 250, the end of the list.
    return datagram == 0 ? 0 : ends[datagram - 1];
}

}  // namespace

void DatagramBatch::Clear() {
    for (size_t i = 0; i < used; ++i) {
        destinations[i].bytes.clear();
        destinations[i].ends.clear();
    }
    used = 0;
}

size_t DatagramBatch::AddDestination(const SocketAddress& address) {
    if (used == destinations.size()) {
        destinations.emplace_back();
    }
    // An entry used before was emptied by Clear, so just its address is replaced.
    destinations[used].address = address;
    return used++;
}

void DatagramBatch::Append(size_t destination, std::span<const uint8_t> datagram) {
    if (destination >= used || datagram.empty()) {
        return;
    }
    Destination& list = destinations[destination];
    list.bytes.insert(list.bytes.end(), datagram.begin(), datagram.end());
    list.ends.push_back(list.bytes.size());
}

std::span<const uint8_t> DatagramBatch::GetDatagram(size_t destination, size_t datagram) const {
    return GetDatagrams(destination, datagram, datagram + 1);
}

std::span<const uint8_t> DatagramBatch::GetDatagrams(size_t destination, size_t first, size_t last) const {
    const Destination& list = destinations[destination];
    const size_t begin = BeginOf(list.ends, first);
    return std::span<const uint8_t>(list.bytes.data() + begin, BeginOf(list.ends, last) - begin);
}

size_t DatagramBatch::GetTotalDatagramCount() const {
    size_t count = 0;
    for (size_t i = 0; i < used; ++i) {
        count += destinations[i].ends.size();
    }
    return count;
}

}  // namespace Platform
