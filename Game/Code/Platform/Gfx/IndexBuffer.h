#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/Resource.h"
#include "Platform/Gfx/Types.h"

namespace Gfx {

// 32-bit vertex indices of a device. Lock hands out the buffer's memory copy; Unlock sends the
// part that was locked to GL and notes the largest index, so a draw can refuse indices that
// would read past the vertices it is given.
class IndexBuffer : public Resource {
public:
    ~IndexBuffer() override;

    // offset and size in bytes; size 0 locks from offset to the end. One lock at a time.
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();
    uint32_t GetLength() const { return static_cast<uint32_t>(indices.size() * sizeof(uint32_t)); }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(indices.size()); }
    // The largest index the buffer holds (0 for a buffer never written).
    uint32_t GetMaxIndex() const { return maxIndex; }

private:
    friend struct DeviceCore;
    friend class Device;
    IndexBuffer(std::shared_ptr<DeviceCore> core, uint32_t indexCount, Pool pool);
    void ReleaseGpu() override;

    std::vector<uint32_t> indices;
    Pool pool = POOL_DEFAULT;
    uint32_t glBuffer = 0;
    uint32_t maxIndex = 0;
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockSize = 0;
};

}  // namespace Gfx
