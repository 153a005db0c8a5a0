#pragma once

// For the files of this layer only: the size of the surface a window really shows.

#include <SDL.h>

#include <cstdint>

namespace Gfx {

// What a window system reports of a window's size need not be what its GL surface is. A
// full-screen switch that no window manager carries out leaves SDL reporting the display's size
// for a window that kept its own, and the surface of a headless window never changes size at
// all. The device draws into, and sizes its back buffer by, the surface itself.
class WindowSurface {
public:
    // Chooses how to read the surface of the window for the context current on it now, on the
    // thread that made the context: EGL's surface size or GLX's drawable size, and the window
    // system's own figure where neither is in use.
    void Attach(SDL_Window* window, SDL_GLContext context);
    // The surface's size now, in pixels. Main thread, with the context that was attached current
    // on the window; false (and nothing written) when it cannot be read.
    bool Measure(int& width, int& height) const;
    // The window system's figure for the same size, in pixels.
    void GetReportedSize(int& width, int& height) const;

private:
    enum class Query { WINDOW_SYSTEM, EGL, GLX };

    SDL_Window* window = nullptr;
    Query query = Query::WINDOW_SYSTEM;
    void* x11Display = nullptr;
    unsigned long x11Window = 0;
};

}  // namespace Gfx
