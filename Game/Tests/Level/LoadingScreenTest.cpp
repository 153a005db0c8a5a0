// Level loads behind their loading screens on a real device (Mesa, headless): each screen draws
// on its worker thread through the device's second context, the intro's screen ends on Space
// once the level has loaded, the loader joins the worker before it returns, and the loader's
// wait costs next to no processor time. The screens' pieces are compared with kept pictures, and
// no intro slide has letters where the prompt or the bar pass over it as it drifts.

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Graphics/Graphics.h"
#include "Graphics/LoadingScreen.h"
#include "Graphics/LoadingScreenWait.h"
#include "Graphics/Map.h"
#include "Interface/Font/FontManager.h"
#include "Interface/FrontEndFixture.h"
#include "Interface/Interface.h"
#include "IntroSlides.h"
#include "LevelTestSupport.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Support/HostedServer.h"
#include "Support/ReferenceImage.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"

namespace {

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;
constexpr Color MARKER = 0xFFFF0000;  // what the back buffer holds before a load
constexpr uint32_t MARKER_PIXEL = 0xFF0000;

double ThreadSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Graphics with its device, the Texture Manager, the started Interface (the console and the
// intro slides) and the Map, in a working directory with the generated textures and a maps
// folder of its own.
class LoadingScreens : public FrontEndFixture {
protected:
    void SetUp() override {
        FrontEndFixture::SetUp();
        ASSERT_NE(nullptr, graphics->GetDevice());
        Singleton<Interface>::Create();
        Singleton<Interface>::Get()->Start();
        Singleton<Map>::Create();
        map = Singleton<Map>::Get();
    }

    void TearDown() override {
        PushKey(SDL_SCANCODE_SPACE, SDL_KEYUP);
        Platform::PumpWindowEvents();
        Singleton<Map>::Destroy();
        FrontEndFixture::TearDown();
    }

    void PrepareDirectory() override { PrepareLevelDirectory(); }

    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, FRAME_WIDTH);
        app.SetSetting(Application::HEIGHTSAVED, FRAME_HEIGHT);
    }

    // A key event as the window system would deliver it; any thread may push one.
    void PushKey(SDL_Scancode key, Uint32 type) const {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(Platform::GetSdlWindow(graphics->GetWindow()->GetHandle()));
        event.key.keysym.scancode = key;
        SDL_PushEvent(&event);
    }

    // Fills the back buffer with the marker colour, so a frame drawn afterwards shows.
    void MarkBackBuffer() {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, MARKER, 1.0f, 0);
        device->Present();
    }

    std::vector<uint32_t> Frame() const {
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    uint32_t PixelAt(int layoutX, int layoutY) const {
        const int x = layoutX * FRAME_WIDTH / 1280;
        const int y = layoutY * FRAME_HEIGHT / 960;
        return Frame()[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)];
    }

    void ExpectFrameMatches(const std::string& reference) const {
        const std::vector<uint32_t> pixels = Frame();
        ASSERT_EQ(static_cast<size_t>(FRAME_WIDTH * FRAME_HEIGHT), pixels.size());
        const ReferenceComparison comparison =
            CompareWithReference(reference, ImageFromPixels(pixels.data(), FRAME_WIDTH, FRAME_HEIGHT));
        EXPECT_TRUE(comparison.matches) << comparison.explanation;
    }

    // The record of the screen that served the last load: ended, and its thread joined.
    static void ExpectEndedAndJoined(const char* screen) {
        auto* record = dynamic_cast<LoadingScreenData*>(Singleton<ThreadManager>::Get()->FindThread(screen));
        ASSERT_NE(nullptr, record) << screen;
        EXPECT_FALSE(record->IsRunning()) << screen;
        ASSERT_NE(nullptr, record->thread) << screen;
        EXPECT_TRUE(record->thread->IsJoined()) << screen;
        EXPECT_FLOAT_EQ(1.0f, record->GetProgress()) << screen;
    }

    Map* map = nullptr;
};

TEST_F(LoadingScreens, AnyOtherLevelLoadsBehindTheBarDrawnOnTheWorker) {
    InstallShippedLevel("vask2.qmp", "vask2.qmp");
    MarkBackBuffer();
    ASSERT_TRUE(map->LoadMap("vask2.qmp"));
    ExpectEndedAndJoined("LoadScreenNoComic");
    // The worker's last frame: black, with the bar's frame where it stands.
    EXPECT_EQ(0x000000u, PixelAt(100, 100));
    EXPECT_NE(0x000000u, PixelAt(345, 865));
    // The objective text is only for the intro.
    EXPECT_EQ(1000.0f, map->GetObjectiveTimer());
    // The main thread draws again at once.
    MarkBackBuffer();
    EXPECT_EQ(MARKER_PIXEL, PixelAt(100, 100));
}

TEST_F(LoadingScreens, TheIntroLevelLoadsBehindItsSlidesAndEndsOnSpaceOnceLoaded) {
    InstallShippedLevel("quelmarvik.qmp", "quelmarvik.qmp");
    // Space is down from the start: it ends the screen only once the level has loaded.
    PushKey(SDL_SCANCODE_SPACE, SDL_KEYDOWN);
    Platform::PumpWindowEvents();
    MarkBackBuffer();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(map->LoadMap("quelmarvik.qmp"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(map->IsLoaded());
    ExpectEndedAndJoined("LoadScreen");
    // The objective text starts; the worker's frames replaced what the main thread drew.
    EXPECT_EQ(0.0f, map->GetObjectiveTimer());
    EXPECT_NE(MARKER_PIXEL, PixelAt(5, 5));
    EXPECT_GT(Singleton<Interface>::Get()->GetIntroSequence()->GetElapsed(), 0.0f);
}

TEST_F(LoadingScreens, AFailedLoadStopsAndJoinsTheScreen) {
    std::vector<uint8_t> bytes = ReadShippedLevel("vask2.qmp");
    bytes.resize(bytes.size() / 2);
    WriteLevel("cut.qmp", bytes);
    EXPECT_FALSE(map->LoadMap("cut.qmp"));
    auto* record = Singleton<ThreadManager>::Get()->FindThread("LoadScreenNoComic");
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(record->IsRunning());
    EXPECT_TRUE(record->thread->IsJoined());
    // The started Interface's console took the line.
    EXPECT_EQ("cut.qmp is not a valid map file", Singleton<Interface>::Get()->GetConsole()->GetLines().back());
}

TEST_F(LoadingScreens, WaitingOnTheIntroScreenCostsTheLoaderLittleProcessorTime) {
    // A small level under the intro's name: the load is quick, the wait is the screen's.
    WriteLevel(Map::INTRO_LEVEL, CompileLevel(BOX_LEVEL));
    const auto wait = std::chrono::seconds(5);
    const auto start = std::chrono::steady_clock::now();
    std::thread player([this, start, wait] {
        std::this_thread::sleep_until(start + wait);
        PushKey(SDL_SCANCODE_SPACE, SDL_KEYDOWN);
    });
    const double cpuBefore = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
    const bool loaded = map->LoadMap(Map::INTRO_LEVEL);
    const double cpu = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    player.join();
    ASSERT_TRUE(loaded);
    ExpectEndedAndJoined("LoadScreen");
    EXPECT_GE(wall, 5.0);
    RecordProperty("LoaderProcessorSeconds", std::to_string(cpu));
    // Waiting busily would take the whole of the wall time.
    EXPECT_LT(cpu, 0.1 * wall) << "main thread " << cpu << " s of processor in " << wall << " s";
}

// The frame loop stands still while the intro's screen waits; what must go on meanwhile (the
// joined game's keep-alive) is called between the loader's looks, for as long as the wait lasts.
TEST_F(LoadingScreens, WhatMustGoOnWhileTheIntroScreenWaitsIsCalledThroughoutTheWait) {
    struct WaitRecorder : LoadingScreenWait {
        std::vector<std::chrono::steady_clock::time_point> calls;
        void WhileLoadingScreenWaits() override { calls.push_back(std::chrono::steady_clock::now()); }
    };
    WaitRecorder recorder;
    Singleton<LoadingScreenWait>::Provide(&recorder);
    WriteLevel(Map::INTRO_LEVEL, CompileLevel(BOX_LEVEL));
    const auto wait = std::chrono::seconds(2);
    const auto start = std::chrono::steady_clock::now();
    std::thread player([this, start, wait] {
        std::this_thread::sleep_until(start + wait);
        PushKey(SDL_SCANCODE_SPACE, SDL_KEYDOWN);
    });
    const bool loaded = map->LoadMap(Map::INTRO_LEVEL);
    const auto end = std::chrono::steady_clock::now();
    player.join();
    Singleton<LoadingScreenWait>::Withdraw(&recorder);
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(recorder.calls.empty());
    // The loader looks every 5 ms; nowhere in the wait does it go a second without a call.
    EXPECT_GT(recorder.calls.size(), 100u);
    auto previous = recorder.calls.front();
    for (const auto& call : recorder.calls) {
        EXPECT_LT(call - previous, std::chrono::milliseconds(500));
        previous = call;
    }
    EXPECT_LT(end - recorder.calls.back(), std::chrono::milliseconds(500));
    EXPECT_GE(recorder.calls.back() - start, wait);
}

// The screens' pieces on the main thread at known values, as the workers draw them.
TEST_F(LoadingScreens, TheBarFillsItsFrameToTheProgress) {
    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    DrawLoadingBar(0.5f);
    device->EndScene();
    ExpectFrameMatches("LoadingScreenBar");
    EXPECT_NE(0x000000u, PixelAt(600, 885));
    EXPECT_EQ(0x000000u, PixelAt(700, 885)) << "the bar ends at half its frame";
}

TEST_F(LoadingScreens, TheIntroFrameShowsTheCurrentSlideAndOnceLoadedTheSkipPrompt) {
    IntroSequence* sequence = Singleton<Interface>::Get()->GetIntroSequence();
    sequence->Start(0.3f, 0.55f, 0.15f, 60.0f, 13, Vector3(980.0f, 785.0f, 0.0f));
    sequence->Advance(2.0f);  // "intro1", held, drifted to (90, 90)
    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    DrawIntroSlide(*sequence->GetCurrentSlide(), sequence->GetSlideSize());
    DrawSkipPrompt();
    device->EndScene();
    ExpectFrameMatches("LoadingScreenSlide");
    EXPECT_EQ(0x000000u, PixelAt(40, 40));  // left of and above the drifted slide
}

TEST_F(LoadingScreens, ASlideIsDrawnAtItsAlphaOverBlack) {
    IntroSequence* sequence = Singleton<Interface>::Get()->GetIntroSequence();
    IntroSlide* slide = sequence->GetSlide(0) != nullptr ? sequence->GetCurrentSlide() : nullptr;
    ASSERT_NE(nullptr, slide);
    slide->position = {0.0f, 0.0f, 0.0f};
    const auto brightness = [&](float alpha) {
        slide->alpha = alpha;
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        device->BeginScene();
        DrawIntroSlide(*slide, {1280.0f, 960.0f, 0.0f});
        device->EndScene();
        // The sum of the channels over the picture's lava, which is bright.
        double sum = 0.0;
        for (int x = 100; x < 1200; x += 50) {
            const uint32_t pixel = PixelAt(x, 900);
            sum += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
        }
        return sum;
    };
    const double full = brightness(1.0f);
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(0.36, brightness(0.36f) / full, 0.03);
    EXPECT_EQ(0.0, brightness(0.0f));
    // An alpha beyond the range is drawn as its nearest end.
    EXPECT_EQ(full, brightness(1.7f));
}

// A rectangle, in layout units or in a picture's pixels.
struct Box {
    float left = std::numeric_limits<float>::max();
    float top = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = std::numeric_limits<float>::lowest();

    void Take(float x, float y) { Take(x, y, x, y); }
    void Take(float x0, float y0, float x1, float y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

TEST_F(LoadingScreens, NoSlideHasLettersWhereThePromptOrTheBarPassOverItAsItDrifts) {
    // What the prompt and the full bar cover, in layout units: every lit pixel whole.
    Gfx::Device* device = graphics->GetDevice();
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    DrawLoadingBar(1.0f);
    DrawSkipPrompt();
    device->EndScene();
    const std::vector<uint32_t> pixels = Frame();
    ASSERT_EQ(static_cast<size_t>(FRAME_WIDTH * FRAME_HEIGHT), pixels.size());
    const float unitsX = 1280.0f / FRAME_WIDTH;
    const float unitsY = 960.0f / FRAME_HEIGHT;
    Box covered;
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            if (pixels[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)] != 0) {
                covered.Take(x * unitsX, y * unitsY, (x + 1) * unitsX, (y + 1) * unitsY);
            }
        }
    }
    ASSERT_LT(covered.left, covered.right);

    // Where each slide's corner goes while it is current, with the loading screen's timing.
    IntroSequence* sequence = Singleton<Interface>::Get()->GetIntroSequence();
    const Vector3 size{980.0f, 785.0f, 0.0f};
    sequence->Start(0.3f, 0.55f, 0.15f, 60.0f, 13, size);
    std::vector<Box> drift(static_cast<size_t>(sequence->GetSlideCount()));
    const auto note = [&](int index) {
        const Vector3 corner = sequence->GetSlide(index)->position;
        drift[static_cast<size_t>(index)].Take(corner.x, corner.y);
    };
    for (int index = 0; index < sequence->GetSlideCount(); ++index) {
        note(index);
    }
    while (sequence->GetElapsed() <= 60.0f) {
        sequence->Advance(0.02f);
        note(sequence->GetCurrentIndex());
    }

    ASSERT_EQ(texgen::INTRO_SLIDE_COUNT, sequence->GetSlideCount());
    const float pictureX = texgen::INTRO_PANEL_WIDTH / size.x;
    const float pictureY = texgen::INTRO_PANEL_HEIGHT / size.y;
    for (int number = 1; number <= texgen::INTRO_SLIDE_COUNT; ++number) {
        const Box& corner = drift[static_cast<size_t>(number - 1)];
        // The part of the picture, in its pixels, that comes under the prompt or the bar at some
        // point of the drift: part of every picture does.
        Box under;
        under.Take((covered.left - corner.right) * pictureX, (covered.top - corner.bottom) * pictureY,
                   (covered.right - corner.left) * pictureX, (covered.bottom - corner.top) * pictureY);
        EXPECT_LT(under.top, texgen::INTRO_PANEL_HEIGHT) << "intro" << number;
        const std::vector<texgen::TextBox> lettering = texgen::IntroSlideLettering(number, texgen::IntroCaptionFont());
        ASSERT_FALSE(lettering.empty()) << "intro" << number;
        for (const texgen::TextBox& line : lettering) {
            Box letters;
            letters.Take(line.left, line.top, line.right, line.bottom);
            EXPECT_FALSE(letters.Overlaps(under))
                << "intro" << number << ": letters at (" << line.left << ", " << line.top << ")-(" << line.right << ", "
                << line.bottom << ") of the picture, which passes under (" << under.left << ", " << under.top << ")-("
                << under.right << ", " << under.bottom << ")";
        }
    }
}

}  // namespace
