/*
 * Pairs a block of memory with a GL buffer of the same size. Lock lends out a pointer into the
 * memory and records the range, and Unlock uploads that range.
 */
#include "Platform/Gfx/VertexBuffer.h"

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

// Needs a current GL context, as the zero-filled memory is sent to GL at once.
VertexBuffer::VertexBuffer(std::shared_ptr<DeviceCore> owner, uint32_t length, uint32_t vertexFormat, Pool memoryPool)
    : Resource(std::move(owner)), memory(length, 0), fvf(vertexFormat), pool(memoryPool) {
    glGenBuffers(1, &glBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, glBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(memory.size()), memory.data(), GL_DYNAMIC_DRAW);
    core->allocatedBytes += memory.size();
}

VertexBuffer::~VertexBuffer() {
    Detach();
}

// The byte count is reduced only while a GL buffer exists, so a second release changes nothing.
// The memory copy survives.
void VertexBuffer::ReleaseGpu() {
    if (glBuffer != 0) {
        glDeleteBuffers(1, &glBuffer);
        glBuffer = 0;
        core->allocatedBytes -= std::min<uint64_t>(core->allocatedBytes, memory.size());
    }
}

Result VertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    if (data == nullptr || locked || !CheckLockRange(offset, size, static_cast<uint32_t>(memory.size()), 1)) {
        return ERR_INVALIDCALL;
    }
    locked = true;
    lockOffset = offset;
    lockSize = size;
    *data = memory.data() + offset;
    return OK;
}

Result VertexBuffer::Unlock() {
    if (!locked) {
        return ERR_INVALIDCALL;
    }
    // Cleared before the upload, so the buffer can be locked again even if that fails.
    locked = false;
    return UploadLockedRange(*core, GL_ARRAY_BUFFER, glBuffer, lockOffset, lockSize, memory.data());
}

}  // namespace Gfx
