// Apart from the fixtures: the window system's header brings X11's macros with it, so it comes
// after every other.

// clang-format off
#include "GfxFixture.h"
#include "Platform/Window/WindowNative.h"
#include <SDL_syswm.h>
// clang-format on

unsigned long X11WindowOf(Platform::WindowHandle window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(Platform::GetSdlWindow(window), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    return info.info.x11.window;
}

void SyncX11(Platform::WindowHandle window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(Platform::GetSdlWindow(window), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        XSync(info.info.x11.display, False);
    }
}
