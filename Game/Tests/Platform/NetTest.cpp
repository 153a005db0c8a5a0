/*
 * Exercises UDP sockets on the loopback address together with the address helpers they rely on. A
 * typical exchange builds one LoopbackSocket for each end, sends to the address the receiver
 * recorded when it was bound, and fetches the datagram through ReceiveSoon, which bridges the
 * moment between sending and arrival. Where a test claims that nothing is pending, it calls
 * ReceiveFrom directly, since a polling loop would hide the first answer. Each test makes its own
 * sockets, so none depends on a port or a leftover datagram of another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Clock/Clock.h"
#include "Platform/Net/Net.h"

using Platform::ReceiveStatus;
using Platform::SocketAddress;
using Platform::UdpSocket;

namespace {

// A socket on loopback at a port the system picks.
class LoopbackSocket {
public:
    // The checks are EXPECT because the ASSERT macros return from the function and do not compile
    // in a constructor. A failed step is therefore reported, but construction goes on and the test
    // body still runs.
    LoopbackSocket() {
        SocketAddress address;
        EXPECT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, address));
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.SetNonBlocking(true));
        // Port 0 lets the system pick a free port, so several of these sockets can live side by
        // side in one test.
        EXPECT_TRUE(socket.Bind(address));
        // Must follow the bind, which is when the port becomes known. The local variable still
        // holds port 0 and hides the member of the same name, hence the this->.
        EXPECT_TRUE(socket.GetLocalAddress(this->address));
    }
    UdpSocket socket;
    SocketAddress address;
};

// Waits up to a second for a datagram.
Platform::ReceiveResult ReceiveSoon(UdpSocket& socket, void* buffer, size_t capacity, SocketAddress& sender) {
    // Whatever status is not NOTHING_PENDING ends the wait, so a truncated datagram reaches the
    // caller as it is. The loop counts on ReceiveFrom returning at once; a datagram that never
    // comes then costs 1000 tries instead of a hang.
    for (int i = 0; i < 1000; ++i) {
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, capacity, sender);
        if (result.status != ReceiveStatus::NOTHING_PENDING) {
            return result;
        }
        Platform::SleepMilliseconds(1);
    }
    return Platform::ReceiveResult{};
}

TEST(Net, AnAddressHasTheSixteenByteWireForm) {
    SocketAddress address;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 27015, address));
    uint8_t bytes[16];
    std::memcpy(bytes, &address, sizeof(bytes));
    // The family 2 lies low byte first, the port high byte first: 27015 is 0x6987, so 0x69 comes
    // before 0x87. The four address bytes follow in reading order, and the last eight must be zero
    // because the comparison covers all 16.
    const uint8_t expected[16] = {0x02, 0x00, 0x69, 0x87, 0x7F, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof(bytes)));
    EXPECT_EQ(27015, Platform::GetPort(address));
    EXPECT_EQ("127.0.0.1", Platform::FormatAddress(address));
}

TEST(Net, OnlyDottedIpv4TextParses) {
    SocketAddress address;
    // The refused texts cover nothing at all, a name, a part above 255, one part too few, one too
    // many, and a trailing blank after an otherwise good address.
    for (const char* text : {"", "localhost", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4 "}) {
        EXPECT_FALSE(Platform::ParseSocketAddress(text, 1, address)) << text;
    }
    EXPECT_TRUE(Platform::ParseSocketAddress("239.255.1.2", 1, address));
    EXPECT_TRUE(Platform::IsMulticastAddress(address));
    EXPECT_FALSE(Platform::IsLoopbackAddress(address));
    // Any 127.x.y.z is loopback, not just 127.0.0.1. The same variable is parsed into again, so
    // this also replaces the multicast address from above.
    ASSERT_TRUE(Platform::ParseSocketAddress("127.3.4.5", 1, address));
    EXPECT_TRUE(Platform::IsLoopbackAddress(address));
    EXPECT_FALSE(Platform::IsMulticastAddress(address));
    EXPECT_TRUE(Platform::IsAnyAddress(Platform::AnyAddress(5)));
    EXPECT_EQ(5, Platform::GetPort(Platform::AnyAddress(5)));
}

TEST(Net, EndpointsAreTheSameOnlyWithAddressAndPort) {
    SocketAddress a;
    SocketAddress b;
    SocketAddress c;
    // b differs from a in the port alone and c in the host alone, so a comparison that skipped
    // either part would fail one of the checks below.
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 100, a));
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 101, b));
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.2", 100, c));
    EXPECT_TRUE(Platform::SameEndpoint(a, a));
    EXPECT_FALSE(Platform::SameEndpoint(a, b));
    EXPECT_FALSE(Platform::SameEndpoint(a, c));
}

TEST(Net, ADatagramTravelsOverLoopbackWithItsSender) {
    LoopbackSocket sender;
    LoopbackSocket receiver;
    EXPECT_NE(0, Platform::GetPort(receiver.address));
    EXPECT_FALSE(receiver.socket.HasPendingData());
    const std::string text = "datagram";
    EXPECT_TRUE(sender.socket.SendTo(text.data(), text.size(), receiver.address).sent);
    char buffer[64] = {};
    SocketAddress from;
    const Platform::ReceiveResult result = ReceiveSoon(receiver.socket, buffer, sizeof(buffer), from);
    // Fatal, because the length and the sender mean something only once a datagram has really
    // arrived.
    ASSERT_EQ(ReceiveStatus::DATAGRAM, result.status);
    EXPECT_EQ(text, std::string(buffer, result.length));
    // The sender never named its own address in the call; the receiver learns it from the
    // datagram, and it must match the port the system picked for the sender.
    EXPECT_TRUE(Platform::SameEndpoint(sender.address, from));
}

TEST(Net, AReceiveWithNothingPendingNeverWaits) {
    LoopbackSocket receiver;
    char buffer[16];
    SocketAddress from;
    // Counter ticks divided by ticks per second give seconds. The limit of 0.1 leaves a busy
    // machine some room while still catching a receive that waits.
    const int64_t before = Platform::PerformanceCounter();
    EXPECT_EQ(ReceiveStatus::NOTHING_PENDING, receiver.socket.ReceiveFrom(buffer, sizeof(buffer), from).status);
    const double seconds = static_cast<double>(Platform::PerformanceCounter() - before) /
                           static_cast<double>(Platform::PerformanceFrequency());
    EXPECT_LT(seconds, 0.1);
}

TEST(Net, TheReceiveBufferTheKernelGrantedIsReadBack) {
    LoopbackSocket receiver;
    ASSERT_TRUE(receiver.socket.SetReceiveBufferSize(16384));
    const int small = receiver.socket.GetReceiveBufferSize();
    // At least, not exactly: a kernel may grant more than was asked, as Linux does by doubling the
    // request.
    EXPECT_GE(small, 16384);
    // Both requests lie below any kernel's cap.
    ASSERT_TRUE(receiver.socket.SetReceiveBufferSize(65536));
    const int larger = receiver.socket.GetReceiveBufferSize();
    EXPECT_GE(larger, 65536);
    // A fixed answer of, say, 100000 would pass both lower bounds; only growth between the two
    // requests shows that the size is really read back.
    EXPECT_GT(larger, small);
    UdpSocket closed;
    EXPECT_EQ(0, closed.GetReceiveBufferSize());
}

TEST(Net, ABlockingSocketIsPolledWithoutWaiting) {
    LoopbackSocket sender;
    UdpSocket receiver;
    // Opened by hand instead of through LoopbackSocket, which would switch it to non-blocking.
    // Here the polling itself has to keep ReceiveFrom from waiting.
    ASSERT_TRUE(receiver.Open());
    SocketAddress address;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, address));
    ASSERT_TRUE(receiver.Bind(address));
    // Overwrites the port 0 that was bound with the port the system chose, which is where the
    // sender must aim.
    ASSERT_TRUE(receiver.GetLocalAddress(address));
    char buffer[16];
    SocketAddress from;
    EXPECT_FALSE(receiver.HasPendingData());
    EXPECT_EQ(ReceiveStatus::NOTHING_PENDING, receiver.ReceiveFrom(buffer, sizeof(buffer), from).status);
    ASSERT_TRUE(sender.socket.SendTo("x", 1, address).sent);
    // HasPendingData only looks, so the datagram is still there for the receive after the loop.
    for (int i = 0; i < 1000 && !receiver.HasPendingData(); ++i) {
        Platform::SleepMilliseconds(1);
    }
    EXPECT_TRUE(receiver.HasPendingData());
    EXPECT_EQ(ReceiveStatus::DATAGRAM, receiver.ReceiveFrom(buffer, sizeof(buffer), from).status);
}

TEST(Net, AnEmptyDatagramIsADatagramOfLengthZero) {
    LoopbackSocket sender;
    LoopbackSocket receiver;
    ASSERT_TRUE(sender.socket.SendTo("", 0, receiver.address).sent);
    char buffer[16];
    SocketAddress from;
    const Platform::ReceiveResult result = ReceiveSoon(receiver.socket, buffer, sizeof(buffer), from);
    // Length 0 alone could be mistaken for no data; the status is what tells an empty datagram
    // from NOTHING_PENDING.
    EXPECT_EQ(ReceiveStatus::DATAGRAM, result.status);
    EXPECT_EQ(0u, result.length);
}

TEST(Net, ADatagramLongerThanTheBufferIsReportedCut) {
    LoopbackSocket sender;
    LoopbackSocket receiver;
    const std::vector<char> big(2000, 'x');
    ASSERT_TRUE(sender.socket.SendTo(big.data(), big.size(), receiver.address).sent);
    ASSERT_TRUE(sender.socket.SendTo("ok", 2, receiver.address).sent);
    char buffer[1036];
    SocketAddress from;
    EXPECT_EQ(ReceiveStatus::TRUNCATED, ReceiveSoon(receiver.socket, buffer, sizeof(buffer), from).status);
    // The 964 bytes of the first datagram that did not fit into 1036 must be gone. If they were
    // kept, this receive would return them instead of the two bytes of "ok".
    const Platform::ReceiveResult next = ReceiveSoon(receiver.socket, buffer, sizeof(buffer), from);
    EXPECT_EQ(ReceiveStatus::DATAGRAM, next.status);
    EXPECT_EQ(2u, next.length);
}

// A segmented run arrives in one piece at a socket that receives coalesced; it is still handed
// out a datagram at a time, each with its sender, cut to the buffer where it is longer, and the
// datagram sent after it comes after it.
TEST(Net, ACoalescedRunIsHandedOutADatagramAtATime) {
    // expectedStatus applies only to datagrams longer than capacity. With 40 bytes of room the
    // nine of 100 bytes come back as 40 and TRUNCATED, while the last, of 37, fits and is a plain
    // DATAGRAM.
    struct Case {
        size_t capacity;
        size_t expectedLength;
        ReceiveStatus expectedStatus;
    };
    for (const Case& c : {Case{2048, 100, ReceiveStatus::DATAGRAM}, Case{40, 40, ReceiveStatus::TRUNCATED}}) {
        SCOPED_TRACE(c.capacity);
        LoopbackSocket sender;
        LoopbackSocket other;
        LoopbackSocket receiver;
        // Both abilities are asserted, not skipped over, so the test fails on a system that lacks
        // either of them.
        ASSERT_TRUE(receiver.socket.ReceivesCoalesced());
        ASSERT_TRUE(sender.socket.ProbeSegmentation());
        constexpr size_t RUN = 10;
        // 937 bytes sent in segments of 100 make nine full datagrams and one of 37, which are the
        // ten of RUN.
        std::vector<uint8_t> run(9 * 100 + 37);
        for (size_t i = 0; i < run.size(); ++i) {
            // Adding i / 100 shifts the pattern from one segment to the next: byte 0 is 0, byte
            // 100 is 701 cut to 189. A datagram read from the wrong offset is thus noticed.
            run[i] = static_cast<uint8_t>(i * 7 + i / 100);
        }
        ASSERT_TRUE(sender.socket.SendSegmented(run.data(), run.size(), 100, receiver.address).sent);
        ASSERT_TRUE(other.socket.SendTo("after", 5, receiver.address).sent);
        std::vector<uint8_t> buffer(c.capacity);
        SocketAddress from;
        for (size_t i = 0; i < RUN; ++i) {
            SCOPED_TRACE(i);
            const Platform::ReceiveResult result = ReceiveSoon(receiver.socket, buffer.data(), buffer.size(), from);
            const size_t whole = i + 1 < RUN ? 100 : 37;
            EXPECT_EQ(whole > c.capacity ? c.expectedStatus : ReceiveStatus::DATAGRAM, result.status);
            ASSERT_EQ(std::min(whole, c.expectedLength), result.length);
            // Datagram i starts at i * 100 in the run even when the one before it was cut to 40
            // bytes; the cut must not move the next start.
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(result.length),
                                   run.begin() + static_cast<ptrdiff_t>(i * 100)));
            EXPECT_TRUE(Platform::SameEndpoint(sender.address, from));
            // Holds after the tenth datagram too, because the one from the other socket is still
            // waiting.
            EXPECT_TRUE(receiver.socket.HasPendingData());
        }
        const Platform::ReceiveResult after = ReceiveSoon(receiver.socket, buffer.data(), buffer.size(), from);
        EXPECT_EQ(ReceiveStatus::DATAGRAM, after.status);
        EXPECT_EQ("after", std::string(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(after.length)));
        EXPECT_TRUE(Platform::SameEndpoint(other.address, from));
        // Nothing of the run may be left over once the eleventh datagram is out.
        EXPECT_FALSE(receiver.socket.HasPendingData());
        EXPECT_EQ(ReceiveStatus::NOTHING_PENDING,
                  receiver.socket.ReceiveFrom(buffer.data(), buffer.size(), from).status);
    }
}

TEST(Net, ASecondBindOfAPortFailsUnlessBothShareIt) {
    LoopbackSocket first;
    UdpSocket second;
    ASSERT_TRUE(second.Open());
    // Neither socket has asked to share, so the port that first holds is refused.
    EXPECT_FALSE(second.Bind(first.address));

    UdpSocket sharedA;
    UdpSocket sharedB;
    ASSERT_TRUE(sharedA.Open());
    ASSERT_TRUE(sharedB.Open());
    ASSERT_TRUE(sharedA.SetReuseAddress(true));
    ASSERT_TRUE(sharedB.SetReuseAddress(true));
    SocketAddress address;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, address));
    ASSERT_TRUE(sharedA.Bind(address));
    // sharedB has to ask for the very port sharedA was given; with port 0 still in the address it
    // would simply get another one and prove nothing.
    ASSERT_TRUE(sharedA.GetLocalAddress(address));
    EXPECT_TRUE(sharedB.Bind(address));
}

TEST(Net, OnlyAMulticastAddressCanBeJoined) {
    LoopbackSocket socket;
    SocketAddress unicast;
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, unicast));
    EXPECT_FALSE(socket.socket.JoinMulticastGroup(unicast, Platform::AnyAddress(0)));
    EXPECT_FALSE(socket.socket.LeaveMulticastGroup(unicast, Platform::AnyAddress(0)));
}

TEST(Net, TheOwnAddressIsDottedTextOfThisMachine) {
    const std::string own = Platform::ResolveOwnAddress();
    SocketAddress address;
    // Also rejects an empty answer, since empty text does not parse. Port 0 keeps the bind below
    // from failing over a port in use.
    ASSERT_TRUE(Platform::ParseSocketAddress(own, 0, address)) << "'" << own << "'";
    EXPECT_EQ(own, Platform::FormatAddress(address));
    // Only an address of this machine can be bound.
    UdpSocket socket;
    ASSERT_TRUE(socket.Open());
    EXPECT_TRUE(socket.Bind(address)) << own;
}

TEST(Net, AClosedSocketReportsNothingPendingAndFailsToSend) {
    // Never opened, which is what closed means here: each call must answer quietly without a
    // socket behind it.
    UdpSocket socket;
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(socket.HasPendingData());
    EXPECT_FALSE(socket.SendTo("x", 1, Platform::AnyAddress(1)).sent);
}

}  // namespace
