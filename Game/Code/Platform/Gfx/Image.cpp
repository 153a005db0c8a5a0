/*
 * Loads, saves and resizes images through the stb libraries and converts them to and from the byte
 * layouts of texture levels. In memory an image is rows of four bytes per texel: red, green, blue,
 * alpha. LoadImageFile reads the bytes with ReadWholeFile and passes them to DecodeImage.
 * EncodeLevel and DecodeLevel are opposites and must agree on channel order and block layout; for
 * DXT formats both walk the image in blocks of 4 x 4 texels. The functions share no state.
 */
#include "Platform/Gfx/Image.h"

#include <stb_dxt.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Platform/Gfx/Texture.h"

namespace Gfx {

namespace {

// Widens each channel by repeating its top bits below, so that the full range is reached: 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
void Rgb565(uint16_t value, uint8_t rgb[3]) {
    const uint32_t r = (value >> 11) & 31;
    const uint32_t g = (value >> 5) & 63;
    const uint32_t b = value & 31;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// Low byte first, whatever the byte order of the machine.
uint16_t Read16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The colour half of a block: 16 texels into out (RGBA, 4 x 4). Three-colour mode with a
// transparent fourth only for DXT1.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint8_t out[16][4]) {
    const uint16_t c0 = Read16(block);
    const uint16_t c1 = Read16(block + 2);
    uint8_t palette[4][4] = {};
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // In DXT1 the order of the two end colours selects the mode; the formats with their own alpha
    // block always use four colours.
    if (c0 > c1 || !dxt1) {
        for (int c = 0; c < 3; ++c) {
            // Thirds between the ends: 255 and 0 give 170 and 85.
            palette[2][c] = static_cast<uint8_t>((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = static_cast<uint8_t>((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int c = 0; c < 3; ++c) {
            // Here only the midpoint is derived. The fourth entry keeps its zeros and is thus
            // transparent black.
            palette[2][c] = static_cast<uint8_t>((palette[0][c] + palette[1][c]) / 2);
        }
        palette[2][3] = 255;
    }
    // Two bits per texel, the first texel in the lowest. The cast keeps the top byte from being
    // shifted into the sign bit of an int.
    const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i) {
        std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
    }
}

// Writes only the alpha byte of each texel, so it must run after DecodeColorBlock, which sets all
// four.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4]) {
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint8_t values[8];
    values[0] = static_cast<uint8_t>(a0);
    values[1] = static_cast<uint8_t>(a1);
    // The order of the ends selects the mode. When the first is larger there are six steps between
    // them: 210 and 0 give 180, 150 and so on down to 30. Otherwise there are four, 0 and 100
    // giving 20 to 80, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            values[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            values[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        values[6] = 0;
        values[7] = 255;
    }
    // The 48 index bits are joined first, since a three-bit index can cross a byte: that of texel
    // 5 starts at bit 15.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        out[i][3] = values[(bits >> (3 * i)) & 7];
    }
}

// The 4 x 4 texels of the block at (bx, by), edges repeated past the image.
void GatherBlock(const Image& image, uint32_t bx, uint32_t by, uint8_t block[64]) {
    for (uint32_t y = 0; y < 4; ++y) {
        // In an image 6 texels wide the second block covers columns 4 to 7, and columns 6 and 7
        // repeat column 5. Both sides must be at least 1.
        const uint32_t sy = std::min(by * 4 + y, image.height - 1);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t sx = std::min(bx * 4 + x, image.width - 1);
            std::memcpy(block + (y * 4 + x) * 4, &image.rgba[(static_cast<size_t>(sy) * image.width + sx) * 4], 4);
        }
    }
}

}  // namespace

// Opens at the end so that the position is the size, and checks it against the limit before any
// memory is taken. An empty file succeeds with no bytes. After a failure the contents of bytes
// mean nothing.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool DecodeImage(const std::vector<uint8_t>& file, Image& image, std::string& error) {
    // The upper bound is the largest int, the type in which stb takes the length.
    if (file.empty() || file.size() > 0x7FFFFFFF) {
        error = "empty or oversized file";
        return false;
    }
    const int length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads only the header, so that an image beyond the side limit is refused before its pixels
    // are decoded.
    if (stbi_info_from_memory(file.data(), length, &width, &height, &channels) == 0) {
        error = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > LARGEST_IMAGE_SIDE ||
        static_cast<uint32_t>(height) > LARGEST_IMAGE_SIDE) {
        error = "image too large";
        return false;
    }
    // The final 4 asks for four channels whatever the file has, which the copy below counts on.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), length, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        error = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "image does not decode";
        return false;
    }
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

bool LoadImageFile(const std::string& path, Image& image, std::string& error) {
    std::vector<uint8_t> bytes;
    // At most 256 MiB.
    if (!ReadWholeFile(path, bytes, 256ull << 20)) {
        error = "cannot read " + path;
        return false;
    }
    return DecodeImage(bytes, image, error);
}

// Alpha is dropped, not blended in. An image with fewer texels than its size claims is refused,
// because the loop would read past its end.
bool SaveRgbPng(const std::string& path, const Image& image) {
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
        rgb[i * 3 + 0] = image.rgba[i * 4 + 0];
        rgb[i * 3 + 1] = image.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = image.rgba[i * 4 + 2];
    }
    return stbi_write_png(path.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 3, rgb.data(),
                          static_cast<int>(image.width * 3)) != 0;
}

// The zero strides tell stb that rows follow each other without gaps. The same size returns a
// plain copy.
Image ResizeImage(const Image& image, uint32_t width, uint32_t height) {
    if (image.width == width && image.height == height) {
        return image;
    }
    Image resized;
    resized.width = width;
    resized.height = height;
    resized.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    stbir_resize_uint8(image.rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0,
                       resized.rgba.data(), static_cast<int>(width), static_cast<int>(height), 0, 4);
    return resized;
}

std::vector<uint8_t> EncodeLevel(const Image& image, Format format) {
    const size_t texels = static_cast<size_t>(image.width) * image.height;
    // Starts as zeros at the level's full size, which is also what a format not handled below
    // returns.
    std::vector<uint8_t> data(static_cast<size_t>(LevelByteSize(format, image.width, image.height)), 0);
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            for (size_t i = 0; i < texels; ++i) {
                // The 32-bit formats lie in memory as blue, green, red, alpha, so red and blue
                // trade places. Without an alpha channel the fourth byte is made opaque.
                data[i * 4 + 0] = image.rgba[i * 4 + 2];
                data[i * 4 + 1] = image.rgba[i * 4 + 1];
                data[i * 4 + 2] = image.rgba[i * 4 + 0];
                data[i * 4 + 3] = format == FMT_X8R8G8B8 ? 255 : image.rgba[i * 4 + 3];
            }
            break;
        case FMT_A8:
            for (size_t i = 0; i < texels; ++i) {
                data[i] = image.rgba[i * 4 + 3];
            }
            break;
        case FMT_DXT1:
        case FMT_DXT3:
        case FMT_DXT5: {
            // Rounds up to whole blocks: 5 texels take (5 + 3) / 4 = 2.
            const uint32_t blocksWide = std::max(1u, (image.width + 3) / 4);
            const uint32_t blocksHigh = std::max(1u, (image.height + 3) / 4);
            const size_t blockBytes = format == FMT_DXT1 ? 8 : 16;
            uint8_t block[64];
            for (uint32_t by = 0; by < blocksHigh; ++by) {
                for (uint32_t bx = 0; bx < blocksWide; ++bx) {
                    GatherBlock(image, bx, by, block);
                    uint8_t* out = &data[(static_cast<size_t>(by) * blocksWide + bx) * blockBytes];
                    if (format == FMT_DXT5) {
                        // With the alpha argument set, stb writes 16 bytes, alpha half first;
                        // without it only the 8 colour bytes.
                        stb_compress_dxt_block(out, block, 1, STB_DXT_NORMAL);
                    } else if (format == FMT_DXT1) {
                        stb_compress_dxt_block(out, block, 0, STB_DXT_NORMAL);
                    } else {
                        for (int i = 0; i < 8; ++i) {
                            // DXT3 keeps the top four bits of each alpha, two texels to a byte
                            // with the earlier one low. An alpha of 200 is stored as 12.
                            const uint8_t low = block[(i * 2) * 4 + 3] >> 4;
                            const uint8_t high = block[(i * 2 + 1) * 4 + 3] >> 4;
                            out[i] = static_cast<uint8_t>(low | (high << 4));
                        }
                        stb_compress_dxt_block(out + 8, block, 0, STB_DXT_NORMAL);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    return data;
}

// The size check comes first because the loops below index data without further tests; extra bytes
// are ignored. An unhandled format returns false after the image has already been resized and
// cleared.
bool DecodeLevel(const std::vector<uint8_t>& data, Format format, uint32_t width, uint32_t height, Image& image) {
    if (width == 0 || height == 0 || data.size() < LevelByteSize(format, width, height)) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    const size_t texels = static_cast<size_t>(width) * height;
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            for (size_t i = 0; i < texels; ++i) {
                image.rgba[i * 4 + 0] = data[i * 4 + 2];
                image.rgba[i * 4 + 1] = data[i * 4 + 1];
                image.rgba[i * 4 + 2] = data[i * 4 + 0];
                image.rgba[i * 4 + 3] = format == FMT_X8R8G8B8 ? 255 : data[i * 4 + 3];
            }
            return true;
        case FMT_A8:
            for (size_t i = 0; i < texels; ++i) {
                // Colour stays at the zeros assigned above, so the result is black with the stored
                // alpha.
                image.rgba[i * 4 + 3] = data[i];
            }
            return true;
        case FMT_DXT1:
        case FMT_DXT3:
        case FMT_DXT5: {
            const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
            const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
            const size_t blockBytes = format == FMT_DXT1 ? 8 : 16;
            uint8_t texelsOut[16][4];
            for (uint32_t by = 0; by < blocksHigh; ++by) {
                for (uint32_t bx = 0; bx < blocksWide; ++bx) {
                    const uint8_t* block = &data[(static_cast<size_t>(by) * blocksWide + bx) * blockBytes];
                    // The colour half is the whole block in DXT1 and the second 8 bytes in the
                    // other two.
                    DecodeColorBlock(format == FMT_DXT1 ? block : block + 8, format == FMT_DXT1, texelsOut);
                    if (format == FMT_DXT3) {
                        for (int i = 0; i < 16; ++i) {
                            const uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
                            // 17 spreads four bits over the full range: 15 becomes 255, and 12
                            // becomes 204.
                            texelsOut[i][3] = static_cast<uint8_t>(nibble * 17);
                        }
                    } else if (format == FMT_DXT5) {
                        DecodeInterpolatedAlpha(block, texelsOut);
                    }
                    for (uint32_t y = 0; y < 4; ++y) {
                        for (uint32_t x = 0; x < 4; ++x) {
                            const uint32_t px = bx * 4 + x;
                            const uint32_t py = by * 4 + y;
                            // Blocks at the right and bottom can reach past the image; their
                            // surplus texels are dropped.
                            if (px < width && py < height) {
                                std::memcpy(&image.rgba[(static_cast<size_t>(py) * width + px) * 4],
                                            texelsOut[y * 4 + x], 4);
                            }
                        }
                    }
                }
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Gfx
