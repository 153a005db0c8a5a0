#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/Resource.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

class Device;
class Texture;
struct DeviceState;

// Begin flags of a sprite batch.
enum SpriteFlags : uint32_t {
    SPRITE_ALPHABLEND = 0x10,     // blend by the texels' and colours' alpha
    SPRITE_DONOTSAVESTATE = 0x1,  // leave the device as the batch set it at End
};

// Screen-aligned textured rectangles in pixels, batched: Draw queues a rectangle, and the queue
// goes to the device in as few draws as its textures allow when the texture changes, at Flush and
// at End. Between Begin and End the sprite owns the device's 2D states (no depth test, no
// lighting, no culling, solid fill, texture times colour, clamped linear sampling); End puts back
// every state it found at Begin unless asked not to. A sprite may outlive its device: every call
// then fails.
class Sprite : public Resource {
public:
    static Result Create(Device& device, std::unique_ptr<Sprite>& sprite);
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    Result Begin(uint32_t flags);
    // Queues the source rectangle of the texture (all of it when null) with its top-left corner
    // at position (pixels; z is the depth), tinted by the colour. A null texture draws white.
    Result Draw(Texture* texture, const Rect* source, const Vector3& position, Color color);
    // The same with the source rectangle stretched over the destination rectangle, cut to the
    // clip rectangle when one is given.
    Result DrawStretched(Texture* texture, const Rect& source, const Rect& destination, Color color, const Rect* clip);
    Result Flush();
    Result End();
    bool IsBegun() const { return begun; }

    // The device-loss notices of the design; the layer keeps sprites through resets.
    void OnLostDevice() {}
    void OnResetDevice() {}

    // The most rectangles one batch holds; a full batch is flushed before the next one.
    static constexpr size_t BATCH_CAPACITY = 2048;

private:
    struct Vertex {
        float x, y, z, rhw;
        Color color;
        float u, v;
    };
    explicit Sprite(Device& device);
    void ReleaseGpu() override {}
    void OnResourceGone(const Resource* resource) override;
    void SetBatchStates();

    Device* device;  // used only while the device is alive, under its lock
    std::unique_ptr<DeviceState> saved;
    std::vector<Vertex> vertices;
    Texture* batchTexture = nullptr;
    uint32_t flags = 0;
    bool begun = false;
};

}  // namespace Gfx
