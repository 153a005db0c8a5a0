#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Gfx {

class Device;

// The graphics system as a whole: the display modes of the adapter and the making of devices.
// There is one adapter, number 0: the display of the window system.
class Direct3D {
public:
    // SDK_VERSION is the only version taken. Null when there is no graphics system to draw with
    // (no video driver, or no GL library).
    static std::unique_ptr<Direct3D> Create(uint32_t sdkVersion);
    static constexpr uint32_t SDK_VERSION = 31;
    ~Direct3D();

    // Modes of the adapter in a format (X8R8G8B8 is the only one listed). A mode whose refresh
    // rate the window system does not know reports 60 Hz; a display that lists no modes of its
    // own (the offscreen driver of headless runs, which draws into memory at any size) reports a
    // standard set of sizes at 60 Hz.
    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) const;
    Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode& displayMode) const;

    // A device drawing into the focus window. ERR_INVALIDCALL for a missing window or another
    // adapter, ERR_NOTAVAILABLE when the window takes no GL 3.3 core context,
    // ERR_OUTOFVIDEOMEMORY when the back buffer cannot be allocated.
    Result CreateDevice(uint32_t adapter, DeviceType type, Platform::WindowHandle focusWindow, uint32_t behaviorFlags,
                        PresentParameters& parameters, std::unique_ptr<Device>& device);

private:
    Direct3D() = default;
    std::vector<DisplayMode> modes;
};

}  // namespace Gfx
