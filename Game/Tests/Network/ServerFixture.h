#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Graphics/Map.h"
#include "Network/Client.h"
#include "Network/ClientRecord.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/DrivenClock.h"
#include "Support/TestSupport.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// A game server on loopback in a temporary working directory, with the App's core, a listener
// recording every server-bus message, and helpers to admit scripted peers as clients.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("Code/Debug Output");
        server = Singleton<Server>::Get();
    }

    void TearDown() override {
        listener.StopListening();
        Singleton<Server>::Destroy();
        Singleton<Client>::Destroy();
        Singleton<Map>::Destroy();
        Singleton<DebugOutput>::Destroy();
    }

    // Starts the server on 127.0.0.1 at a port the system picks. The server's clock is the
    // test's from then on: it moves only when the test moves it.
    void StartOnLoopback() {
        server->Start("127.0.0.1", 0);
        ASSERT_TRUE(server->IsRunning());
        serverClock.Drive(*server->GetTimer());
        address = server->GetAddress();
        listener.ListenTo(MSG_SV_RESERVED_28, MSG_SV_SPAWN_BOULDER);
    }

    // Gives the peer the next slot, as a join would; returns the slot.
    int Admit(const Peer& peer, const std::string& name = "Peer") {
        auto record = std::make_unique<ClientRecord>();
        record->name = name;
        record->slot = server->GetClientCount();
        record->playerIndex = record->slot;
        record->address = peer.Address();
        const int slot = record->slot;
        server->AddClient(std::move(record));
        return slot;
    }

    // One tick that is sure to run: the server's clock moves on by the tick interval first.
    void TickOnce() {
        serverClock.Advance(Server::TICK_INTERVAL);
        server->Tick();
    }

    // Ticks until the listener has recorded at least the count of messages.
    bool TickUntilRecorded(size_t count) {
        return RunUntil([this] { TickOnce(); }, [this, count] { return listener.Take().size() >= count; });
    }

    // Ticks until the peer has received a packet.
    std::optional<Packet> TickUntilReceived(Peer& peer, unsigned milliseconds = 2000) {
        std::optional<Packet> received;
        RunUntil([this] { TickOnce(); },
                 [&] {
                     received = peer.TakeWaiting();
                     return received.has_value();
                 },
                 milliseconds);
        return received;
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    ConsoleRecorder console;
    Server* server = nullptr;
    // The server's clock once started.
    DrivenClock serverClock;
    Platform::SocketAddress address;
    ServerRecordingListener listener;
};
