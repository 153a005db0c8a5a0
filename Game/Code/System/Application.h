#pragma once

#include <array>
#include <cstdint>
#include <memory>

class MessageBus;
class SystemHandler;
class Timer;

// The application as the layers below the one that assembles the program see it: the App's
// system handler, bus and frame timer, the eleven settings of "GameSettings.ini", the
// active-system mask, the running flag and the quit rule. The App derives from it and provides
// itself as Singleton<Application>; a test of a lower layer makes one of these alone.
class Application {
public:
    // Indexes of the settings, in file order.
    enum Setting : int {
        WIDTHDEFAULT = 0,
        HEIGHTDEFAULT,
        WIDTHSAVED,
        HEIGHTSAVED,
        WINDOWED,
        REFRESHINTERVAL,
        GAME_STATE,
        PARALLAX_MAPPING,
        NORMAL_MAPPING,
        SPECULAR_MAPPING,
        TEXTURE_DETAIL,
        SETTING_COUNT
    };

    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Makes the system handler, bus and timer.
    void CreateCoreObjects();
    // Deletes the timer, the bus and the handler.
    void DestroyCoreObjects();

    // A setting by index 0 to 10; other indexes read 0 and write nothing.
    int GetSetting(int index) const;
    void SetSetting(int index, int value);
    // The value a setting holds on a run without a valid settings file (0 outside 0 to 10).
    static int GetDefaultSetting(int index);
    // Every setting at its default.
    void UseDefaultSettings();

    // Stores the mask, then stops the systems it excludes and starts those it includes.
    void SetActiveSystems(uint32_t mask);
    uint32_t GetActiveSystems() const { return activeSystems; }

    void SetRunning(bool value) { running = value; }
    bool IsRunning() const { return running; }

    SystemHandler* GetSystemHandler() const { return systemHandler.get(); }
    MessageBus* GetMessageBus() const { return messageBus.get(); }
    Timer* GetTimer() const { return timer.get(); }

    // The quit rule: an Escape press raises the counter, and a count above 1 stops every system
    // and ends the loop, unless a script acknowledged the press in between.
    void PressEscape();
    void AcknowledgeEscapeRequest() { escapeCount = 0; }
    int GetEscapeCount() const { return escapeCount; }

    // Stops every system and ends the loop after the current pass (the second Escape, the
    // script binding "KillGame", a termination signal).
    void Quit();

protected:
    std::unique_ptr<SystemHandler> systemHandler;
    std::unique_ptr<MessageBus> messageBus;
    std::unique_ptr<Timer> timer;
    uint32_t activeSystems = 0;
    std::array<int, SETTING_COUNT> settings{};
    bool running = true;
    int escapeCount = 0;
};
