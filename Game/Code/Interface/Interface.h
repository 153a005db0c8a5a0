#pragma once

#include <memory>

#include "Interface/Console/Console.h"
#include "Interface/IntroSequence.h"
#include "System/System.h"

// The front-end system "Interface": owns the debug console, gives it its layout when it starts
// and slides it every frame, and builds the intro slide sequence that the intro level's loading
// screen shows.
class Interface : public ClientSystem {
public:
    // The console's layout and tint, and the slide time of its box.
    static constexpr float CONSOLE_OPEN_BOTTOM = 400.0f;
    static constexpr float CONSOLE_CLOSED_BOTTOM = -1.0f;
    static constexpr Color CONSOLE_COLOR = 0xAAFFFFFF;
    static constexpr float CONSOLE_SLIDE_SECONDS = 1.0f;
    static constexpr int INTRO_SLIDE_COUNT = 13;

    Interface();
    ~Interface() override;

    // Lays out the console and makes the intro sequence with its thirteen slides.
    void Start() override;
    // The console's keys and slide.
    void Update() override;
    // Deletes the intro sequence.
    void Stop() override;

    Console* GetConsole() { return &console; }
    // Null outside Start to Stop.
    IntroSequence* GetIntroSequence() { return introSequence.get(); }

private:
    Console console;
    std::unique_ptr<IntroSequence> introSequence;
};

// Whether the console is closed, as it is without an Interface. While it is anything else (open,
// opening or closing) the keys are the console's: neither the game nor the menus act on them.
bool IsConsoleClosed();
