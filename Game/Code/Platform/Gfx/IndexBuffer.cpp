/*
 * Holds 32-bit indices twice, in a memory vector and in a GL buffer, and carries changes from the
 * first to the second. Lock gives out a pointer into the vector and notes the range, which Unlock
 * then uploads, so the two calls come in pairs.
 */
#include "Platform/Gfx/IndexBuffer.h"

#include <algorithm>

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

IndexBuffer::IndexBuffer(std::shared_ptr<DeviceCore> owner, uint32_t indexCount, Pool memoryPool)
    : Resource(std::move(owner)), indices(indexCount, 0), pool(memoryPool) {
    // Filled through the copy target: the element binding belongs to a vertex array, and only
    // a draw binds it there.
    glGenBuffers(1, &glBuffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(GetLength()), indices.data(), GL_DYNAMIC_DRAW);
    core->allocatedBytes += GetLength();
}

IndexBuffer::~IndexBuffer() {
    Detach();
}

void IndexBuffer::ReleaseGpu() {
    if (glBuffer != 0) {
        glDeleteBuffers(1, &glBuffer);
        glBuffer = 0;
        // The vector keeps the size it was built with, so this takes off what the constructor
        // added; the min keeps the unsigned total from wrapping below zero.
        core->allocatedBytes -= std::min<uint64_t>(core->allocatedBytes, GetLength());
    }
}

Result IndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    if (data == nullptr || locked || !CheckLockRange(offset, size, GetLength(), sizeof(uint32_t))) {
        return ERR_INVALIDCALL;
    }
    locked = true;
    lockOffset = offset;
    lockSize = size;
    *data = reinterpret_cast<uint8_t*>(indices.data()) + offset;
    return OK;
}

Result IndexBuffer::Unlock() {
    if (!locked) {
        return ERR_INVALIDCALL;
    }
    locked = false;
    // The whole buffer is scanned, not just the locked part, since the write may have replaced the
    // former largest index.
    maxIndex = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
    return UploadLockedRange(*core, GL_COPY_WRITE_BUFFER, glBuffer, lockOffset, lockSize,
                             reinterpret_cast<const uint8_t*>(indices.data()));
}

}  // namespace Gfx
