#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Game/App.h"
#include "Input/KeyMap.h"
#include "Interface/Console/Console.h"
#include "Interface/Menu/MenuController.h"
#include "MenuWalk.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"

// The shipped menus, walked with the mouse and the keyboard in the real program.
namespace {

class MenuWalk : public MenuWalkFixture {
protected:
    void SetUp() override { StartMenus(OwnNetworkIni(31)); }
};

TEST_F(MenuWalk, OptionsAndAReboundKeyAreSavedAndEveryMenuOpensAndCloses) {
    MoveCursorTo(700, 700);
    ExpectScreen("MainMenu");

    ClickButtonTo("MainOptions", "'options'");
    ClickMiddle<CheckBox>("OptionsParallax");
    ASSERT_TRUE(FramesUntil([&] { return app->GetSetting(App::PARALLAX_MAPPING) == 0; }, STEP_SECONDS));
    ClickMiddle<CheckBox>("OptionsSpecular");
    ASSERT_TRUE(FramesUntil([&] { return app->GetSetting(App::SPECULAR_MAPPING) == 0; }, STEP_SECONDS));
    // Full screen and back: Graphics resets its device each time.
    for (const int windowed : {0, 1}) {
        ClickMiddle<CheckBox>("OptionsWindowed");
        ASSERT_TRUE(FramesUntil([&] { return app->GetSetting(App::WINDOWED) == windowed; }, STEP_SECONDS));
    }
    // The texture detail's third option is 128.
    Choose("OptionsDetail", 2);
    ASSERT_TRUE(FramesUntil([&] { return app->GetSetting(App::TEXTURE_DETAIL) == 128; }, STEP_SECONDS));
    ClickButtonTo("OptionsBack", "'main'");

    ClickButtonTo("MainControls", "'controls'");
    ClickButton("ControlsKey1", [] { return Singleton<MenuController>::Get()->IsListening(); });
    ExpectScreen("ControlsMenuWaitingForAKey");
    TapKey(SDL_SCANCODE_E, SDLK_e);
    ASSERT_TRUE(FramesUntil([] { return Singleton<KeyMap>::Get()->FindKey(1) == 18; }, STEP_SECONDS));
    EXPECT_FALSE(Singleton<MenuController>::Get()->IsListening());
    ClickButtonTo("ControlsBack", "'main'");

    ClickButtonTo("MainHost", "'host'");
    // A name typed into the field: a click activates it with the caret at the start, so the
    // typing overwrites "Quelmarvik" from its first letter; shift upper-cases.
    ClickMiddle<TextField>("HostName");
    ASSERT_TRUE(FramesUntil([&] { return Find<TextField>("HostName")->IsActive(); }, STEP_SECONDS));
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    TapKey(SDL_SCANCODE_N, SDLK_n);
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    TapKey(SDL_SCANCODE_E, SDLK_e);
    TapKey(SDL_SCANCODE_W, SDLK_w);
    TapKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    TapKey(SDL_SCANCODE_T, SDLK_t);
    TapKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(FramesUntil([&] { return !Find<TextField>("HostName")->IsActive(); }, STEP_SECONDS));
    EXPECT_EQ("Net", Find<TextField>("HostName")->GetEntry());
    ASSERT_TRUE(FramesUntil(
        [&] { return Lua("(select(2, GetText('HostName', 'Entry')))").results == std::vector<std::string>{"'Net'"}; },
        STEP_SECONDS));
    ExpectScreen("HostMenu");
    // Escape in a menu under the main menu goes back to it.
    TapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Menu() == "'main'"; }, STEP_SECONDS));

    ClickButtonTo("MainJoin", "'join'");
    EXPECT_EQ(nullptr, Find<Button>("JoinGame1"));
    ClickButtonTo("JoinBack", "'main'");

    // A new screen size last. The headless window's surface keeps the size it was made with, so
    // the size chosen never comes: the game says so and stays as it was.
    ClickButtonTo("MainOptions", "'options'");
    const auto modes = Lua("GetNumberOfDisplayModes()").results;
    ASSERT_EQ(1u, modes.size());
    int chosen = -1;
    for (int i = 0; i < std::stoi(modes[0]); ++i) {
        if (Lua("DropBoxGetOption('OptionsResolution', " + std::to_string(i) + ")").results ==
            std::vector<std::string>{"'640 x 480'"}) {
            chosen = i;
        }
    }
    ASSERT_LE(0, chosen) << "the adapter offers no 640 x 480";
    OpenAt("OptionsResolution", chosen);
    ExpectScreen("OptionsResolutionList");
    Click();
    const std::string refused = "The display did not change to 640 x 480: the game stays at 512 x 384";
    ASSERT_TRUE(FramesUntil(
        [&] {
            const auto& lines = GetConsole()->GetLines();
            return std::find(lines.begin(), lines.end(), refused) != lines.end();
        },
        STEP_SECONDS));
    EXPECT_EQ(512, app->GetSetting(App::WIDTHSAVED));
    EXPECT_EQ(384, app->GetSetting(App::HEIGHTSAVED));
    EXPECT_EQ(512u, Singleton<Graphics>::Get()->GetDevice()->GetBackBufferWidth());
    ClickButtonTo("OptionsBack", "'main'");

    ClickButton("MainQuit", [&] { return !app->IsRunning(); });
    EndGame();
    EXPECT_EQ(
        "-\t1280\t;WIDTHDEFAULT\n-\t960\t;HEIGHTDEFAULT\n-\t512\t;WIDTHSAVED\n-\t384\t;HEIGHTSAVED\n"
        "-\t1\t;WINDOWED\n-\t1\t;REFRESHINTERVAL\n-\t1\t;GAME_STATE\n-\t0\t;PARALLAX_MAPPING\n"
        "-\t1\t;NORMAL_MAPPING\n-\t0\t;SPECULAR_MAPPING\n-\t128\t;TEXTURE_DETAIL\n",
        run->ReadFile("GameSettings.ini"));
    EXPECT_EQ("2 10\n3 11\n4 12\n5 13\n6 14\n15 15\n18 1\n29 5\n30 3\n31 2\n32 4\n33 9\n57 6\n-1 -1\n0 7\n1 9\n",
              run->ReadFile("keymap.ini"));
}

TEST_F(MenuWalk, ControlsShowEachActionsMouseButtonAndAPressedButtonIsSavedInTheMouseSection) {
    const auto label = [&](const std::string& button) {
        return Lua("(select(2, GetText('" + button + "', 'Label')))").results;
    };
    ClickButtonTo("MainControls", "'controls'");
    EXPECT_EQ(std::vector<std::string>{"'F / Right Mouse'"}, label("ControlsKey9"));
    EXPECT_EQ(std::vector<std::string>{"'Left Mouse'"}, label("ControlsKey7"));

    // The fire action, clicked, takes the middle button pressed next.
    ClickButton("ControlsKey7", [] { return Singleton<MenuController>::Get()->IsListening(); });
    PushButton(true, SDL_BUTTON_MIDDLE);
    Frame();
    PushButton(false, SDL_BUTTON_MIDDLE);
    ASSERT_TRUE(FramesUntil([] { return Singleton<KeyMap>::Get()->FindMouseButton(7) == 2; }, STEP_SECONDS));
    EXPECT_FALSE(Singleton<MenuController>::Get()->IsListening());
    ASSERT_TRUE(
        FramesUntil([&] { return label("ControlsKey7") == std::vector<std::string>{"'Middle Mouse'"}; }, STEP_SECONDS));
    MoveCursorTo(700, 860);
    ExpectScreen("ControlsMenuFireOnTheMiddleButton");

    ClickButtonTo("ControlsBack", "'main'");
    ClickButton("MainQuit", [&] { return !app->IsRunning(); });
    EndGame();
    EXPECT_EQ("2 10\n3 11\n4 12\n5 13\n6 14\n15 15\n17 1\n29 5\n30 3\n31 2\n32 4\n33 9\n57 6\n-1 -1\n1 9\n2 7\n",
              run->ReadFile("keymap.ini"));
}

// Twenty requests in one script line, as a menu script could make them: the device is reset
// once, for the last, and the console answers once.
TEST_F(MenuWalk, TwentyWindowedRequestsInOneConsoleScriptLineMakeOneReset) {
    Gfx::Device* device = Singleton<Graphics>::Get()->GetDevice();
    ASSERT_NE(nullptr, device);
    const uint32_t resetsBefore = device->GetResetCount();
    const std::string reply = "Windowed mode successfully changed";
    const auto replies = [&reply] {
        const auto& lines = GetConsole()->GetLines();
        return std::count(lines.begin(), lines.end(), reply);
    };
    GetConsole()->Execute("script for i = 1, 20 do SetWindowed(i % 2) end");
    ASSERT_TRUE(FramesUntil([&] { return replies() > 0; }, STEP_SECONDS));
    for (int frame = 0; frame < SETTLING_FRAMES; ++frame) {
        Frame();
    }
    EXPECT_EQ(1, replies());
    EXPECT_EQ(resetsBefore + 1, device->GetResetCount());
    EXPECT_EQ(0, app->GetSetting(App::WINDOWED));  // the twentieth asked for full screen
}

TEST_F(MenuWalk, PlayOpensTheLevelWhoseMenuResumesAndLeaves) {
    // The quick level keeps the test short; "Play" opens whatever DefaultLevel names.
    ASSERT_TRUE(Singleton<ScriptManager>::Get()->RunString("DefaultLevel = 'vask2'"));
    Client* client = Singleton<Client>::Get();
    ClickButton("MainPlay", [&] { return client->IsInGame(); });
    EXPECT_EQ("nil", Menu());
    EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());
    EXPECT_EQ(0u, Singleton<WidgetManager>::Get()->GetWidgetCount());
    ResumeAndLeaveTheGame();
}

// Typed at the main menu, a line that hosts a game takes the player into it, as Play does.
TEST_F(MenuWalk, AGameStartedFromTheConsoleAtTheMainMenuIsPlayedWithTheMenusClosed) {
    for (const char* line : {"map vask2", "start 2"}) {
        SCOPED_TRACE(line);
        EnterGameFromTheConsole(line);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(Singleton<NetworkManager>::Get()->IsHosting());
        EXPECT_EQ(Server::MODE_LOCAL, Singleton<Server>::Get()->GetMode());
        EXPECT_EQ("vask2.qmp", Singleton<Server>::Get()->GetMapName());
        ResumeAndLeaveTheGame();
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_FALSE(Singleton<NetworkManager>::Get()->IsHosting());
    }
}

}  // namespace
