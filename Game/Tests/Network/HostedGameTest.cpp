/*
 * Checks the hosted game from its settings to its first frames: the shipped network file, a level
 * hosted and joined inside one process, and a start that must not inherit input from an earlier
 * window. The last two start the program through the shared fixture and run its frames by hand, so
 * client and server advance only while a test asks for frames. They read the results from the
 * program's singletons and from the platform's input state.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

namespace fs = std::filesystem;

TEST(ShippedNetworkIni, NamesALocalServerALanGroupAndLetsTheSystemPickTheClientsPort) {
    // The settings are loaded by a bare file name from the current directory, so the test moves to
    // an empty one and copies the shipped file in.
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
    // The in-game flag and the player's entity are two separate conditions, and the checks below
    // rely on both. The assertion ends the test if they are not met within the limit of 20.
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
    // The first client of a server gets id 0, which is also the value before any welcome, so the
    // id alone would not prove the join; the connected flag above does.
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_TRUE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());
    EXPECT_GT(Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_LEVEL_OBJECT), 0u);
}

// Kept outside the fixture because the window takes a plain function, which cannot carry a pointer
// to the test. It outlives a single run, so the test clears it first.
std::vector<Platform::WindowMessage> earlierMessages;

long RecordEarlierMessage(const Platform::WindowMessage& message) {
    earlierMessages.push_back(message);
    return 0;
}

// A window of whatever ran in this process before the program: its events still wait when the
// program begins.
class ProgramBeginning : public HostedGameFixture {
protected:
    void TearDown() override {
        // The program is taken down first, while the earlier window still exists.
        HostedGameFixture::TearDown();
        Platform::DestroyWindow(earlier);
    }

    void PushKey(SDL_Scancode scancode, SDL_Keycode key) const {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        // The window id ties the event to the earlier window rather than to the program's.
        event.key.windowID = SDL_GetWindowID(Platform::GetSdlWindow(earlier));
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = key;
        // SDL copies the event into its queue, so the local one may go out of scope. No release is
        // ever pushed, so a key taken from the queue stays held.
        SDL_PushEvent(&event);
    }

    Platform::WindowHandle earlier = nullptr;
};

TEST_F(ProgramBeginning, NoEventOfWhatRanBeforeReachesTheProgram) {
    earlierMessages.clear();
    earlier = Platform::CreateGameWindow("Earlier", 0, 0, 32, 32, &RecordEarlierMessage);
    ASSERT_NE(nullptr, earlier);
    // Space held and Escape pressed, both taken from the event queue, and a key still in it.
    PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Platform::PumpWindowEvents();
    PushKey(SDL_SCANCODE_A, SDLK_a);
    // These two assertions make sure there is something to clear: without a held key and two
    // buffered presses, the zeros expected after the start would prove nothing.
    ASSERT_TRUE(Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE));
    ASSERT_EQ(2u, Platform::GetBufferedInputCount());

    GameRun run;
    StartGame(run);
    EXPECT_FALSE(Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE));
    EXPECT_EQ(0u, Platform::GetWatchedKeyPresses(Platform::WatchedKey::SPACE));
    EXPECT_EQ(0u, Platform::GetBufferedInputCount());
    // The third key was still in the event queue at the start. Ten frames give it the chance to
    // surface, either at the old window's function or in the program.
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_TRUE(earlierMessages.empty());
    EXPECT_EQ(0, app->GetEscapeCount());
}

}  // namespace
