#pragma once

// The inside of the device, for the files of this layer only.

#include <epoxy/gl.h>

#include <SDL.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Gfx/FixedFunction.h"
#include "Platform/Gfx/IndexBuffer.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "Platform/Gfx/WindowSurface.h"
#include "Platform/Math/Math.h"

namespace Gfx {

class Resource;

// One GL context and what cannot be shared between contexts (vertex arrays, frame buffers,
// sampler settings) or is better not shared (the built-in program and its uniforms).
struct ContextState {
    SDL_GLContext context = nullptr;
    Platform::WindowHandle hiddenWindow = nullptr;  // where the context sits when not on the game window
    bool onWindow = false;                          // bound to the game window's surface
    bool bound = false;                             // current on its owner thread
    std::thread::id owner;
    GLuint vertexArray = 0;
    GLuint frameBuffer = 0;
    uint64_t frameBufferGeneration = 0;
    GLuint streamBuffer = 0;
    GLuint samplers[MAX_TEXTURE_STAGES] = {};
    FixedFunctionProgram fixedFunction;
    bool prepared = false;               // the objects above exist
    uint64_t appliedGeneration = ~0ull;  // state generation last sent to GL
};

// What the game sets; both contexts draw with it.
struct DeviceState {
    std::array<uint32_t, RENDER_STATE_COUNT> renderStates{};
    uint32_t stageStates[MAX_TEXTURE_STAGES][TEXTURE_STAGE_STATE_COUNT] = {};
    uint32_t samplerStates[MAX_TEXTURE_STAGES][SAMPLER_STATE_COUNT] = {};
    Texture* textures[MAX_TEXTURE_STAGES] = {};
    Matrix transforms[TRANSFORM_STATE_COUNT];
    Viewport viewport;
    uint32_t fvf = 0;
    std::shared_ptr<const VertexLayout> layout;
    struct Stream {
        VertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    } streams[MAX_STREAMS];
    IndexBuffer* indices = nullptr;
};

struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
    ~DeviceCore();

    // Makes the contexts, the back buffer and the default states. False (with the result) when
    // the window takes no GL context or the back buffer cannot be allocated.
    Result Create(Platform::WindowHandle window, uint32_t behaviorFlags, PresentParameters& parameters);
    // Releases every resource's GL side, then the contexts. The core stays, dead, for the
    // resources that outlive the device.
    void Shutdown();

    // The calling thread's context, made current; null when this thread may not draw now.
    ContextState* Bind();
    // Called by a worker thread when it ends: gives its context back.
    void ReleaseWorker();
    void Register(Resource* resource);
    void Unregister(Resource* resource);

    Result MakeBackBuffer(uint32_t width, uint32_t height);
    // Full screen or windowed, as the parameters ask, when the window is not so already. A
    // switch the display does not carry out (the window's surface never takes the size the
    // window system then reports) is undone: the window is put back as it was and
    // ERR_NOTAVAILABLE returned, with the parameters' windowed flag set to what holds.
    Result ApplyWindowMode(PresentParameters& parameters);
    // The back buffer of the parameters' size, where a size of 0 takes the window surface's;
    // the parameters get the size made. Then every state goes back to its default.
    Result MakeBackBufferFor(PresentParameters& parameters);
    // Reads the window's surface again (main thread), or only when the window system's figure
    // has changed since the last reading.
    void MeasureSurface();
    void MeasureSurfaceIfReportedChanged();
    // Lets the window system finish a change asked of the window: pumps its events until the
    // surface has the size the window system reports, for at most
    // Device::WINDOW_SETTLE_SECONDS. Whether they agree.
    bool SettleWindow();
    bool IsFullScreen() const;
    void AttachBackBuffer(ContextState& context);
    void PrepareContext(ContextState& context);
    void ReleaseContextObjects(ContextState& context);
    Result PresentFrame(ContextState& context);
    void ResetStates();
    void ApplyStates(ContextState& context, GLenum primitive);
    void BindTextures(ContextState& context);
    void ApplyFixedFunction(ContextState& context, bool points);
    // Points the program inputs at the bound streams, or (memoryStride not 0) at the stream
    // buffer the caller's vertices were just copied into. False when a vertex would lie outside
    // its buffer or a stream is missing.
    bool SetUpVertices(ContextState& context, const VertexLayout& layout, uint32_t memoryStride, uint32_t firstVertex,
                       uint32_t vertexCount);
    void Changed() { ++stateGeneration; }

    // Textures and buffers.
    bool UploadTexture(Texture& texture);
    void UploadTextureLevel(Texture& texture, uint32_t level);
    bool IsCompressedFormatSupported(Format format) const;

    std::recursive_mutex mutex;
    bool alive = false;
    Platform::WindowHandle window = nullptr;
    PresentParameters presentParameters;
    uint32_t behaviorFlags = 0;
    std::thread::id creatorThread;
    ContextState main;
    ContextState worker;
    bool hasWorker = false;
    std::atomic<bool> workerWantsWindow{false};

    GLuint colorBuffer = 0;  // a texture, so the frame can also be read as one
    GLuint depthBuffer = 0;  // a renderbuffer
    uint32_t backWidth = 0;
    uint32_t backHeight = 0;
    uint64_t backBufferGeneration = 0;
    // The window's surface as last read, and the window system's figure at that reading.
    WindowSurface surface;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int reportedWidth = 0;
    int reportedHeight = 0;
    // The surface's size when the back buffer was last made.
    int windowWidthAtReset = 0;
    int windowHeightAtReset = 0;
    uint32_t resetCount = 0;
    bool inScene = false;
    bool wasLost = false;

    DeviceState state;
    uint64_t stateGeneration = 0;
    GLuint effectProgram = 0;  // the program of the effect pass being drawn, 0 outside passes
    std::map<uint32_t, std::shared_ptr<const VertexLayout>> fvfLayouts;
    std::vector<Resource*> resources;
    uint64_t allocatedBytes = 0;
    uint64_t memoryBudget = 0;
    bool s3tc = false;
    float maxPointSize = 1.0f;
    std::string renderer;
};

// The locked device and the calling thread's context for the length of one device call.
class DeviceCall {
public:
    explicit DeviceCall(DeviceCore& core) : lock(core.mutex), context(core.alive ? core.Bind() : nullptr) {}
    explicit operator bool() const { return context != nullptr; }
    ContextState& Context() const { return *context; }

private:
    std::lock_guard<std::recursive_mutex> lock;
    ContextState* context;
};

// A buffer's lock request of [offset, offset + size) within its length in bytes (size 0: up
// to the end), offset and size multiples of the alignment. False to refuse it; size becomes the
// size locked.
bool CheckLockRange(uint32_t offset, uint32_t& size, uint32_t length, uint32_t alignment);
// Hands the range of a buffer's bytes that was locked to its GL buffer through the target (the
// name read under the device's lock: a lost device has none).
Result UploadLockedRange(DeviceCore& core, GLenum target, const uint32_t& glBuffer, uint32_t offset, uint32_t size,
                         const uint8_t* bytes);

// GL names of the engine's formats.
struct GlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;  // 0 for compressed formats
    GLenum type = 0;
    bool compressed = false;
};
GlFormat GlFormatOf(Format format);

}  // namespace Gfx
