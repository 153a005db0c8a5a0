#pragma once

// The drawing surface of the texture generator: RGBA pixels in floating point with a few
// shapes, text and PNG output.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace texgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Hue 0 to 1 around the colour wheel, full saturation and value.
inline Rgba Hue(float hue, float alpha = 1.0f) {
    const float h = (hue - std::floor(hue)) * 6.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    const int sector = static_cast<int>(h) % 6;
    const Rgba table[6] = {{1, x, 0, alpha}, {x, 1, 0, alpha}, {0, 1, x, alpha},
                           {0, x, 1, alpha}, {x, 0, 1, alpha}, {1, 0, x, alpha}};
    return table[sector];
}

inline float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

class Canvas {
public:
    Canvas(int width, int height) : width(width), height(height), pixels(static_cast<size_t>(width) * height) {}

    // Every pixel from a function of its centre, in coordinates 0 to 1.
    void Fill(const std::function<Rgba(float, float)>& shade) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * width + x] = shade((x + 0.5f) / width, (y + 0.5f) / height);
            }
        }
    }

    // Paints a colour over a pixel with coverage t (0 to 1) and the colour's alpha.
    void Blend(int x, int y, const Rgba& color, float t = 1.0f) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        Rgba& p = pixels[static_cast<size_t>(y) * width + x];
        const float a = std::clamp(color.a * t, 0.0f, 1.0f);
        const float outAlpha = a + p.a * (1.0f - a);
        if (outAlpha <= 0.0f) {
            p = {0, 0, 0, 0};
            return;
        }
        p.r = (color.r * a + p.r * p.a * (1.0f - a)) / outAlpha;
        p.g = (color.g * a + p.g * p.a * (1.0f - a)) / outAlpha;
        p.b = (color.b * a + p.b * p.a * (1.0f - a)) / outAlpha;
        p.a = outAlpha;
    }

    void Rect(float x0, float y0, float x1, float y1, const Rgba& color) {
        for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
            for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
                const float cover =
                    std::clamp(std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0), 0.0f, 1.0f) *
                    std::clamp(std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0), 0.0f, 1.0f);
                Blend(x, y, color, cover);
            }
        }
    }

    // A ring (or a disc with inner 0) with soft edges, in pixels.
    void Ring(float cx, float cy, float inner, float outer, const Rgba& color) {
        for (int y = static_cast<int>(cy - outer - 1); y <= static_cast<int>(cy + outer + 1); ++y) {
            for (int x = static_cast<int>(cx - outer - 1); x <= static_cast<int>(cx + outer + 1); ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                const float cover = std::clamp(outer - d + 0.5f, 0.0f, 1.0f) *
                                    (inner > 0.0f ? std::clamp(d - inner + 0.5f, 0.0f, 1.0f) : 1.0f);
                Blend(x, y, color, cover);
            }
        }
    }

    // Text in the blocky easy font, each font unit `scale` pixels, centred on (cx, cy).
    void Text(const std::string& text, float cx, float cy, float scale, const Rgba& color);
    // The width of such a line, in pixels.
    static float TextWidth(const std::string& text, float scale);

    // Copies a picture over this one with its top-left corner at (left, top), clipped to this one.
    void Paste(const Canvas& picture, int left, int top) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const int tx = left + x;
                const int ty = top + y;
                if (tx >= 0 && ty >= 0 && tx < width && ty < height) {
                    pixels[static_cast<size_t>(ty) * width + tx] =
                        picture.pixels[static_cast<size_t>(y) * picture.width + x];
                }
            }
        }
    }

    // Writes the pixels as an RGBA PNG file, making its folder; false when it cannot.
    bool Save(const std::filesystem::path& path) const;

    int width;
    int height;

private:
    std::vector<Rgba> pixels;
};

}  // namespace texgen
