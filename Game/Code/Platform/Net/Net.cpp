/*
 * Carries UDP over system calls: building, testing and printing IPv4 addresses, finding the host's
 * own one, and running one datagram socket. Addresses stay in network byte order, and ports are
 * swapped only where they enter or leave in host order. If Open gets UDP_GRO, ReceiveFrom goes
 * through a CoalescedRead, which ReadCoalesced refills once it is used up and TakeCoalesced splits
 * back into datagrams; otherwise ReceiveMessage fills the caller's buffer directly. Sends use only
 * the handle, while receives change that shared read, which is why they belong to one thread.
 */
#include "Platform/Net/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifndef UDP_GRO
// Lets the code build with headers that lack the name. A kernel that does not know the option
// refuses it in Open, and receives then take the plain path.
#define UDP_GRO 104
#endif

namespace Platform {

namespace {

// Port and address are copied unswapped, since both forms hold network byte order. The family is
// set here, so the one in the argument does not count.
sockaddr_in ToSystem(const SocketAddress& address) {
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_port = address.port;
    native.sin_addr.s_addr = address.address;
    return native;
}

SocketAddress FromSystem(const sockaddr_in& native) {
    SocketAddress address;
    address.family = ADDRESS_FAMILY_INET;
    address.port = native.sin_port;
    address.address = native.sin_addr.s_addr;
    return address;
}

// Joining and leaving both build their request here, so a leave given the same two addresses names
// the same membership as the join.
ip_mreq MembershipRequest(const SocketAddress& group, const SocketAddress& interfaceAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = group.address;
    request.imr_interface.s_addr = interfaceAddress.address;
    return request;
}

// Takes the next waiting datagram into the buffer without waiting, with its sender and the
// control data the kernel adds (none without room for it); the message keeps the flags and the
// control data. recvmsg rather than recvfrom: a datagram longer than the buffer comes back cut
// and without an error, and only the message flags tell.
ReceiveResult ReceiveMessage(int handle, void* buffer, size_t capacity, void* control, size_t controlSize,
                             SocketAddress& sender, msghdr& message) {
    ReceiveResult result;
    sockaddr_in native{};
    iovec part{buffer, capacity};
    // Starts from an empty message, so nothing the caller left in it reaches the kernel.
    message = msghdr{};
    message.msg_name = &native;
    message.msg_namelen = sizeof(native);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlSize;
    // MSG_DONTWAIT keeps this one call from waiting even if the socket itself is in blocking mode.
    const ssize_t received = recvmsg(handle, &message, MSG_DONTWAIT);
    // The name and the parts were this call's own.
    message.msg_name = nullptr;
    message.msg_iov = nullptr;
    if (received < 0) {
        result.errorCode = errno;
        result.status =
            (errno == EAGAIN || errno == EWOULDBLOCK) ? ReceiveStatus::NOTHING_PENDING : ReceiveStatus::FAILED;
        return result;
    }
    // Reached only on success: after a failed or empty read the caller's sender is unchanged.
    sender = FromSystem(native);
    result.length = static_cast<size_t>(received);
    // The length is what was stored, not the datagram's full size, because MSG_TRUNC is not among
    // the flags passed in. It therefore stays within the capacity.
    result.status = (message.msg_flags & MSG_TRUNC) != 0 ? ReceiveStatus::TRUNCATED : ReceiveStatus::DATAGRAM;
    return result;
}

// A coalesced read holds at most 64 datagrams of at most 64 KiB together; the room to spare
// only guards against a kernel that merges more.
constexpr size_t COALESCED_READ_SIZE = 128 * 1024;

}  // namespace

// One read with a cursor: the bytes from next up to length are still to be handed out. A read of
// 2500 bytes with a segment size of 1000 gives datagrams at 0, 1000 and 2000, the last of 500
// bytes.
struct UdpSocket::CoalescedRead {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(COALESCED_READ_SIZE);
    SocketAddress sender;
    // The bytes read, the size of each datagram in them (the last may be shorter) and where the
    // next one starts.
    size_t length = 0;
    size_t segmentSize = 0;
    size_t next = 0;
    // The read was cut: the datagram that ends at length is not whole.
    bool cut = false;

    // Also false right after an empty datagram was read, so ReceiveFrom must not use it to judge
    // whether a read succeeded.
    bool HasMore() const { return next < length; }
};

bool ParseSocketAddress(const std::string& dotted, uint16_t port, SocketAddress& address) {
    in_addr parsed{};
    // inet_pton takes only the full four-part form, so host names and short forms such as "127.1"
    // fail, and the output is then left as it was.
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) {
        return false;
    }
    address = SocketAddress{};
    address.port = htons(port);
    address.address = parsed.s_addr;
    return true;
}

SocketAddress AnyAddress(uint16_t port) {
    SocketAddress address;
    address.port = htons(port);
    address.address = htonl(INADDR_ANY);
    return address;
}

uint16_t GetPort(const SocketAddress& address) {
    return ntohs(address.port);
}

std::string FormatAddress(const SocketAddress& address) {
    in_addr native{};
    native.s_addr = address.address;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &native, text, sizeof(text)) == nullptr) {
        return std::string();
    }
    return text;
}

// Compares the two fields rather than the whole record, so family and padding bytes make no
// difference.
bool SameEndpoint(const SocketAddress& a, const SocketAddress& b) {
    return a.address == b.address && a.port == b.port;
}

bool IsAnyAddress(const SocketAddress& address) {
    return address.address == htonl(INADDR_ANY);
}

bool IsMulticastAddress(const SocketAddress& address) {
    return IN_MULTICAST(ntohl(address.address));
}

bool IsLoopbackAddress(const SocketAddress& address) {
    return (ntohl(address.address) >> 24) == IN_LOOPBACKNET;
}

std::string ResolveOwnAddress() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return ResolveHostNameAddress();
    }
    std::string text;
    for (const ifaddrs* entry = interfaces; entry != nullptr && text.empty(); entry = entry->ifa_next) {
        const bool up = (entry->ifa_flags & IFF_UP) != 0;
        const bool loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !up || loopback) {
            continue;
        }
        const SocketAddress address = FromSystem(*reinterpret_cast<const sockaddr_in*>(entry->ifa_addr));
        // Tests the address as well as the flags, because a 127.x.x.x address can also be assigned
        // to an interface not marked as loopback.
        if (!IsLoopbackAddress(address) && !IsAnyAddress(address)) {
            text = FormatAddress(address);
        }
    }
    freeifaddrs(interfaces);
    return text.empty() ? ResolveHostNameAddress() : text;
}

std::string ResolveHostNameAddress() {
    // The last byte is kept out of the call and stays zero, so the name is terminated even if
    // gethostname cuts it.
    char hostName[1025] = {};
    if (gethostname(hostName, sizeof(hostName) - 1) != 0) {
        return std::string();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from repeating each address for every type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::string();
    }
    std::string text;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            text = FormatAddress(FromSystem(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr)));
            break;
        }
    }
    freeaddrinfo(found);
    return text;
}

// Must be read straight after the failure, before another call overwrites errno.
int LastNetError() {
    return errno;
}

int WouldBlockError() {
    return EWOULDBLOCK;
}

UdpSocket::UdpSocket() = default;

UdpSocket::~UdpSocket() {
    Close();
}

bool UdpSocket::Open() {
    // Besides releasing the old handle, this drops datagrams left from an earlier coalesced read,
    // which would otherwise appear to come from the new socket.
    Close();
    handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        return false;
    }
    const int on = 1;
    // A refusal is no failure of Open: the null pointer is what selects the plain receive path.
    // Once the option is on the buffer has to exist, or a merged run would reach the caller as one
    // long datagram.
    if (setsockopt(handle, SOL_UDP, UDP_GRO, &on, sizeof(on)) == 0) {
        coalesced = std::make_unique<CoalescedRead>();
    }
    return true;
}

void UdpSocket::Close() {
    if (handle >= 0) {
        close(handle);
        // Marks the socket closed, so a second Close cannot close a descriptor number the system
        // has since given to something else.
        handle = -1;
    }
    coalesced.reset();
}

bool UdpSocket::SetNonBlocking(bool nonBlocking) {
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    // Changes only the one bit, keeping the other status flags read above.
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(handle, F_SETFL, wanted) == 0;
}

bool UdpSocket::SetReceiveBufferSize(int bytes) {
    return setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0;
}

int UdpSocket::GetReceiveBufferSize() const {
    int bytes = 0;
    socklen_t length = sizeof(bytes);
    if (getsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) {
        return 0;
    }
    return bytes;
}

bool UdpSocket::SetReuseAddress(bool reuse) {
    const int value = reuse ? 1 : 0;
    return setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)) == 0;
}

bool UdpSocket::Bind(const SocketAddress& address) {
    const sockaddr_in native = ToSystem(address);
    return bind(handle, reinterpret_cast<const sockaddr*>(&native), sizeof(native)) == 0;
}

bool UdpSocket::GetLocalAddress(SocketAddress& address) const {
    sockaddr_in native{};
    socklen_t length = sizeof(native);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&native), &length) != 0 || native.sin_family != AF_INET) {
        return false;
    }
    address = FromSystem(native);
    return true;
}

bool UdpSocket::JoinMulticastGroup(const SocketAddress& group, const SocketAddress& interfaceAddress) {
    // This refusal makes no system call, so LastNetError does not describe it.
    if (!IsMulticastAddress(group)) {
        return false;
    }
    const ip_mreq request = MembershipRequest(group, interfaceAddress);
    return setsockopt(handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) == 0;
}

bool UdpSocket::LeaveMulticastGroup(const SocketAddress& group, const SocketAddress& interfaceAddress) {
    if (!IsMulticastAddress(group)) {
        return false;
    }
    const ip_mreq request = MembershipRequest(group, interfaceAddress);
    return setsockopt(handle, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request)) == 0;
}

bool UdpSocket::SetMulticastTimeToLive(uint8_t timeToLive) {
    const unsigned char value = timeToLive;
    return setsockopt(handle, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value)) == 0;
}

bool UdpSocket::SetMulticastInterface(const SocketAddress& interfaceAddress) {
    in_addr native{};
    native.s_addr = interfaceAddress.address;
    return setsockopt(handle, IPPROTO_IP, IP_MULTICAST_IF, &native, sizeof(native)) == 0;
}

bool UdpSocket::SetChecksumOff(bool off) {
    const int value = off ? 1 : 0;
    return setsockopt(handle, SOL_SOCKET, SO_NO_CHECK, &value, sizeof(value)) == 0;
}

bool UdpSocket::ProbeSegmentation() const {
    // A segment size of 0 leaves the socket's sends as they are; kernels without segmentation
    // refuse the option.
    const int none = 0;
    return handle >= 0 && setsockopt(handle, SOL_UDP, UDP_SEGMENT, &none, sizeof(none)) == 0;
}

SendResult UdpSocket::SendSegmented(const void* data, size_t length, size_t segmentSize,
                                    const SocketAddress& destination) {
    SendResult result;
    // The segment size must fit the 16-bit control value below. The count rounds up: 2500 bytes at
    // 1000 give (2500 + 999) / 1000 = 3. EINVAL is also a code BatchSender takes as a refusal,
    // after which it sends the datagrams singly.
    if (segmentSize == 0 || segmentSize > UINT16_MAX || length > MAX_SEGMENTED_BYTES ||
        (length + segmentSize - 1) / segmentSize > MAX_SEGMENTS) {
        result.errorCode = EINVAL;
        return result;
    }
    sockaddr_in native = ToSystem(destination);
    iovec part{const_cast<void*>(data), length};
    // Aligned for the cmsghdr written into it, which a plain char array would not guarantee.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
    msghdr message{};
    message.msg_name = &native;
    message.msg_namelen = sizeof(native);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    // The size travels with this call instead of being set on the socket, so threads sharing the
    // socket can send runs of different sizes at once.
    header->cmsg_level = SOL_UDP;
    header->cmsg_type = UDP_SEGMENT;
    header->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const uint16_t size = static_cast<uint16_t>(segmentSize);
    std::memcpy(CMSG_DATA(header), &size, sizeof(size));
    if (sendmsg(handle, &message, MSG_NOSIGNAL) < 0) {
        result.errorCode = errno;
        return result;
    }
    result.sent = true;
    return result;
}

SendResult UdpSocket::SendTo(const void* data, size_t length, const SocketAddress& destination) {
    SendResult result;
    const sockaddr_in native = ToSystem(destination);
    const ssize_t sent =
        sendto(handle, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&native), sizeof(native));
    if (sent < 0) {
        result.errorCode = errno;
        return result;
    }
    // Means the kernel accepted the datagram, not that it arrived. Datagrams go whole or not at
    // all, so the byte count needs no check.
    result.sent = true;
    return result;
}

ReceiveResult UdpSocket::ReceiveFrom(void* buffer, size_t capacity, SocketAddress& sender) {
    if (coalesced != nullptr) {
        // The kernel is asked only when the last read is used up; reading earlier would overwrite
        // datagrams not yet handed out.
        if (!coalesced->HasMore()) {
            const ReceiveResult read = ReadCoalesced();
            if (read.status != ReceiveStatus::DATAGRAM) {
                return read;
            }
        }
        return TakeCoalesced(buffer, capacity, sender);
    }
    msghdr message{};
    return ReceiveMessage(handle, buffer, capacity, nullptr, 0, sender, message);
}

ReceiveResult UdpSocket::ReadCoalesced() {
    CoalescedRead& read = *coalesced;
    // Cleared before the call, so a failed read leaves nothing for HasMore to find.
    read.length = 0;
    read.segmentSize = 0;
    read.next = 0;
    read.cut = false;
    // Room for the segment size, and for anything else the kernel may add.
    alignas(cmsghdr) char control[4 * CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    ReceiveResult result =
        ReceiveMessage(handle, read.bytes.data(), read.bytes.size(), control, sizeof(control), read.sender, message);
    if (result.status != ReceiveStatus::DATAGRAM && result.status != ReceiveStatus::TRUNCATED) {
        return result;
    }
    read.length = result.length;
    read.cut = result.status == ReceiveStatus::TRUNCATED;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_UDP && header->cmsg_type == UDP_GRO &&
            header->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int size = 0;
            std::memcpy(&size, CMSG_DATA(header), sizeof(size));
            read.segmentSize = size > 0 ? static_cast<size_t>(size) : 0;
        }
    }
    // One datagram, empty ones included, when the kernel merged nothing.
    if (read.segmentSize == 0 || read.segmentSize >= read.length) {
        // At least 1, so the size is never zero even for an empty datagram. A 500-byte read
        // without a reported size becomes one datagram of 500.
        read.segmentSize = std::max<size_t>(read.length, 1);
    }
    // A cut read still counts as a datagram here, because the ones before the cut are whole;
    // read.cut makes TakeCoalesced report only the last as truncated.
    result.status = ReceiveStatus::DATAGRAM;
    return result;
}

ReceiveResult UdpSocket::TakeCoalesced(void* buffer, size_t capacity, SocketAddress& sender) {
    CoalescedRead& read = *coalesced;
    const size_t length = std::min(read.segmentSize, read.length - read.next);
    const size_t copied = std::min(length, capacity);
    if (copied > 0) {
        std::memcpy(buffer, read.bytes.data() + read.next, copied);
    }
    // Advances by the datagram's full length, not by what was copied. With a capacity of 600 and a
    // datagram of 1000, 600 bytes are copied, 400 are dropped, and the next call starts at the
    // following datagram.
    read.next += length;
    // Worked out before the reset below, since the status at the end still needs it.
    const bool last = read.next >= read.length;
    if (last) {
        // Nothing more of this read is handed out, an empty datagram included.
        read.length = 0;
        read.segmentSize = 0;
        read.next = 0;
    }
    sender = read.sender;
    ReceiveResult result;
    result.length = copied;
    result.status = (copied < length || (last && read.cut)) ? ReceiveStatus::TRUNCATED : ReceiveStatus::DATAGRAM;
    return result;
}

bool UdpSocket::HasPendingData() const {
    // The kernel no longer knows about datagrams already read, so polling alone would miss them.
    if (coalesced != nullptr && coalesced->HasMore()) {
        return true;
    }
    if (handle < 0) {
        return false;
    }
    pollfd request{handle, POLLIN, 0};
    // poll also returns a positive count for error conditions, so POLLIN itself is tested.
    return poll(&request, 1, 0) > 0 && (request.revents & POLLIN) != 0;
}

}  // namespace Platform
