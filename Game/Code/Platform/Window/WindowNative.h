#pragma once

// For the other platform layers only (the GL device, the input devices): the SDL window behind
// a handle.
#include <SDL.h>

#include "Platform/Window/Window.h"

namespace Platform {

SDL_Window* GetSdlWindow(WindowHandle window);

}  // namespace Platform
