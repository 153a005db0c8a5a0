#include <gtest/gtest.h>

#include <filesystem>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

namespace fs = std::filesystem;

TEST(ShippedNetworkIni, NamesALocalServerALanGroupAndLetsTheSystemPickTheClientsPort) {
    TemporaryWorkingDirectory directory;
    fs::copy_file(GameDirectory() / NetworkConfig::FILE_NAME, NetworkConfig::FILE_NAME);
    NetworkConfig config;
    config.Load();
    Platform::SocketAddress address;
    EXPECT_TRUE(Platform::ParseSocketAddress(config.GetLocalServerAddress(), 0, address));
    EXPECT_TRUE(Platform::IsLoopbackAddress(address));
    EXPECT_NE(0, config.GetLocalServerPort());
    EXPECT_EQ(0, config.GetClientPort());
    EXPECT_TRUE(Platform::ParseSocketAddress(config.GetLanGroupAddress(), 0, address));
    EXPECT_TRUE(Platform::IsMulticastAddress(address));
    EXPECT_NE(0, config.GetLanPort());
    EXPECT_TRUE(Platform::ParseSocketAddress(config.GetMasterAddress(), 0, address));
    EXPECT_TRUE(Platform::IsLoopbackAddress(address));
}

// The whole program in this process, started as the game starts: its start-up script asks for
// a level, which hosts a local game that the program's own client joins.
class ProgramHostedGame : public HostedGameFixture {
protected:
    void SetUp() override {
        NewRun();
        StartHosting("vask2");
    }
};

TEST_F(ProgramHostedGame, TheStartUpLevelIsHostedLocallyAndJoinedByTheProgramsOwnClient) {
    Client* client = Singleton<Client>::Get();
    ASSERT_TRUE(FramesUntil(
        [&] { return client->IsInGame() && Singleton<ClientEntityManager>::Get()->GetPlayer(client->GetClientId()); },
        20.0));
    Server* server = Singleton<Server>::Get();
    EXPECT_TRUE(Singleton<NetworkManager>::Get()->IsHosting());
    EXPECT_TRUE(server->IsRunning());
    EXPECT_EQ(Server::MODE_LOCAL, server->GetMode());
    EXPECT_EQ("vask2.qmp", server->GetMapName());
    EXPECT_EQ(1, server->GetClientCount());
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_TRUE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());
    EXPECT_GT(Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_LEVEL_OBJECT), 0u);
}

}  // namespace
