#pragma once

#include <cstddef>
#include <vector>

#include "Network/PacketBody.h"
#include "Platform/Net/Net.h"

// The Internet master server as the tests see it, on loopback only: it keeps the registration
// (type 56) of each game by the address the game names, a later registration of that address
// replacing the earlier, and answers a list request (type 58) with one server-information
// packet (type 52) per registered game, sent to the requester. Not part of the game.
class StandInMaster {
public:
    // Bound to a port of 127.0.0.1 that the system picks.
    StandInMaster();

    const Platform::SocketAddress& Address() const { return address; }
    uint16_t GetPort() const { return Platform::GetPort(address); }

    // Handles every datagram waiting; returns how many it took.
    int Serve();
    // Sends one entry of the Internet list to the address, as the answer to a list request does.
    void SendEntry(const ServerInfoBody& body, const Platform::SocketAddress& to);

    const std::vector<ServerInfoBody>& GetRegistrations() const { return registrations; }
    size_t GetListRequestCount() const { return listRequests; }

private:
    void Answer(const Platform::SocketAddress& requester);

    Platform::UdpSocket socket;
    Platform::SocketAddress address;
    std::vector<ServerInfoBody> registrations;
    size_t listRequests = 0;
};
