#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "Game/App.h"
#include "Harness/GameRun.h"
#include "Platform/Window/Window.h"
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
