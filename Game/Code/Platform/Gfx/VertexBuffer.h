#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gfx/Resource.h"
#include "Platform/Gfx/Types.h"

namespace Gfx {

// Vertex memory of a device. Lock hands out the buffer's memory copy; Unlock sends the part
// that was locked to GL.
class VertexBuffer : public Resource {
public:
    ~VertexBuffer() override;

    // offset and size in bytes; size 0 locks from offset to the end. One lock at a time.
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();
    uint32_t GetLength() const { return static_cast<uint32_t>(memory.size()); }
    uint32_t GetFVF() const { return fvf; }

private:
    friend struct DeviceCore;
    friend class Device;
    VertexBuffer(std::shared_ptr<DeviceCore> core, uint32_t length, uint32_t fvf, Pool pool);
    void ReleaseGpu() override;

    std::vector<uint8_t> memory;
    uint32_t fvf = 0;
    Pool pool = POOL_DEFAULT;
    uint32_t glBuffer = 0;
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockSize = 0;
};

}  // namespace Gfx
