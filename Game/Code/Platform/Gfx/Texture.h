#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Resource.h"
#include "Platform/Gfx/Types.h"

namespace Gfx {

// A 2D texture with its mip chain. Every level is kept in memory in the texture's format (for a
// block-compressed format, its blocks of 4 x 4 texels), so a managed texture can be evicted from
// GL and come back, and a level can be locked and written. A8R8G8B8 texels are 32-bit values
// with alpha in the top byte.
class Texture : public Resource {
public:
    ~Texture() override;

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& desc) const;
    // One level at a time; Unlock sends it to GL.
    Result LockRect(uint32_t level, LockedRect& rect, uint32_t flags);
    Result UnlockRect(uint32_t level);
    // Returns the priority before; the device keeps textures of every priority alike.
    uint32_t SetPriority(uint32_t priority);
    uint32_t GetPriority() const { return priority; }
    Format GetFormat() const { return format; }
    Pool GetPool() const { return pool; }

private:
    friend struct DeviceCore;
    friend class Device;
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> data;
    };
    Texture(std::shared_ptr<DeviceCore> core, uint32_t width, uint32_t height, uint32_t levelCount, Format format,
            Pool pool);
    void ReleaseGpu() override;

    std::vector<Level> levels;
    Format format = FMT_UNKNOWN;
    Pool pool = POOL_MANAGED;
    uint32_t priority = 0;
    uint32_t glTexture = 0;
    bool uploaded = false;  // every level is in GL
    int lockedLevel = -1;
    uint64_t gpuBytes = 0;
};

// A surface of the device; render target 0 is the only kind: the back buffer.
class Surface {
public:
    Result GetDesc(SurfaceDesc& desc) const;
    // The pixels as ARGB, rows from the top.
    Result ReadPixels(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) const;

private:
    friend struct DeviceCore;
    friend class Device;
    explicit Surface(std::shared_ptr<DeviceCore> core) : core(std::move(core)) {}

    std::shared_ptr<DeviceCore> core;
};

// Bytes of one level of the format at the size (blocks for compressed formats).
uint64_t LevelByteSize(Format format, uint32_t width, uint32_t height);
// Bytes from one row (or row of blocks) to the next.
uint32_t LevelPitch(Format format, uint32_t width);
bool IsCompressedFormat(Format format);

}  // namespace Gfx
