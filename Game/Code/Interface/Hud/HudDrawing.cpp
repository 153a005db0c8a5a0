/*
 * Draws textured rectangles directly in screen pixels and converts world points to such pixels.
 * The two functions keep no state of their own and work on the graphics device: the quad draw
 * changes its render states and stream, while the projection only reads its transforms and
 * viewport. A projected point is therefore valid for the transforms set at the time of the call.
 */
#include "Interface/Hud/HudDrawing.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Graphics/Graphics.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Utility/Singleton.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    Color color;
    float u, v;
};
// Four position floats, a 4-byte colour and two texture floats give 16 + 4 + 8 = 28 bytes. The
// size is also the stream's stride, so padding would shift each corner after the first.
static_assert(sizeof(QuadVertex) == 28, "the textured-quad vertex");

constexpr int QUAD_CORNERS = 4;
// Below this a projected point lies at or behind the eye.
constexpr float BEHIND_EYE = 1e-6f;
constexpr float QUAD_DEPTH = 0.5f;
constexpr Color OPAQUE_WHITE = 0xFFFFFFFF;

}  // namespace

void DrawScreenQuad(const Vector2& topLeft, const Vector2& bottomRight, Gfx::Texture* texture) {
    Graphics* graphics = Singleton<Graphics>::Find();
    Gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    // The order runs round the rectangle because the fan builds its triangles from corners 0, 1, 2
    // and 0, 2, 3; swapping two corners would fold the quad.
    const QuadVertex corners[QUAD_CORNERS] = {
        {topLeft.x, topLeft.y, QUAD_DEPTH, 1.0f, OPAQUE_WHITE, 0.0f, 0.0f},
        {bottomRight.x, topLeft.y, QUAD_DEPTH, 1.0f, OPAQUE_WHITE, 1.0f, 0.0f},
        {bottomRight.x, bottomRight.y, QUAD_DEPTH, 1.0f, OPAQUE_WHITE, 1.0f, 1.0f},
        {topLeft.x, bottomRight.y, QUAD_DEPTH, 1.0f, OPAQUE_WHITE, 0.0f, 1.0f},
    };
    std::unique_ptr<Gfx::VertexBuffer> buffer;
    if (device->CreateVertexBuffer(sizeof(corners), 0, Graphics::QUAD_FVF, Gfx::POOL_DEFAULT, buffer) != Gfx::OK) {
        return;
    }
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, 0) != Gfx::OK) {
        return;
    }
    std::memcpy(data, corners, sizeof(corners));
    buffer->Unlock();
    device->SetFVF(Graphics::QUAD_FVF);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, buffer.get(), 0, sizeof(QuadVertex));
    // Over the scene whatever its depth, as the layout's rectangles are.
    device->SetRenderState(Gfx::RS_ZENABLE, 0);
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, 0, 2);
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_CCW);
    device->SetRenderState(Gfx::RS_ZENABLE, 1);
    // Unbinds the buffer before the unique_ptr releases it on return.
    device->SetStreamSource(0, nullptr, 0, 0);
}

bool ProjectToScreen(const Gfx::Device& device, const Vector3& point, Vector2& screen) {
    Matrix world;
    Matrix view;
    Matrix projection;
    device.GetTransform(Gfx::TS_WORLD, world);
    device.GetTransform(Gfx::TS_VIEW, view);
    device.GetTransform(Gfx::TS_PROJECTION, projection);
    Gfx::Viewport viewport;
    device.GetViewport(viewport);
    const Vector4 clip = Vec3Transform(point, MatrixMultiply(MatrixMultiply(world, view), projection));
    // Written as a negated comparison so that a NaN w is rejected too; screen is left untouched
    // here.
    if (!(clip.w > BEHIND_EYE)) {
        return false;
    }
    screen.x = static_cast<float>(viewport.x) + (1.0f + clip.x / clip.w) * static_cast<float>(viewport.width) * 0.5f;
    // Clip y points up and pixel y down, hence the minus: with a viewport at 0 and 600 high, y/w =
    // 0.5 gives (1 - 0.5) * 600 * 0.5 = 150.
    screen.y = static_cast<float>(viewport.y) + (1.0f - clip.y / clip.w) * static_cast<float>(viewport.height) * 0.5f;
    return std::isfinite(screen.x) && std::isfinite(screen.y);
}
