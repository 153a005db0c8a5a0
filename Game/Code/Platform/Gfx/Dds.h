#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Gfx {

// A 2D texture read from a DDS file: its levels in the format's memory layout (DXT blocks, or
// 32-bit texels with alpha in the top byte).
struct DdsImage {
    Format format = FMT_UNKNOWN;  // DXT1, DXT3, DXT5, A8R8G8B8 or X8R8G8B8
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<uint8_t>> levels;
};

bool IsDdsFile(const std::vector<uint8_t>& file);
// Reads a DDS file held in memory: DXT1, DXT3 and DXT5, and uncompressed 24- and 32-bit
// colour. Cube maps, volumes and other formats are refused, as is any file whose levels are
// shorter than its header says. False with the reason.
bool ReadDds(const std::vector<uint8_t>& file, DdsImage& image, std::string& error);

}  // namespace Gfx
