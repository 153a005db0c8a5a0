#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "Graphics/LoadingScreen.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"

namespace {

long IgnoreMessages(const Platform::WindowMessage&) {
    return 0;
}

bool WaitFor(double seconds, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        Platform::PumpWindowEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

void QueueSpace(Platform::WindowHandle window, Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(Platform::GetSdlWindow(window));
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    event.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(1, SDL_PushEvent(&event));
}

void PushSpace(Platform::WindowHandle window, Uint32 type) {
    QueueSpace(window, type);
    Platform::PumpWindowEvents();
}

// The intro's screen on its worker thread with a window to take the keys; the worker is stopped
// and joined whatever the test found.
class IntroLoadingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        window = Platform::CreateGameWindow("Loading", 0, 0, 64, 48, &IgnoreMessages);
        ASSERT_NE(nullptr, window);
        data = static_cast<LoadingScreenData*>(
            Singleton<ThreadManager>::Get()->StartThread("LoadScreen", LoadScreenProcedure));
        ASSERT_NE(nullptr, data);
    }

    void TearDown() override {
        if (data != nullptr) {
            data->Stop();
            data->Join();
        }
        if (window != nullptr) {
            PushSpace(window, SDL_KEYUP);
            Platform::DestroyWindow(window);
        }
    }

    Platform::WindowHandle window = nullptr;
    LoadingScreenData* data = nullptr;
};

TEST_F(IntroLoadingScreen, SpaceSkipsThePicturesOnlyOnceTheLevelHasLoaded) {
    data->SetProgress(0.5f);
    PushSpace(window, SDL_KEYDOWN);
    // The screen's own creep of the progress shows that it has run its frames with Space held;
    // still loading, the key has not ended it.
    ASSERT_TRUE(WaitFor(3.0, [&] { return data->GetProgress() > 0.505f || !data->IsRunning(); }));
    EXPECT_TRUE(data->IsRunning());
    data->SetProgress(1.0f);
    EXPECT_TRUE(WaitFor(3.0, [&] { return !data->IsRunning(); }));
}

TEST_F(IntroLoadingScreen, ATapOfSpaceThatGoesUpBeforeTheScreenLooksStillSkips) {
    data->SetProgress(0.5f);
    ASSERT_TRUE(WaitFor(3.0, [&] { return data->GetProgress() > 0.505f || !data->IsRunning(); }));
    data->SetProgress(1.0f);
    // Down and up reach one drain of the queue: the key is never seen held.
    QueueSpace(window, SDL_KEYDOWN);
    QueueSpace(window, SDL_KEYUP);
    Platform::PumpWindowEvents();
    ASSERT_FALSE(Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE));
    EXPECT_TRUE(WaitFor(3.0, [&] { return !data->IsRunning(); }));
}

}  // namespace
