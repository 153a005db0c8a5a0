/*
 * Opens the game window, creates the Direct3D 9 device on it and keeps the rest of the program in
 * step with what the device really delivers. Settings flow into the present parameters, and after
 * a device creation or reset the real window mode and back buffer size flow back into the
 * settings, the layout scale and the camera's aspect. The viewport and the fonts are sized from
 * those values, so the following steps come before them. Buffers, fonts and textures are released
 * and made again as a group around a reset. Most steps tolerate a missing device, so a failed
 * creation still leaves the camera and the commands set up.
 */
#include "Graphics/Graphics.h"

#include "Graphics/ShaderManager.h"
#include "Graphics/TextRenderer.h"
#include "Graphics/TextureManager.h"
#include "Platform/Window/Window.h"
#include "System/Application.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

const char* const CAPTION = "Quelmarvik";

// What the Graphics start activates, in order.
const char* const START_TEXTURES[] = {"whiteTexture", "circleTexture", "noTexture",     "noTextureNM",
                                      "debugConsole", "redicule",      "loadingScreen", "StartGameNow"};

// The eye stands 200 units behind the look-at point at the same height, so the first view runs
// level along +z.
constexpr Vector3 START_EYE{0.0f, 200.0f, -200.0f};
constexpr Vector3 START_LOOK_AT{0.0f, 200.0f, 0.0f};
constexpr Vector3 START_UP{0.0f, 1.0f, 0.0f};
constexpr float START_NEAR = 2.0f;
constexpr float START_FAR = 12000.0f;
constexpr uint32_t QUAD_BYTES = 4 * 28;
constexpr uint32_t POINT_BYTES = 16;

// Dividing as floats keeps the fraction: 1280 by 1024 gives 1.25, where integers would give 1. A
// zero denominator gives 1, which leaves a layout unscaled.
float Ratio(int numerator, int denominator) {
    return denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 1.0f;
}

// The graphics commands, bound when Graphics starts.
constexpr BoundHandlers<Graphics>::Binding COMMANDS[] = {
    {MSG_SET_RESOLUTION, &Graphics::OnResolutionMessage},
    {MSG_SET_WINDOWED, &Graphics::OnWindowedMessage},
    {MSG_SET_FOV, &Graphics::OnFovMessage},
    {MSG_TOGGLE_WIREFRAME, &Graphics::OnWireframeMessage},
    {MSG_SET_COLLISION_DRAW, &Graphics::OnCollisionDrawMessage},
    {MSG_KEY_DOWN, &Graphics::OnKeyDownMessage},
};

// The display requests: each resets the device, which takes a good part of a second, and of
// several of one kind waiting together only the newest decides how the screen ends up.
constexpr int FOLDED_REQUESTS[] = {MSG_SET_RESOLUTION, MSG_SET_WINDOWED};

}  // namespace

Graphics::Graphics() {
    name = "Graphics";
}

// Unbinds the commands first, so that none is delivered while the members go. The device's
// children then go before the device, and the device before the Direct3D object that made it.
// After a Stop the resets find nothing left to release.
Graphics::~Graphics() {
    commandHandlers.Unbind();
    screenshotSurface.reset();
    quadBuffer.reset();
    pointBuffer.reset();
    device.reset();
    direct3D.reset();
}

// Null both before Graphics exists and while it has no device, so callers need only one test.
Gfx::Device* Graphics::FindDevice() {
    const Graphics* graphics = Singleton<Graphics>::Find();
    return graphics != nullptr ? graphics->GetDevice() : nullptr;
}

void Graphics::Start() {
    title = "Quelmarvik";
    className = "QWindowClass";
    CreateGameWindow();

    direct3D = Gfx::Direct3D::Create(Gfx::Direct3D::SDK_VERSION);
    if (!direct3D) {
        Platform::ShowMessageBox("Could not create the Direct3D9 object.", CAPTION, nullptr);
    }
    BuildPresentParameters();
    // The back buffer takes the size of the window's surface: the saved size, unless the window
    // system gave the window another (a full-screen mode of its own choosing).
    presentParameters.backBufferWidth = 0;
    presentParameters.backBufferHeight = 0;
    if (direct3D) {
        // The window must already exist, since its handle is passed here. Only ERR_INVALIDCALL
        // leads to a second attempt, with vertex processing in software; after the other errors
        // the device stays empty and the start goes on without it.
        const Gfx::Result result = direct3D->CreateDevice(
            0, Gfx::DEVTYPE_HAL, window.GetHandle(), Gfx::CREATE_HARDWARE_VERTEXPROCESSING | Gfx::CREATE_MULTITHREADED,
            presentParameters, device);
        if (result == Gfx::ERR_OUTOFVIDEOMEMORY) {
            Platform::ShowMessageBox("Out of video memory creating device", CAPTION, nullptr);
        } else if (result == Gfx::ERR_NOTAVAILABLE) {
            Platform::ShowMessageBox("Not available error creating device.", CAPTION, nullptr);
        } else if (result == Gfx::ERR_INVALIDCALL) {
            Platform::ShowMessageBox("Hardware Vertex Processing Failed", CAPTION, nullptr);
            const Gfx::Result second = direct3D->CreateDevice(
                0, Gfx::DEVTYPE_HAL, window.GetHandle(),
                Gfx::CREATE_SOFTWARE_VERTEXPROCESSING | Gfx::CREATE_MULTITHREADED, presentParameters, device);
            if (second != Gfx::OK) {
                Platform::ShowMessageBox("Invalid call creating D3D device.", CAPTION, nullptr);
            }
        }
    }

    if (device) {
        // Saved as full screen, on a display that will not switch now.
        if (FollowWindowMode()) {
            Singleton<DebugOutput>::Get()->ConsolePrint("%s", FULL_SCREEN_REFUSED);
        }
        // Must precede the render states: they build the viewport from the saved size, which this
        // call replaces with the real one.
        FollowBackBuffer();
        SetDefaultRenderStates();
    }
    renderPath = SHADER_PATH;
    // Needed again for a start without a device, where FollowBackBuffer has not run. It stands
    // before the device resources because the fonts are made at this scale.
    ComputeLayoutScale();
    if (device) {
        CreateDeviceResources();
        // The baseline for UpdateResourceFlush, taken before the start textures are activated, so
        // their memory counts as used.
        startTextureMemory = device->GetAvailableTextureMem();
        TextureManager* textures = Singleton<TextureManager>::Get();
        for (const char* key : START_TEXTURES) {
            textures->Activate(key);
        }
    }
    flushTimer = 0.0f;

    Application* app = Singleton<Application>::Get();
    ViewParameters& view = camera.GetViewParameters();
    view.SetEye(START_EYE);
    view.SetLookAt(START_LOOK_AT);
    view.SetUp(START_UP);
    view.SetFov(PI / 4.0f);
    view.SetAspect(Ratio(app->GetSetting(Application::WIDTHSAVED), app->GetSetting(Application::HEIGHTSAVED)));
    view.SetNear(START_NEAR);
    view.SetFar(START_FAR);

    RegisterCommands();
    collisionDraw = false;
    renderPaths = {&Graphics::RenderShaderPath, &Graphics::RenderFixedPath};
}

// Leaves the commands bound, unlike the destructor; the IsBound test in RegisterCommands keeps a
// later Start from binding them twice.
void Graphics::Stop() {
    screenshotSurface.reset();
    quadBuffer.reset();
    pointBuffer.reset();
    device.reset();
    direct3D.reset();
}

void Graphics::RegisterCommands() {
    if (!commandHandlers.IsBound()) {
        commandHandlers.Bind(COMMANDS);
    }
}

// Any index other than FIXED_PATH selects the shader path, so renderPath holds one of these two
// values whatever is passed.
void Graphics::SetRenderPath(int index) {
    renderPath = index == FIXED_PATH ? FIXED_PATH : SHADER_PATH;
}

void Graphics::CreateGameWindow() {
    window.Init(title, className, &Window::WndProc);
}

// Starts from a fresh structure so that nothing of an earlier device call carries over. Start and
// ResetDevice both set the size to 0 afterwards, to take it from the window.
void Graphics::BuildPresentParameters() {
    const Application* app = Singleton<Application>::Get();
    presentParameters = Gfx::PresentParameters{};
    presentParameters.backBufferWidth = static_cast<uint32_t>(app->GetSetting(Application::WIDTHSAVED));
    presentParameters.backBufferHeight = static_cast<uint32_t>(app->GetSetting(Application::HEIGHTSAVED));
    presentParameters.backBufferFormat = Gfx::FMT_X8R8G8B8;
    presentParameters.backBufferCount = 0;
    presentParameters.multiSampleType = 0;
    presentParameters.multiSampleQuality = 0;
    // Direct3D 9 accepts this swap effect only with a single back buffer (a count of 0 is taken as
    // 1) and without multisampling, so these values have to change together.
    presentParameters.swapEffect = Gfx::SWAPEFFECT_COPY;
    presentParameters.deviceWindow = window.GetHandle();
    presentParameters.windowed = app->GetSetting(Application::WINDOWED) != 0;
    presentParameters.enableAutoDepthStencil = true;
    presentParameters.autoDepthStencilFormat = Gfx::FMT_D24S8;
    presentParameters.flags = 0;
    presentParameters.fullScreenRefreshRate = 0;
    presentParameters.presentationInterval = Gfx::PRESENT_INTERVAL_IMMEDIATE;
}

// A reset puts the device's states back to Direct3D's defaults, so these are set after each reset
// as well as at the start.
void Graphics::SetDefaultRenderStates() {
    if (!device) {
        return;
    }
    device->SetRenderState(Gfx::RS_ZENABLE, 1);
    device->SetRenderState(Gfx::RS_LIGHTING, 1);
    // Blending is off, but its factors are set below, so a draw that wants ordinary alpha blending
    // only has to switch it on.
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    device->SetRenderState(Gfx::RS_SRCBLEND, Gfx::BLEND_SRCALPHA);
    device->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
    device->SetRenderState(Gfx::RS_POINTSPRITEENABLE, 1);
    device->SetRenderState(Gfx::RS_POINTSCALEENABLE, 1);
    // Render states are 32-bit integers, so a float travels as its bit pattern; a plain cast would
    // pass the integer 1, which reads back as almost zero. With all three factors at 1, a point at
    // distance 10 is scaled by 1 / sqrt(1 + 10 + 100), about 0.095.
    device->SetRenderState(Gfx::RS_POINTSCALE_A, Gfx::FloatBits(1.0f));
    device->SetRenderState(Gfx::RS_POINTSCALE_B, Gfx::FloatBits(1.0f));
    device->SetRenderState(Gfx::RS_POINTSCALE_C, Gfx::FloatBits(1.0f));
    device->SetRenderState(Gfx::RS_LOCALVIEWER, 0);
    // A reset returns the fill mode to solid; the wireframe toggle outlives resets.
    device->SetRenderState(Gfx::RS_FILLMODE, IsWireframe() ? Gfx::FILL_WIREFRAME : Gfx::FILL_SOLID);

    device->SetTextureStageState(0, Gfx::TSS_COLORARG1, Gfx::TA_TEXTURE);
    device->SetTextureStageState(0, Gfx::TSS_COLORARG2, Gfx::TA_DIFFUSE);
    device->SetTextureStageState(0, Gfx::TSS_ALPHAARG1, Gfx::TA_DIFFUSE);
    device->SetTextureStageState(0, Gfx::TSS_ALPHAARG2, Gfx::TA_TEXTURE);
    // Stage 0 takes only its first alpha argument by default, here the diffuse one; modulating
    // lets the texture's alpha count too. The colour operation needs no line, as modulate is its
    // default on this stage.
    device->SetTextureStageState(0, Gfx::TSS_ALPHAOP, Gfx::TOP_MODULATE);
    device->SetSamplerState(0, Gfx::SAMP_MAGFILTER, Gfx::TEXF_LINEAR);
    device->SetSamplerState(0, Gfx::SAMP_MIPFILTER, Gfx::TEXF_LINEAR);
    device->SetSamplerState(0, Gfx::SAMP_MINFILTER, Gfx::TEXF_LINEAR);

    const Application* app = Singleton<Application>::Get();
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = static_cast<uint32_t>(app->GetSetting(Application::WIDTHSAVED));
    viewport.height = static_cast<uint32_t>(app->GetSetting(Application::HEIGHTSAVED));
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    // Direct3D refuses a viewport that reaches beyond the render target, which is another reason
    // to follow the back buffer first.
    if (device->SetViewport(viewport) != Gfx::OK) {
        Platform::ShowMessageBox("Problem setting the viewport", CAPTION, nullptr);
    }
}

// The axes scale independently: a saved size of 1600 by 900 over a default of 800 by 600 gives 2
// and 1.5.
void Graphics::ComputeLayoutScale() {
    const Application* app = Singleton<Application>::Get();
    layoutScale.x = Ratio(app->GetSetting(Application::WIDTHSAVED), app->GetSetting(Application::WIDTHDEFAULT));
    layoutScale.y = Ratio(app->GetSetting(Application::HEIGHTSAVED), app->GetSetting(Application::HEIGHTDEFAULT));
}

void Graphics::CreateDeviceResources() {
    if (!device) {
        return;
    }
    device->CreateVertexBuffer(QUAD_BYTES, 0, QUAD_FVF, Gfx::POOL_DEFAULT, quadBuffer);
    device->CreateVertexBuffer(POINT_BYTES, 0, POINT_FVF, Gfx::POOL_DEFAULT, pointBuffer);
    // The fonts are made anew with the device, at the layout scale of the moment; the texture
    // manager then loads again what it had loaded.
    if (TextRenderer* text = Singleton<TextRenderer>::Find()) {
        text->CreateDeviceFonts();
    }
    if (TextureManager* textureManager = Singleton<TextureManager>::Find()) {
        textureManager->ReactivateAll();
    }
}

// The counterpart of CreateDeviceResources. A Direct3D 9 reset fails while default-pool resources
// such as the two buffers exist, so this belongs before ResetDevice, which does not call it, and
// the creation after.
void Graphics::ReleaseDeviceResources() {
    if (TextRenderer* text = Singleton<TextRenderer>::Find()) {
        text->ReleaseDeviceFonts();
    }
    if (TextureManager* textureManager = Singleton<TextureManager>::Find()) {
        textureManager->ReleaseAll();
    }
    quadBuffer.reset();
    pointBuffer.reset();
}

// Returns what Reset itself answered, or ERR_INVALIDCALL without a device. The settings are
// followed whether or not the reset succeeded, and a changed window mode is not reported here as
// it is in Start.
Gfx::Result Graphics::ResetDevice() {
    BuildPresentParameters();
    presentParameters.backBufferWidth = 0;
    presentParameters.backBufferHeight = 0;
    Gfx::Result result = Gfx::ERR_INVALIDCALL;
    if (device) {
        result = device->Reset(presentParameters);
        FollowWindowMode();
        FollowBackBuffer();
    }
    SetDefaultRenderStates();
    return result;
}

// The present parameters win over the setting: with WINDOWED at 0 and the parameters windowed, the
// setting becomes 1 and the result is true. True therefore means that the setting was changed.
bool Graphics::FollowWindowMode() {
    Application* app = Singleton<Application>::Get();
    if ((app->GetSetting(Application::WINDOWED) != 0) == presentParameters.windowed) {
        return false;
    }
    app->SetSetting(Application::WINDOWED, presentParameters.windowed ? 1 : 0);
    return true;
}

void Graphics::FollowBackBuffer() {
    if (!device) {
        return;
    }
    const auto width = static_cast<int>(device->GetBackBufferWidth());
    const auto height = static_cast<int>(device->GetBackBufferHeight());
    // An empty size is ignored, so the last usable one stays in the settings and no zero reaches
    // the aspect.
    if (width <= 0 || height <= 0) {
        return;
    }
    Application* app = Singleton<Application>::Get();
    app->SetSetting(Application::WIDTHSAVED, width);
    app->SetSetting(Application::HEIGHTSAVED, height);
    presentParameters.backBufferWidth = static_cast<uint32_t>(width);
    presentParameters.backBufferHeight = static_cast<uint32_t>(height);
    // Reads the two settings saved just above, so it cannot move before them.
    ComputeLayoutScale();
    camera.GetViewParameters().SetAspect(Ratio(width, height));
}

// Folding works per kind and before anything is handled: of three waiting resolution requests and
// two windowed ones, one of each remains.
void Graphics::ProcessQueue() {
    for (const int id : FOLDED_REQUESTS) {
        KeepNewestQueued(id);
    }
    MessageListener::ProcessQueue();
}

bool Graphics::IsDisplayModeSupported(int width, int height) const {
    return ListsModeAtSixtyHertz(GetDisplayModes(), width, height);
}

std::vector<Gfx::DisplayMode> Graphics::GetDisplayModes() const {
    std::vector<Gfx::DisplayMode> modes;
    if (!direct3D) {
        return modes;
    }
    const uint32_t count = direct3D->GetAdapterModeCount(0, Gfx::FMT_X8R8G8B8);
    for (uint32_t i = 0; i < count; ++i) {
        Gfx::DisplayMode mode;
        if (direct3D->EnumAdapterModes(0, Gfx::FMT_X8R8G8B8, i, mode) != Gfx::OK) {
            // One failed query discards the modes gathered so far, and IsDisplayModeSupported then
            // answers false for every size.
            return {};
        }
        modes.push_back(mode);
    }
    return modes;
}

bool Graphics::ListsModeAtSixtyHertz(const std::vector<Gfx::DisplayMode>& modes, int width, int height) {
    // Also guards the casts below, where -1 would turn into 4294967295.
    if (width <= 0 || height <= 0) {
        return false;
    }
    for (const Gfx::DisplayMode& mode : modes) {
        // The size must match exactly, but 60 is only the lowest rate accepted: 75 passes and 59
        // does not.
        if (mode.width == static_cast<uint32_t>(width) && mode.height == static_cast<uint32_t>(height) &&
            mode.refreshRate >= 60) {
            return true;
        }
    }
    return false;
}

void Graphics::UpdateResourceFlush(float frameTime) {
    if (!device) {
        return;
    }
    flushTimer += frameTime;
    // Both conditions must hold, and the timer returns to 0 only on a flush. Once the period has
    // passed, the memory is therefore checked every frame until it falls below the fraction, and
    // two flushes are always more than a period apart.
    if (flushTimer > FLUSH_PERIOD && static_cast<float>(device->GetAvailableTextureMem()) <
                                         FLUSH_FRACTION * static_cast<float>(startTextureMemory)) {
        flushTimer = 0.0f;
        // Evicts only managed-pool resources, which Direct3D uploads again from its system memory
        // copies when they are next used; the default-pool buffers stay.
        device->EvictManagedResources();
        Singleton<DebugOutput>::Get()->ConsoleLine("Flushed the Device Resources");
    }
}
