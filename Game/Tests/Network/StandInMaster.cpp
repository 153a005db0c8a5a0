/*
 * Drains a loopback UDP socket on the caller's thread: Serve decodes each waiting datagram,
 * updates the registrations and sends list answers out through the same socket. Nothing is handled
 * between calls, so a test has to call Serve after the game has sent and before it checks the
 * registrations or waits for an answer.
 */
#include "Network/StandInMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>

#include "Network/PacketRouter.h"

StandInMaster::StandInMaster() {
    EXPECT_TRUE(socket.Open());
    EXPECT_TRUE(socket.SetNonBlocking(true));
    Platform::SocketAddress loopback;
    EXPECT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, loopback));
    EXPECT_TRUE(socket.Bind(loopback));
    // The bind asked for port 0, so the port is known only once it is read back here.
    EXPECT_TRUE(socket.GetLocalAddress(address));
}

int StandInMaster::Serve() {
    int taken = 0;
    uint8_t buffer[PacketRouter::MAX_DATAGRAM_SIZE];
    for (;;) {
        Platform::SocketAddress sender;
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), sender);
        if (result.status != Platform::ReceiveStatus::DATAGRAM && result.status != Platform::ReceiveStatus::TRUNCATED) {
            return taken;
        }
        // Counted before decoding, so datagrams that decode to nothing are in the total too.
        ++taken;
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        if (packet == nullptr) {
            continue;
        }
        ServerInfoBody body;
        if (packet->type == PKT_MASTER_REGISTER && ReadServerInfoBody(*packet, body)) {
            // A repeated registration moves to the end: A, B, then A again leaves B, A.
            std::erase_if(registrations, [&body](const ServerInfoBody& listed) {
                return Platform::SameEndpoint(listed.address, body.address);
            });
            registrations.push_back(body);
        } else if (packet->type == PKT_MASTER_LIST_REQUEST) {
            ++listRequests;
            Answer(sender);
        }
    }
}

void StandInMaster::Answer(const Platform::SocketAddress& requester) {
    for (const ServerInfoBody& body : registrations) {
        SendEntry(body, requester);
    }
}

void StandInMaster::SendEntry(const ServerInfoBody& body, const Platform::SocketAddress& to) {
    const std::optional<Packet> entry = BuildServerInfoPacket(PKT_INTERNET_SERVER, -1, body);
    if (!entry) {
        return;
    }
    const std::vector<uint8_t> coded = PacketRouter::EncodePacket(*entry);
    socket.SendTo(coded.data(), coded.size(), to);
}
