#include "InterfaceTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"

// The menus' pictures, in one look: dark basalt plates edged in bronze that glow amber under
// the cursor, over a backdrop of a lava-lit cavern.

namespace texgen {

namespace {

struct Point {
    float x;
    float y;
};

float Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Smooth value noise with a period of `cells` across 0..1.
float ValueNoise(float x, float y, int cells, int seed) {
    const float fx = x * cells;
    const float fy = y * cells;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const float tx = SmoothStep(0.0f, 1.0f, fx - ix);
    const float ty = SmoothStep(0.0f, 1.0f, fy - iy);
    const auto at = [cells, seed](int cx, int cy) {
        return Hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed);
    };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Three octaves of value noise, 0 to 1.
float Roughness(float x, float y, int seed) {
    return 0.55f * ValueNoise(x, y, 8, seed) + 0.3f * ValueNoise(x, y, 16, seed + 1) +
           0.15f * ValueNoise(x, y, 32, seed + 2);
}

// Distance from a point to a rounded rectangle's outline; negative inside.
float RoundedBoxDistance(float px, float py, float left, float top, float right, float bottom, float radius) {
    const float cx = (left + right) * 0.5f;
    const float cy = (top + bottom) * 0.5f;
    const float hx = (right - left) * 0.5f - radius;
    const float hy = (bottom - top) * 0.5f - radius;
    const float qx = std::fabs(px - cx) - hx;
    const float qy = std::fabs(py - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

bool InsidePolygon(const std::vector<Point>& polygon, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// Paints a polygon with 4 x 4 samples a pixel, so its edges are smooth.
void FillPolygon(Canvas& canvas, const std::vector<Point>& polygon, const std::function<Rgba(float, float)>& shade) {
    constexpr int SAMPLES = 4;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    hits += InsidePolygon(polygon, x + (sx + 0.5f) / SAMPLES, y + (sy + 0.5f) / SAMPLES) ? 1 : 0;
                }
            }
            if (hits > 0) {
                canvas.Blend(x, y, shade(x + 0.5f, y + 0.5f), static_cast<float>(hits) / (SAMPLES * SAMPLES));
            }
        }
    }
}

// Moves every point of a polygon away from its centre by `amount` pixels (a crude outline).
std::vector<Point> Grown(const std::vector<Point>& polygon, float amount) {
    Point centre{0.0f, 0.0f};
    for (const Point& p : polygon) {
        centre.x += p.x / static_cast<float>(polygon.size());
        centre.y += p.y / static_cast<float>(polygon.size());
    }
    std::vector<Point> grown;
    for (const Point& p : polygon) {
        const float dx = p.x - centre.x;
        const float dy = p.y - centre.y;
        const float length = std::max(std::hypot(dx, dy), 1e-3f);
        grown.push_back({p.x + dx / length * amount, p.y + dy / length * amount});
    }
    return grown;
}

const Rgba CLEAR{0, 0, 0, 0};
const Rgba BRONZE{0.72f, 0.5f, 0.26f, 1};
const Rgba AMBER{1.0f, 0.72f, 0.22f, 1};
const Rgba BASALT_TOP{0.2f, 0.19f, 0.2f, 0.94f};
const Rgba BASALT_BOTTOM{0.08f, 0.075f, 0.08f, 0.94f};

// How a plate looks: its stone, its edge and how strongly the edge glows.
struct PlateLook {
    Rgba fillTop;
    Rgba fillBottom;
    Rgba edge;
    float glow;
};

const PlateLook RESTING{BASALT_TOP, BASALT_BOTTOM, BRONZE, 0.0f};
const PlateLook LIT{{0.52f, 0.32f, 0.13f, 0.97f}, {0.26f, 0.12f, 0.04f, 0.97f}, AMBER, 1.0f};
// Fields are sunk into the surface: darker, with the light on their lower edge.
const PlateLook SUNKEN{{0.04f, 0.04f, 0.05f, 0.94f}, {0.1f, 0.095f, 0.1f, 0.94f}, {0.48f, 0.36f, 0.22f, 1}, 0.0f};
const PlateLook SUNKEN_LIT{{0.07f, 0.05f, 0.04f, 0.96f}, {0.16f, 0.11f, 0.07f, 0.96f}, AMBER, 0.7f};

// A rounded stone plate with a bronze edge, a bevel and, when lit, an amber glow around it.
Canvas Plate(int width, int height, float radius, float edgeWidth, const PlateLook& look, int seed) {
    Canvas c(width, height);
    const float margin = 3.0f;
    c.Fill([&](float u, float v) {
        const float px = u * width;
        const float py = v * height;
        const float d = RoundedBoxDistance(px, py, margin, margin, width - margin, height - margin, radius);
        if (d > 0.0f) {
            // The glow outside the edge.
            const float glow = look.glow * std::exp(-d * 0.9f);
            return Rgba{look.edge.r, look.edge.g, look.edge.b, std::clamp(glow * 0.7f, 0.0f, 1.0f)};
        }
        const float grain = Roughness(u, v * height / width, seed);
        Rgba stone = Mix(look.fillTop, look.fillBottom, v);
        const float speck = 0.75f + 0.5f * grain;
        stone.r *= speck;
        stone.g *= speck;
        stone.b *= speck;
        // Bevel: the upper rim catches the light, the lower one lies in shadow.
        const float rim = SmoothStep(-edgeWidth * 3.0f, -edgeWidth, d);
        const float lightSide = (v < 0.5f) ? 0.18f : -0.12f;
        stone.r += rim * lightSide;
        stone.g += rim * lightSide;
        stone.b += rim * lightSide;
        // The metal edge, with a highlight along its middle.
        const float edge = SmoothStep(-edgeWidth - 1.0f, -edgeWidth, d);
        const float shine = 1.0f - std::fabs((d + edgeWidth * 0.5f) / (edgeWidth * 0.5f + 0.5f));
        Rgba metal = Mix(look.edge, Rgba{1, 0.95f, 0.8f, 1}, 0.35f * std::max(0.0f, shine));
        Rgba p = Mix(stone, metal, edge);
        p.a = std::max(stone.a, edge) * std::clamp(0.5f - d, 0.0f, 1.0f);
        return p;
    });
    return c;
}

// The mouse pointer: an arrow with its tip at the top-left corner, the click point.
Canvas Pointer() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return CLEAR; });
    const std::vector<Point> arrow = {{3, 3}, {3, 48}, {14, 38}, {23, 58}, {31, 54}, {22, 35}, {37, 35}};
    // A soft shadow, then a dark outline, then the gilded body.
    std::vector<Point> shadow;
    for (const Point& p : arrow) {
        shadow.push_back({p.x + 3.0f, p.y + 3.0f});
    }
    FillPolygon(c, Grown(shadow, 1.5f), [](float, float) { return Rgba{0, 0, 0, 0.45f}; });
    FillPolygon(c, Grown(arrow, 2.2f), [](float, float) { return Rgba{0.12f, 0.06f, 0.02f, 1}; });
    FillPolygon(c, arrow, [](float x, float y) {
        const float t = std::clamp((x + y) / 70.0f, 0.0f, 1.0f);
        return Mix(Rgba{1.0f, 0.93f, 0.62f, 1}, Rgba{0.86f, 0.5f, 0.14f, 1}, t);
    });
    return c;
}

// A tick mark: two strokes of a thick line.
void Tick(Canvas& c, const Rgba& color) {
    const std::vector<Point> tick = {{14, 33}, {22, 25}, {29, 33}, {47, 13}, {55, 21}, {29, 49}};
    FillPolygon(c, Grown(tick, 1.5f), [](float, float) { return Rgba{0.1f, 0.05f, 0.02f, 0.9f}; });
    FillPolygon(c, tick, [color](float, float y) { return Mix(Rgba{1, 0.95f, 0.7f, 1}, color, y / 64.0f); });
}

Canvas CheckBoxPicture(bool ticked) {
    Canvas c = Plate(64, 64, 8.0f, 3.0f, SUNKEN, 11);
    if (ticked) {
        Tick(c, AMBER);
    }
    return c;
}

// The drop box's header: a field with a downward arrow at its right end.
Canvas DropBoxPicture(const PlateLook& look) {
    Canvas c = Plate(256, 32, 5.0f, 2.0f, look, 23);
    const std::vector<Point> arrow = {{226, 11}, {244, 11}, {235, 22}};
    FillPolygon(c, arrow, [&look](float, float) { return Mix(look.edge, Rgba{1, 1, 1, 1}, 0.3f); });
    return c;
}

// A row of the open list: a flat band with a thin line under it.
Canvas ListRow(bool lit) {
    Canvas c(256, 32);
    c.Fill([lit](float u, float v) {
        Rgba p = lit ? Mix(Rgba{0.42f, 0.27f, 0.1f, 0.97f}, Rgba{0.25f, 0.14f, 0.05f, 0.97f}, v)
                     : Mix(Rgba{0.13f, 0.12f, 0.13f, 0.97f}, Rgba{0.07f, 0.065f, 0.07f, 0.97f}, v);
        const float grain = 0.85f + 0.3f * Roughness(u, v / 8.0f, 31);
        p.r *= grain;
        p.g *= grain;
        p.b *= grain;
        return p;
    });
    c.Rect(0, 30, 256, 32, Rgba{0.45f, 0.32f, 0.18f, 1});
    if (lit) {
        c.Rect(0, 0, 4, 32, AMBER);
    }
    return c;
}

// A framed pane of smoked glass for the menu in a level.
Canvas Panel() {
    Canvas c(256, 256);
    c.Fill([](float u, float v) {
        const float d = RoundedBoxDistance(u * 256, v * 256, 4, 4, 252, 252, 14);
        if (d > 0.0f) {
            return CLEAR;
        }
        Rgba p = Mix(Rgba{0.07f, 0.06f, 0.07f, 0.82f}, Rgba{0.03f, 0.025f, 0.03f, 0.88f}, v);
        const float edge = SmoothStep(-5.0f, -3.0f, d);
        p = Mix(p, BRONZE, edge);
        p.a = std::max(p.a, edge) * std::clamp(0.5f - d, 0.0f, 1.0f);
        return p;
    });
    return c;
}

// The menus' backdrop: a cavern of basalt columns lit from below by a lake of lava, with embers
// rising through the dark.
Canvas MenuBackground() {
    constexpr int SIZE = 512;
    constexpr int COLUMNS = 22;
    Canvas c(SIZE, SIZE);
    c.Fill([](float u, float v) {
        // Air: near black above, the lava's red glow below.
        Rgba p = Mix(Rgba{0.03f, 0.03f, 0.05f, 1}, Rgba{0.3f, 0.07f, 0.02f, 1}, std::pow(v, 2.2f));
        // Basalt columns: vertical prisms of their own shade, their faces lit from below, the
        // seams between them dark; their tops break off at different heights.
        const float wander = 0.015f * ValueNoise(u, v, 6, 4);
        const float place = (u + wander) * COLUMNS;
        const int index = static_cast<int>(std::floor(place));
        const float across = place - index;
        const float columnTop = 0.16f + 0.3f * Hash(index, 0, 5) + 0.04f * ValueNoise(u, 0.0f, 40, 6);
        if (v > columnTop) {
            const float face = 0.55f + 0.45f * std::sin(across * 3.14159f);
            const float seam = SmoothStep(0.0f, 0.08f, across) * SmoothStep(1.0f, 0.92f, across);
            const float stone = (0.05f + 0.05f * Hash(index, 1, 5) + 0.04f * Roughness(u, v, 7)) * face * seam;
            const float lit = std::pow(v, 3.5f) * 0.55f * face * seam;
            p = Mix(p, Rgba{stone + lit, stone + lit * 0.35f, stone + lit * 0.12f, 1}, 0.85f);
        }
        // The cave's roof: a jagged dark mass across the top.
        const float roof = 0.08f + 0.1f * Roughness(u * 2.0f, 0.0f, 8);
        if (v < roof) {
            p = Mix(p, Rgba{0.015f, 0.012f, 0.015f, 1}, 0.92f);
        }
        // The lava lake along the bottom: a dark crust broken by bright molten veins.
        const float shore = 0.8f + 0.035f * std::sin(u * 9.0f + 1.0f) + 0.02f * ValueNoise(u, 0, 12, 9);
        if (v > shore) {
            const float warp = 0.08f * ValueNoise(u, v, 6, 12);
            const float ridge = 1.0f - std::fabs(2.0f * Roughness(u + warp, (v + warp) * 2.0f, 10) - 1.0f);
            const float vein = SmoothStep(0.86f, 0.98f, ridge);
            const float depth = std::clamp((v - shore) * 6.0f, 0.0f, 1.0f);
            const Rgba crust = Mix(Rgba{0.3f, 0.05f, 0.01f, 1}, Rgba{0.1f, 0.02f, 0.01f, 1}, depth);
            const Rgba molten{1.0f, 0.32f + 0.4f * vein, 0.04f + 0.16f * vein, 1};
            p = Mix(crust, molten, std::clamp(0.85f * vein + 0.2f * (1.0f - depth), 0.0f, 1.0f));
        } else {
            // The glow the lava throws on the air just above it.
            const float glow = std::exp(-(shore - v) * 9.0f);
            p.r += 0.45f * glow;
            p.g += 0.12f * glow;
            p.b += 0.02f * glow;
        }
        // A vignette keeps the eye on the middle, where the menu lies.
        const float vignette = 1.0f - 0.75f * (std::pow(u - 0.5f, 2.0f) + 0.6f * std::pow(v - 0.45f, 2.0f));
        return Rgba{p.r * vignette, p.g * vignette, p.b * vignette, 1};
    });
    // Embers: small hot sparks, denser near the lava.
    for (int i = 0; i < 90; ++i) {
        const float x = Hash(i, 1, 40) * SIZE;
        const float y = SIZE * (0.35f + 0.45f * std::sqrt(Hash(i, 2, 40)));
        const float radius = 0.6f + 1.4f * Hash(i, 3, 40);
        c.Ring(x, y, 0.0f, radius * 2.5f, Rgba{1.0f, 0.45f, 0.1f, 0.18f});
        c.Ring(x, y, 0.0f, radius, Rgba{1.0f, 0.8f, 0.4f, 0.9f});
    }
    return c;
}

struct Picture {
    const char* file;
    std::function<Canvas()> draw;
};

}  // namespace

bool WriteInterfaceTextures(const std::filesystem::path& root) {
    const std::vector<Picture> pictures = {
        {"cursor", Pointer},
        {"menuBackground", MenuBackground},
        {"button", [] { return Plate(256, 64, 12.0f, 3.0f, RESTING, 1); }},
        {"buttonHover", [] { return Plate(256, 64, 12.0f, 3.0f, LIT, 1); }},
        {"checkBox", [] { return CheckBoxPicture(false); }},
        {"checkBoxTicked", [] { return CheckBoxPicture(true); }},
        {"textField", [] { return Plate(256, 32, 5.0f, 2.0f, SUNKEN, 17); }},
        {"textFieldActive", [] { return Plate(256, 32, 5.0f, 2.0f, SUNKEN_LIT, 17); }},
        {"dropBox", [] { return DropBoxPicture(SUNKEN); }},
        {"dropBoxHover", [] { return DropBoxPicture(SUNKEN_LIT); }},
        {"dropBoxRow", [] { return ListRow(false); }},
        {"dropBoxRowHover", [] { return ListRow(true); }},
        {"panel", Panel},
    };
    for (const Picture& picture : pictures) {
        const std::filesystem::path path = root / "Interface" / (std::string(picture.file) + ".png");
        if (!picture.draw().Save(path)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", path.string().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace texgen
