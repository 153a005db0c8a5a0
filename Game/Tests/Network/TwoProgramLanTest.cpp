#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Game/App.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Interface/Hud/Hud.h"
#include "Interface/Interface.h"
#include "Interface/Widgets/Widgets.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTestSupport.h"
#include "Network/Server.h"
#include "Platform/Window/WindowNative.h"
#include "Scripting/ScriptManager.h"
#include "Support/TestNamespace.h"
#include "System/Event/Message.h"
#include "Utility/Singleton.h"

// Two programs on this machine: the real game hosting a LAN game, and this test as a second
// program that finds it in its LAN list, joins it, receives its world and walks in it. It
// multicasts: it runs only inside the test suite's network namespace.
namespace {

class TwoProgramLan : public InProcessGameFixture {
protected:
    // How long the host may take to answer this program.
    static constexpr double ANSWER_SECONDS = 20.0;
    // How far the walk goes before its key is let go of.
    static constexpr float SHORT_WALK = 40.0f;

    void SetUp() override { StartPrograms("StartLANServer(\"LanHost vask2.qmp 4\")\n", "RefreshLANServerList()\n"); }

    // The host's run with its start-up script, once prepare has set up its tree, and this
    // program as the joiner with its own start-up script (empty: the shipped menus).
    void StartPrograms(const std::string& hostScript, const std::string& joinerScript,
                       const std::function<void(GameRun&)>& prepare = {}, double hostTimeLimit = 60.0) {
        if (!InTestNamespace()) {
            GTEST_SKIP() << OUTSIDE_TEST_NAMESPACE;
        }
        if (!OwnAddressIsBindable()) {
            GTEST_SKIP() << "this machine's own address " << Platform::ResolveOwnAddress()
                         << " cannot be bound here, so no LAN game can be hosted";
        }
        const std::string networkIni = "127.0.0.1 master\n0 master port\n127.0.0.1 local server\n" +
                                       std::to_string(FreePort()) + " local server port\n0 client port\n" +
                                       ProcessLanGroup(253, 13) + " LAN group\n" + std::to_string(FreePort()) +
                                       " LAN port\n";
        GameRunOptions hostOptions;
        hostOptions.startupScript = hostScript;
        hostOptions.files["network.ini"] = networkIni;
        hostOptions.timeLimit = hostTimeLimit;
        hostOptions.terminateWhenSet = &stopHost;
        host = std::make_unique<GameRun>();
        if (prepare) {
            prepare(*host);
        }
        hostThread = std::thread([this, hostOptions] { hostResult = host->Run(hostOptions); });

        joiner = std::make_unique<GameRun>();
        joiner->WriteFile("network.ini", networkIni);
        if (!joinerScript.empty()) {
            joiner->WriteFile("Scripts/GameInitialize.lua", joinerScript);
        }
        StartGame(*joiner);
    }

    void TearDown() override {
        InProcessGameFixture::TearDown();
        stopHost = true;
        if (hostThread.joinable()) {
            hostThread.join();
        }
    }

    void FramesFor(double seconds) {
        FramesUntil([] { return false; }, seconds);
    }

    void PushKey(SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // Frames until the host has heard everything this program sent so far and the states it
    // sent after that are applied here. The host answers a ping as it reads it, before the
    // requests read with it take effect in that tick, and the tick's states follow the answer.
    // Two pings in a row: an answer to a keep-alive ping sent earlier may stand for the first.
    void UntilTheHostHasHeard() {
        Client* client = Singleton<Client>::Get();
        for (int ping = 0; ping < 2; ++ping) {
            client->OnPingRequest(ValueMessage(0));
            ASSERT_TRUE(FramesUntil([client] { return client->GetPingSentMark() == 0; }, ANSWER_SECONDS))
                << "the host does not answer";
        }
        // What came in with the answer is applied in the next frame.
        Frame();
    }

    // Frames until this program has sent the key map's request of a movement key: the Hud counts
    // the key as it goes.
    void UntilHeldMovementKeys(int32_t count) {
        const Hud* hud = Singleton<Hud>::Get();
        ASSERT_TRUE(FramesUntil([hud, count] { return hud->GetHeldMovementCount() == count; }, ANSWER_SECONDS));
    }

    const ClientEntity* OwnPlayer() const {
        return Singleton<ClientEntityManager>::Get()->GetPlayer(Singleton<Client>::Get()->GetClientId());
    }

    std::atomic<bool> stopHost{false};
    std::unique_ptr<GameRun> host;
    GameRunResult hostResult;
    std::thread hostThread;
    std::unique_ptr<GameRun> joiner;
};

TEST_F(TwoProgramLan, ASecondProgramJoinsFromItsLanListSeesTheWorldAndWalksInIt) {
    NetworkManager* network = Singleton<NetworkManager>::Get();
    Client* client = Singleton<Client>::Get();
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    ASSERT_TRUE(FramesUntil([&] { return !network->GetLanServers().empty(); }, 30.0))
        << "no announcement heard; the host said:\n"
        << host->ReadFile("Code/Debug Output/srvDebug.txt");
    EXPECT_EQ("LanHost", network->GetLanServers()[0]->name);
    EXPECT_EQ("vask2.qmp", network->GetLanServers()[0]->map);

    ASSERT_TRUE(Singleton<ScriptManager>::Get()->RunString("RefreshLANServerList() JoinLANServer(0)"));
    ASSERT_TRUE(FramesUntil(
        [&] {
            return client->IsConnected() && client->IsInGame() && OwnPlayer() != nullptr &&
                   entities->GetCount(ClientEntity::KIND_LEVEL_OBJECT) > 0;
        },
        20.0));
    // The host's own player came first; this program's player is the second.
    EXPECT_EQ(1, client->GetClientId());
    EXPECT_EQ(2u, entities->GetCount(ClientEntity::KIND_PLAYER));
    EXPECT_TRUE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());

    // Standing still first, so that only the walk moves the player.
    FramesFor(1.0);
    const Vector3 before = OwnPlayer()->GetPosition();
    const auto walkedFrom = [this](const Vector3& start) {
        const Vector3 now = OwnPlayer()->GetPosition();
        return std::hypot(now.x - start.x, now.z - start.z);
    };
    PushKey(SDL_SCANCODE_W, true);
    ASSERT_NO_FATAL_FAILURE(UntilHeldMovementKeys(1));
    // A short walk, so that one going on after the release shows before a wall ends it.
    ASSERT_TRUE(FramesUntil([&] { return walkedFrom(before) > SHORT_WALK; }, ANSWER_SECONDS)) << "no walk";
    PushKey(SDL_SCANCODE_W, false);
    ASSERT_NO_FATAL_FAILURE(UntilHeldMovementKeys(0));
    // However slowly either program runs, the position is the one the release left.
    ASSERT_NO_FATAL_FAILURE(UntilTheHostHasHeard());
    const Vector3 after = OwnPlayer()->GetPosition();
    FramesFor(0.3);
    ASSERT_NO_FATAL_FAILURE(UntilTheHostHasHeard());
    EXPECT_LT(walkedFrom(after), 5.0f) << "the release stops the walk, from (" << before.x << ", " << before.z
                                       << ") to (" << after.x << ", " << after.z << ")";

    stopHost = true;
    hostThread.join();
    EXPECT_FALSE(hostResult.timedOut);
    EXPECT_EQ(0, hostResult.exitCode) << hostResult.errors;
}

// The host plays the intro level under another name, so that only this program, the joiner,
// sits through the intro's slides: for their whole minute its frame loop stands in the loading
// screen, longer than the host waits for a silent client.
class TwoProgramIntro : public TwoProgramLan {
protected:
    static constexpr const char* HOSTED_COPY = "intro.qmp";

    void SetUp() override {
        StartPrograms(
            std::string("StartLANServer(\"IntroHost ") + HOSTED_COPY + " 4\")\n", "",
            [](GameRun& run) { ShareAssetsWithTheIntroAs(run, HOSTED_COPY); }, 180.0);
    }

    // The run's "Art Assets" link becomes a folder of links to the shipped ones, whose maps
    // folder also holds the intro level under the name.
    static void ShareAssetsWithTheIntroAs(GameRun& run, const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path assets = run.GetDirectory() / "Art Assets";
        const fs::path shipped = GameDirectory() / "Art Assets";
        fs::remove(assets);
        fs::create_directory(assets);
        for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
            if (entry.path().filename() != "Maps") {
                fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
            }
        }
        fs::create_directory(assets / "Maps");
        for (const fs::directory_entry& entry : fs::directory_iterator(shipped / "Maps")) {
            fs::create_symlink(entry.path(), assets / "Maps" / entry.path().filename());
        }
        fs::create_symlink(shipped / "Maps" / Map::INTRO_LEVEL, assets / "Maps" / name);
    }

    static bool ConsoleShows(const std::string& line) {
        const std::deque<std::string>& lines = Singleton<Interface>::Get()->GetConsole()->GetLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(TwoProgramIntro, AJoinerThatSitsThroughTheSlidesStaysInTheGameUntilTheHostCloses) {
    NetworkManager* network = Singleton<NetworkManager>::Get();
    Client* client = Singleton<Client>::Get();
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    ASSERT_TRUE(Singleton<ScriptManager>::Get()->RunString("RefreshLANServerList()"));
    ASSERT_TRUE(FramesUntil([&] { return !network->GetLanServers().empty(); }, 60.0))
        << "no announcement heard; the host said:\n"
        << host->ReadFile("Code/Debug Output/srvDebug.txt");
    network->OnJoinLanServer(ValueMessage(0));
    client->GetCurrentServer().map = Map::INTRO_LEVEL;

    // The frame that takes the welcome loads the level behind the slides, and nobody skips them.
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastLook = Clock::now();
    double longestFrame = 0.0;
    ASSERT_TRUE(FramesUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            longestFrame = std::max(longestFrame, std::chrono::duration<double>(now - lastLook).count());
            lastLook = now;
            return client->IsInGame() && OwnPlayer() != nullptr && entities->GetCount(ClientEntity::KIND_PLAYER) == 2u;
        },
        120.0))
        << "not in the game after the slides";
    RecordProperty("SlidesSeconds", std::to_string(longestFrame));
    EXPECT_GT(longestFrame, Server::CLIENT_SILENCE_LIMIT);
    EXPECT_EQ(1, client->GetClientId());
    EXPECT_TRUE(client->IsConnected());
    // The host still counts this program's client among its two.
    ASSERT_TRUE(FramesUntil([&] { return network->GetLanServers()[0]->players == 2u; }, ANSWER_SECONDS));

    // Its world moves: the walk goes out, and its states come back.
    FramesFor(1.0);
    const Vector3 before = OwnPlayer()->GetPosition();
    PushKey(SDL_SCANCODE_W, true);
    ASSERT_NO_FATAL_FAILURE(UntilHeldMovementKeys(1));
    EXPECT_TRUE(FramesUntil(
        [&] {
            const Vector3 now = OwnPlayer()->GetPosition();
            return std::hypot(now.x - before.x, now.z - before.z) > SHORT_WALK;
        },
        ANSWER_SECONDS))
        << "no walk";
    PushKey(SDL_SCANCODE_W, false);
    ASSERT_NO_FATAL_FAILURE(UntilHeldMovementKeys(0));

    // The host goes, and its closing packet ends the game here at once.
    stopHost = true;
    hostThread.join();
    ASSERT_TRUE(FramesUntil([&] { return !client->IsConnected(); }, ANSWER_SECONDS));
    EXPECT_TRUE(ConsoleShows(Client::SERVER_CLOSED_LINE));
    // The menus answered: the main menu, out of the level.
    Frame();
    EXPECT_NE(nullptr, Singleton<WidgetManager>::Get()->GetWidget("MainPlay"));
    EXPECT_EQ(4u, app->GetActiveSystems());
    EXPECT_EQ(0u, entities->GetCount(ClientEntity::KIND_PLAYER));
    EXPECT_FALSE(hostResult.timedOut);
}

}  // namespace
