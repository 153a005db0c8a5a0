/*
 * Finds the pixel size of the surface a GL context draws to. Attach matches the given context
 * against the one EGL or GLX calls current and remembers which of them answered; Measure then asks
 * that source alone, so a new window or context needs another Attach. A failed EGL or GLX query
 * makes Measure return false instead of falling back to SDL's figure, which may differ from the
 * surface.
 */
#include "Platform/Gfx/WindowSurface.h"

#include <SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace Gfx {

void WindowSurface::Attach(SDL_Window* sdlWindow, SDL_GLContext context) {
    window = sdlWindow;
    // Reset first, so attaching again without a match keeps no handles of the earlier window.
    query = Query::WINDOW_SYSTEM;
    x11Display = nullptr;
    x11Window = 0;
    if (window == nullptr || context == nullptr) {
        return;
    }
    // EGL first: SDL may draw through EGL on any video driver (the headless one always does),
    // while GLX is only ever X11's.
    if (epoxy_has_egl() && eglGetCurrentContext() == static_cast<EGLContext>(context)) {
        query = Query::EGL;
        return;
    }
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    // The subsystem test comes before the x11 members are read because info.info is a union.
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        glXGetCurrentContext() == static_cast<GLXContext>(context)) {
        query = Query::GLX;
        x11Display = info.info.x11.display;
        x11Window = info.info.x11.window;
    }
}

bool WindowSurface::Measure(int& width, int& height) const {
    if (window == nullptr) {
        return false;
    }
    switch (query) {
        case Query::EGL: {
            const EGLDisplay display = eglGetCurrentDisplay();
            const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
            EGLint w = 0;
            EGLint h = 0;
            // Locals hold the size until both parts pass: 1280 by 0 returns false and leaves the
            // caller's values untouched.
            if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
                eglQuerySurface(display, surface, EGL_WIDTH, &w) != EGL_TRUE ||
                eglQuerySurface(display, surface, EGL_HEIGHT, &h) != EGL_TRUE || w <= 0 || h <= 0) {
                return false;
            }
            width = w;
            height = h;
            return true;
        }
        case Query::GLX: {
            // The X server's own answer: a round trip, so it also sees what no event has told
            // SDL yet.
            unsigned int w = 0;
            unsigned int h = 0;
            auto* display = static_cast<Display*>(x11Display);
            const auto drawable = static_cast<GLXDrawable>(x11Window);
            // This call returns no status, so a size still at zero is the sign of failure.
            glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
            glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
            if (w == 0 || h == 0) {
                return false;
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return true;
        }
        case Query::WINDOW_SYSTEM:
            break;
    }
    int w = 0;
    int h = 0;
    GetReportedSize(w, h);
    if (w <= 0 || h <= 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

void WindowSurface::GetReportedSize(int& width, int& height) const {
    width = 0;
    height = 0;
    if (window != nullptr) {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
}

}  // namespace Gfx
