#pragma once

#include <string>

#include "System/Application.h"
#include "Utility/Singleton.h"

class Console;
class Graphics;

// The application: owns the client's systems, the App bus and the frame timer, keeps the
// settings of "GameSettings.ini", the active-system mask and the running flag (its Application
// part, which the layers below reach), makes the managers and runs the frame loop.
class App : public Application {
public:
    static constexpr const char* SETTINGS_FILE = "GameSettings.ini";

    // The program's App is its Application.
    using SingletonInterfaces = SingletonInterfaceList<Application>;

    App();
    ~App() override;

    // Settings, core objects, managers in their fixed order, the profile, every client system's
    // start, the key map and the start-up script.
    void Initialize();
    // The frame loop, until the running flag clears.
    void Run();
    // Saves the settings and the key map, stops every system and destroys the managers in their
    // fixed order.
    void Shutdown();

    // Loads the eleven settings, or writes the default file when there is none.
    void LoadSettings();
    // Writes the eleven settings in their saved form.
    void SaveSettings() const;

    // The window title that shows a frame's length and rate.
    static std::string FormatFrameTitle(float frameTime);

private:
    // Takes at most one message from outside the program; false when it asks to end the loop.
    bool PumpMessages();
};

// Makes the managers in their fixed order, and destroys them in theirs.
void CreateSingletons();
void DestroySingletons();

class ScriptManager;
// Makes every script binding of the game the script host's.
void RegisterScriptBindings(ScriptManager& scripts);

// Accessors of the singletons that many places reach.
App* GetApp();
Console* GetConsole();
Graphics* GetGraphics();
