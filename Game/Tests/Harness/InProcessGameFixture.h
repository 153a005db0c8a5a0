#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Game/App.h"
#include "Harness/GameRun.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkTestSupport.h"
#include "Platform/Window/Window.h"
#include "Support/TestSupport.h"
#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "Utility/Timer.h"

// The whole program in this process: the App started as the game starts it, in the run-time
// tree of a GameRun, and driven a frame at a time by the test.
class InProcessGameFixture : public ::testing::Test {
protected:
    // Makes the run's tree the working directory and initialises the App there.
    void StartGame(const GameRun& run) {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(run.GetDirectory());
        app = GetApp();
        app->SetRunning(true);
        app->AcknowledgeEscapeRequest();
        app->Initialize();
        initialized = true;
    }

    // Shuts a started App down and returns to the working directory it came from.
    void TearDown() override {
        if (initialized) {
            app->Shutdown();
            std::filesystem::current_path(previous);
        }
    }

    // One pass of the App's frame loop, with its one window message (the Escape rule).
    void Frame() {
        app->GetTimer()->Tick();
        Platform::WindowMessage message;
        if (Platform::PeekWindowMessage(message)) {
            Platform::DispatchWindowMessage(message);
        }
        app->GetMessageBus()->Dispatch();
        app->GetSystemHandler()->UpdateAll();
    }

    // Frames until the condition holds or the time runs out; whether it held.
    bool FramesUntil(const std::function<bool()>& condition, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (condition()) {
                return true;
            }
        }
        return condition();
    }

    std::filesystem::path previous;
    App* app = nullptr;
    bool initialized = false;
};

// The whole program hosting a local game that its own client joins: a run on the shipped
// "network.ini" with a local server port of this test's own, whose start-up script only loads
// the level.
class HostedGameFixture : public InProcessGameFixture {
protected:
    // A fresh run with its "network.ini"; the test may add files before StartHosting, which
    // starts nothing once this has failed.
    void NewRun() {
        run = std::make_unique<GameRun>();
        std::string ini = ReadTextFile(GameDirectory() / NetworkConfig::FILE_NAME);
        const size_t port = ini.find(SHIPPED_LOCAL_PORT);
        ASSERT_NE(std::string::npos, port);
        ini.replace(port, std::string(SHIPPED_LOCAL_PORT).size(), std::to_string(FreePort()));
        run->WriteFile(NetworkConfig::FILE_NAME, ini);
    }

    // Starts the program in the run; its start-up script loads the level by its name.
    void StartHosting(const std::string& level) {
        if (run == nullptr || HasFatalFailure()) {
            return;
        }
        run->WriteFile("Scripts/GameInitialize.lua", "LoadMap(\"" + level + "\")\n");
        StartGame(*run);
    }

    std::unique_ptr<GameRun> run;

private:
    static constexpr const char* SHIPPED_LOCAL_PORT = "27960";
};
