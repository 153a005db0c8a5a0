// Draws the game's built-in textures (the white and circle sprites, the stand-ins for missing
// textures, the console background, the reticle, the loading pictures, the interface images
// and the thirteen intro slides) and the surfaces the shipped levels name, each with its normal
// map, and writes them as PNG files under the directory it is given.
//
//   texgen <Art Assets/Textures directory>

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Hue 0 to 1 around the colour wheel, full saturation and value.
Rgba Hue(float hue, float alpha = 1.0f) {
    const float h = (hue - std::floor(hue)) * 6.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    const int sector = static_cast<int>(h) % 6;
    const Rgba table[6] = {{1, x, 0, alpha}, {x, 1, 0, alpha}, {0, 1, x, alpha},
                           {0, x, 1, alpha}, {x, 0, 1, alpha}, {1, 0, x, alpha}};
    return table[sector];
}

float SmoothStep(float edge0, float edge1, float x) {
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
    void Text(const std::string& text, float cx, float cy, float scale, const Rgba& color) {
        std::vector<char> chars(text.begin(), text.end());
        chars.push_back('\0');
        static char buffer[200000];
        const int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, buffer, sizeof(buffer));
        const float textWidth = static_cast<float>(stb_easy_font_width(chars.data())) * scale;
        const float textHeight = 7.0f * scale;
        const float left = cx - textWidth / 2.0f;
        const float top = cy - textHeight / 2.0f;
        for (int q = 0; q < quads; ++q) {
            const float* v = reinterpret_cast<const float*>(buffer + q * 64);
            // Each vertex is x, y, z and four colour bytes: 16 bytes, four to a quad.
            const float x0 = v[0] * scale + left;
            const float y0 = v[1] * scale + top;
            const float x1 = v[8] * scale + left;
            const float y1 = v[9] * scale + top;
            Rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), color);
        }
    }

    bool Save(const std::filesystem::path& path) const {
        std::filesystem::create_directories(path.parent_path());
        std::vector<uint8_t> bytes(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Rgba& p = pixels[i];
            bytes[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255.0f));
        }
        return stbi_write_png(path.string().c_str(), width, height, 4, bytes.data(), width * 4) != 0;
    }

    int width;
    int height;

private:
    std::vector<Rgba> pixels;
};

Canvas White() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return Rgba{1, 1, 1, 1}; });
    return c;
}

// The particle sprite: a white disc whose alpha falls off towards the rim.
Canvas Circle() {
    Canvas c(64, 64);
    c.Fill([](float x, float y) {
        const float d = std::hypot(x - 0.5f, y - 0.5f) * 2.0f;
        return Rgba{1, 1, 1, 1.0f - SmoothStep(0.55f, 1.0f, d)};
    });
    return c;
}

Canvas Reticle() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return Rgba{1, 1, 1, 0}; });
    const Rgba line{0.95f, 0.95f, 0.9f, 0.9f};
    c.Ring(32, 32, 17, 19, line);
    c.Rect(31, 6, 33, 22, line);
    c.Rect(31, 42, 33, 58, line);
    c.Rect(6, 31, 22, 33, line);
    c.Rect(42, 31, 58, 33, line);
    c.Ring(32, 32, 0, 2, Rgba{1.0f, 0.25f, 0.2f, 1});
    return c;
}

// What stands in for a missing texture: a grey checkerboard with a fine grid.
Canvas NoTexture() {
    Canvas c(256, 256);
    c.Fill([](float x, float y) {
        const int cx = static_cast<int>(x * 8);
        const int cy = static_cast<int>(y * 8);
        const float shade = ((cx + cy) & 1) != 0 ? 0.55f : 0.38f;
        const float gx = std::fabs(std::fmod(x * 32.0f, 1.0f) - 0.5f);
        const float gy = std::fabs(std::fmod(y * 32.0f, 1.0f) - 0.5f);
        const float grid = (gx > 0.46f || gy > 0.46f) ? 0.08f : 0.0f;
        return Rgba{shade - grid, shade - grid, shade - grid + 0.03f, 1};
    });
    return c;
}

// A flat normal map: every normal straight out of the surface.
Canvas NoTextureNormals() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return Rgba{128.0f / 255.0f, 128.0f / 255.0f, 1, 1}; });
    return c;
}

Canvas ConsoleBackground() {
    Canvas c(256, 256);
    c.Fill([](float x, float y) {
        const Rgba top{0.05f, 0.08f, 0.14f, 0.85f};
        const Rgba bottom{0.02f, 0.03f, 0.06f, 0.92f};
        Rgba p = Mix(top, bottom, y);
        const float scan = (static_cast<int>(y * 256) % 4 == 0) ? 0.03f : 0.0f;
        p.r += scan;
        p.g += scan;
        p.b += scan * 2 + 0.04f * (1.0f - std::fabs(x - 0.5f) * 2.0f);
        return p;
    });
    c.Rect(0, 0, 256, 2, Rgba{0.3f, 0.55f, 0.8f, 1});
    c.Rect(0, 254, 256, 256, Rgba{0.3f, 0.55f, 0.8f, 1});
    return c;
}

Canvas Banner(int width, int height, const std::string& text, float hue) {
    Canvas c(width, height);
    c.Fill([hue](float x, float y) {
        Rgba base = Mix(Rgba{0.02f, 0.02f, 0.05f, 1}, Hue(hue), 0.25f * (1.0f - y));
        const float glow = 0.15f * std::exp(-std::pow((x - 0.5f) * 3.0f, 2.0f) - std::pow((y - 0.5f) * 3.0f, 2.0f));
        base.r += glow;
        base.g += glow;
        base.b += glow;
        return base;
    });
    const float scale = std::min(height * 0.45f / 7.0f, width * 0.8f / (6.0f * static_cast<float>(text.size())));
    c.Text(text, width / 2.0f + scale * 0.6f, height / 2.0f + scale * 0.6f, scale, Rgba{0, 0, 0, 0.6f});
    c.Text(text, width / 2.0f, height / 2.0f, scale, Mix(Hue(hue), Rgba{1, 1, 1, 1}, 0.6f));
    return c;
}

Canvas LoadBarFrame() {
    Canvas c(256, 32);
    c.Fill([](float, float) { return Rgba{0, 0, 0, 0}; });
    const Rgba edge{0.75f, 0.8f, 0.9f, 1};
    c.Rect(0, 0, 256, 3, edge);
    c.Rect(0, 29, 256, 32, edge);
    c.Rect(0, 0, 3, 32, edge);
    c.Rect(253, 0, 256, 32, edge);
    return c;
}

Canvas LoadBar() {
    Canvas c(256, 32);
    c.Fill([](float x, float y) {
        Rgba p = Mix(Rgba{0.1f, 0.45f, 0.9f, 1}, Rgba{0.4f, 0.9f, 1.0f, 1}, x);
        const float shine = 0.25f * (1.0f - std::fabs(y - 0.35f) * 3.0f);
        p.r += std::max(0.0f, shine);
        p.g += std::max(0.0f, shine);
        p.b += std::max(0.0f, shine);
        return p;
    });
    return c;
}

Canvas StatBox() {
    Canvas c(256, 128);
    c.Fill([](float, float y) { return Mix(Rgba{0.08f, 0.1f, 0.16f, 0.8f}, Rgba{0.03f, 0.04f, 0.08f, 0.85f}, y); });
    const Rgba edge{0.55f, 0.7f, 0.9f, 0.9f};
    c.Rect(0, 0, 256, 2, edge);
    c.Rect(0, 126, 256, 128, edge);
    c.Rect(0, 0, 2, 128, edge);
    c.Rect(254, 0, 256, 128, edge);
    return c;
}

Canvas HealthElement() {
    Canvas c(32, 32);
    c.Fill([](float, float) { return Rgba{0, 0, 0, 0}; });
    c.Ring(16, 16, 0, 15, Rgba{0.15f, 0.02f, 0.02f, 0.8f});
    c.Rect(13, 6, 19, 26, Rgba{0.95f, 0.15f, 0.12f, 1});
    c.Rect(6, 13, 26, 19, Rgba{0.95f, 0.15f, 0.12f, 1});
    return c;
}

Canvas HealthBar() {
    Canvas c(256, 32);
    c.Fill([](float x, float y) {
        Rgba p = Mix(Rgba{0.6f, 0.05f, 0.05f, 1}, Rgba{1.0f, 0.35f, 0.25f, 1}, x);
        const float shade = 1.0f - 0.4f * std::fabs(y - 0.4f);
        return Rgba{p.r * shade, p.g * shade, p.b * shade, 1};
    });
    return c;
}

// The pitch colours from 0 to 1: red, yellow, green, cyan, blue, magenta.
Canvas AuraSpectrum() {
    Canvas c(256, 16);
    c.Fill([](float x, float) { return Hue(x * 5.0f / 6.0f); });
    return c;
}

// Thirteen slides, each a field of its own colour with rings and waves; the first names the
// game and the others carry their number.
Canvas IntroSlide(int number) {
    Canvas c(512, 512);
    const float hue = static_cast<float>(number - 1) / 13.0f;
    c.Fill([hue, number](float x, float y) {
        const float wave = 0.5f + 0.5f * std::sin((x * (3.0f + number % 4) + y * 2.0f) * 6.2831853f + number);
        Rgba deep = Mix(Rgba{0.01f, 0.01f, 0.03f, 1}, Hue(hue), 0.35f);
        Rgba light = Mix(Hue(hue + 0.08f), Rgba{1, 1, 1, 1}, 0.2f);
        Rgba p = Mix(deep, light, 0.18f * wave * (1.0f - y));
        const float vignette = 1.0f - 0.6f * (std::pow(x - 0.5f, 2.0f) + std::pow(y - 0.5f, 2.0f));
        return Rgba{p.r * vignette, p.g * vignette, p.b * vignette, 1};
    });
    for (int ring = 0; ring < 3 + number % 3; ++ring) {
        const float radius = 60.0f + ring * 45.0f;
        c.Ring(256.0f + 40.0f * std::cos(number * 1.7f), 230.0f + 30.0f * std::sin(number * 1.3f), radius - 2.0f,
               radius, Rgba{1, 1, 1, 0.12f + 0.04f * ring});
    }
    if (number == 1) {
        c.Text("QUELMARVIK", 256, 240, 7.0f, Rgba{0.95f, 0.95f, 1.0f, 1});
    } else {
        c.Text(std::to_string(number), 256, 240, 14.0f, Rgba{0.95f, 0.95f, 1.0f, 0.85f});
    }
    c.Rect(96, 400, 416, 404, Mix(Hue(hue), Rgba{1, 1, 1, 1}, 0.5f));
    return c;
}

// --- Level surfaces ---------------------------------------------------------------------------
// Each level surface is a height field and a colouring of it. Both tile: every noise below
// repeats over the unit square, so a wall repeats its picture without a seam. The normal map is
// the height field's slope, with x along the picture's columns, y along its rows (downwards)
// and z out of the surface, stored as 0.5 + 0.5 n.

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// 0 to 1 from a lattice point.
float HashUnit(int x, int y, uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

int Wrap(int value, int period) {
    const int m = value % period;
    return m < 0 ? m + period : m;
}

// Value noise of `period` lattice cells across the unit square, 0 to 1.
float TiledNoise(float x, float y, int period, uint32_t seed) {
    const float fx = x * static_cast<float>(period);
    const float fy = y * static_cast<float>(period);
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const float tx = SmoothStep(0.0f, 1.0f, fx - static_cast<float>(ix));
    const float ty = SmoothStep(0.0f, 1.0f, fy - static_cast<float>(iy));
    const auto at = [&](int dx, int dy) { return HashUnit(Wrap(ix + dx, period), Wrap(iy + dy, period), seed); };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of value noise, each twice as fine and half as strong, 0 to 1.
float Fractal(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += TiledNoise(x, y, period << octave, seed + static_cast<uint32_t>(octave) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Sharp ridges where the noise crosses its middle: 1 on a ridge, falling off either side.
float Ridges(float x, float y, int period, int octaves, uint32_t seed) {
    return 1.0f - std::fabs(Fractal(x, y, period, octaves, seed) * 2.0f - 1.0f);
}

// Cells round one scattered point per lattice cell: the distances to the nearest and second
// nearest points (in cells) and the nearest point's cell, for stones, plates and bumps.
struct CellSample {
    float nearest = 10.0f;
    float second = 10.0f;
    uint32_t cell = 0;
};

CellSample Cells(float x, float y, int period, uint32_t seed) {
    const float fx = x * static_cast<float>(period);
    const float fy = y * static_cast<float>(period);
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    CellSample sample;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = Wrap(ix + dx, period);
            const int cy = Wrap(iy + dy, period);
            const float px = static_cast<float>(ix + dx) + 0.15f + 0.7f * HashUnit(cx, cy, seed);
            const float py = static_cast<float>(iy + dy) + 0.15f + 0.7f * HashUnit(cx, cy, seed + 7u);
            const float d = std::hypot(fx - px, fy - py);
            if (d < sample.nearest) {
                sample.second = sample.nearest;
                sample.nearest = d;
                sample.cell = Hash(cx, cy, seed + 13u);
            } else if (d < sample.second) {
                sample.second = d;
            }
        }
    }
    return sample;
}

float CellTone(uint32_t cell) {
    return static_cast<float>(cell & 0xFFFF) / 65535.0f;
}

Rgba Scale(const Rgba& c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}

struct LevelSurface {
    // Under the textures directory, without extension.
    const char* file;
    int size;
    // The slope of a height step of 1 across one pixel.
    float bump;
    // 0 to 1 over the unit square.
    std::function<float(float, float)> height;
    // From the position and its height.
    std::function<Rgba(float, float, float)> colour;
};

// Layered rock: bands running across the wall, bent by noise, cut by dark cracks.
float RockWallHeight(float x, float y) {
    const float bend = Fractal(x, y, 4, 4, 11u);
    const float band = 0.5f + 0.5f * std::sin((y * 6.0f + bend * 1.5f) * 6.2831853f);
    const float crack = std::pow(Ridges(x, y, 3, 4, 12u), 10.0f);
    return std::clamp(0.55f * Fractal(x, y, 8, 5, 13u) + 0.3f * band - 0.45f * crack + 0.2f, 0.0f, 1.0f);
}

Rgba RockWallColour(float x, float y, float h) {
    const Rgba low{0.28f, 0.25f, 0.22f, 1};
    const Rgba high{0.62f, 0.57f, 0.5f, 1};
    const float rust = Fractal(x, y, 5, 3, 14u);
    Rgba c = Mix(low, high, h);
    c = Mix(c, Rgba{0.55f, 0.36f, 0.22f, 1}, 0.35f * SmoothStep(0.55f, 0.8f, rust));
    return Scale(c, 0.85f + 0.3f * Fractal(x, y, 32, 2, 15u));
}

// Flagstones: irregular slabs of their own tone in dark grooves.
float StoneFloorHeight(float x, float y) {
    const CellSample stone = Cells(x, y, 6, 21u);
    const float groove = SmoothStep(0.02f, 0.12f, stone.second - stone.nearest);
    return std::clamp(groove * (0.75f + 0.1f * CellTone(stone.cell)) + 0.15f * Fractal(x, y, 16, 3, 22u), 0.0f, 1.0f);
}

Rgba StoneFloorColour(float x, float y, float h) {
    const CellSample stone = Cells(x, y, 6, 21u);
    const float tone = CellTone(stone.cell);
    const Rgba slab = Mix(Rgba{0.42f, 0.41f, 0.4f, 1}, Rgba{0.58f, 0.55f, 0.5f, 1}, tone);
    const Rgba mortar{0.16f, 0.15f, 0.14f, 1};
    const Rgba c = Mix(mortar, slab, SmoothStep(0.3f, 0.6f, h));
    return Scale(c, 0.88f + 0.24f * Fractal(x, y, 24, 3, 23u));
}

// A cave roof: rounded knobs where stalactites begin, over rough, cracked rock.
float CaveCeilingHeight(float x, float y) {
    const CellSample knob = Cells(x, y, 6, 31u);
    const float dome = 1.0f - SmoothStep(0.0f, 0.9f, knob.nearest);
    const float crack = std::pow(Ridges(x, y, 4, 3, 34u), 8.0f);
    return std::clamp(0.5f * dome + 0.5f * Fractal(x, y, 6, 5, 32u) - 0.3f * crack, 0.0f, 1.0f);
}

Rgba CaveCeilingColour(float x, float y, float h) {
    const Rgba deep{0.14f, 0.12f, 0.1f, 1};
    const Rgba lit{0.48f, 0.42f, 0.35f, 1};
    const Rgba c = Mix(deep, lit, h);
    const float damp = SmoothStep(0.6f, 0.75f, Fractal(x, y, 4, 3, 33u));
    return Mix(c, Rgba{0.2f, 0.25f, 0.24f, 1}, 0.4f * damp);
}

// Bricks in running bond: 8 courses of 4 bricks, every other course shifted by half a brick.
constexpr int BRICK_COURSES = 8;
constexpr int BRICKS_PER_COURSE = 4;
constexpr float MORTAR = 0.06f;  // of a course's height

struct BrickSample {
    float edge;  // distance to the nearest mortar line, in course heights
    uint32_t brick;
};

BrickSample Brick(float x, float y) {
    const float course = y * BRICK_COURSES;
    const int row = static_cast<int>(std::floor(course));
    const float shift = (row & 1) != 0 ? 0.5f : 0.0f;
    const float along = x * BRICKS_PER_COURSE + shift;
    const int column = static_cast<int>(std::floor(along));
    const float fy = course - static_cast<float>(row);
    // A brick is twice as long as a course is high.
    const float fx = (along - static_cast<float>(column)) * 2.0f;
    const float edge = std::min({fy, 1.0f - fy, fx, 2.0f - fx});
    return {edge, Hash(Wrap(column, BRICKS_PER_COURSE), Wrap(row, BRICK_COURSES), 41u)};
}

float BrickWallHeight(float x, float y) {
    const BrickSample brick = Brick(x, y);
    const float face = SmoothStep(MORTAR * 0.5f, MORTAR * 1.8f, brick.edge);
    return std::clamp(0.8f * face + 0.2f * Fractal(x, y, 16, 3, 42u) * face, 0.0f, 1.0f);
}

Rgba BrickWallColour(float x, float y, float h) {
    const BrickSample brick = Brick(x, y);
    const float tone = CellTone(brick.brick);
    const Rgba clay = Mix(Rgba{0.45f, 0.17f, 0.11f, 1}, Rgba{0.66f, 0.33f, 0.2f, 1}, tone);
    const Rgba mortar{0.5f, 0.48f, 0.44f, 1};
    const Rgba c = Mix(mortar, clay, SmoothStep(0.2f, 0.5f, h));
    return Scale(c, 0.85f + 0.3f * Fractal(x, y, 32, 2, 43u));
}

// Dark basalt with pale thin veins.
float DarkRockHeight(float x, float y) {
    return std::clamp(0.7f * Fractal(x, y, 5, 5, 51u) + 0.3f * Ridges(x, y, 4, 3, 52u), 0.0f, 1.0f);
}

Rgba DarkRockColour(float x, float y, float h) {
    Rgba c = Mix(Rgba{0.05f, 0.055f, 0.07f, 1}, Rgba{0.2f, 0.21f, 0.25f, 1}, h);
    const float vein = std::pow(Ridges(x, y, 3, 4, 53u), 24.0f);
    return Mix(c, Rgba{0.55f, 0.57f, 0.6f, 1}, 0.6f * vein);
}

// Molten rock: dark crust plates drifting on a glowing flow that shows in the gaps.
float LavaHeight(float x, float y) {
    const CellSample plate = Cells(x, y, 5, 61u);
    const float gap = SmoothStep(0.03f, 0.2f, plate.second - plate.nearest);
    return std::clamp(0.75f * gap + 0.25f * Fractal(x, y, 8, 4, 62u) * gap, 0.0f, 1.0f);
}

Rgba LavaColour(float x, float y, float h) {
    const float heat = 1.0f - h;
    const float swirl = Fractal(x, y, 4, 4, 63u);
    const Rgba crust = Mix(Rgba{0.08f, 0.03f, 0.02f, 1}, Rgba{0.3f, 0.08f, 0.03f, 1}, swirl);
    const Rgba molten = Mix(Rgba{0.95f, 0.3f, 0.02f, 1}, Rgba{1.0f, 0.85f, 0.3f, 1}, SmoothStep(0.6f, 1.0f, heat));
    return Mix(crust, molten, SmoothStep(0.25f, 0.75f, heat));
}

const LevelSurface LEVEL_SURFACES[] = {
    {"TOVMIR/ROCKWALL", 512, 6.0f, RockWallHeight, RockWallColour},
    {"TOVMIR/STONEFLOOR", 512, 5.0f, StoneFloorHeight, StoneFloorColour},
    {"TOVMIR/CAVECEILING", 512, 6.0f, CaveCeilingHeight, CaveCeilingColour},
    {"TOVMIR/BRICKWALL", 256, 4.0f, BrickWallHeight, BrickWallColour},
    {"TOVMIR/DARKROCK", 256, 4.0f, DarkRockHeight, DarkRockColour},
    {"TOVMIR/LAVA", 256, 3.0f, LavaHeight, LavaColour},
};

// The surface's picture and its normal map, from one sampling of its height field.
std::pair<Canvas, Canvas> DrawLevelSurface(const LevelSurface& surface) {
    const int n = surface.size;
    std::vector<float> heights(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            heights[static_cast<size_t>(y) * n + x] = surface.height((x + 0.5f) / n, (y + 0.5f) / n);
        }
    }
    const auto heightAt = [&](int x, int y) { return heights[static_cast<size_t>(Wrap(y, n)) * n + Wrap(x, n)]; };
    Canvas picture(n, n);
    picture.Fill([&](float x, float y) {
        const int px = std::min(n - 1, static_cast<int>(x * n));
        const int py = std::min(n - 1, static_cast<int>(y * n));
        return surface.colour(x, y, heightAt(px, py));
    });
    Canvas normals(n, n);
    normals.Fill([&](float x, float y) {
        const int px = std::min(n - 1, static_cast<int>(x * n));
        const int py = std::min(n - 1, static_cast<int>(y * n));
        const float dx = (heightAt(px + 1, py) - heightAt(px - 1, py)) * 0.5f * surface.bump;
        const float dy = (heightAt(px, py + 1) - heightAt(px, py - 1)) * 0.5f * surface.bump;
        const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        return Rgba{0.5f - 0.5f * dx / length, 0.5f - 0.5f * dy / length, 0.5f + 0.5f / length, 1};
    });
    return {std::move(picture), std::move(normals)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texgen <textures directory>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    struct Output {
        const char* file;
        std::function<Canvas()> draw;
    };
    std::vector<Output> outputs = {
        {"whiteTexture.png", White},
        {"circleTexture.png", Circle},
        {"targetingRedicule.png", Reticle},
        {"noTexture.png", NoTexture},
        {"noTextureNM.png", NoTextureNormals},
        {"debugConsoleBackground.png", ConsoleBackground},
        {"Loading.png", [] { return Banner(512, 512, "LOADING", 0.58f); }},
        {"LoadBarFrame.png", LoadBarFrame},
        {"LoadBar.png", LoadBar},
        {"Interface/statbox.png", StatBox},
        {"Interface/healthelement.png", HealthElement},
        {"Interface/healthbar.png", HealthBar},
        {"auraSpectrum.png", AuraSpectrum},
        {"Start Game Now.png", [] { return Banner(512, 128, "START GAME NOW", 0.33f); }},
    };
    std::vector<std::string> introFiles;
    for (int number = 1; number <= 13; ++number) {
        introFiles.push_back("Intro/Intro Screen " + std::to_string(number) + ".png");
        outputs.push_back({introFiles.back().c_str(), [number] { return IntroSlide(number); }});
    }
    for (const Output& output : outputs) {
        if (!output.draw().Save(root / output.file)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", (root / output.file).string().c_str());
            return 1;
        }
    }
    for (const LevelSurface& surface : LEVEL_SURFACES) {
        const auto [picture, normals] = DrawLevelSurface(surface);
        const std::filesystem::path picturePath = root / (std::string(surface.file) + ".png");
        const std::filesystem::path normalPath = root / (std::string(surface.file) + "NM.png");
        if (!picture.Save(picturePath) || !normals.Save(normalPath)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", picturePath.string().c_str());
            return 1;
        }
    }
    return 0;
}
