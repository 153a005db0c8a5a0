#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Network/Client.h"
#include "Network/ClientPacketRouter.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// The network client in a temporary working directory with the App's core, a scripted game
// server and master server on loopback, and a listener recording the client's App-bus messages.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories("Code/Debug Output"); }

    void TearDown() override {
        Singleton<Client>::Destroy();
        Singleton<Server>::Destroy();
        Singleton<DebugOutput>::Destroy();
    }

    // "network.ini" with the stand-in master, the client port and the LAN group and port.
    void WriteNetworkIni(uint16_t clientPort, const std::string& lanGroup = "none", uint16_t lanPort = 0) {
        WriteTextFile(NetworkConfig::FILE_NAME,
                      "127.0.0.1 master address\n" + std::to_string(Platform::GetPort(master.Address())) +
                          " master port\n127.0.0.1 local server\n0 local server port\n" + std::to_string(clientPort) +
                          " client port\n" + lanGroup + " LAN group\n" + std::to_string(lanPort) + " LAN port\n");
    }

    // Initialises the client from the file and makes the scripted server its current server.
    void StartClient() {
        client = Singleton<Client>::Get();
        client->Initialize();
        ASSERT_NE(nullptr, client->GetPacketRouter());
        Platform::SocketAddress bound;
        ASSERT_TRUE(client->GetMainSocketAddress(bound));
        clientAddress = Loopback(Platform::GetPort(bound));
        ServerInfo info;
        info.name = "Scripted";
        info.address = scriptedServer.Address();
        client->SetServerInfo(info);
        listener.ListenTo(MSG_NET_WELCOME, MSG_NET_STATE);
    }

    // Posts a copy of the message with the id on the App's bus.
    void Post(const Message& message, int id) {
        std::unique_ptr<Message> copy = message.Clone();
        copy->SetId(id);
        app->GetMessageBus()->Post(std::move(copy));
    }

    // One App frame as far as the client is concerned: the bus dispatches, then the client
    // updates.
    void Frame() {
        app->GetMessageBus()->Dispatch();
        client->Update();
    }

    // Frames until the router has handled what the scripted server sent (up to a second).
    void FramesUntil(const std::function<bool()>& condition) {
        EXPECT_TRUE(RunUntil([this] { Frame(); }, condition, 1000));
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    ConsoleRecorder console;
    Peer scriptedServer;
    Peer master;
    Client* client = nullptr;
    Platform::SocketAddress clientAddress;
    AppRecordingListener listener;
};
