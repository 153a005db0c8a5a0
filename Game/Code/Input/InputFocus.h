#pragma once

// Whether the player's keys and mouse reach the game, or the front end above it holds them: the
// debug console takes the keys while it is anything but closed, and an open menu takes the mouse
// and the presses. The front end implements it and provides itself as Singleton<InputFocus>.
class InputFocus {
public:
    virtual bool IsConsoleClosed() const = 0;
    // A menu shows its cursor: the mouse moves it and the clicks are the menu's.
    virtual bool IsMenuOpen() const = 0;

protected:
    ~InputFocus() = default;
};

// The focus as the game's input handlers read it: without a front end the console is closed
// and no menu is open.
bool IsConsoleClosed();
bool IsMenuOpen();
