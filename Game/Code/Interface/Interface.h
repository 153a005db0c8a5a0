#pragma once

#include <memory>

#include "Input/InputFocus.h"
#include "Interface/Console/Console.h"
#include "Interface/IntroSequence.h"
#include "System/System.h"

// The front-end system "Interface": owns the debug console, gives it its layout when it starts
// and slides it every frame, and builds the intro slide sequence that the intro level's loading
// screen shows. It is the program's input focus (the console and the menus) for the layers below.
class Interface : public ClientSystem, public InputFocus {
public:
    // The console's layout and tint, and the slide time of its box.
    static constexpr float CONSOLE_OPEN_BOTTOM = 400.0f;
    static constexpr float CONSOLE_CLOSED_BOTTOM = -1.0f;
    static constexpr Color CONSOLE_COLOR = 0xAAFFFFFF;
    static constexpr float CONSOLE_SLIDE_SECONDS = 1.0f;
    static constexpr int INTRO_SLIDE_COUNT = 13;

    // Its console takes the program's console lines while the Interface exists.
    Interface();
    ~Interface() override;

    // Lays out the console and makes the intro sequence with its thirteen slides.
    void Start() override;
    // The console's keys and slide.
    void Update() override;
    // Deletes the intro sequence.
    void Stop() override;

    Console* GetConsole() { return &console; }

    // The input focus: while the console is anything but closed (open, opening or closing) the
    // keys are the console's; an open menu holds the mouse.
    bool IsConsoleClosed() const override;
    bool IsMenuOpen() const override;
    // Null outside Start to Stop.
    IntroSequence* GetIntroSequence() { return introSequence.get(); }

private:
    Console console;
    std::unique_ptr<IntroSequence> introSequence;
};
