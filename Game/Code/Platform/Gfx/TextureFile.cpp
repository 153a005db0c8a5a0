/*
 * Turns image files into textures and the back buffer into a PNG. Loading reads the whole file,
 * decodes it, settles the target size and format, and creates the texture before filling its
 * levels through LockRect and UnlockRect. A DDS file that already fits has its stored levels
 * copied; anything else goes through an RGBA image that is keyed, scaled and encoded level by
 * level. The caller receives the texture only once this is finished.
 */
#include "Platform/Gfx/TextureFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Gfx/Dds.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/Texture.h"

namespace Gfx {

namespace {

constexpr uint64_t LARGEST_TEXTURE_FILE = 256ull << 20;

// Gives 512 for 300, 256 for 256 and 1 for 0. The side limit also ends the loop for huge values,
// where doubling would otherwise wrap to 0 and never finish.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t power = 1;
    while (power < value && power < LARGEST_IMAGE_SIDE) {
        power *= 2;
    }
    return power;
}

// The special values are tested first because they are huge numbers that the final clamp would
// turn into the largest side.
uint32_t TargetSide(uint32_t asked, uint32_t source) {
    if (asked == DEFAULT_VALUE) {
        return NextPowerOfTwo(source);
    }
    if (asked == 0 || asked == DEFAULT_NONPOW2) {
        return source;
    }
    return std::min(asked, LARGEST_IMAGE_SIDE);
}

void ApplyColorKey(Image& image, uint32_t colorKey) {
    if (colorKey == 0) {
        return;
    }
    // Reorders ARGB into the image's R, G, B, A bytes: 0xFFFF00FF becomes FF 00 FF FF. Alpha takes
    // part in the match, so a texel of the same colour with another alpha stays.
    const uint8_t key[4] = {static_cast<uint8_t>(colorKey >> 16), static_cast<uint8_t>(colorKey >> 8),
                            static_cast<uint8_t>(colorKey), static_cast<uint8_t>(colorKey >> 24)};
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        if (std::memcmp(&image.rgba[i], key, 4) == 0) {
            std::memset(&image.rgba[i], 0, 4);
        }
    }
}

Result CopyLevel(Texture& texture, uint32_t level, const std::vector<uint8_t>& data) {
    LockedRect rect;
    if (texture.LockRect(level, rect, 0) != OK) {
        return ERR_FAIL;
    }
    SurfaceDesc desc;
    texture.GetLevelDesc(level, desc);
    const size_t size = static_cast<size_t>(LevelByteSize(texture.GetFormat(), desc.width, desc.height));
    // One copy is enough because the rows lie LevelPitch apart without padding. The smaller size
    // wins, so neither buffer is overrun when the data is short or long.
    std::memcpy(rect.bits, data.data(), std::min(size, data.size()));
    return texture.UnlockRect(level);
}

}  // namespace

Result CreateTextureFromFileEx(Device& device, const std::string& path, const TextureLoadOptions& options,
                               std::unique_ptr<Texture>& texture) {
    texture.reset();
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, LARGEST_TEXTURE_FILE)) {
        return ERR_NOTFOUND;
    }
    std::string error;
    DdsImage dds;
    Image image;
    const bool isDds = IsDdsFile(file);
    if (isDds ? !ReadDds(file, dds, error) : !DecodeImage(file, image, error)) {
        return ERR_FAIL;
    }
    const uint32_t sourceWidth = isDds ? dds.width : image.width;
    const uint32_t sourceHeight = isDds ? dds.height : image.height;
    const uint32_t width = TargetSide(options.width, sourceWidth);
    const uint32_t height = TargetSide(options.height, sourceHeight);
    const Format asked = options.format != FMT_UNKNOWN ? options.format : isDds ? dds.format : FMT_A8R8G8B8;
    std::unique_ptr<Texture> made;
    const Result created =
        device.CreateTexture(width, height, options.mipLevels, options.usage, asked, options.pool, made);
    if (created != OK) {
        return created;
    }
    // Read back from the texture, since the options may hold only "choose for me" values for them.
    const Format format = made->GetFormat();
    const uint32_t levels = made->GetLevelCount();
    // Stored levels are usable only if nothing has to change. A colour key forces decoding, while
    // surplus levels in the file are simply left out.
    if (isDds && dds.format == format && dds.width == width && dds.height == height && dds.levels.size() >= levels &&
        options.colorKey == 0) {
        for (uint32_t level = 0; level < levels; ++level) {
            CopyLevel(*made, level, dds.levels[level]);
        }
        texture = std::move(made);
        return OK;
    }
    if (isDds && !DecodeLevel(dds.levels[0], dds.format, dds.width, dds.height, image)) {
        return ERR_FAIL;
    }
    // Keyed before scaling, because the match is exact and a texel altered by scaling would be
    // missed.
    ApplyColorKey(image, options.colorKey);
    Image level = ResizeImage(image, width, height);
    for (uint32_t index = 0; index < levels; ++index) {
        if (index > 0) {
            // Each level is made from the one before, with the same halving as the Texture
            // constructor, so the encoded sizes agree with the storage.
            level = ResizeImage(level, std::max(1u, level.width / 2), std::max(1u, level.height / 2));
        }
        CopyLevel(*made, index, EncodeLevel(level, format));
    }
    texture = std::move(made);
    return OK;
}

Result SaveSurfaceToFile(const std::string& path, ImageFileFormat format, const Surface& surface) {
    if (format != IFF_PNG) {
        return ERR_NOTAVAILABLE;
    }
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (surface.ReadPixels(pixels, width, height) != OK) {
        return ERR_INVALIDCALL;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Splits a 32-bit ARGB value into bytes and makes it opaque: 0x80112233 becomes 11 22 33
        // FF.
        image.rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        image.rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        image.rgba[i * 4 + 3] = 255;
    }
    return SaveRgbPng(path, image) ? OK : ERR_FAIL;
}

}  // namespace Gfx
