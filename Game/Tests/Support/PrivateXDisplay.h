#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// An X server of the test's own (Xvfb, one 1280 x 1024 screen, no window manager) that SDL
// draws on while the object lives: the display of a player who runs no window manager, where a
// window takes every size asked of it at once and a switch to full screen is never carried out.
// It sets DISPLAY and SDL_VIDEODRIVER for its life and puts them back after; SDL's video must
// not be in use when it starts or stops. It listens on no network port.
class PrivateXDisplay {
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 1024;

    PrivateXDisplay();
    ~PrivateXDisplay();
    PrivateXDisplay(const PrivateXDisplay&) = delete;
    PrivateXDisplay& operator=(const PrivateXDisplay&) = delete;

    // False when no server could be started (Xvfb missing): the test then has no display.
    bool IsRunning() const { return server > 0; }
    // ":<number>".
    const std::string& GetName() const { return name; }
    // What the server shows of a window: its pixels as 0x00RRGGBB, rows from the top, read by
    // a connection of this object's own. Empty when the window cannot be read.
    std::vector<uint32_t> ReadWindow(unsigned long window, uint32_t& width, uint32_t& height) const;

private:
    pid_t server = -1;
    std::string name;
    bool hadDisplay = false;
    std::string previousDisplay;
    bool hadDriver = false;
    std::string previousDriver;
};
