#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "MenuWalk.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Support/TestNamespace.h"

// Two programs on this machine with the shipped menus: one hosts a LAN game through its host
// menu, the other finds it in its join menu's live list and joins it by a click. It multicasts:
// it runs only inside the test suite's network namespace.
namespace {

// The host's start-up script: the shipped one, then the host menu's own handlers, as its
// clicks would run them, with a name typed in.
const char* const HOSTING_SCRIPT = R"(
dofile("Scripts/ShippedInitialize.lua")
local function click(name)
    MessageType = "Button"
    ButtonName = name
    ButtonEvent = "ClickUp"
    dofile("Scripts/MenuUpdate.lua")
end
click("MainHost")
SetTextFieldEntry("HostName", "Walked Host")
click("HostStart")
)";

// Why this machine cannot host a LAN game for a test; empty when it can.
std::string WhyNoLanGameCanBeHosted() {
    if (!InTestNamespace()) {
        return OUTSIDE_TEST_NAMESPACE;
    }
    if (!OwnAddressIsBindable()) {
        return "this machine's own address " + Platform::ResolveOwnAddress() +
               " cannot be bound here, so no LAN game can be hosted";
    }
    return "";
}

class MenuWalkLan : public MenuWalkFixture {
protected:
    void SetUp() override {
        if (const std::string why = WhyNoLanGameCanBeHosted(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        const std::string networkIni = OwnNetworkIni(41);
        GameRunOptions hostOptions;
        hostOptions.files["Scripts/ShippedInitialize.lua"] =
            ReadTextFile(GameDirectory() / "Scripts/GameInitialize.lua");
        hostOptions.startupScript = HOSTING_SCRIPT;
        hostOptions.files["network.ini"] = networkIni;
        hostOptions.timeLimit = 90.0;
        hostOptions.terminateWhenSet = &stopHost;
        host = std::make_unique<GameRun>();
        hostThread = std::thread([this, hostOptions] { hostResult = host->Run(hostOptions); });
        StartMenus(networkIni);
    }

    void TearDown() override {
        MenuWalkFixture::TearDown();
        stopHost = true;
        if (hostThread.joinable()) {
            hostThread.join();
        }
    }

    std::string TextOf(const std::string& widget, const std::string& text) {
        const auto results = Lua("(select(2, GetText('" + widget + "', '" + text + "')))").results;
        return results.empty() ? std::string() : results[0];
    }

    std::atomic<bool> stopHost{false};
    std::unique_ptr<GameRun> host;
    GameRunResult hostResult;
    std::thread hostThread;
};

TEST_F(MenuWalkLan, AGameHostedFromTheHostMenuIsJoinedFromTheJoinMenusList) {
    ClickButtonTo("MainJoin", "'join'");
    ASSERT_TRUE(FramesUntil([&] { return Find<Button>("JoinGame1") != nullptr; }, 40.0))
        << "no game listed; the host said:\n"
        << host->ReadFile("Code/Debug Output/srvDebug.txt");
    EXPECT_EQ("'Walked_Host'", TextOf("JoinGame1", "Name"));
    EXPECT_EQ("'vask2.qmp'", TextOf("JoinGame1", "Map"));
    EXPECT_EQ("'1 / 8'", TextOf("JoinGame1", "Players"));
    EXPECT_EQ(nullptr, Find<Button>("JoinGame2"));

    Client* client = Singleton<Client>::Get();
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    ClickButton("JoinGame1", [&] { return client->IsInGame() && entities->GetCount(ClientEntity::KIND_PLAYER) == 2; });
    EXPECT_EQ("nil", Menu());
    EXPECT_FALSE(Singleton<NetworkManager>::Get()->IsHosting());
    EXPECT_EQ(1, client->GetClientId());

    // The host's announcements count its players: the host's own and this one.
    NetworkManager* network = Singleton<NetworkManager>::Get();
    const auto announcedPlayers = [network] {
        return network->GetLanServers().empty() ? 0u : network->GetLanServers()[0]->players;
    };
    ASSERT_TRUE(FramesUntil([&] { return announcedPlayers() == 2u; }, STEP_SECONDS));

    // In the game, Escape brings the level's menu, whose Leave goes back to the main menu.
    TapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Menu() == "'ingame'"; }, STEP_SECONDS));
    ClickButtonTo("GameLeave", "'main'");
    EXPECT_EQ(4u, app->GetActiveSystems());
    // The game is left a frame later: nothing of it stays here, and the host's world no longer
    // holds this player.
    ASSERT_TRUE(FramesUntil([&] { return !client->IsConnected(); }, STEP_SECONDS));
    EXPECT_FALSE(client->IsInGame());
    for (const uint32_t kind : {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY, ClientEntity::KIND_LEVEL_OBJECT,
                                ClientEntity::KIND_PROJECTILE}) {
        EXPECT_EQ(0u, entities->GetCount(kind)) << kind;
    }
    EXPECT_FALSE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_TRUE(FramesUntil([&] { return announcedPlayers() == 1u; }, STEP_SECONDS))
        << "the host still counts " << announcedPlayers() << " players";

    stopHost = true;
    hostThread.join();
    EXPECT_FALSE(hostResult.timedOut);
    EXPECT_EQ(0, hostResult.exitCode) << hostResult.errors;
}

// One program at its main menu hosts LAN games from the console: each takes the player into it
// as Host LAN Game does.
class ConsoleLanGame : public MenuWalkFixture {
protected:
    void SetUp() override {
        if (const std::string why = WhyNoLanGameCanBeHosted(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        StartMenus(OwnNetworkIni(43));
    }
};

TEST_F(ConsoleLanGame, ALanGameStartedFromTheConsoleAtTheMainMenuIsPlayedWithTheMenusClosed) {
    struct Case {
        const char* line;
        const char* name;
        int maximum;
    };
    // "start 1" names only the level: the server keeps the values a stopped server has.
    const Case cases[] = {
        {"lan_start Test vask2.qmp 4", "Test", 4},
        {"start 1", "Default Name", Server::DEFAULT_MAX_CLIENTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EnterGameFromTheConsole(c.line);
        if (HasFatalFailure()) {
            return;
        }
        Server* server = Singleton<Server>::Get();
        EXPECT_TRUE(Singleton<NetworkManager>::Get()->IsHosting());
        EXPECT_EQ(Server::MODE_LAN, server->GetMode());
        EXPECT_EQ("vask2.qmp", server->GetMapName());
        EXPECT_EQ(c.name, server->GetName());
        EXPECT_EQ(c.maximum, server->GetMaxClients());
        ResumeAndLeaveTheGame();
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_FALSE(Singleton<NetworkManager>::Get()->IsHosting());
    }
}

}  // namespace
