/*
 * Keeps a memory copy of each mip level of a texture and mirrors it into a GL texture object.
 * Writers change the copy between LockRect and UnlockRect, and UnlockRect resends that level only
 * if DeviceCore::UploadTexture has already put the texture in GL. ReleaseGpu drops the GL object
 * and keeps the copy, so a later upload can rebuild it. The size functions at the top decide how
 * long each level's storage is, which the locks and the uploads both rely on. Surface has no
 * pixels of its own and reads the device's back buffer.
 */
#include "Platform/Gfx/Texture.h"

#include <algorithm>

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

bool IsCompressedFormat(Format format) {
    return format == FMT_DXT1 || format == FMT_DXT3 || format == FMT_DXT5;
}

// Compressed widths round up to whole 4-texel blocks: a DXT1 level 10 wide has (10 + 3) / 4 = 3
// blocks, so 24 bytes. Mips narrower than 4 still take one block.
uint32_t LevelPitch(Format format, uint32_t width) {
    const uint32_t blocks = std::max(1u, (width + 3) / 4);
    switch (format) {
        case FMT_DXT1:
            return blocks * 8;
        case FMT_DXT3:
        case FMT_DXT5:
            return blocks * 16;
        case FMT_A8:
            return width;
        default:
            return width * 4;
    }
}

// Multiplies in 64 bits so that large sides do not overflow. A 10 x 6 DXT5 level has 2 rows of 3
// blocks, 96 bytes; as A8R8G8B8 it takes 40 * 6 = 240.
uint64_t LevelByteSize(Format format, uint32_t width, uint32_t height) {
    const uint64_t rows = IsCompressedFormat(format) ? std::max(1u, (height + 3) / 4) : height;
    return static_cast<uint64_t>(LevelPitch(format, width)) * rows;
}

Texture::Texture(std::shared_ptr<DeviceCore> owner, uint32_t width, uint32_t height, uint32_t levelCount,
                 Format textureFormat, Pool memoryPool)
    : Resource(std::move(owner)), format(textureFormat), pool(memoryPool) {
    uint32_t w = width;
    uint32_t h = height;
    // Each side halves and stops at 1, so 8 x 2 with four levels gives 8 x 2, 4 x 1, 2 x 1 and 1 x
    // 1. levelCount is used as given, so "whole chain" values must be resolved beforehand.
    for (uint32_t i = 0; i < levelCount; ++i) {
        Level level;
        level.width = w;
        level.height = h;
        level.data.assign(static_cast<size_t>(LevelByteSize(format, w, h)), 0);
        levels.push_back(std::move(level));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

Texture::~Texture() {
    // Done here because a virtual call made from the Resource destructor would no longer reach
    // this class's ReleaseGpu.
    Detach();
}

void Texture::ReleaseGpu() {
    if (glTexture != 0) {
        glDeleteTextures(1, &glTexture);
        glTexture = 0;
    }
    // The clamp keeps the unsigned total from wrapping below zero. Zeroing gpuBytes afterwards
    // makes a repeated release subtract nothing.
    core->allocatedBytes -= std::min(core->allocatedBytes, gpuBytes);
    gpuBytes = 0;
    uploaded = false;
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc& desc) const {
    if (level >= levels.size()) {
        return ERR_INVALIDCALL;
    }
    desc.format = format;
    desc.pool = pool;
    desc.width = levels[level].width;
    desc.height = levels[level].height;
    return OK;
}

// Touches no GL: the caller gets a pointer straight into the level's vector, with the flags
// ignored. A second lock fails until the first is undone, whichever level it asks for.
Result Texture::LockRect(uint32_t level, LockedRect& rect, uint32_t) {
    if (level >= levels.size() || lockedLevel >= 0) {
        return ERR_INVALIDCALL;
    }
    lockedLevel = static_cast<int>(level);
    rect.pitch = static_cast<int>(LevelPitch(format, levels[level].width));
    rect.bits = levels[level].data.data();
    return OK;
}

Result Texture::UnlockRect(uint32_t level) {
    if (lockedLevel < 0 || static_cast<uint32_t>(lockedLevel) != level) {
        return ERR_INVALIDCALL;
    }
    // Cleared before the device is entered, so a failed call does not leave the texture locked.
    // The written texels stay in memory either way.
    lockedLevel = -1;
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    if (uploaded) {
        core->UploadTextureLevel(*this, level);
    }
    return OK;
}

uint32_t Texture::SetPriority(uint32_t value) {
    const uint32_t before = priority;
    priority = value;
    return before;
}

// Fills desc even when the device is no longer alive; only the result tells the caller so.
Result Surface::GetDesc(SurfaceDesc& desc) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    desc.format = FMT_X8R8G8B8;
    desc.pool = POOL_DEFAULT;
    desc.width = core->backWidth;
    desc.height = core->backHeight;
    return core->alive ? OK : ERR_INVALIDCALL;
}

Result Surface::ReadPixels(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) const {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    width = core->backWidth;
    height = core->backHeight;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    core->AttachBackBuffer(call.Context());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, call.Context().frameBuffer);
    // Rows come out from the top: the frame buffer holds the top row first.
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    return OK;
}

// Uncompressed formats always pass; the DXT ones depend on the s3tc flag.
bool DeviceCore::IsCompressedFormatSupported(Format textureFormat) const {
    return !IsCompressedFormat(textureFormat) || s3tc;
}

bool DeviceCore::UploadTexture(Texture& texture) {
    if (texture.glTexture == 0) {
        glGenTextures(1, &texture.glTexture);
    }
    glBindTexture(GL_TEXTURE_2D, texture.glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a texture as incomplete if levels up to its maximum are missing, so a short chain
    // has to state where it ends.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.levels.size()) - 1);
    if (texture.format == FMT_A8) {
        // Shaders read A8 as black with the stored red channel as alpha.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // Counted afresh from the level sizes; ReleaseGpu later takes the same sum off allocatedBytes.
    texture.gpuBytes = 0;
    texture.uploaded = true;
    for (uint32_t level = 0; level < texture.levels.size(); ++level) {
        UploadTextureLevel(texture, level);
        texture.gpuBytes += texture.levels[level].data.size();
    }
    allocatedBytes += texture.gpuBytes;
    // With a worker, the commands are submitted at once instead of waiting in this context's
    // queue.
    if (hasWorker) {
        glFlush();
    }
    return true;
}

// Respecifies the whole level, however little of it was written, and leaves the texture bound to
// the active unit.
void DeviceCore::UploadTextureLevel(Texture& texture, uint32_t level) {
    const GlFormat gl = GlFormatOf(texture.format);
    const Texture::Level& data = texture.levels[level];
    glBindTexture(GL_TEXTURE_2D, texture.glTexture);
    if (gl.compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), gl.internalFormat,
                               static_cast<GLsizei>(data.width), static_cast<GLsizei>(data.height), 0,
                               static_cast<GLsizei>(data.data.size()), data.data.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(gl.internalFormat),
                     static_cast<GLsizei>(data.width), static_cast<GLsizei>(data.height), 0, gl.format, gl.type,
                     data.data.data());
    }
}

}  // namespace Gfx
