#pragma once

#include <memory>

#include "Graphics/FrontEnd.h"
#include "Graphics/IntroSequence.h"
#include "Input/InputFocus.h"
#include "Interface/Console/Console.h"
#include "System/System.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// The front-end system "Interface": owns the debug console, gives it its layout when it starts
// and slides it every frame, and builds the intro slide sequence that the intro level's loading
// screen shows. For the layers below it is the program's input focus (the console and the menus),
// the front end the render paths draw (the arms, the Hud, the widgets and the console) and the
// console their lines go to.
class Interface : public ClientSystem, public InputFocus, public FrontEnd, public ConsolePrinter {
public:
    using SingletonInterfaces = SingletonInterfaceList<InputFocus, FrontEnd, ConsolePrinter>;

    // The console's layout and tint, and the slide time of its box.
    static constexpr float CONSOLE_OPEN_BOTTOM = 400.0f;
    static constexpr float CONSOLE_CLOSED_BOTTOM = -1.0f;
    static constexpr Color CONSOLE_COLOR = 0xAAFFFFFF;
    static constexpr float CONSOLE_SLIDE_SECONDS = 1.0f;

    Interface();
    ~Interface() override;

    // Lays out the console and makes the intro sequence with its thirteen slides.
    void Start() override;
    // The console's keys and slide.
    void Update() override;
    // Deletes the intro sequence.
    void Stop() override;

    Console* GetConsole() { return &console; }
    // The program's console lines go to the console.
    void Print(const std::string& line) override;

    // The input focus: while the console is anything but closed (open, opening or closing) the
    // keys are the console's; an open menu holds the mouse.
    bool IsConsoleClosed() const override;
    bool IsMenuOpen() const override;

    // The front end's parts of a frame, each drawn only when its manager exists.
    void DrawGun() override;
    void DrawHud() override;
    void DrawWidgets() override;
    void DrawConsole() override;
    // Null outside Start to Stop; from Start to Stop it is the program's intro sequence, the one
    // the loading screen shows.
    IntroSequence* GetIntroSequence() { return introSequence.get(); }

private:
    Console console;
    std::unique_ptr<IntroSequence> introSequence;
};
