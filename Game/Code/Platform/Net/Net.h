#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// UDP over the system's sockets: IPv4 addresses in their 16-byte wire form, datagram sockets
// with non-blocking receive, multicast membership, time-to-live and interface, and the host's
// own address.
namespace Platform {

constexpr uint16_t ADDRESS_FAMILY_INET = 2;

// An IPv4 endpoint laid out as the socket interface's 16-byte record, which is also how it
// travels inside packets: family 2, port and address in network byte order, 8 zero bytes.
struct SocketAddress {
    uint16_t family = ADDRESS_FAMILY_INET;
    uint16_t port = 0;     // network byte order
    uint32_t address = 0;  // network byte order
    uint8_t zero[8] = {};
};

static_assert(sizeof(SocketAddress) == 16, "the wire form of an address is 16 bytes");

// The endpoint for dotted IPv4 text ("127.0.0.1") and a port in host order; false when the text
// is not a dotted IPv4 address.
bool ParseSocketAddress(const std::string& dotted, uint16_t port, SocketAddress& address);
// Every interface (0.0.0.0) at the port.
SocketAddress AnyAddress(uint16_t port);
// The port in host order.
uint16_t GetPort(const SocketAddress& address);
// The address as dotted text, without the port.
std::string FormatAddress(const SocketAddress& address);
// True when both name the same IPv4 address and port.
bool SameEndpoint(const SocketAddress& a, const SocketAddress& b);
// True for the wildcard address 0.0.0.0.
bool IsAnyAddress(const SocketAddress& address);
// True for a multicast group address (224.0.0.0 to 239.255.255.255).
bool IsMulticastAddress(const SocketAddress& address);
// True for an address of this machine's loopback network (127.0.0.0 to 127.255.255.255).
bool IsLoopbackAddress(const SocketAddress& address);

// This machine's address on its network as dotted text: the first IPv4 address of an interface
// that is up and not a loopback one, or else the host name's address; empty when neither exists.
std::string ResolveOwnAddress();
// The first IPv4 address of the host name, as dotted text; empty when it cannot be resolved.
// On Debian the default "/etc/hosts" maps the host name to a loopback address.
std::string ResolveHostNameAddress();

// The code of the last failed socket call of this thread.
int LastNetError();
// The code a non-blocking call fails with when it would have to wait.
int WouldBlockError();

enum class ReceiveStatus {
    DATAGRAM,         // a whole datagram, possibly of length 0
    TRUNCATED,        // a datagram longer than the buffer, consumed and cut
    NOTHING_PENDING,  // no datagram waiting
    FAILED            // an error; the code is in the result
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::NOTHING_PENDING;
    size_t length = 0;
    int errorCode = 0;
};

struct SendResult {
    bool sent = false;
    int errorCode = 0;
};

// Most datagrams one segmented send may carry, and most bytes all of them together.
constexpr size_t MAX_SEGMENTS = 64;
constexpr size_t MAX_SEGMENTED_BYTES = 65507;

// One IPv4 datagram socket; closed by its destructor. Sends may come from several threads at
// once; receives come from one thread.
//
// Where the kernel offers it, the socket receives coalesced: a run of datagrams from one sender
// that the kernel holds as one (a segmented send over loopback, or datagrams the network card
// merged) is read in one call and handed out a datagram at a time, exactly as they were sent.
class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates the socket (closing any previous one) and asks for coalesced receives; false when
    // the socket cannot be created.
    bool Open();
    bool IsOpen() const { return handle >= 0; }
    void Close();

    bool SetNonBlocking(bool nonBlocking);
    // Asks for a receive buffer of the size; the kernel caps the request (at net.core.rmem_max on
    // Linux) and then doubles it for its own bookkeeping.
    bool SetReceiveBufferSize(int bytes);
    // The receive buffer the kernel granted, in bytes; 0 when it cannot be read.
    int GetReceiveBufferSize() const;
    // Lets several sockets of this machine bind one port, as listeners to one multicast group do.
    bool SetReuseAddress(bool reuse);
    bool Bind(const SocketAddress& address);
    // The address and port the socket is bound to (the port the system chose for port 0).
    bool GetLocalAddress(SocketAddress& address) const;

    // Membership of a multicast group on the interface of the given address (0.0.0.0: any);
    // false for an address that is not a multicast group.
    bool JoinMulticastGroup(const SocketAddress& group, const SocketAddress& interfaceAddress);
    bool LeaveMulticastGroup(const SocketAddress& group, const SocketAddress& interfaceAddress);
    bool SetMulticastTimeToLive(uint8_t timeToLive);
    // The interface multicast datagrams leave through.
    bool SetMulticastInterface(const SocketAddress& interfaceAddress);

    // Sends datagrams with no UDP checksum (IPv4 allows it); the kernel then refuses segmented
    // sends.
    bool SetChecksumOff(bool off);
    // Whether the kernel knows segmented sends on this socket (asked once by the caller).
    bool ProbeSegmentation() const;
    // Whether the kernel hands this socket runs of datagrams in one read.
    bool ReceivesCoalesced() const { return coalesced != nullptr; }

    // One datagram of the given bytes.
    SendResult SendTo(const void* data, size_t length, const SocketAddress& destination);
    // length / segmentSize datagrams (rounded up) in one call: each segmentSize bytes of the data
    // become a datagram of their own, the last one may be shorter. At most MAX_SEGMENTS of them.
    SendResult SendSegmented(const void* data, size_t length, size_t segmentSize, const SocketAddress& destination);
    // Takes the next waiting datagram without ever waiting for one.
    ReceiveResult ReceiveFrom(void* buffer, size_t capacity, SocketAddress& sender);
    // True when a datagram waits (the rest of a coalesced read, or a poll with a zero time-out).
    bool HasPendingData() const;

private:
    // The datagrams of the last coalesced read, taken one by one.
    struct CoalescedRead;

    // Reads what the kernel holds next into the coalesced read.
    ReceiveResult ReadCoalesced();
    // Hands out the next datagram of the coalesced read.
    ReceiveResult TakeCoalesced(void* buffer, size_t capacity, SocketAddress& sender);

    int handle = -1;
    std::unique_ptr<CoalescedRead> coalesced;
};

}  // namespace Platform
