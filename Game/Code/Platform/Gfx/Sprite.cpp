/*
 * Collects textured rectangles as triangles in memory and sends them to the device in batches.
 * Begin saves the device state and sets the batch's own, Draw and DrawStretched append six
 * vertices per rectangle, and Flush draws what is queued with the one texture the batch holds. End
 * flushes, then puts the saved state back. Calls that touch the queue or the device take the
 * core's recursive mutex, so they can call one another while holding it.
 */
#include "Platform/Gfx/Sprite.h"

#include <algorithm>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/DeviceCore.h"
#include "Platform/Gfx/Texture.h"

namespace Gfx {

namespace {

// Must describe Sprite::Vertex field by field: four floats of position with rhw, a colour, one
// texture coordinate pair. Positions are already in screen space, so no matrix is applied.
constexpr uint32_t SPRITE_FVF = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
constexpr size_t VERTICES_PER_RECTANGLE = 6;
constexpr uint32_t ALL_CHANNELS = 0xF;

struct StateValue {
    RenderState state;
    uint32_t value;
};

// The batch's render states; blending follows the Begin flag.
const StateValue BATCH_STATES[] = {
    {RS_ZENABLE, 0},
    {RS_ZWRITEENABLE, 0},
    {RS_LIGHTING, 0},
    {RS_CULLMODE, CULL_NONE},
    {RS_FILLMODE, FILL_SOLID},
    {RS_SRCBLEND, BLEND_SRCALPHA},
    {RS_DESTBLEND, BLEND_INVSRCALPHA},
    {RS_BLENDOP, BLENDOP_ADD},
    // Fully transparent texels (the space around a glyph) write nothing at all.
    {RS_ALPHATESTENABLE, 1},
    {RS_ALPHAREF, 0},
    {RS_ALPHAFUNC, CMP_GREATER},
    {RS_COLORWRITEENABLE, ALL_CHANNELS},
};

// The fallback of 1 keeps the divisions in DrawStretched away from zero. It also makes the whole
// of a null texture one pixel wide and high.
float TextureExtent(Texture* texture, bool horizontal) {
    SurfaceDesc desc;
    if (texture == nullptr || texture->GetLevelDesc(0, desc) != OK) {
        return 1.0f;
    }
    return static_cast<float>(horizontal ? desc.width : desc.height);
}

}  // namespace

Sprite::Sprite(Device& owner) : Resource(owner.core), device(&owner) {
    // The reserved capacity is also the batch limit that DrawStretched tests: 2048 rectangles of 6
    // vertices are 12288 vertices. Clearing the vector keeps the capacity, so no batch allocates
    // again.
    vertices.reserve(BATCH_CAPACITY * VERTICES_PER_RECTANGLE);
}

Sprite::~Sprite() {
    // Has to happen here, as Detach may call the virtual ReleaseGpu, which has no implementation
    // left once the base destructor runs.
    Detach();
}

// Any sprite already held is destroyed first, so on failure the pointer is null.
Result Sprite::Create(Device& device, std::unique_ptr<Sprite>& sprite) {
    sprite.reset();
    std::lock_guard<std::recursive_mutex> lock(device.core->mutex);
    if (!device.core->alive) {
        return ERR_INVALIDCALL;
    }
    sprite.reset(new Sprite(device));
    return OK;
}

// Compares addresses only and does not read through the resource, which is on its way out.
// Rectangles queued with a vanished texture are dropped, since they can no longer be drawn.
void Sprite::OnResourceGone(const Resource* resource) {
    if (static_cast<const Resource*>(batchTexture) == resource) {
        vertices.clear();
        batchTexture = nullptr;
    }
    // The saved state is written back by End, so a pointer left in it would come back to the
    // device dangling.
    if (saved) {
        for (Texture*& texture : saved->textures) {
            if (static_cast<const Resource*>(texture) == resource) {
                texture = nullptr;
            }
        }
        for (auto& stream : saved->streams) {
            if (static_cast<const Resource*>(stream.buffer) == resource) {
                stream = {};
            }
        }
    }
}

// Runs once per Begin, after flags is stored, as blending depends on it. Flush sets only the
// vertex format and the texture again, so any other state changed between Begin and End affects
// the rest of the batch.
void Sprite::SetBatchStates() {
    for (const StateValue& entry : BATCH_STATES) {
        device->SetRenderState(entry.state, entry.value);
    }
    device->SetRenderState(RS_ALPHABLENDENABLE, (flags & SPRITE_ALPHABLEND) != 0 ? 1 : 0);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    device->SetTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    device->SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    device->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    device->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
    device->SetFVF(SPRITE_FVF);
}

Result Sprite::Begin(uint32_t beginFlags) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive || begun) {
        return ERR_INVALIDCALL;
    }
    flags = beginFlags;
    if ((flags & SPRITE_DONOTSAVESTATE) == 0) {
        // The copy must be taken before SetBatchStates, or End would restore the batch's own
        // states.
        saved = std::make_unique<DeviceState>(core->state);
    }
    begun = true;
    SetBatchStates();
    return OK;
}

// Draws at the size of the source, without stretching. The position is cut to whole pixels towards
// zero, so 10.7 becomes 10.
Result Sprite::Draw(Texture* texture, const Rect* source, const Vector3& position, Color color) {
    const Rect whole{0, 0, static_cast<int32_t>(TextureExtent(texture, true)),
                     static_cast<int32_t>(TextureExtent(texture, false))};
    const Rect from = source != nullptr ? *source : whole;
    const int32_t left = static_cast<int32_t>(position.x);
    const int32_t top = static_cast<int32_t>(position.y);
    const Rect to{left, top, left + (from.right - from.left), top + (from.bottom - from.top)};
    return DrawStretched(texture, from, to, color, nullptr);
}

Result Sprite::DrawStretched(Texture* texture, const Rect& source, const Rect& destination, Color color,
                             const Rect* clip) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive || !begun) {
        return ERR_INVALIDCALL;
    }
    // An empty or inverted destination succeeds without queuing anything. This also guarantees
    // that the cut below never divides by a zero length.
    if (destination.right <= destination.left || destination.bottom <= destination.top) {
        return OK;
    }
    // Texture coordinates along the destination, so a cut keeps the part of the picture it shows.
    const float width = TextureExtent(texture, true);
    const float height = TextureExtent(texture, false);
    float x[2] = {static_cast<float>(destination.left), static_cast<float>(destination.right)};
    float y[2] = {static_cast<float>(destination.top), static_cast<float>(destination.bottom)};
    // Pixels to texture coordinates: 32 in a texture 128 wide gives 0.25. A source whose right is
    // less than its left yields a mirrored picture.
    float u[2] = {source.left / width, source.right / width};
    float v[2] = {source.top / height, source.bottom / height};
    if (clip != nullptr) {
        // Trims one axis and its texture coordinate by the same fraction. An edge of 0 to 100 with
        // coordinates 0 to 1, clipped to 25 to 200, gives fractions 0.25 and 1, so the edge
        // becomes 25 to 100 and the coordinates 0.25 to 1. The four results are worked out before
        // any is stored, because each needs the old values.
        const auto cut = [](float(&edge)[2], float(&coordinate)[2], float low, float high) {
            const float length = edge[1] - edge[0];
            const float from = std::clamp((low - edge[0]) / length, 0.0f, 1.0f);
            const float to = std::clamp((high - edge[0]) / length, 0.0f, 1.0f);
            const float c0 = coordinate[0] + (coordinate[1] - coordinate[0]) * from;
            const float c1 = coordinate[0] + (coordinate[1] - coordinate[0]) * to;
            const float e0 = edge[0] + length * from;
            const float e1 = edge[0] + length * to;
            edge[0] = e0;
            edge[1] = e1;
            coordinate[0] = c0;
            coordinate[1] = c1;
        };
        cut(x, u, static_cast<float>(clip->left), static_cast<float>(clip->right));
        cut(y, v, static_cast<float>(clip->top), static_cast<float>(clip->bottom));
        // A rectangle wholly outside the clip has both fractions clamped to the same end, which
        // leaves no length.
        if (x[1] <= x[0] || y[1] <= y[0]) {
            return OK;
        }
    }
    // The flush comes before the new texture is noted, because Flush binds batchTexture for the
    // rectangles already queued.
    if (texture != batchTexture || vertices.size() + VERTICES_PER_RECTANGLE > vertices.capacity()) {
        Flush();
        batchTexture = texture;
    }
    // Corners run round the rectangle from the top left; the two triangles below share the
    // diagonal from corner 0 to corner 2.
    const Vertex corners[4] = {{x[0], y[0], 0.0f, 1.0f, color, u[0], v[0]},
                               {x[1], y[0], 0.0f, 1.0f, color, u[1], v[0]},
                               {x[1], y[1], 0.0f, 1.0f, color, u[1], v[1]},
                               {x[0], y[1], 0.0f, 1.0f, color, u[0], v[1]}};
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        vertices.push_back(corners[corner]);
    }
    return OK;
}

// Draws the queue and empties it even when the draw fails, so a failed batch is not sent again.
// batchTexture is kept, so later rectangles with the same texture can go on queuing.
Result Sprite::Flush() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive || !begun) {
        return ERR_INVALIDCALL;
    }
    if (vertices.empty()) {
        return OK;
    }
    device->SetFVF(SPRITE_FVF);
    device->SetTexture(0, batchTexture);
    // The count is in triangles: two rectangles are 12 vertices and 4 triangles.
    const Result result = device->DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(vertices.size() / 3),
                                                  vertices.data(), sizeof(Vertex));
    vertices.clear();
    return result;
}

// Also ends a batch whose device has died: drawing and restoring are skipped, but the queue, the
// saved state and the begun flag are still cleared.
Result Sprite::End() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!begun) {
        return ERR_INVALIDCALL;
    }
    if (core->alive) {
        // Must come before the restore, since the last rectangles need the batch's states.
        Flush();
    }
    vertices.clear();
    batchTexture = nullptr;
    if (saved && core->alive) {
        // The state is replaced as a whole, past the device's setters, so the core is told about
        // it separately.
        core->state = *saved;
        core->Changed();
    }
    saved.reset();
    begun = false;
    return OK;
}

}  // namespace Gfx
