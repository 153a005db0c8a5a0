/*
 * Turns text into filled rectangles by way of stb_easy_font, and the float pixels into 8-bit RGBA
 * for stb_image_write, leaving the blending to Rect.
 */
#include "Canvas.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <cstdint>

namespace texgen {

void Canvas::Text(const std::string& text, float cx, float cy, float scale, const Rgba& color) {
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    // Shared by every call, so Text must not run on two threads at once. At 64 bytes a quad it
    // holds 3125 quads; the font stops there and longer text is cut off.
    static char buffer[200000];
    const int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, buffer, sizeof(buffer));
    const float textWidth = TextWidth(text, scale);
    // Seven font units cover a single line, so text with line breaks would not be centred
    // vertically.
    const float textHeight = 7.0f * scale;
    const float left = cx - textWidth / 2.0f;
    const float top = cy - textHeight / 2.0f;
    for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        // Each vertex is x, y, z and four colour bytes: 16 bytes, four to a quad.
        const float x0 = v[0] * scale + left;
        const float y0 = v[1] * scale + top;
        // Four floats a vertex put index 8 at the third vertex, the corner opposite the first.
        const float x1 = v[8] * scale + left;
        const float y1 = v[9] * scale + top;
        Rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), color);
    }
}

float Canvas::TextWidth(const std::string& text, float scale) {
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    return static_cast<float>(stb_easy_font_width(chars.data())) * scale;
}

bool Canvas::Save(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::vector<uint8_t> bytes(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& p = pixels[i];
        // Clamping comes first because shades may pass 1: 1.2 would give 306, which wraps to 50 in
        // a byte.
        bytes[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255.0f));
        bytes[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255.0f));
    }
    return stbi_write_png(path.string().c_str(), width, height, 4, bytes.data(), width * 4) != 0;
}

}  // namespace texgen
