/*
 * Lists the display modes of display 0 once, when the object is made, and builds devices on
 * request. Create starts SDL video and fills the mode list, which the two mode queries then read
 * without asking SDL again. CreateDevice hands the window to a DeviceCore and wraps it in a Device
 * once that has succeeded. SDL video stays up until the destructor.
 */
#include "Platform/Gfx/Direct3D.h"

#include <algorithm>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/DeviceCore.h"
#include "Platform/Window/WindowNative.h"

namespace Gfx {

namespace {

struct ModeSize {
    uint32_t width;
    uint32_t height;
};

// The sizes a display without modes of its own offers.
const ModeSize STANDARD_SIZES[] = {
    {640, 480},  {800, 600},  {1024, 768}, {1152, 864},  {1280, 720},  {1280, 960},  {1280, 1024},
    {1366, 768}, {1440, 900}, {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
};

constexpr uint32_t UNKNOWN_RATE_REPORTED = 60;

}  // namespace

std::unique_ptr<Direct3D> Direct3D::Create(uint32_t sdkVersion) {
    if (sdkVersion != SDK_VERSION) {
        return nullptr;
    }
    // SDL reads this hint while it starts, so it has to be set before the init call.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    // Made only after the init succeeded, because its destructor gives the video subsystem back.
    std::unique_ptr<Direct3D> direct3D(new Direct3D());
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            continue;
        }
        // Modes of 24 and 32 bits are both listed as X8R8G8B8; a 16-bit mode is left out.
        if (SDL_BITSPERPIXEL(mode.format) != 24 && SDL_BITSPERPIXEL(mode.format) != 32) {
            continue;
        }
        const uint32_t rate = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : UNKNOWN_RATE_REPORTED;
        direct3D->modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h), rate, FMT_X8R8G8B8});
    }
    // Also reached when the display had modes but the loop above skipped all of them.
    if (direct3D->modes.empty()) {
        for (const ModeSize& size : STANDARD_SIZES) {
            direct3D->modes.push_back({size.width, size.height, UNKNOWN_RATE_REPORTED, FMT_X8R8G8B8});
        }
    }
    return direct3D;
}

Direct3D::~Direct3D() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, Format format) const {
    return adapter == 0 && format == FMT_X8R8G8B8 ? static_cast<uint32_t>(modes.size()) : 0;
}

Result Direct3D::EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode& displayMode) const {
    if (adapter != 0 || format != FMT_X8R8G8B8 || mode >= modes.size()) {
        return ERR_INVALIDCALL;
    }
    displayMode = modes[mode];
    return OK;
}

Result Direct3D::CreateDevice(uint32_t adapter, DeviceType, Platform::WindowHandle focusWindow, uint32_t behaviorFlags,
                              PresentParameters& parameters, std::unique_ptr<Device>& device) {
    device.reset();
    // The window named in the parameters wins; the focus window stands in when that one is null.
    const Platform::WindowHandle window = parameters.deviceWindow != nullptr ? parameters.deviceWindow : focusWindow;
    if (adapter != 0 || Platform::GetSdlWindow(window) == nullptr) {
        return ERR_INVALIDCALL;
    }
    auto core = std::make_shared<DeviceCore>();
    const Result created = core->Create(window, behaviorFlags, parameters);
    if (created != OK) {
        // A core that failed part way is shut down before its last reference goes, and device
        // stays null.
        core->Shutdown();
        return created;
    }
    device.reset(new Device(core));
    return OK;
}

}  // namespace Gfx
