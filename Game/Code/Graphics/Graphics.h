#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Camera.h"
#include "Graphics/Windows/Window.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Direct3D.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Math/Math.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

// The system "Graphics": owns the window and the device, draws each frame, offers the small
// drawing operations the HUD, widgets, console, loading screens, particles and level share,
// and handles the graphics commands. When the device cannot be made, start-up goes on and
// Graphics draws nothing: every operation tests for the device first.
class Graphics : public ClientSystem, public MessageListener {
public:
    // The fixed vertex formats of the quad and point buffers.
    static constexpr uint32_t QUAD_FVF = Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;
    static constexpr uint32_t POINT_FVF = Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE;
    static constexpr uint32_t PRINT_SCREEN_SCAN_CODE = 183;
    static constexpr const char* SCREENSHOT_FORMAT = "Screenshots/ScreenShot - %i.png";
    enum RenderPathIndex { SHADER_PATH = 0, FIXED_PATH = 1 };
    // The console's word when the display does not carry out a switch (Graphics then stays as
    // it was); the resolution's takes the size asked and the size kept.
    static constexpr const char* FULL_SCREEN_REFUSED =
        "The display did not switch to full screen: the game stays in a window";
    static constexpr const char* WINDOW_REFUSED = "The display did not leave full screen: the game stays full screen";
    static constexpr const char* RESOLUTION_REFUSED_FORMAT =
        "The display did not change to %i x %i: the game stays at %i x %i";

    Graphics();
    ~Graphics() override;

    // Window, device, default states, layout scale, buffers, built-in textures, camera view.
    void Start() override;
    // One frame (Render.cpp).
    void Update() override;
    // Releases the device, then the Direct3D object.
    void Stop() override;

    Gfx::Device* GetDevice() const { return device.get(); }
    // The device of the program's Graphics, for code that makes resources outside a frame; null
    // while there is no Graphics or it has no device.
    static Gfx::Device* FindDevice();
    Camera* GetCamera() { return &camera; }
    Window* GetWindow() { return &window; }
    Vector2 GetLayoutScale() const { return layoutScale; }
    int GetRenderPath() const { return renderPath; }
    void SetRenderPath(int index);
    uint32_t GetTriangleCount() const { return triangleCount; }
    void SetTriangleCount(uint32_t count) { triangleCount = count; }
    void SetBackBufferWidth(uint32_t width) { presentParameters.backBufferWidth = width; }
    void SetBackBufferHeight(uint32_t height) { presentParameters.backBufferHeight = height; }
    void SetWindowed(bool windowed) { presentParameters.windowed = windowed; }
    void SetCollisionDraw(bool value) { collisionDraw = value; }
    bool GetCollisionDraw() const { return collisionDraw; }
    const Gfx::PresentParameters& GetPresentParameters() const { return presentParameters; }
    Gfx::VertexBuffer* GetQuadBuffer() const { return quadBuffer.get(); }
    // The texture memory the device had when Graphics started (the resource flush's measure).
    uint32_t GetStartTextureMemory() const { return startTextureMemory; }
    Gfx::VertexBuffer* GetPointBuffer() const { return pointBuffer.get(); }

    // Device set-up, also around every reset.
    void BuildPresentParameters();
    void SetDefaultRenderStates();
    void ComputeLayoutScale();
    void CreateDeviceResources();
    void ReleaseDeviceResources();
    // The back buffer takes the size the window's surface really has, and the settings follow
    // the device (below); the device's result. A switch the display refused leaves the device
    // in its mode, and WINDOWED with it.
    Gfx::Result ResetDevice();
    // WINDOWED takes the mode the device is in when the display kept another than it asks
    // for; whether it changed. What is saved is what the player sees.
    bool FollowWindowMode();
    // Makes the back buffer's size the screen size: WIDTHSAVED and HEIGHTSAVED, the layout
    // scale and the view's aspect.
    void FollowBackBuffer();
    void CreateGameWindow();
    // True when the adapter lists the size at 60 Hz or more.
    bool IsDisplayModeSupported(int width, int height) const;
    // The adapter's modes, in its order; empty without a graphics system or when one cannot be read.
    std::vector<Gfx::DisplayMode> GetDisplayModes() const;
    // The rule of IsDisplayModeSupported over a list of modes.
    static bool ListsModeAtSixtyHertz(const std::vector<Gfx::DisplayMode>& modes, int width, int height);

    // The frame (Render.cpp).
    void SetupMatrices(const ViewParameters& view);
    void RenderShaderPath();
    void RenderFixedPath();

    // Drawing primitives (Primitives.cpp). Rectangles are in layout units: the reference size
    // WIDTHDEFAULT x HEIGHTDEFAULT, scaled to the back buffer.
    // Screen quads: the textured-quad format, no lighting, alpha blending, clamped addressing.
    void SetTextured2DStates();
    // The level: the current map effect's vertex declaration, no lighting, no blending, wrapped
    // addressing.
    void SetMapShaderStates();
    void DrawTexturedRect(const Vector2& topLeft, const Vector2& bottomRight, Color color, Gfx::Texture* texture);
    void DrawTexturedRectUV(const Vector2& topLeft, const Vector2& bottomRight, const Vector2& uRange,
                            const Vector2& vRange, Color color, Gfx::Texture* texture);
    void Draw3DPoint(const Vector3& position, Color color);
    void DrawTriangleFan(int unused, uint32_t startVertex, uint32_t vertexCount);
    void TakeScreenshot();

    // Handles the queued messages, after folding each kind of display request (resolution,
    // windowed) still waiting into its newest: each one resets the device.
    void ProcessQueue() override;

    // Graphics commands (GraphicsCommands.cpp).
    void OnResolutionMessage(const Message& message);
    void OnWindowedMessage(const Message& message);
    void OnFovMessage(const Message& message);
    void OnWireframeMessage(const Message& message);
    void OnCollisionDrawMessage(const Message& message);
    void OnKeyDownMessage(const Message& message);

    // The resource flush: after every 10 seconds of frames, when the texture memory left has
    // fallen below 0.15 of what it was at start, the managed textures are evicted.
    void UpdateResourceFlush(float frameTime);

    // The toggles of the wireframe and collision-draw commands: off when Graphics is made, kept
    // through device resets and restarts.
    bool IsWireframe() const { return wireframe; }
    bool IsCollisionDrawOn() const { return collisionDrawing; }

    static constexpr float FLUSH_PERIOD = 10.0f;
    static constexpr float FLUSH_FRACTION = 0.15f;

private:
    using RenderPath = void (Graphics::*)();

    void DrawQuad(const float x[2], const float y[2], const float u[2], const float v[2], Color color,
                  Gfx::Texture* texture);
    void RegisterCommands();

    std::unique_ptr<Gfx::Device> device;
    Camera camera;
    Window window;
    bool collisionDraw = false;
    bool wireframe = false;
    bool collisionDrawing = false;
    std::unique_ptr<Gfx::Direct3D> direct3D;
    Gfx::PresentParameters presentParameters;
    Gfx::Viewport viewport;
    Vector2 layoutScale{1.0f, 1.0f};
    std::unique_ptr<Gfx::VertexBuffer> quadBuffer;
    std::unique_ptr<Gfx::VertexBuffer> pointBuffer;
    std::unique_ptr<Gfx::Surface> screenshotSurface;
    std::string title;
    std::string className;
    uint32_t triangleCount = 0;
    int renderPath = SHADER_PATH;
    std::array<RenderPath, 2> renderPaths{};
    BoundHandlers<Graphics> commandHandlers{*this, *this};
    uint32_t startTextureMemory = 0;
    float flushTimer = 0.0f;
};
