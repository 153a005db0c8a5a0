#include <cmath>
#include <string>
#include <vector>

#include "Graphics/Map.h"
#include "Graphics/ShaderManager.h"
#include "Input/Input.h"
#include "Network/ClientSideFixture.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"

namespace {

// Key codes of the default bindings, and G, which nothing binds.
constexpr uint32_t KEY_W = 17;
constexpr uint32_t KEY_D = 32;
constexpr uint32_t KEY_F = 33;
constexpr uint32_t KEY_G = 34;
constexpr uint32_t KEY_H = 35;
constexpr uint32_t KEY_TAB = 15;
constexpr uint32_t KEY_3 = 4;

// Starts each test connected with client id 2 and three live players, so the own player is the
// last entry of the list (index 2) and any id from 3 up has no entry.
class ClientActions : public ClientSideFixture {
protected:
    void SetUp() override {
        ClientSideFixture::SetUp();
        Connect(2, 3);
    }
};

TEST_F(ClientActions, EachBoundKeySendsItsRequestOnPressAndRelease) {
    // G has no default binding, so action 8 is bound here for its row. The key map is destroyed in
    // TearDown, so the binding does not reach other tests.
    Singleton<KeyMap>::Get()->BindKey(KEY_G, 8);
    const struct {
        uint32_t key;
        uint32_t press;
        uint32_t release;  // 0: nothing on release
        float selection;   // the Hud's selection after the press; -1: unchanged
    } keys[] = {
        {KEY_W, PKT_FORWARD_DOWN, PKT_FORWARD_UP, -1.0f},
        {31, PKT_BACK_DOWN, PKT_BACK_UP, -1.0f},
        {30, PKT_LEFT_DOWN, PKT_LEFT_UP, -1.0f},
        {KEY_D, PKT_RIGHT_DOWN, PKT_RIGHT_UP, -1.0f},
        {29, PKT_CROUCH_DOWN, PKT_CROUCH_UP, -1.0f},
        {57, PKT_JUMP, 0, -1.0f},
        {KEY_G, PKT_ACTION_8, 0, -1.0f},
        {2, PKT_SELECT_PITCH_0, 0, 0.0f},
        {3, PKT_SELECT_PITCH_1, 0, 0.25f},
        {KEY_3, PKT_SELECT_PITCH_2, 0, 0.5f},
        {5, PKT_SELECT_PITCH_3, 0, 0.75f},
        {6, PKT_SELECT_PITCH_4, 0, 1.0f},
    };
    for (const auto& key : keys) {
        // The selection carries over from one row to the next, so a row marked -1 compares with
        // the value just before its own press.
        const float before = display.selection;
        PostKey(key.key, true);
        const std::vector<Packet> pressed = FrameAndReceive();
        ASSERT_EQ(1u, pressed.size()) << key.key;
        // Comparing the whole packet also checks the sender id, 2. The count of one before it
        // rules out a second request from the same press.
        EXPECT_EQ(Bytes(BuildPacket(key.press, 2)), Bytes(pressed[0])) << key.key;
        EXPECT_FLOAT_EQ(key.selection < 0.0f ? before : key.selection, display.selection) << key.key;
        PostKey(key.key, false);
        const std::vector<Packet> released = FrameAndReceive();
        if (key.release == 0) {
            EXPECT_TRUE(released.empty()) << key.key;
        } else {
            ASSERT_EQ(1u, released.size()) << key.key;
            EXPECT_EQ(Bytes(BuildPacket(key.release, 2)), Bytes(released[0])) << key.key;
        }
    }
}

TEST_F(ClientActions, KeysAndButtonsActOnlyWhileConnectedWithTheConsoleClosed) {
    // Three inputs go into one frame, but only the motion may come out: one packet with the value
    // 4. Neither the W key nor the button leaves a request or a held movement behind.
    focus.consoleClosed = false;
    PostKey(KEY_W, true);
    PostButton(0, true);
    Post(MouseMessage(-1, 4, 0, 0), MSG_MOUSE_MOVE);
    const std::vector<Packet> withConsole = FrameAndReceive();
    // Turning does not care about the console.
    ASSERT_EQ(1u, withConsole.size());
    EXPECT_EQ(Bytes(BuildValuePacket(PKT_MOUSE_X, 2, 4)), Bytes(withConsole[0]));
    EXPECT_EQ(0, display.heldMovementCount);

    // The console is closed again first, so that the missing connection is the only thing left to
    // hold the input back.
    focus.consoleClosed = true;
    client->SetConnected(false);
    PostKey(KEY_W, true);
    PostButton(0, true);
    EXPECT_TRUE(FrameAndReceive().empty());
    EXPECT_TRUE(display.payments.empty());
}

// What holds the game's keys and buttons back: the console while it is anything but closed,
// and a menu, which shows the cursor while it is open and also takes the mouse's motion.
struct InputBlocker {
    const char* name;
    bool consoleClosed;
    bool menuOpen;
    // Whether motion and wheel still reach the server while this blocker is up. The game's keys
    // and buttons are held back in both cases.
    bool mouseTurns;
};

const InputBlocker INPUT_BLOCKERS[] = {
    {"the console", false, false, true},
    {"a menu", true, true, false},
};

// Each pass has to end with no movement held and both blockers lifted, because the next one starts
// by pressing W and expects exactly one packet.
TEST_F(ClientActions, WhileTheConsoleOrAMenuIsOpenPressesDoNothingAndHeldKeysStillLetGo) {
    for (const InputBlocker& blocker : INPUT_BLOCKERS) {
        PostKey(KEY_W, true);
        const std::vector<Packet> walking = FrameAndReceive();
        ASSERT_EQ(1u, walking.size()) << blocker.name;
        EXPECT_EQ(Bytes(BuildPacket(PKT_FORWARD_DOWN, 2)), Bytes(walking[0])) << blocker.name;

        focus.consoleClosed = blocker.consoleClosed;
        focus.menuOpen = blocker.menuOpen;
        // The four inputs share a frame. Behind the console the motion (4) and the wheel (120)
        // come out in the order posted; behind a menu nothing does.
        PostKey(KEY_D, true);
        PostButton(0, true);
        Post(MouseMessage(-1, 4, 0, 0), MSG_MOUSE_MOVE);
        Post(MouseMessage(-1, 0, 0, 120), MSG_MOUSE_WHEEL);
        const std::vector<Packet> blocked = FrameAndReceive();
        if (blocker.mouseTurns) {
            ASSERT_EQ(2u, blocked.size()) << blocker.name;
            EXPECT_EQ(Bytes(BuildValuePacket(PKT_MOUSE_X, 2, 4)), Bytes(blocked[0])) << blocker.name;
            EXPECT_EQ(Bytes(BuildValuePacket(PKT_MOUSE_WHEEL, 2, 120)), Bytes(blocked[1])) << blocker.name;
        } else {
            EXPECT_TRUE(blocked.empty()) << blocker.name;
        }
        EXPECT_TRUE(display.payments.empty()) << blocker.name;
        // The walk that began before ends on its key's release, or it would go on behind.
        PostKey(KEY_W, false);
        const std::vector<Packet> released = FrameAndReceive();
        ASSERT_EQ(1u, released.size()) << blocker.name;
        EXPECT_EQ(Bytes(BuildPacket(PKT_FORWARD_UP, 2)), Bytes(released[0])) << blocker.name;
        EXPECT_EQ(0, display.heldMovementCount) << blocker.name;

        // What was pressed meanwhile is not let go of on its own.
        focus.consoleClosed = true;
        focus.menuOpen = false;
        // D went down while blocked and was never counted as held. Its release must therefore send
        // nothing and must not take the count below zero.
        PostKey(KEY_D, false);
        PostButton(0, false);
        EXPECT_TRUE(FrameAndReceive().empty()) << blocker.name;
        EXPECT_EQ(0, display.heldMovementCount) << blocker.name;
    }
}

TEST_F(ClientActions, UnboundKeysAndActionsBeyondTheTableDoNothing) {
    // Action 16 has no request, so H is bound and still does nothing. G covers the other case, a
    // key without a binding.
    Singleton<KeyMap>::Get()->BindKey(KEY_H, 16);
    PostKey(KEY_G, true);
    PostKey(KEY_H, true);
    PostButton(2, true);
    // Codes beyond the key map's tables name nothing.
    PostKey(0xFFFFFFFFu, true);
    // The two COUNT values are the first codes past the end of their tables, and -1 lies before
    // the start. Releases are looked up as presses are, so both directions are tried.
    PostKey(KeyMap::KEY_COUNT, false);
    PostButton(-1, true);
    PostButton(KeyMap::MOUSE_BUTTON_COUNT, false);
    EXPECT_TRUE(FrameAndReceive().empty());
}

// The count goes up on a press and down on a release: W and D down make 2, D up leaves 1, and W up
// leaves 0. All messages of the first part are handled within one frame, in the order posted.
TEST_F(ClientActions, TheHeldMovementCountFollowsTheMovementKeys) {
    PostKey(KEY_W, true);
    PostKey(KEY_D, true);
    PostKey(KEY_D, false);
    PostKey(KEY_3, true);  // not a movement key
    Frame();
    EXPECT_EQ(1, display.heldMovementCount);
    PostKey(KEY_W, false);
    Frame();
    EXPECT_EQ(0, display.heldMovementCount);
}

TEST_F(ClientActions, ACastPaysItsCostAtTheSelectedPitchAndSendsThePitch) {
    // The cost falls with the cube of the pitch.
    const struct {
        float selection;
        float cost;
    } casts[] = {
        {0.5f, 0.265f},
        {1.0f, 0.02f},
        {0.0f, 0.3f},
    };
    // Payments are cleared for each cast, but the display's recoils add up over the loop, so this
    // counter runs along with them.
    int recoils = 0;
    for (const auto& cast : casts) {
        display.payments.clear();
        display.selection = cast.selection;
        PostButton(0, true);
        const std::vector<Packet> sent = FrameAndReceive();
        ASSERT_EQ(1u, sent.size()) << cast.selection;
        EXPECT_EQ(Bytes(BuildFloatPacket(PKT_CAST, 2, cast.selection)), Bytes(sent[0]));
        ASSERT_EQ(1u, display.payments.size()) << cast.selection;
        // A payment is a pair: the pitch it was made at, then the cost.
        EXPECT_FLOAT_EQ(cast.selection, display.payments[0].first);
        EXPECT_NEAR(cast.cost, display.payments[0].second, 1e-6f) << cast.selection;
        EXPECT_EQ(++recoils, display.recoils);
        // The button is let go before the next cast, and the release itself sends nothing.
        PostButton(0, false);
        EXPECT_TRUE(FrameAndReceive().empty());
    }
}

// Each part takes away one condition and restores the others, so that a refusal can have only one
// cause: first the health, then the ammunition, then the own player's entry.
TEST_F(ClientActions, NoShotWithoutALiveOwnPlayerOrTheAmmunition) {
    entities->GetPlayer(2)->SetHealth(0.0f);
    PostButton(0, true);
    PostKey(KEY_F, true);
    EXPECT_TRUE(FrameAndReceive().empty());
    EXPECT_TRUE(display.payments.empty());
    EXPECT_EQ(0, display.recoils);

    // A reserve that does not hold the cost sends nothing and takes nothing.
    entities->GetPlayer(2)->SetHealth(50.0f);
    display.ammunition = 0.1f;
    PostButton(0, true);
    EXPECT_TRUE(FrameAndReceive().empty());
    EXPECT_FLOAT_EQ(0.1f, display.ammunition);
    EXPECT_EQ(0, display.recoils);

    // The own player is the client id's entry of the list.
    display.ammunition = 2.0f;
    // Only three players exist, so id 5 names no entry. The client must cope with that and send
    // nothing.
    client->SetClientId(5);
    PostButton(0, true);
    EXPECT_TRUE(FrameAndReceive().empty());
}

// The packet carries the selected pitch, but the price ignores it. Two throws take 1.8 and leave
// 0.2 in the reserve, which is less than the 0.9 a third one needs.
TEST_F(ClientActions, AGrenadeCostsNineTenthsAtAnyPitch) {
    display.selection = 0.5f;
    PostKey(KEY_F, true);
    const std::vector<Packet> first = FrameAndReceive();
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(Bytes(BuildFloatPacket(PKT_GRENADE, 2, 0.5f)), Bytes(first[0]));
    ASSERT_EQ(1u, display.payments.size());
    EXPECT_FLOAT_EQ(0.9f, display.payments[0].second);
    EXPECT_EQ(0, display.recoils);  // no recoil for a throw
    // Mouse button 1 throws too; then the reserves no longer hold a third.
    PostButton(1, true);
    EXPECT_EQ(1u, FrameAndReceive().size());
    EXPECT_NEAR(0.2f, display.ammunition, 1e-5f);
    PostKey(KEY_F, true);
    EXPECT_TRUE(FrameAndReceive().empty());
}

// Both conditions are needed to hide the scoreboard: hosting, and the server in local mode.
// Hosting a LAN game shows it again on the next press.
TEST_F(ClientActions, TheScoreboardShowsWhileHeldExceptInAOnePlayerGameHostedHere) {
    PostKey(KEY_TAB, true);
    Frame();
    EXPECT_TRUE(display.scoreboardVisible);
    PostKey(KEY_TAB, false);
    Frame();
    EXPECT_FALSE(display.scoreboardVisible);

    network->SetHosting(true);
    Singleton<Server>::Get()->SetMode(Server::MODE_LOCAL);
    PostKey(KEY_TAB, true);
    Frame();
    EXPECT_FALSE(display.scoreboardVisible);
    Singleton<Server>::Get()->SetMode(Server::MODE_LAN);
    PostKey(KEY_TAB, true);
    Frame();
    EXPECT_TRUE(display.scoreboardVisible);
    // The earlier frames did not collect packets, so this last look covers the whole test: the
    // scoreboard key never sends a request.
    EXPECT_TRUE(FrameAndReceive().empty());
}

// Starts with the client not yet connected, so that the welcome itself has to complete the join.
class ClientWelcome : public ClientSideFixture {
protected:
    void SetUp() override {
        ClientSideFixture::SetUp();
        // The working directory is a temporary one, so the game's assets are linked into it under
        // the relative path that the level is loaded from.
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        // The base SetUp has already made the scripted server the current one. Its details are
        // taken over and only the map name is added, which keeps the address the client talks to.
        ServerInfo info = client->GetCurrentServer();
        info.map = "vask2.qmp";
        client->SetServerInfo(info);
    }

    void TearDown() override {
        Singleton<Map>::Destroy();
        ClientSideFixture::TearDown();
    }

    // Sends the welcome with the slot as its value and runs frames until the client reports the
    // connection. If that takes longer than a second, the test fails here.
    void Welcome(int32_t slot) {
        scriptedServer.Send(BuildValuePacket(PKT_WELCOME, slot, slot), clientAddress);
        FramesUntil([this] { return client->IsConnected(); });
    }
};

// The slot becomes both the client id and the own player's index, and the ready request already
// goes out under the new id.
TEST_F(ClientWelcome, AWelcomeCompletesTheJoinAndLoadsTheServersLevel) {
    Welcome(1);
    EXPECT_EQ(1, client->GetClientId());
    EXPECT_EQ(1u, client->GetOwnPlayerIndex());
    EXPECT_TRUE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());
    const std::vector<Packet> sent = Received();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_CLIENT_READY, 1)), Bytes(sent[0]));
}

// A host still joins and still sends its one packet; only the loading of the level is left out.
TEST_F(ClientWelcome, TheHostDoesNotLoadItsLevelASecondTime) {
    network->SetHosting(true);
    Welcome(0);
    EXPECT_FALSE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_EQ(1u, Received().size());
}

// The name comes from the server's details, so one with directory parts is refused. The join
// completes all the same, without a level.
TEST_F(ClientWelcome, AMapNameThatIsNoPlainFileNameIsNotLoaded) {
    ServerInfo info = client->GetCurrentServer();
    info.map = "../Maps/vask2.qmp";
    client->SetServerInfo(info);
    Welcome(0);
    EXPECT_FALSE(Singleton<Map>::Get()->IsLoaded());
    EXPECT_TRUE(client->IsConnected());
}

}  // namespace

namespace {

// The window needs a handler, but these tests read their events through the Input system, so it
// ignores what it gets.
long IgnoreWindowMessage(const Platform::WindowMessage&) {
    return 0;
}

// The whole input path: events as the window system delivers them, the Input system, the App's
// bus, the client's handlers, and the requests at the scripted server.
class InputToRequests : public ClientActions {
protected:
    void SetUp() override {
        ClientActions::SetUp();
        // The last argument, 0, keeps a value that is already set in the environment.
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        window = Platform::CreateGameWindow("Input", 0, 0, 64, 64, &IgnoreWindowMessage);
        ASSERT_NE(nullptr, window);
        input = Singleton<Input>::Get();
        input->Start();
    }

    // Takes things down in the reverse order of SetUp: Input goes before the window it was started
    // with, and the client's side goes last.
    void TearDown() override {
        Singleton<Input>::Destroy();
        Platform::DestroyWindow(window);
        ClientActions::TearDown();
    }

    // The event starts zeroed and only the scancode is filled in. SDL_PushEvent returns 1 when the
    // event was queued, 0 when a filter dropped it and a negative value on an error.
    void PushKey(SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // SDL counts mouse buttons from 1, while the client's messages count from 0: SDL_BUTTON_LEFT
    // arrives as button 0, the one that casts.
    void PushButton(Uint8 button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // The frame order of the App: Input posts in one frame, the client acts in the next.
    std::vector<Packet> InputFrame() {
        input->Update();
        return FrameAndReceive();
    }

    Platform::WindowHandle window = nullptr;
    Input* input = nullptr;
};

TEST_F(InputToRequests, KeysAndButtonsFromTheWindowSystemBecomeRequestsOneFrameLater) {
    display.selection = 0.5f;
    PushKey(SDL_SCANCODE_W, true);
    PushKey(SDL_SCANCODE_SPACE, true);
    PushButton(SDL_BUTTON_LEFT, true);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Only the horizontal motion is set, so a single motion packet is expected, with its sign
    // kept.
    motion.motion.xrel = -7;
    ASSERT_EQ(1, SDL_PushEvent(&motion));
    // Input only posts on the bus here. No client frame has run yet, so nothing may have reached
    // the server.
    input->Update();
    EXPECT_TRUE(Received().empty());
    // This frame dispatches what the earlier update posted. The four requests come in the order
    // the events were pushed.
    const std::vector<Packet> sent = InputFrame();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_FORWARD_DOWN, 2)), Bytes(sent[0]));
    EXPECT_EQ(Bytes(BuildPacket(PKT_JUMP, 2)), Bytes(sent[1]));
    EXPECT_EQ(Bytes(BuildFloatPacket(PKT_CAST, 2, 0.5f)), Bytes(sent[2]));
    EXPECT_EQ(Bytes(BuildValuePacket(PKT_MOUSE_X, 2, -7)), Bytes(sent[3]));
    PushKey(SDL_SCANCODE_W, false);
    const std::vector<Packet> released = InputFrame();
    ASSERT_EQ(1u, released.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_FORWARD_UP, 2)), Bytes(released[0]));
}

TEST_F(ClientWelcome, AWelcomeChoosesTheEffectsForTheQualitySettingsOfThatMoment) {
    // Hosting keeps the welcome from loading the level, so the test needs only the choice of
    // effects.
    network->SetHosting(true);
    // Not started: the manager holds no effects, only the choice of their names.
    Singleton<ShaderManager>::Create();
    const ShaderManager* shaders = Singleton<ShaderManager>::Get();
    // The settings have to be in place before the welcome, since that is when the effects are
    // chosen. With only specular mapping on, the choice is Map1 and Model2.
    app->SetSetting(Application::PARALLAX_MAPPING, 0);
    app->SetSetting(Application::SPECULAR_MAPPING, 1);
    app->SetSetting(Application::NORMAL_MAPPING, 0);
    EXPECT_EQ("", shaders->GetCurrentModelEffect());
    Welcome(0);
    EXPECT_EQ("Map1", shaders->GetCurrentMapEffect());
    EXPECT_EQ("Model2", shaders->GetCurrentModelEffect());
    // The fixture does not know about this manager, so the test that created it also destroys it.
    Singleton<ShaderManager>::Destroy();
}

}  // namespace
