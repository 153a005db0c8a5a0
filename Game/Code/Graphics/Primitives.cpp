/*
 * Draws quads, single points and triangle fans on the device and saves screenshots. The two state
 * setters leave their vertex format, blending and texture addressing on the device; the draw calls
 * set no format themselves, so the right one must be in place first. Both rectangle calls only
 * build corner pairs for DrawQuad, which refills one buffer for each quad and draws at once.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "Graphics/Graphics.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/TextureManager.h"
#include "Platform/Gfx/TextureFile.h"
#include "Utility/Singleton.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    Color color;
    float u, v;
};

struct PointVertex {
    float x, y, z;
    Color color;
};

// The sizes double as the strides given to SetStreamSource, so padding or a new field would shift
// every vertex after the first.
static_assert(sizeof(QuadVertex) == 28, "a textured-quad vertex is 28 bytes");
static_assert(sizeof(PointVertex) == 16, "a point vertex is 16 bytes");

}  // namespace

void Graphics::SetTextured2DStates() {
    if (!device) {
        return;
    }
    device->SetFVF(QUAD_FVF);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    device->SetSamplerState(0, Gfx::SAMP_ADDRESSU, Gfx::TADDRESS_CLAMP);
    device->SetSamplerState(0, Gfx::SAMP_ADDRESSV, Gfx::TADDRESS_CLAMP);
}

// Without a map shader or its declaration the previous vertex format stays set, while the other
// states still change. Wrapping lets texture coordinates outside 0 to 1 repeat.
void Graphics::SetMapShaderStates() {
    if (!device) {
        return;
    }
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    const Shader* mapShader = shaders != nullptr ? shaders->GetMapShader() : nullptr;
    if (mapShader != nullptr && mapShader->GetDeclaration() != nullptr) {
        device->SetVertexDeclaration(mapShader->GetDeclaration());
    }
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    device->SetSamplerState(0, Gfx::SAMP_ADDRESSU, Gfx::TADDRESS_WRAP);
    device->SetSamplerState(0, Gfx::SAMP_ADDRESSV, Gfx::TADDRESS_WRAP);
}

// Index 0 of each pair is the left or top edge, index 1 the right or bottom. Positions are in
// layout units: at a layoutScale.x of 1.5, an x of 100 lands at 150. Depth testing is switched on
// at the end whatever it was before, even when the lock fails and nothing is drawn.
void Graphics::DrawQuad(const float x[2], const float y[2], const float u[2], const float v[2], Color color,
                        Gfx::Texture* texture) {
    if (!device || !quadBuffer) {
        return;
    }
    device->SetRenderState(Gfx::RS_ZENABLE, 0);
    TextureManager* textures = Singleton<TextureManager>::Find();
    if (texture == nullptr && textures != nullptr) {
        texture = Singleton<TextureManager>::Get()->GetTexture("whiteTexture");
    }
    const float left = x[0] * layoutScale.x;
    const float right = x[1] * layoutScale.x;
    const float top = y[0] * layoutScale.y;
    const float bottom = y[1] * layoutScale.y;
    // The corners run round the edge from the top left, as a fan of two triangles needs. An rhw of
    // 1 marks them as screen positions, which the view and projection matrices do not move.
    const QuadVertex vertices[4] = {
        {left, top, 0.5f, 1.0f, color, u[0], v[0]},
        {right, top, 0.5f, 1.0f, color, u[1], v[0]},
        {right, bottom, 0.5f, 1.0f, color, u[1], v[1]},
        {left, bottom, 0.5f, 1.0f, color, u[0], v[1]},
    };
    void* data = nullptr;
    if (quadBuffer->Lock(0, 0, &data, 0) == Gfx::OK) {
        std::memcpy(data, vertices, sizeof(vertices));
        quadBuffer->Unlock();
        device->SetStreamSource(0, quadBuffer.get(), 0, sizeof(QuadVertex));
        device->SetTexture(0, texture);
        device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, 0, 2);
    }
    device->SetRenderState(Gfx::RS_ZENABLE, 1);
}

void Graphics::DrawTexturedRect(const Vector2& topLeft, const Vector2& bottomRight, Color color,
                                Gfx::Texture* texture) {
    const float x[2] = {topLeft.x, bottomRight.x};
    const float y[2] = {topLeft.y, bottomRight.y};
    const float u[2] = {0.0f, 1.0f};
    const float v[2] = {0.0f, 1.0f};
    DrawQuad(x, y, u, v, color, texture);
}

void Graphics::DrawTexturedRectUV(const Vector2& topLeft, const Vector2& bottomRight, const Vector2& uRange,
                                  const Vector2& vRange, Color color, Gfx::Texture* texture) {
    const float x[2] = {topLeft.x, bottomRight.x};
    const float y[2] = {topLeft.y, bottomRight.y};
    const float u[2] = {uRange.x, uRange.y};
    const float v[2] = {vRange.x, vRange.y};
    DrawQuad(x, y, u, v, color, texture);
}

// The vertex has no rhw, so the point goes through the device's current transforms. Depth testing
// stays on afterwards.
void Graphics::Draw3DPoint(const Vector3& position, Color color) {
    if (!device || !pointBuffer) {
        return;
    }
    device->SetRenderState(Gfx::RS_ZENABLE, 1);
    const PointVertex vertex{position.x, position.y, position.z, color};
    void* data = nullptr;
    if (pointBuffer->Lock(0, 0, &data, 0) == Gfx::OK) {
        std::memcpy(data, &vertex, sizeof(vertex));
        pointBuffer->Unlock();
        device->SetStreamSource(0, pointBuffer.get(), 0, sizeof(PointVertex));
        device->DrawPrimitive(Gfx::PT_POINTLIST, 0, 1);
    }
}

void Graphics::DrawTriangleFan(int, uint32_t startVertex, uint32_t vertexCount) {
    // A fan needs three vertices; fewer would count a negative number of triangles.
    if (!device || vertexCount < 3) {
        return;
    }
    // Each vertex after the second adds a triangle: 6 vertices make 4. Quads and points are not
    // added to triangleCount.
    device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, startVertex, vertexCount - 2);
    triangleCount += vertexCount - 2;
}

// Saves the render target under the first number, counting from 0, at which no file opens.
void Graphics::TakeScreenshot() {
    if (!device || device->GetRenderTarget(0, screenshotSurface) != Gfx::OK) {
        return;
    }
    char fileName[64];
    for (int i = 0;; ++i) {
        std::snprintf(fileName, sizeof(fileName), SCREENSHOT_FORMAT, i);
        FILE* existing = std::fopen(fileName, "r");
        if (existing == nullptr) {
            break;
        }
        std::fclose(existing);
        // Gives up before ++i could overflow, dropping the surface it took.
        if (i == INT_MAX) {
            screenshotSurface.reset();
            return;
        }
    }
    Gfx::SaveSurfaceToFile(fileName, Gfx::IFF_PNG, *screenshotSurface);
    screenshotSurface.reset();
}
