#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

struct DeviceCore;
class IndexBuffer;
class Surface;
class Texture;
class VertexBuffer;
class VertexDeclaration;

// A Direct3D 9 shaped device over OpenGL 3.3 core. Transforms are the engine's row-vector,
// left-handed matrices; the device turns them into GL's clip space itself, so nothing above it
// knows GL's conventions. Screen rows run from the top, as the game's 2D layouts expect.
//
// The back buffer is an offscreen frame buffer (colour and a 24-bit depth with 8 bits of
// stencil); Present copies it into the window, scaled to the size of the window's surface, so
// the frame that was drawn can always be read back. The surface's size is read from the
// surface itself (GL's own figure), not from the window system, whose figure can be wrong: a
// full-screen switch that nothing carries out leaves it at the display's size, and a headless
// window's surface keeps its size whatever the window is asked to be. Drawing without an effect pass runs a built-in
// program that does what the fixed-function pipeline did for the game: two texture stages with their colour and alpha
// operations, alpha blending and alpha testing, point sprites with point scaling, pre-transformed screen vertices, and
// lighting (with no light ever enabled, a lit vertex has the default material's black and its own alpha).
//
// Device loss: TestCooperativeLevel reports ERR_DEVICELOST while the window is hidden or
// minimised, and ERR_DEVICENOTRESET when the window's surface changed size since the last Reset
// (unless it now matches the back buffer); Reset makes the back buffer anew and returns every
// state to its default, as a reset device does. Resources survive a reset.
//
// Threads: made with CREATE_MULTITHREADED, the device may be used from one more thread (the
// loading screen) while the creating thread goes on creating resources: every call locks the
// device, and the other thread draws through a second GL context shared with the first, which
// it takes on its first call and gives back when it ends.
class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ERR_DEVICELOST, ERR_DEVICENOTRESET or OK, as above.
    Result TestCooperativeLevel();
    // New back buffer from the parameters (a zero size takes the window surface's), full
    // screen or windowed as they say, every state back to its default; the parameters get the
    // back buffer's size. A switch to or from full screen that the display does not carry out
    // within WINDOW_SETTLE_SECONDS is undone: ERR_NOTAVAILABLE, the parameters' windowed flag
    // says which mode holds, and the device is left as it was. Creation follows the same rule,
    // and makes the device windowed when the display will not go full screen.
    Result Reset(PresentParameters& parameters);
    // How long a window may take to carry out a switch or a size asked of it: a window manager
    // answers within a few frames, and a display that has not by then will not.
    static constexpr double WINDOW_SETTLE_SECONDS = 0.5;
    // Lets the window carry out a change asked of it (a new size): pumps the window system's
    // events until the window's surface has the size the window system gives the window, for
    // at most WINDOW_SETTLE_SECONDS. ERR_NOTAVAILABLE when they still differ then.
    Result SettleWindow();
    // The size in pixels of the surface the window shows, as last read.
    uint32_t GetWindowSurfaceWidth() const;
    uint32_t GetWindowSurfaceHeight() const;
    bool IsFullScreen() const;
    // How many Resets have made a new back buffer.
    uint32_t GetResetCount() const;

    Result BeginScene();
    Result EndScene();
    // Clears the viewport's rectangle of the targets named by flags (ClearFlags).
    Result Clear(uint32_t flags, Color color, float z, uint32_t stencil);
    // Copies the back buffer into the window and shows it.
    Result Present();

    Result SetTransform(TransformState state, const Matrix& matrix);
    Result GetTransform(TransformState state, Matrix& matrix) const;
    Result SetViewport(const Viewport& viewport);
    Result GetViewport(Viewport& viewport) const;

    Result SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const;
    Result SetTextureStageState(int stage, TextureStageState state, uint32_t value);
    uint32_t GetTextureStageState(int stage, TextureStageState state) const;
    Result SetSamplerState(int sampler, SamplerState state, uint32_t value);
    uint32_t GetSamplerState(int sampler, SamplerState state) const;
    // The texture a stage samples; null for none (a stage without one reads opaque white). The
    // device only borrows it: a texture that is destroyed leaves its stages empty.
    Result SetTexture(int stage, Texture* texture);
    Texture* GetTexture(int stage) const;

    // A fixed vertex format (FvfBits) or a declaration: whichever was set last describes the
    // vertices of the next draws.
    Result SetFVF(uint32_t fvf);
    uint32_t GetFVF() const;
    // A declaration from elements ending with DECL_END.
    Result CreateVertexDeclaration(const VertexElement* elements, std::unique_ptr<VertexDeclaration>& declaration);
    Result SetVertexDeclaration(const VertexDeclaration* declaration);
    // Stream `stream` reads vertices of `stride` bytes from the buffer, from byte `offset` on.
    Result SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              std::unique_ptr<VertexBuffer>& buffer);
    // A buffer of indexCount 32-bit indices.
    Result CreateIndexBuffer(uint32_t indexCount, Pool pool, std::unique_ptr<IndexBuffer>& buffer);
    // The indices of the next indexed draws; null for none.
    Result SetIndices(IndexBuffer* buffer);

    // Draws primitiveCount primitives from the bound streams, from vertex startVertex on.
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    // Draws primitiveCount primitives whose vertices are the indices from startIndex on, each
    // added to baseVertexIndex. Refused when an index of the buffer, so moved, would read a
    // vertex outside the bound streams (minVertexIndex and vertexCount are the caller's promise
    // and are not needed for that).
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // Draws from memory of the caller; stream 0 is unbound afterwards.
    Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

    // An empty texture; levels 0 makes the whole chain down to 1 x 1.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         std::unique_ptr<Texture>& texture);
    // Render target 0 is the back buffer.
    Result GetRenderTarget(int index, std::unique_ptr<Surface>& surface);
    // Bytes of texture memory left, rounded down to a megabyte.
    uint32_t GetAvailableTextureMem() const;
    // Frees the GL copies of managed textures; they come back from memory when next used.
    Result EvictManagedResources();

    // The back buffer's size.
    uint32_t GetBackBufferWidth() const;
    uint32_t GetBackBufferHeight() const;
    // Whether block-compressed formats are kept compressed (otherwise they are expanded).
    bool SupportsCompressedTextures() const;
    // The largest point size in pixels the driver draws.
    float GetMaxPointSize() const;
    // The GL renderer's description, for logs.
    std::string GetRendererName() const;

private:
    friend class Direct3D;
    friend class Effect;
    friend class Font;
    friend class Sprite;
    explicit Device(std::shared_ptr<DeviceCore> core);

    std::shared_ptr<DeviceCore> core;
};

}  // namespace Gfx
