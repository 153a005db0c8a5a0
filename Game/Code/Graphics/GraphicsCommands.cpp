// The graphics commands of the console and the screenshot key, handled in the Graphics update
// before the frame is drawn.

#include <cmath>

#include "Graphics/Graphics.h"
#include "System/Application.h"
#include "System/Event/ConsoleMessages.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

DebugOutput* Output() {
    return Singleton<DebugOutput>::Get();
}

constexpr double DEGREES_PER_RADIAN = 180.0 / 3.14159265358979323846;

}  // namespace

void Graphics::OnResolutionMessage(const Message& message) {
    const auto* resolution = dynamic_cast<const ResolutionMessage*>(&message);
    if (resolution == nullptr) {
        return;
    }
    const int width = resolution->width;
    const int height = resolution->height;
    if (!IsDisplayModeSupported(width, height) || !device) {
        Output()->ConsolePrint("The desired mode is un-supported by your video hardware");
        return;
    }
    Application* app = Singleton<Application>::Get();
    const int widthBefore = app->GetSetting(Application::WIDTHSAVED);
    const int heightBefore = app->GetSetting(Application::HEIGHTSAVED);
    // The window is asked first, and the device reset only once the window has taken the size:
    // the back buffer is made at the size the window's surface really has.
    app->SetSetting(Application::WIDTHSAVED, width);
    app->SetSetting(Application::HEIGHTSAVED, height);
    window.Reposition();
    device->SettleWindow();
    if (device->GetWindowSurfaceWidth() != static_cast<uint32_t>(width) ||
        device->GetWindowSurfaceHeight() != static_cast<uint32_t>(height)) {
        app->SetSetting(Application::WIDTHSAVED, widthBefore);
        app->SetSetting(Application::HEIGHTSAVED, heightBefore);
        window.Reposition();
        device->SettleWindow();
        Output()->ConsolePrint(RESOLUTION_REFUSED_FORMAT, width, height, widthBefore, heightBefore);
        return;
    }
    ReleaseDeviceResources();
    ResetDevice();
    CreateDeviceResources();
    Output()->ConsolePrint("Resolution successfully changed");
}

void Graphics::OnWindowedMessage(const Message& message) {
    const auto* flag = dynamic_cast<const FlagMessage*>(&message);
    if (flag == nullptr) {
        return;
    }
    ReleaseDeviceResources();
    Singleton<Application>::Get()->SetSetting(Application::WINDOWED, flag->flag);
    SetWindowed(flag->flag != 0);
    const Gfx::Result result = ResetDevice();
    CreateDeviceResources();
    if (result == Gfx::ERR_NOTAVAILABLE) {
        // The device stayed in the mode it was in, and WINDOWED says so again.
        Output()->ConsolePrint("%s", flag->flag != 0 ? WINDOW_REFUSED : FULL_SCREEN_REFUSED);
        return;
    }
    Output()->ConsolePrint("Windowed mode successfully changed");
}

// The command speaks degrees and the view holds radians: 90 is stored as about 1.571. The range
// test is written as a negated "inside", so a NaN angle is refused too.
void Graphics::OnFovMessage(const Message& message) {
    const auto* fov = dynamic_cast<const FovMessage*>(&message);
    if (fov == nullptr) {
        return;
    }
    // A view of 0 degrees or less, or of 180 or more, has no projection.
    if (!(fov->angle > 0.0f && fov->angle < 180.0f)) {
        Output()->ConsolePrint("fov must lie between 0 and 180 degrees");
        return;
    }
    ViewParameters& view = camera.GetViewParameters();
    view.SetFov(fov->angle * PI / 180.0f);
    // Reports the stored value converted back, with the fraction cut off: 75.5 prints as 75.
    Output()->ConsolePrint("fov %i", static_cast<int>(static_cast<double>(view.GetFov()) * DEGREES_PER_RADIAN));
}

// The flag flips even without a device. SetDefaultRenderStates reads it again after each reset.
void Graphics::OnWireframeMessage(const Message&) {
    wireframe = !wireframe;
    if (device) {
        device->SetRenderState(Gfx::RS_FILLMODE, wireframe ? Gfx::FILL_WIREFRAME : Gfx::FILL_SOLID);
    }
    Output()->ConsolePrint(wireframe ? "wireframe On" : "wireframe Off");
}

// The command flips its own flag and copies it over collisionDraw, whatever SetCollisionDraw had
// put there.
void Graphics::OnCollisionDrawMessage(const Message&) {
    collisionDrawing = !collisionDrawing;
    collisionDraw = collisionDrawing;
    Output()->ConsolePrint(collisionDrawing ? "collision-draw On" : "collision-draw Off");
}

void Graphics::OnKeyDownMessage(const Message& message) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key != nullptr && key->scanCode == PRINT_SCREEN_SCAN_CODE) {
        TakeScreenshot();
    }
}
