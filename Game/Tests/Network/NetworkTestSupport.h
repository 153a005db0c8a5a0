#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Network/Packet.h"
#include "Network/PacketMessage.h"
#include "Network/PacketRouter.h"
#include "Network/ServerPacketMessage.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Net/Net.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"

// The bytes of a serialised packet, for byte-exact comparisons.
inline std::vector<uint8_t> Bytes(const Packet& packet) {
    return Packet::Serialize(packet);
}

// A loopback endpoint at "127.0.0.1" and the given port (0: the system picks one).
inline Platform::SocketAddress Loopback(uint16_t port) {
    Platform::SocketAddress address;
    EXPECT_TRUE(Platform::ParseSocketAddress("127.0.0.1", port, address));
    return address;
}

// A UDP port that is free on loopback at the moment of the call.
inline uint16_t FreePort() {
    Platform::UdpSocket probe;
    EXPECT_TRUE(probe.Open());
    EXPECT_TRUE(probe.Bind(Loopback(0)));
    Platform::SocketAddress bound;
    EXPECT_TRUE(probe.GetLocalAddress(bound));
    return Platform::GetPort(bound);
}

// A multicast group of this test process's own, "239.<block>.x.y" with x.y from the process id
// plus the offset, so parallel runs never hear each other.
inline std::string ProcessLanGroup(unsigned block, unsigned offset) {
    const unsigned id = static_cast<unsigned>(getpid()) + offset;
    return "239." + std::to_string(block) + "." + std::to_string((id >> 8) % 256) + "." + std::to_string(id % 256);
}

// Whether a server can bind this machine's own address, as LAN and Internet games do.
inline bool OwnAddressIsBindable() {
    Platform::SocketAddress own;
    Platform::UdpSocket probe;
    return Platform::ParseSocketAddress(Platform::ResolveOwnAddress(), 0, own) && probe.Open() && probe.Bind(own);
}

// A scripted peer on loopback: sends packets or raw datagrams and reads what comes back.
class Peer {
public:
    Peer() {
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.SetNonBlocking(true));
        EXPECT_TRUE(socket.Bind(Loopback(0)));
        EXPECT_TRUE(socket.GetLocalAddress(address));
    }

    const Platform::SocketAddress& Address() const { return address; }

    void SendRaw(std::span<const uint8_t> bytes, const Platform::SocketAddress& to) {
        EXPECT_TRUE(socket.SendTo(bytes.data(), bytes.size(), to).sent);
    }
    void Send(const Packet& packet, const Platform::SocketAddress& to) {
        const std::vector<uint8_t> coded = PacketRouter::EncodePacket(packet);
        ASSERT_FALSE(coded.empty());
        SendRaw(coded, to);
    }
    // The next datagram already waiting, decoded; empty when none waits or it does not decode.
    std::optional<Packet> TakeWaiting() {
        uint8_t buffer[2048];
        Platform::SocketAddress from;
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), from);
        if (result.status != Platform::ReceiveStatus::DATAGRAM) {
            return std::nullopt;
        }
        lastSender = from;
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        if (packet == nullptr) {
            return std::nullopt;
        }
        return *packet;
    }
    const Platform::SocketAddress& LastSender() const { return lastSender; }

    Platform::UdpSocket socket;

private:
    Platform::SocketAddress address;
    Platform::SocketAddress lastSender;
};

// A socket that listens to the group at the LAN port, as game programs' LAN sockets do.
class GroupListener {
public:
    GroupListener(const std::string& group, uint16_t port) {
        EXPECT_TRUE(Platform::ParseSocketAddress(group, port, this->group));
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.SetReuseAddress(true));
        EXPECT_TRUE(socket.SetNonBlocking(true));
        EXPECT_TRUE(socket.Bind(Platform::AnyAddress(port)));
        EXPECT_TRUE(socket.JoinMulticastGroup(this->group, Platform::AnyAddress(0)));
    }
    std::optional<Packet> TakeWaiting() {
        uint8_t buffer[2048];
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), sender);
        if (result.status != Platform::ReceiveStatus::DATAGRAM) {
            return std::nullopt;
        }
        const std::unique_ptr<Packet> packet =
            PacketRouter::DecodeDatagram(std::span<const uint8_t>(buffer, result.length));
        return packet ? std::optional<Packet>(*packet) : std::nullopt;
    }
    Platform::UdpSocket socket;
    Platform::SocketAddress group;
    Platform::SocketAddress sender;
};

// Sends the packet to the multicast group from this machine's own address, through the
// interface that holds it, with a time-to-live of one, as another program of this machine
// announcing a game would. (The test namespace routes the group through that interface.)
inline void SendToGroupFromOwnAddress(const Packet& packet, const Platform::SocketAddress& group) {
    Platform::SocketAddress own;
    ASSERT_TRUE(Platform::ParseSocketAddress(Platform::ResolveOwnAddress(), 0, own)) << Platform::ResolveOwnAddress();
    Platform::UdpSocket socket;
    ASSERT_TRUE(socket.Open());
    ASSERT_TRUE(socket.Bind(own));
    ASSERT_TRUE(socket.SetMulticastInterface(own));
    ASSERT_TRUE(socket.SetMulticastTimeToLive(1));
    const std::vector<uint8_t> coded = PacketRouter::EncodePacket(packet);
    ASSERT_FALSE(coded.empty());
    EXPECT_TRUE(socket.SendTo(coded.data(), coded.size(), group).sent);
}

// Calls the step every millisecond until the condition holds or the time runs out.
inline bool RunUntil(const std::function<void()>& step, const std::function<bool()>& condition,
                     unsigned milliseconds = 2000) {
    for (unsigned waited = 0; waited < milliseconds; ++waited) {
        step();
        if (condition()) {
            return true;
        }
        Platform::SleepMilliseconds(1);
    }
    return condition();
}

// Calls the step every millisecond for the given time.
inline void RunFor(const std::function<void()>& step, unsigned milliseconds) {
    const int64_t end = Platform::PerformanceCounter() + Platform::PerformanceFrequency() * milliseconds / 1000;
    while (Platform::PerformanceCounter() < end) {
        step();
        Platform::SleepMilliseconds(1);
    }
}

// Records the id and packet of every message that reaches it; listens on the bus of Base.
template <typename Base>
class RecordingListenerOf : public Base {
public:
    struct Recorded {
        int id;
        Packet packet;
        Platform::SocketAddress sender;
    };

    void Record(const Message& message) {
        Recorded recorded{message.GetId(), Packet{}, Platform::SocketAddress{}};
        if (const auto* server = dynamic_cast<const ServerPacketMessage*>(&message)) {
            recorded.packet = server->record.packet;
            recorded.sender = server->record.sender;
        } else if (const auto* client = dynamic_cast<const PacketMessage*>(&message)) {
            recorded.packet = client->packet;
        }
        log.push_back(recorded);
    }

    // Subscribes to every id from first to last.
    void ListenTo(int first, int last) {
        for (int id = first; id <= last; ++id) {
            handlers.Bind(id, &RecordingListenerOf::Record);
        }
    }
    // Unsubscribes from every id; the bus may go first then.
    void StopListening() { handlers.Unbind(); }
    // Handles what the bus delivered and gives the whole log.
    const std::vector<Recorded>& Take() {
        this->ProcessQueue();
        return log;
    }
    std::vector<int> TakeIds() {
        std::vector<int> ids;
        for (const Recorded& recorded : Take()) {
            ids.push_back(recorded.id);
        }
        return ids;
    }

private:
    std::vector<Recorded> log;
    BoundHandlers<RecordingListenerOf> handlers{*this, *this};
};

// Records the names that MSG_PLAYER_JOINED carries: the Hud's join notices.
class JoinRecorder : public MessageListener {
public:
    JoinRecorder() { handlers.Bind(MSG_PLAYER_JOINED, &JoinRecorder::Record); }
    void Record(const Message& message) {
        if (const auto* joined = dynamic_cast<const StringMessage*>(&message)) {
            names.push_back(joined->text);
        }
    }
    std::vector<std::string> names;

private:
    BoundHandlers<JoinRecorder> handlers{*this, *this};
};

using ServerRecordingListener = RecordingListenerOf<ServerMessageListener>;
using AppRecordingListener = RecordingListenerOf<MessageListener>;
