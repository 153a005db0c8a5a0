// The whole program in this process, started on a start-up script that opens the intro level
// as the main menu's Play does: the level loads behind its slides until Space is pressed once it
// has loaded, and in the game the console
// opens on the grave-accent key, takes a command typed on the keyboard and shows the reply.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/App.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Interface/Interface.h"
#include "Network/Client.h"
#include "Network/Server.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Support/TestSupport.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"

namespace {

class ConsoleInAGame : public HostedGameFixture {
protected:
    void SetUp() override {
        NewRun();
        StartHosting("quelmarvik");
        ASSERT_TRUE(initialized);
        // Space held from the start: the intro's screen goes on as soon as the level is in.
        Press(SDL_SCANCODE_SPACE, false);
    }

    void Push(SDL_Scancode key, Uint32 type) const {
        SDL_Event event{};
        event.type = type;
        event.key.windowID =
            SDL_GetWindowID(Platform::GetSdlWindow(Singleton<Graphics>::Get()->GetWindow()->GetHandle()));
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }

    // A key press, and its release unless it is to stay held.
    void Press(SDL_Scancode key, bool release = true) const {
        Push(key, SDL_KEYDOWN);
        if (release) {
            Push(key, SDL_KEYUP);
        }
    }

    bool InGame() const {
        Client* client = Singleton<Client>::Get();
        return client->IsInGame() && Singleton<ClientEntityManager>::Get()->GetPlayer(client->GetClientId());
    }

    size_t ConsoleLinesEqualTo(const std::string& text) const {
        const auto& lines = GetConsole()->GetLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }
};

TEST_F(ConsoleInAGame, TheIntroLoadsBehindItsSlidesAndTheConsoleTakesATypedCommand) {
    ASSERT_TRUE(FramesUntil([&] { return InGame(); }, 30.0));
    EXPECT_EQ(Map::INTRO_LEVEL, Singleton<Server>::Get()->GetMapName());
    EXPECT_TRUE(Singleton<Map>::Get()->IsLoaded());
    // The intro's screen ended (the objective text started) and its thread was joined.
    auto* screen = dynamic_cast<LoadingScreenData*>(Singleton<ThreadManager>::Get()->FindThread("LoadScreen"));
    ASSERT_NE(nullptr, screen);
    EXPECT_FALSE(screen->IsRunning());
    EXPECT_TRUE(screen->thread->IsJoined());
    EXPECT_LT(Singleton<Map>::Get()->GetObjectiveTimer(), 100.0f);
    EXPECT_GT(Singleton<Interface>::Get()->GetIntroSequence()->GetElapsed(), 0.0f);

    Console* console = GetConsole();
    Press(SDL_SCANCODE_GRAVE);
    ASSERT_TRUE(FramesUntil([&] { return console->GetState() == ConsoleOutputBox::OPEN; }, 5.0));
    for (const SDL_Scancode key :
         {SDL_SCANCODE_F, SDL_SCANCODE_O, SDL_SCANCODE_V, SDL_SCANCODE_SPACE, SDL_SCANCODE_7, SDL_SCANCODE_5}) {
        Press(key);
    }
    ASSERT_TRUE(FramesUntil([&] { return console->GetInputLine() == "fov 75"; }, 5.0)) << console->GetInputLine();
    Press(SDL_SCANCODE_RETURN);
    // The typed line, then Graphics' reply a frame later.
    ASSERT_TRUE(FramesUntil([&] { return ConsoleLinesEqualTo("fov 75") == 2; }, 5.0));
    EXPECT_EQ("", console->GetInputLine());
    const float fov = Singleton<Graphics>::Get()->GetCamera()->GetViewParameters().GetFov();
    EXPECT_NEAR(75.0f, fov * 180.0f / PI, 1e-3f);

    Press(SDL_SCANCODE_GRAVE);
    ASSERT_TRUE(FramesUntil([&] { return console->GetState() == ConsoleOutputBox::CLOSED; }, 5.0));
}

}  // namespace
