/*
 * Turns the bytes of a DDS file into a DdsImage. ReadDds checks the header, settles on a format,
 * then walks the levels, which lie one after another behind the header, largest first. DXT levels
 * are copied as they are stored; 24- and 32-bit texels go through ConvertUncompressed, using the
 * shifts MaskShift derived from the header's channel masks. The helpers do no bounds checks of
 * their own, so the size checks in ReadDds must stay ahead of every read.
 */
#include "Platform/Gfx/Dds.h"

#include <algorithm>
#include <cstring>

#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/Texture.h"

namespace Gfx {

namespace {

constexpr uint32_t HEADER_SIZE = 124;
constexpr uint32_t PIXEL_FORMAT_SIZE = 32;
// Four bytes of magic and the header put the first level at byte 128.
constexpr uint32_t DATA_OFFSET = 4 + HEADER_SIZE;

constexpr uint32_t FLAG_MIPMAPCOUNT = 0x20000;
constexpr uint32_t PF_ALPHAPIXELS = 0x1;
constexpr uint32_t PF_FOURCC = 0x4;
constexpr uint32_t PF_RGB = 0x40;
constexpr uint32_t CAPS2_CUBEMAP = 0x200;
constexpr uint32_t CAPS2_VOLUME = 0x200000;

// The first character lands in the lowest byte, as Read32 delivers it: 'D', 'X', 'T', '1' gives
// 0x31545844.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16) |
           (static_cast<uint32_t>(d) << 24);
}

// Assembles the value byte by byte, so neither the host's byte order nor alignment matters. The
// caller must know that offset + 3 lies inside the file.
uint32_t Read32(const std::vector<uint8_t>& file, size_t offset) {
    return static_cast<uint32_t>(file[offset]) | (static_cast<uint32_t>(file[offset + 1]) << 8) |
           (static_cast<uint32_t>(file[offset + 2]) << 16) | (static_cast<uint32_t>(file[offset + 3]) << 24);
}

// The position of a channel's lowest bit when its mask is one run of eight bits: 0x00FF0000 gives
// 16. An empty mask gives -1, which is acceptable for alpha alone; any other width gives -2, as
// 0xF800 does, since 0x1F remains after shifting by 11.
int MaskShift(uint32_t mask) {
    if (mask == 0) {
        return -1;
    }
    int shift = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return mask == 0xFF ? shift : -2;  // only whole bytes
}

// Holds shifts from MaskShift, not the masks themselves. The colour shifts must be 0 or more
// before converting; a negative alpha means the texels carry none.
struct PixelMasks {
    uint32_t bitCount;
    int red;
    int green;
    int blue;
    int alpha;
};

// One level of 24- or 32-bit texels, each channel a whole byte under its mask, into the
// engine's 32-bit layout.
std::vector<uint8_t> ConvertUncompressed(const uint8_t* source, uint32_t width, uint32_t height,
                                         const PixelMasks& masks) {
    const uint32_t bytesPerTexel = masks.bitCount / 8;
    std::vector<uint8_t> level(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        // The texel is gathered lowest byte first, so the 24-bit bytes 10 20 30 (hex) become
        // 0x302010 with an empty top byte.
        uint32_t texel = 0;
        for (uint32_t b = 0; b < bytesPerTexel; ++b) {
            texel |= static_cast<uint32_t>(source[i * bytesPerTexel + b]) << (8 * b);
        }
        // The casts keep only the low eight bits, which saves masking. Blue, green, red, alpha in
        // memory is 0xAARRGGBB read as a little-endian word; texels without alpha become opaque.
        level[i * 4 + 0] = static_cast<uint8_t>(texel >> masks.blue);
        level[i * 4 + 1] = static_cast<uint8_t>(texel >> masks.green);
        level[i * 4 + 2] = static_cast<uint8_t>(texel >> masks.red);
        level[i * 4 + 3] = masks.alpha >= 0 ? static_cast<uint8_t>(texel >> masks.alpha) : 255;
    }
    return level;
}

}  // namespace

bool IsDdsFile(const std::vector<uint8_t>& file) {
    return file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0;
}

bool ReadDds(const std::vector<uint8_t>& file, DdsImage& image, std::string& error) {
    // Once 128 bytes are known to be there, every fixed header offset below is readable; the
    // furthest read ends at byte 116.
    if (!IsDdsFile(file) || file.size() < DATA_OFFSET) {
        error = "not a DDS file";
        return false;
    }
    if (Read32(file, 4) != HEADER_SIZE || Read32(file, 76) != PIXEL_FORMAT_SIZE) {
        error = "DDS header of the wrong size";
        return false;
    }
    const uint32_t flags = Read32(file, 8);
    const uint32_t height = Read32(file, 12);
    const uint32_t width = Read32(file, 16);
    // The count field is used only when its flag is set; otherwise the file has one level.
    const uint32_t mipCount = (flags & FLAG_MIPMAPCOUNT) != 0 ? Read32(file, 28) : 1;
    const uint32_t pixelFlags = Read32(file, 80);
    const uint32_t fourCc = Read32(file, 84);
    const uint32_t bitCount = Read32(file, 88);
    const uint32_t caps2 = Read32(file, 112);
    if (width == 0 || height == 0 || width > LARGEST_IMAGE_SIDE || height > LARGEST_IMAGE_SIDE) {
        error = "DDS size out of range";
        return false;
    }
    if ((caps2 & (CAPS2_CUBEMAP | CAPS2_VOLUME)) != 0) {
        error = "DDS cube maps and volumes are not taken";
        return false;
    }
    PixelMasks masks{};
    Format format = FMT_UNKNOWN;
    Format stored = FMT_UNKNOWN;  // the layout of the file's levels
    if ((pixelFlags & PF_FOURCC) != 0) {
        if (fourCc == FourCc('D', 'X', 'T', '1')) {
            format = FMT_DXT1;
        } else if (fourCc == FourCc('D', 'X', 'T', '3')) {
            format = FMT_DXT3;
        } else if (fourCc == FourCc('D', 'X', 'T', '5')) {
            format = FMT_DXT5;
        }
        // Set only for DXT, so FMT_UNKNOWN in stored later marks texels that need converting. An
        // unrecognised code leaves both unknown and is refused below.
        stored = format;
    } else if ((pixelFlags & PF_RGB) != 0 && (bitCount == 24 || bitCount == 32)) {
        masks.bitCount = bitCount;
        masks.red = MaskShift(Read32(file, 92));
        masks.green = MaskShift(Read32(file, 96));
        masks.blue = MaskShift(Read32(file, 100));
        masks.alpha = (pixelFlags & PF_ALPHAPIXELS) != 0 ? MaskShift(Read32(file, 104)) : -1;
        // Alpha may be -1, for no alpha, but not -2, a mask of the wrong width.
        const bool bytes = masks.red >= 0 && masks.green >= 0 && masks.blue >= 0 && masks.alpha >= -1;
        if (bytes) {
            format = masks.alpha >= 0 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
        }
    }
    if (format == FMT_UNKNOWN) {
        error = "DDS pixel format not taken";
        return false;
    }
    // Counts the levels down to 1 x 1 from the longer side: 256 x 64 gives 9.
    uint32_t chain = 1;
    for (uint32_t side = std::max(width, height); side > 1; side /= 2) {
        ++chain;
    }
    // A header count of 0 still reads one level, and a count beyond the full chain is cut to it.
    const uint32_t levelCount = std::clamp(mipCount, 1u, chain);
    // From here on the caller's image is replaced, even if the first level then proves too short.
    image = DdsImage{};
    image.format = format;
    image.width = width;
    image.height = height;
    size_t offset = DATA_OFFSET;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t level = 0; level < levelCount; ++level) {
        const uint64_t size =
            stored != FMT_UNKNOWN ? LevelByteSize(stored, w, h) : static_cast<uint64_t>(w) * h * (bitCount / 8);
        // The offset never passes the end of the file: it starts at 128, which was checked, and
        // grows only by sizes that fitted. The subtraction therefore cannot wrap.
        if (size > file.size() - offset) {
            if (level == 0) {
                error = "DDS file shorter than its first level";
                return false;
            }
            break;  // keep the levels that are whole
        }
        const uint8_t* source = file.data() + offset;
        if (stored != FMT_UNKNOWN) {
            image.levels.emplace_back(source, source + size);
        } else {
            image.levels.push_back(ConvertUncompressed(source, w, h, masks));
        }
        offset += static_cast<size_t>(size);
        // Each side halves separately and stops at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x
        // 1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return true;
}

}  // namespace Gfx
