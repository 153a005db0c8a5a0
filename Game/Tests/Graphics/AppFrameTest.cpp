/*
 * Checks the program's start-up, frame loop and shutdown in two ways. The fixture tests drive the
 * App inside the test process: set-up enters a fresh run directory and initialises it, a test
 * queues its input, RunFor runs the loop on the test's own thread, and the outcome is read before
 * tear-down shuts the App down. The GameRunGraphics tests instead start a run through GameRun and
 * judge it by its exit code and error output.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Game/App.h"
#include "Graphics/Graphics.h"
#include "Harness/GameRun.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Process/Process.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

namespace {

namespace fs = std::filesystem;

// The whole program in this process: start-up, the real frame loop and shutdown, in a run-time
// tree of its own, with input arriving as the input layer and the window system deliver it.
class AppFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a value that the environment already has.
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        run = std::make_unique<GameRun>();
        previous = fs::current_path();
        // This must come before Initialize and the tests' file checks, since relative paths such
        // as "Screenshots/..." resolve against the working directory.
        fs::current_path(run->GetDirectory());
        Platform::InstallTerminationHandlers();
        Platform::ClearTerminationRequest();
        app = GetApp();
        app->SetRunning(true);
        app->AcknowledgeEscapeRequest();
        // Settings is virtual, so a derived fixture can supply a file; an empty string writes
        // none. The file has to be in place before Initialize.
        if (!Settings().empty()) {
            run->WriteFile("GameSettings.ini", Settings());
        }
        app->Initialize();
    }

    // A settings file for the run; none by default.
    virtual std::string Settings() const { return ""; }

    void TearDown() override {
        app->Shutdown();
        Platform::ClearTerminationRequest();
        // The process leaves the run's directory before the GameRun that provided it is destroyed.
        fs::current_path(previous);
        run.reset();
    }

    // Runs the frame loop until it ends by itself or, after the time, by a termination signal.
    // True when it ended by itself.
    bool RunFor(double seconds) {
        // Both flags are shared by the loop's thread and the stopper, hence atomic.
        std::atomic<bool> ended{false};
        std::atomic<bool> signalled{false};
        std::thread stopper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!ended && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A loop that ended in time gets no signal. SIGTERM goes to this very process, so
            // without the handlers installed in SetUp it would kill the test program.
            if (!ended) {
                signalled = true;
                kill(getpid(), SIGTERM);
            }
        });
        app->Run();
        ended = true;
        // The stopper polls every 5 ms, so the join is short once ended is set. It must come
        // before signalled is read and before the captured locals go out of scope.
        stopper.join();
        return !signalled;
    }

    Platform::WindowHandle GameWindow() const { return Singleton<Graphics>::Get()->GetWindow()->GetHandle(); }

    // SDL_PushEvent returns 1 only when the event was queued; 0 means filtered and a negative
    // value an error.
    void PushToWindow(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }

    SDL_Event EscapeDown() const {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(Platform::GetSdlWindow(GameWindow()));
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.keysym.sym = SDLK_ESCAPE;
        return event;
    }

    std::unique_ptr<GameRun> run;
    fs::path previous;
    // Obtained from GetApp and not owned: tear-down shuts it down but does not delete it.
    App* app = nullptr;
};

TEST_F(AppFrame, TheRunningGameDrawsFramesShowsTheirTimeInTheTitleAndSavesOneOnPrintScreen) {
    auto printScreen = std::make_unique<KeyMessage>(Graphics::PRINT_SCREEN_SCAN_CODE, 0);
    printScreen->SetId(MSG_KEY_DOWN);
    // Posted before the loop starts, so the key is already waiting on the bus when the frames
    // begin.
    app->GetMessageBus()->Post(std::move(printScreen));
    EXPECT_FALSE(RunFor(1.0));
    EXPECT_EQ(0u, app->GetActiveSystems());  // the signal quit as "KillGame" does

    const std::string title = Platform::GetWindowTitle(GameWindow());
    // A find result of 0 means that the title starts with this text.
    EXPECT_EQ(0u, title.find("Quelmarvik - Update Length: ")) << title;
    EXPECT_NE(std::string::npos, title.find("secs     FPS: ")) << title;

    ASSERT_TRUE(fs::exists("Screenshots/ScreenShot - 0.png"));
    Gfx::Image frame;
    std::string error;
    ASSERT_TRUE(Gfx::LoadImageFile("Screenshots/ScreenShot - 0.png", frame, error)) << error;
    EXPECT_EQ(1024u, frame.width);
    EXPECT_EQ(768u, frame.height);
    // One key press gives one picture: number 0 exists and number 1 does not.
    EXPECT_FALSE(fs::exists("Screenshots/ScreenShot - 1.png"));
}

TEST_F(AppFrame, TwoEscapePressesEndTheLoopWhenNoScriptAnswersTheFirst) {
    PushToWindow(EscapeDown());
    PushToWindow(EscapeDown());
    // Ten seconds is only an upper limit; true means that the loop ended without the signal.
    EXPECT_TRUE(RunFor(10.0));
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(0u, app->GetActiveSystems());
    EXPECT_EQ(2, app->GetEscapeCount());
}

TEST_F(AppFrame, ClosingTheWindowEndsTheProgramAsKillGameDoes) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SDL_GetWindowID(Platform::GetSdlWindow(GameWindow()));
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    PushToWindow(close);
    EXPECT_TRUE(RunFor(10.0));
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(0u, app->GetActiveSystems());
    EXPECT_EQ(0, app->GetEscapeCount());
}

class AppFrameFullScreen : public AppFrame {
protected:
    // The third line is the back buffer's width, and the last one, 0, turns windowed mode off.
    std::string Settings() const override { return "-\t1280\n-\t960\n-\t1024\n-\t768\n-\t0\n"; }
};

TEST_F(AppFrameFullScreen, WithWindowedOffTheTitleIsNeverUpdated) {
    // The frames run until the two presses end the loop: each has passed where a windowed game
    // shows its frame time in the title.
    PushToWindow(EscapeDown());
    PushToWindow(EscapeDown());
    EXPECT_TRUE(RunFor(10.0));
    EXPECT_EQ("Quelmarvik", Platform::GetWindowTitle(GameWindow()));
}

TEST(GameRunGraphics, TheProgramOpensItsWindowAndDeviceHeadlessAndEndsCleanly) {
    GameRun run;
    GameRunOptions options;
    options.startupScript = READY_SCRIPT;
    options.terminateWhenOutput = READY_LINE;
    options.timeLimit = 30.0;
    const GameRunResult result = run.Run(options);
    // Checked first and fatally, because the exit code of a run that hit its time limit would say
    // nothing about a normal end.
    ASSERT_FALSE(result.timedOut) << result.errors;
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(std::string::npos, result.errors.find("Message box")) << result.errors;
}

TEST(GameRunGraphics, ADeviceThatCannotBeMadeLeavesTheGameRunningWithoutDrawing) {
    GameRun run;
    GameRunOptions options;
    // A back buffer wider than any the renderer can hold: the device cannot be made.
    options.files["GameSettings.ini"] = "-\t1280\n-\t960\n-\t40000\n-\t8\n-\t1\n";
    options.startupScript = READY_SCRIPT;
    options.terminateWhenOutput = READY_LINE;
    options.timeLimit = 30.0;
    const GameRunResult result = run.Run(options);
    ASSERT_FALSE(result.timedOut) << result.errors;
    // The failed device is reported through the message boxes below, yet the run still reaches its
    // ready line and exits with 0.
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("Message box: Quelmarvik: Hardware Vertex Processing Failed"))
        << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("Message box: Quelmarvik: Invalid call creating D3D device."))
        << result.errors;
}

}  // namespace
