#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/App.h"
#include "Graphics/Graphics.h"
#include "Harness/InProcessGameFixture.h"
#include "Interface/Console/Console.h"
#include "Interface/Widgets/Button.h"
#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/Cursor.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "Interface/Widgets/Widgets.h"
#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkTestSupport.h"
#include "Platform/Gfx/Device.h"
#include "Scripting/LuaCall.h"
#include "Scripting/ScriptManager.h"
#include "Support/ReferenceImage.h"
#include "Support/TestSupport.h"
#include "Utility/Singleton.h"

// The real program in this process with its shipped scripts and menus, driven by mouse and key
// events pushed into the window's event queue: the cursor is moved by mouse motion to a
// widget's own position and clicked there, as a player would.
class MenuWalkFixture : public InProcessGameFixture {
protected:
    // How long a step may take to show its effect, a frame at a time.
    static constexpr double STEP_SECONDS = 10.0;
    static constexpr int SETTLING_FRAMES = 4;
    // Small frames keep the reference pictures light.
    static constexpr const char* SMALL_SCREEN = "-\t1280\n-\t960\n-\t512\n-\t384\n-\t1\n";

    // A run-time tree with the shipped scripts, a small window and the network file given,
    // started until the main menu shows.
    void StartMenus(const std::string& networkIni) {
        run = std::make_unique<GameRun>();
        run->WriteFile("GameSettings.ini", SMALL_SCREEN);
        run->WriteFile(NetworkConfig::FILE_NAME, networkIni);
        StartGame(*run);
        ASSERT_TRUE(FramesUntil([this] { return Menu() == "'main'" && Find<Cursor>(Cursor::NAME); }, STEP_SECONDS));
    }

    // A "network.ini" of this test's own ports and LAN group, so parallel tests neither share a
    // server port nor hear each other's LAN games.
    static std::string OwnNetworkIni(unsigned groupOffset) {
        return "127.0.0.1 master\n0 master port\n127.0.0.1 local server\n" + std::to_string(FreePort()) +
               " local server port\n0 client port\n" + ProcessLanGroup(252, groupOffset) + " LAN group\n" +
               std::to_string(FreePort()) + " LAN port\n";
    }

    // Shuts the program down as the quit does, so the files it saves can be read.
    void EndGame() {
        if (initialized) {
            app->Shutdown();
            std::filesystem::current_path(previous);
            initialized = false;
        }
    }

    template <class Kind>
    Kind* Find(const std::string& name) const {
        return dynamic_cast<Kind*>(Singleton<WidgetManager>::Get()->GetWidget(name));
    }

    LuaCallResult Lua(const std::string& expression) const {
        return CallLua(*Singleton<ScriptManager>::Get(), expression);
    }
    std::string Menu() const { return LuaGlobal(*Singleton<ScriptManager>::Get(), "CurrentMenu"); }

    void PushMotion(int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    void PushButton(bool down, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    void PushKey(SDL_Scancode scancode, SDL_Keycode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = key;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    void TapKey(SDL_Scancode scancode, SDL_Keycode key) {
        PushKey(scancode, key, true);
        PushKey(scancode, key, false);
        Frame();
    }

    // Types a line of letters, digits, blanks, '.' and '_' key by key, shift held for capitals
    // and '_', as a player types it into the console.
    void TypeKeys(const std::string& text) {
        for (const char character : text) {
            const bool shifted = (character >= 'A' && character <= 'Z') || character == '_';
            SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
            if (character >= 'a' && character <= 'z') {
                scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (character - 'a'));
            } else if (character >= 'A' && character <= 'Z') {
                scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (character - 'A'));
            } else if (character >= '1' && character <= '9') {
                scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (character - '1'));
            } else if (character == '0') {
                scancode = SDL_SCANCODE_0;
            } else if (character == ' ') {
                scancode = SDL_SCANCODE_SPACE;
            } else if (character == '.') {
                scancode = SDL_SCANCODE_PERIOD;
            } else if (character == '_') {
                scancode = SDL_SCANCODE_MINUS;
            }
            ASSERT_NE(SDL_SCANCODE_UNKNOWN, scancode) << "no key types '" << character << "'";
            if (shifted) {
                PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
            }
            TapKey(scancode, SDL_GetKeyFromScancode(scancode));
            if (shifted) {
                PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
            }
        }
    }

    // Opens the console with the grave-accent key, types the line, runs it with Return and closes
    // the console again.
    void TypeConsoleLine(const std::string& line) {
        Console* console = GetConsole();
        TapKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE);
        ASSERT_TRUE(FramesUntil([&] { return console->GetState() == ConsoleOutputBox::OPEN; }, STEP_SECONDS));
        TypeKeys(line);
        ASSERT_TRUE(FramesUntil([&] { return console->GetInputLine() == line; }, STEP_SECONDS))
            << console->GetInputLine();
        TapKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        ASSERT_TRUE(FramesUntil([&] { return console->GetInputLine().empty(); }, STEP_SECONDS));
        TapKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE);
        ASSERT_TRUE(FramesUntil([&] { return console->GetState() == ConsoleOutputBox::CLOSED; }, STEP_SECONDS));
    }

    // From the main menu, a console line that starts a game ends in that game as Play does: the
    // menus closed and the client connected under the in-game systems.
    void EnterGameFromTheConsole(const std::string& line) {
        ASSERT_EQ("'main'", Menu());
        // An Escape at the main menu before the game starts is left unanswered, as there.
        TapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        ASSERT_TRUE(FramesUntil([&] { return app->GetEscapeCount() == 1; }, STEP_SECONDS));
        TypeConsoleLine(line);
        Client* client = Singleton<Client>::Get();
        ASSERT_TRUE(FramesUntil([&] { return client->IsInGame(); }, STEP_SECONDS)) << line;
        EXPECT_TRUE(client->IsConnected());
        EXPECT_EQ("nil", Menu()) << line;
        EXPECT_EQ(0u, Singleton<WidgetManager>::Get()->GetWidgetCount()) << line;
        EXPECT_EQ(Client::IN_GAME_SYSTEMS, app->GetActiveSystems());
        EXPECT_EQ(0, app->GetEscapeCount());
    }

    // In a game, the first Escape brings the level's menu, whose Resume returns to the game and
    // whose Leave Game to the main menu.
    void ResumeAndLeaveTheGame() {
        Client* client = Singleton<Client>::Get();
        TapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        ASSERT_TRUE(FramesUntil([&] { return Menu() == "'ingame'"; }, STEP_SECONDS));
        EXPECT_EQ(0, app->GetEscapeCount());
        ClickButton("GameResume", [&] { return Menu() == "nil"; });
        EXPECT_TRUE(client->IsInGame());
        EXPECT_TRUE(app->IsRunning());

        TapKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        ASSERT_TRUE(FramesUntil([&] { return Menu() == "'ingame'"; }, STEP_SECONDS));
        ClickButtonTo("GameLeave", "'main'");
        ASSERT_TRUE(FramesUntil([&] { return !client->IsConnected(); }, STEP_SECONDS));
        EXPECT_EQ(4u, app->GetActiveSystems());
        EXPECT_TRUE(app->IsRunning());
    }

    // Moves the cursor by mouse motion (two layout units a unit of motion) onto the point.
    void MoveCursorTo(float x, float y) {
        Cursor* cursor = Find<Cursor>(Cursor::NAME);
        ASSERT_NE(nullptr, cursor);
        PushMotion(static_cast<int>(std::lround((x - cursor->GetX()) / Cursor::SPEED)),
                   static_cast<int>(std::lround((y - cursor->GetY()) / Cursor::SPEED)));
        ASSERT_TRUE(FramesUntil(
            [&] {
                Cursor* now = Find<Cursor>(Cursor::NAME);
                return now != nullptr && std::fabs(now->GetX() - x) <= Cursor::SPEED &&
                       std::fabs(now->GetY() - y) <= Cursor::SPEED;
            },
            STEP_SECONDS));
    }

    // A left click at the middle of a widget's hit rectangle, once the widget feels the cursor.
    template <class Kind>
    void ClickMiddle(const std::string& name) {
        Kind* widget = Find<Kind>(name);
        ASSERT_NE(nullptr, widget) << name;
        const HitRectangle rectangle = widget->GetPosition();
        MoveCursorTo((rectangle.left + rectangle.right) / 2, (rectangle.top + rectangle.bottom) / 2);
        ASSERT_TRUE(
            FramesUntil([&] { return Find<Kind>(name) == nullptr || Find<Kind>(name)->IsHovered(); }, STEP_SECONDS))
            << name;
        Click();
    }
    void Click() {
        PushButton(true);
        Frame();
        Frame();
        PushButton(false);
        Frame();
    }
    // Clicks a button and waits for what its click brings.
    void ClickButton(const std::string& name, const std::function<bool()>& done) {
        ClickMiddle<Button>(name);
        ASSERT_TRUE(FramesUntil(done, STEP_SECONDS)) << "after clicking " << name;
    }
    void ClickButtonTo(const std::string& name, const std::string& menu) {
        ClickButton(name, [&] { return Menu() == menu; });
    }
    // Opens a drop box by a click on its header and moves the cursor onto its option of that
    // index.
    void OpenAt(const std::string& name, int option) {
        DropBox* dropBox = Find<DropBox>(name);
        ASSERT_NE(nullptr, dropBox) << name;
        const DropBox::Geometry g = dropBox->GetGeometry();
        MoveCursorTo(g.left + g.width / 2, g.top + g.rowHeight / 2);
        ASSERT_TRUE(FramesUntil([&] { return dropBox->IsHighlighted(); }, STEP_SECONDS)) << name;
        Click();
        ASSERT_TRUE(FramesUntil([&] { return dropBox->IsOpen(); }, STEP_SECONDS)) << name;
        MoveCursorTo(g.left + g.width / 2, g.top + (static_cast<float>(option) + 1.5f) * g.rowHeight);
        ASSERT_TRUE(FramesUntil([&] { return dropBox->GetHoveredChoice() == option; }, STEP_SECONDS)) << name;
    }
    // Opens a drop box and clicks its option of that index.
    void Choose(const std::string& name, int option) {
        OpenAt(name, option);
        Click();
        ASSERT_TRUE(
            FramesUntil([&] { return !Find<DropBox>(name)->IsOpen() && Find<DropBox>(name)->GetSelected() == option; },
                        STEP_SECONDS))
            << name;
    }

    // The last frame drawn, as the device holds it.
    Gfx::Image Screen() const {
        std::unique_ptr<Gfx::Surface> surface;
        std::vector<uint32_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        if (Singleton<Graphics>::Get()->GetDevice()->GetRenderTarget(0, surface) == Gfx::OK) {
            surface->ReadPixels(pixels, width, height);
        }
        return ImageFromPixels(pixels.data(), width, height);
    }
    // Frames enough for the last input to show: the widgets answer it as they draw, the menu
    // script answers them in the next frame, and what the script changed is drawn in the one
    // after. Then the screen is compared with its reference.
    void ExpectScreen(const std::string& reference) {
        for (int frame = 0; frame < SETTLING_FRAMES; ++frame) {
            Frame();
        }
        const ReferenceComparison comparison = CompareWithReference(reference, Screen());
        EXPECT_TRUE(comparison.matches) << comparison.explanation;
    }

    std::unique_ptr<GameRun> run;
};
