#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Gfx {

// Pixels as bytes red, green, blue, alpha, rows from the top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// The largest texture or image side the device takes; larger files are refused before decoding.
constexpr uint32_t LARGEST_IMAGE_SIDE = 8192;

// Decodes a PNG, TGA, JPG or BMP file held in memory; false (with the reason) when it does not.
bool DecodeImage(const std::vector<uint8_t>& file, Image& image, std::string& error);
// Reads and decodes an image file (not DDS).
bool LoadImageFile(const std::string& path, Image& image, std::string& error);
// Writes the image as an RGB PNG (alpha left out); false when the file cannot be written.
bool SaveRgbPng(const std::string& path, const Image& image);
// The image scaled to width x height.
Image ResizeImage(const Image& image, uint32_t width, uint32_t height);
// Converts the texels of an image into a level of the format (the memory layout of Texture).
std::vector<uint8_t> EncodeLevel(const Image& image, Format format);
// Turns the blocks of a compressed level (or the texels of an uncompressed one) back into pixels.
bool DecodeLevel(const std::vector<uint8_t>& data, Format format, uint32_t width, uint32_t height, Image& image);
// Reads a whole file, refusing one longer than limit bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit);

}  // namespace Gfx
