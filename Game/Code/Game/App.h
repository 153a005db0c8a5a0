#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Console;
class Graphics;
class MessageBus;
class SystemHandler;
class Timer;

// The application: owns the client's systems, the App bus and the frame timer, keeps the
// settings of "GameSettings.ini", the active-system mask and the running flag, and runs the
// frame loop.
class App {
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

    static constexpr const char* SETTINGS_FILE = "GameSettings.ini";

    App();
    ~App();

    // Settings, core objects, managers in their fixed order, the profile, every client system's
    // start, the key map and the start-up script.
    void Initialize();
    // The frame loop, until the running flag clears.
    void Run();
    // Saves the settings and the key map, stops every system and destroys the managers in their
    // fixed order.
    void Shutdown();

    // Makes the App's system handler, bus and timer (the third step of Initialize).
    void CreateCoreObjects();
    // Deletes the timer, the bus and the handler (the last step of Shutdown).
    void DestroyCoreObjects();

    // Loads the eleven settings, or writes the default file when there is none.
    void LoadSettings();
    // Writes the eleven settings in their saved form.
    void SaveSettings() const;

    // A setting by index 0 to 10; other indexes read 0 and write nothing.
    int GetSetting(int index) const;
    void SetSetting(int index, int value);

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

    // The window title that shows a frame's length and rate.
    static std::string FormatFrameTitle(float frameTime);

private:
    // Takes at most one message from outside the program; false when it asks to end the loop.
    bool PumpMessages();

    std::unique_ptr<SystemHandler> systemHandler;
    std::unique_ptr<MessageBus> messageBus;
    std::unique_ptr<Timer> timer;
    uint32_t activeSystems = 0;
    std::array<int, SETTING_COUNT> settings{};
    bool running = true;
    int escapeCount = 0;
};

// Makes the managers in their fixed order, and destroys them in theirs.
void CreateSingletons();
void DestroySingletons();

// Accessors of the singletons that many places reach.
App* GetApp();
Console* GetConsole();
Graphics* GetGraphics();
