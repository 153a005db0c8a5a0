#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Graphics/Map.h"
#include "Interface/Interface.h"
#include "Network/ClientRecord.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Platform/Clock/Clock.h"
#include "Support/AppCore.h"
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
        Singleton<Map>::Destroy();
        Singleton<Interface>::Destroy();
        Singleton<DebugOutput>::Destroy();
    }

    // Starts the server on 127.0.0.1 at a port the system picks.
    void StartOnLoopback() {
        server->Start("127.0.0.1", 0);
        ASSERT_TRUE(server->IsRunning());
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

    // One tick that is sure to run: the tick interval passes first.
    void TickOnce() {
        Platform::SleepMilliseconds(9);
        server->Tick();
    }

    // Ticks until the listener has recorded at least the count of messages.
    bool TickUntilRecorded(size_t count) {
        return RunUntil([this] { server->Tick(); }, [this, count] { return listener.Take().size() >= count; });
    }

    // Ticks until the peer has received a packet.
    std::optional<Packet> TickUntilReceived(Peer& peer, unsigned milliseconds = 2000) {
        std::optional<Packet> received;
        RunUntil([this] { server->Tick(); },
                 [&] {
                     received = peer.TakeWaiting();
                     return received.has_value();
                 },
                 milliseconds);
        return received;
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    Server* server = nullptr;
    Platform::SocketAddress address;
    ServerRecordingListener listener;
};
