#pragma once

#include <memory>
#include <string>

#include "Platform/Gfx/Types.h"

namespace Gfx {

class Device;
class Surface;
class Texture;

// A texture from a PNG, TGA, JPG, BMP or DDS file, at the size, mip count and format asked
// for (D3DX's rules for the defaults): scaled when the size differs, its chain made by halving,
// compressed when a block format is asked for. A DDS file of the size and format asked for
// keeps its own levels. ERR_NOTFOUND when the file cannot be read, ERR_FAIL when it does not
// decode.
Result CreateTextureFromFileEx(Device& device, const std::string& path, const TextureLoadOptions& options,
                               std::unique_ptr<Texture>& texture);

// Writes the surface's pixels to a file; IFF_PNG (RGB, rows from the top) is the only format.
Result SaveSurfaceToFile(const std::string& path, ImageFileFormat format, const Surface& surface);

}  // namespace Gfx
