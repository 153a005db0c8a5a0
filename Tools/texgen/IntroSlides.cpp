// The intro's thirteen story panels. In order they tell how the player comes to Quelmarvik, is
// taken at its gate and wakes in a cell under it, and what lies between the cell and the open
// sky: the lava hall, the spiky wall, the boulders, the Banshee caves and the Boss. Each panel
// is a caption band over a painted scene, in a thin frame; the twelfth (the way out under a
// dawn sky) is also the credits' picture, so its sky stays dark where the credits are written.
//
// Panels are 640 x 512: the loading screen draws them 980 x 785, the same shape, drifting by up
// to 185 layout units on each axis, with its bar and its skip prompt across the screen's lower
// part. Over a drift those cover the pictures' lower fifth, from about 90 to 930 of the 980
// across, so no letters go there: the captions stand in a band at the top, and the scenes keep
// their words (the title) high.

#include "IntroSlides.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "SlidePainter.h"

namespace texgen {

namespace {

constexpr int PANEL_WIDTH = INTRO_PANEL_WIDTH;
constexpr int PANEL_HEIGHT = INTRO_PANEL_HEIGHT;
// The caption band across the top; each scene is painted in its own coordinates, 640 x 440, and
// set below it.
constexpr int CAPTION_BAND = 72;
constexpr int SCENE_HEIGHT = PANEL_HEIGHT - CAPTION_BAND;
constexpr float PICTURE_BOTTOM = SCENE_HEIGHT;  // the scene's lower edge
constexpr float W = PANEL_WIDTH;
constexpr float PI_F = 3.14159265f;

Rgba Color3(float r, float g, float b, float a = 1.0f) {
    return {r, g, b, a};
}

Rgba Scaled(const Rgba& c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}

Rgba WithAlpha(const Rgba& c, float a) {
    return {c.r, c.g, c.b, a};
}

uint32_t Hash(uint32_t n, uint32_t seed) {
    uint32_t h = n * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Random(uint32_t n, uint32_t seed) {
    return static_cast<float>(Hash(n, seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// The picture's backdrop from top to bottom colour (with a little noise so it is not flat).
void Backdrop(Canvas& c, const Rgba& top, const Rgba& bottom, int seed) {
    c.Fill([&](float x, float y) {
        Rgba p = Mix(top, bottom, y);
        const float n = 0.04f * Noise(x * W, y * PICTURE_BOTTOM, 90.0f, 3, seed);
        return Rgba{p.r + n, p.g + n, p.b + n, 1.0f};
    });
}

void Stars(Canvas& c, int count, float maxY, uint32_t seed) {
    for (int i = 0; i < count; ++i) {
        const float x = Random(static_cast<uint32_t>(i), seed) * W;
        const float y = Random(static_cast<uint32_t>(i), seed + 1) * maxY;
        const float size = 0.5f + 1.1f * Random(static_cast<uint32_t>(i), seed + 2);
        FillEllipse(c, x, y, size, size, Color3(0.95f, 0.95f, 1.0f, 0.45f + 0.5f * Random(i, seed + 3)));
    }
}

// A line of hills or mountains: the ground below a noisy crest.
std::vector<Point> Ridge(float baseY, float height, float scale, int seed, float sharpness = 1.0f) {
    std::vector<Point> outline;
    for (int i = 0; i <= 64; ++i) {
        const float x = W * static_cast<float>(i) / 64.0f;
        const float n = Noise(x, 0.0f, scale, 4, seed);
        const float crest = std::pow(std::clamp(0.5f + 0.6f * n, 0.0f, 1.0f), sharpness);
        outline.push_back({x, baseY - height * crest});
    }
    outline.push_back({W, PICTURE_BOTTOM});
    outline.push_back({0, PICTURE_BOTTOM});
    return outline;
}

void Rect(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& color) {
    FillPolygon(c, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, color);
}

// A tower with battlements (or a pointed roof) from its base centre.
void Tower(Canvas& c, float x, float base, float width, float height, bool roof, const Rgba& color,
           const Rgba& window) {
    Rect(c, x - width / 2, base - height, x + width / 2, base, color);
    if (roof) {
        FillPolygon(
            c,
            {{x - width * 0.65f, base - height}, {x, base - height - width * 1.3f}, {x + width * 0.65f, base - height}},
            color);
    } else {
        const float merlon = width / 5.0f;
        for (int i = 0; i < 5; i += 2) {
            Rect(c, x - width / 2 + merlon * static_cast<float>(i), base - height - merlon,
                 x - width / 2 + merlon * static_cast<float>(i + 1), base - height, color);
        }
    }
    for (float wy = base - height * 0.8f; wy < base - height * 0.25f; wy += height * 0.22f) {
        Rect(c, x - width * 0.08f, wy, x + width * 0.08f, wy + width * 0.2f, window);
        Glow(c, x, wy + width * 0.1f, width * 0.25f, WithAlpha(window, 0.25f));
    }
}

// The keep of Quelmarvik on its crag: a wall between towers and a tall keep in the middle.
void Keep(Canvas& c, float x, float base, float s, const Rgba& color, const Rgba& window) {
    Rect(c, x - 120 * s, base - 70 * s, x + 120 * s, base, color);
    for (int i = 0; i < 12; i += 2) {
        Rect(c, x - 120 * s + 20 * s * static_cast<float>(i), base - 80 * s,
             x - 120 * s + 20 * s * static_cast<float>(i + 1), base - 70 * s, color);
    }
    Tower(c, x - 120 * s, base, 40 * s, 120 * s, true, color, window);
    Tower(c, x + 120 * s, base, 40 * s, 110 * s, true, color, window);
    Tower(c, x, base, 70 * s, 190 * s, false, color, window);
    Tower(c, x + 45 * s, base - 150 * s, 22 * s, 70 * s, true, color, window);
    // The gate.
    FillPolygon(c,
                {{x - 18 * s, base},
                 {x - 18 * s, base - 30 * s},
                 {x, base - 44 * s},
                 {x + 18 * s, base - 30 * s},
                 {x + 18 * s, base}},
                Scaled(window, 0.6f));
}

struct Pose {
    float facing = 1.0f;   // +1 facing right, -1 left
    float stride = 0.0f;   // 0 standing, 1 a full running stride
    float lean = 0.0f;     // forward lean in radians
    bool staff = true;     // carrying the tuning staff
    float staffAngle = 0;  // the staff's tilt from upright, radians, towards the facing side
    bool hood = true;
};

// The player or another person: a cloaked figure, feet at (x, foot), `height` tall.
void Figure(Canvas& c, float x, float foot, float height, const Rgba& color, const Pose& pose,
            const Rgba& staffGlow = Color3(0.6f, 0.9f, 1.0f, 0.9f)) {
    const float h = height;
    const float f = pose.facing;
    const float lean = pose.lean * f;
    const auto at = [&](float dx, float up) {
        // Points of the body, leaning about the feet.
        const float y = -up * h;
        const float px = dx * h * f;
        return Point{x + px * std::cos(lean) - y * std::sin(lean), foot + px * std::sin(lean) + y * std::cos(lean)};
    };
    const float step = 0.16f * pose.stride;
    const float legWidth = 0.07f * h;
    // Legs below the cloak.
    Stroke(c, at(0.0f, 0.42f), at(step, 0.02f), legWidth, color);
    Stroke(c, at(0.0f, 0.42f), at(-step, 0.02f + 0.05f * pose.stride), legWidth, color);
    // Cloak and body.
    FillPolygon(c,
                {at(-0.07f, 0.80f), at(0.08f, 0.80f), at(0.15f + 0.04f * pose.stride, 0.30f), at(0.06f, 0.26f),
                 at(-0.05f, 0.30f), at(-0.17f - 0.08f * pose.stride, 0.33f)},
                color);
    // Head, hooded or bare.
    const Point head = at(0.015f, 0.89f);
    FillEllipse(c, head.x, head.y, 0.065f * h, 0.075f * h, color);
    if (pose.hood) {
        FillPolygon(c, {at(-0.075f, 0.86f), at(-0.02f, 0.99f), at(0.07f, 0.93f), at(0.08f, 0.82f)}, color);
    }
    if (pose.staff) {
        const Point hand = at(0.13f, 0.56f);
        const float a = pose.staffAngle * f + lean;
        const Point top{hand.x + std::sin(a) * 0.62f * h, hand.y - std::cos(a) * 0.62f * h};
        const Point bottom{hand.x - std::sin(a) * 0.36f * h, hand.y + std::cos(a) * 0.36f * h};
        Stroke(c, at(0.05f, 0.72f), hand, 0.055f * h, color);
        Stroke(c, bottom, top, 0.03f * h, Scaled(color, 1.6f));
        // The fork of the tuning staff.
        const float px = std::cos(a) * 0.06f * h;
        const float py = std::sin(a) * 0.06f * h;
        const Point left{top.x - px, top.y - py};
        const Point right{top.x + px, top.y + py};
        const float tine = 0.14f * h;
        Stroke(c, left, right, 0.025f * h, Scaled(color, 1.6f));
        Stroke(c, left, {left.x + std::sin(a) * tine, left.y - std::cos(a) * tine}, 0.022f * h, Scaled(color, 1.6f));
        Stroke(c, right, {right.x + std::sin(a) * tine, right.y - std::cos(a) * tine}, 0.022f * h, Scaled(color, 1.6f));
        Glow(c, top.x + std::sin(a) * tine * 0.6f, top.y - std::cos(a) * tine * 0.6f, 0.09f * h, staffGlow);
    }
}

// Rings of sound spreading from a point, coloured along the pitch spectrum.
void SoundRings(Canvas& c, float x, float y, float first, float spacing, int count, float a0, float a1, float hue0,
                float hueStep, float alpha) {
    for (int i = 0; i < count; ++i) {
        const float radius = first + spacing * static_cast<float>(i);
        StrokePath(c, Arc(x, y, radius, a0, a1, 40), 3.0f,
                   Hue(hue0 + hueStep * static_cast<float>(i), alpha * (1.0f - 0.12f * static_cast<float>(i))));
    }
}

// Dressed stone: courses of blocks, each a little different, with dark joints.
void StoneWall(Canvas& c, float x0, float y0, float x1, float y1, float block, const Rgba& stone, int seed,
               const std::function<float(float, float)>& light) {
    FillPolygon(c, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, [&](float x, float y) {
        const int row = static_cast<int>(std::floor((y - y0) / (block * 0.55f)));
        const float offset = (row % 2 == 0) ? 0.0f : block * 0.5f;
        const int column = static_cast<int>(std::floor((x - x0 + offset) / block));
        const float u = std::fmod(x - x0 + offset, block);
        const float v = std::fmod(y - y0, block * 0.55f);
        const float joint = (u < 2.0f || v < 2.0f) ? 0.45f : 1.0f;
        const float tint = 0.82f + 0.3f * Random(static_cast<uint32_t>(row * 131 + column), seed);
        const float grain = 1.0f + 0.18f * Noise(x, y, 9.0f, 3, seed);
        return Scaled(stone, tint * grain * joint * light(x, y));
    });
}

void Torch(Canvas& c, float x, float y) {
    Stroke(c, {x, y}, {x, y + 26}, 5, Color3(0.2f, 0.12f, 0.06f));
    Glow(c, x, y - 6, 40, Color3(1.0f, 0.55f, 0.15f, 0.35f));
    FillPolygon(c, {{x - 6, y}, {x - 3, y - 12}, {x, y - 22}, {x + 4, y - 11}, {x + 6, y}}, Color3(1.0f, 0.6f, 0.1f));
    FillPolygon(c, {{x - 3, y}, {x, y - 13}, {x + 3, y}}, Color3(1.0f, 0.95f, 0.6f));
}

// Scenes.

void TitleScene(Canvas& c) {
    Backdrop(c, Color3(0.02f, 0.02f, 0.08f), Color3(0.25f, 0.08f, 0.05f), 1);
    Stars(c, 180, 250, 11);
    FillEllipse(c, 572, 66, 26, 26, Color3(0.95f, 0.93f, 0.8f));
    Glow(c, 572, 66, 55, Color3(0.8f, 0.8f, 0.7f, 0.25f));
    FillPolygon(c, Ridge(330, 110, 160, 3, 1.4f), Color3(0.06f, 0.05f, 0.09f));
    // The crag and the keep upon it.
    FillPolygon(c, {{200, 440}, {230, 330}, {270, 300}, {380, 298}, {420, 330}, {450, 440}},
                Color3(0.05f, 0.04f, 0.06f));
    Glow(c, 325, 330, 90, Color3(1.0f, 0.4f, 0.1f, 0.18f));
    Keep(c, 325, 302, 0.75f, Color3(0.04f, 0.035f, 0.05f), Color3(1.0f, 0.7f, 0.3f));
    // The sea of fire below.
    FillPolygon(c, {{0, 400}, {W, 395}, {W, 440}, {0, 440}}, [](float x, float y) {
        const float n = 0.5f + 0.5f * Noise(x, y * 3.0f, 40.0f, 4, 5);
        return Mix(Color3(0.6f, 0.1f, 0.0f), Color3(1.0f, 0.75f, 0.2f), n);
    });
    Glow(c, 320, 420, 140, Color3(1.0f, 0.35f, 0.05f, 0.3f));
}

void ArrivalScene(Canvas& c) {
    Backdrop(c, Color3(0.35f, 0.18f, 0.35f), Color3(0.95f, 0.55f, 0.3f), 2);
    Glow(c, 120, 300, 120, Color3(1.0f, 0.8f, 0.5f, 0.5f));
    FillPolygon(c, Ridge(300, 120, 140, 7), Color3(0.35f, 0.2f, 0.3f));
    Keep(c, 470, 205, 0.55f, Color3(0.16f, 0.1f, 0.16f), Color3(1.0f, 0.75f, 0.35f));
    FillPolygon(c, {{380, 205}, {560, 205}, {600, 260}, {350, 270}}, Color3(0.16f, 0.1f, 0.16f));
    FillPolygon(c, Ridge(360, 70, 90, 8), Color3(0.22f, 0.12f, 0.16f));
    // The winding road up to the gate.
    const std::vector<Point> road = {{60, 440}, {200, 400}, {330, 380}, {300, 330}, {400, 300}, {460, 270}, {470, 210}};
    StrokePath(c, road, 16, Color3(0.55f, 0.38f, 0.3f));
    StrokePath(c, road, 8, Color3(0.65f, 0.47f, 0.35f));
    FillPolygon(c, Ridge(440, 60, 60, 9), Color3(0.1f, 0.06f, 0.08f));
    Pose walking;
    walking.stride = 0.6f;
    walking.staffAngle = 0.15f;
    Figure(c, 185, 410, 120, Color3(0.07f, 0.05f, 0.07f), walking);
}

void CaptureScene(Canvas& c) {
    Backdrop(c, Color3(0.06f, 0.05f, 0.1f), Color3(0.12f, 0.08f, 0.08f), 3);
    StoneWall(c, 0, 0, W, 400, 64, Color3(0.32f, 0.28f, 0.3f), 3, [](float x, float y) {
        return 0.35f + 0.9f * std::exp(-std::pow((x - 320) / 260.0f, 2.0f) - std::pow((y - 150) / 300.0f, 2.0f));
    });
    // The gate's arch, dark within, its portcullis half raised.
    FillPolygon(c, {{210, 400}, {210, 190}, {320, 110}, {430, 190}, {430, 400}}, [](float, float y) {
        // The courtyard beyond, lit by its fires.
        return Mix(Color3(0.08f, 0.04f, 0.03f), Color3(0.75f, 0.38f, 0.14f), SmoothStep(150.0f, 400.0f, y));
    });
    for (float x = 225; x < 430; x += 24) {
        Stroke(c, {x, 150}, {x, 230}, 5, Color3(0.25f, 0.22f, 0.2f));
    }
    Stroke(c, {212, 230}, {428, 230}, 6, Color3(0.25f, 0.22f, 0.2f));
    FillPolygon(c, {{0, 400}, {W, 400}, {W, 440}, {0, 440}}, Color3(0.14f, 0.11f, 0.1f));
    Torch(c, 170, 200);
    Torch(c, 470, 200);
    // Two wardens with spears hold the traveller between them; the staff falls.
    Pose warden;
    warden.staff = false;
    warden.facing = 1.0f;
    Figure(c, 235, 420, 170, Color3(0.05f, 0.04f, 0.05f), warden);
    Stroke(c, {290, 430}, {250, 230}, 6, Color3(0.1f, 0.08f, 0.08f));
    FillPolygon(c, {{245, 232}, {240, 205}, {256, 228}}, Color3(0.6f, 0.6f, 0.65f));
    warden.facing = -1.0f;
    Figure(c, 405, 420, 175, Color3(0.05f, 0.04f, 0.05f), warden);
    Stroke(c, {350, 430}, {392, 226}, 6, Color3(0.1f, 0.08f, 0.08f));
    FillPolygon(c, {{388, 228}, {398, 200}, {398, 230}}, Color3(0.6f, 0.6f, 0.65f));
    Pose caught;
    caught.staff = false;
    caught.hood = false;
    caught.lean = -0.25f;
    Figure(c, 320, 420, 140, Color3(0.12f, 0.09f, 0.1f), caught);
    // The staff, knocked from the hand.
    Stroke(c, {360, 400}, {450, 330}, 5, Color3(0.55f, 0.5f, 0.45f));
    Glow(c, 452, 327, 14, Color3(0.6f, 0.9f, 1.0f, 0.6f));
}

void CellScene(Canvas& c) {
    Backdrop(c, Color3(0.04f, 0.04f, 0.06f), Color3(0.05f, 0.05f, 0.06f), 4);
    const auto light = [](float x, float y) {
        return 0.25f + 0.8f * std::exp(-std::pow((x - 430) / 200.0f, 2.0f) - std::pow((y - 120) / 200.0f, 2.0f));
    };
    StoneWall(c, 0, 0, W, 330, 56, Color3(0.35f, 0.33f, 0.32f), 4, light);
    // The floor in perspective.
    FillPolygon(c, {{0, 330}, {W, 330}, {W, 440}, {0, 440}}, [](float x, float y) {
        const float n = 1.0f + 0.15f * Noise(x, y * 2.5f, 30.0f, 3, 41);
        return Scaled(Color3(0.18f, 0.16f, 0.15f), n * (0.6f + 0.4f * (y - 330) / 110.0f));
    });
    // The barred window high up, and its light on the floor.
    Rect(c, 390, 60, 470, 130, Color3(0.55f, 0.65f, 0.8f));
    Glow(c, 430, 95, 60, Color3(0.6f, 0.7f, 0.9f, 0.35f));
    FillPolygon(c, {{390, 130}, {470, 130}, {560, 420}, {400, 420}}, Color3(0.7f, 0.8f, 1.0f, 0.08f));
    for (float x = 400; x < 470; x += 17) {
        Stroke(c, {x, 60}, {x, 130}, 5, Color3(0.08f, 0.07f, 0.07f));
        Stroke(c, {x + 10 + (x - 400) * 1.2f, 380}, {x + 20 + (x - 400) * 1.5f, 420}, 6, Color3(0, 0, 0, 0.35f));
    }
    // The door of bars on the left.
    Rect(c, 40, 120, 200, 330, Color3(0.02f, 0.02f, 0.03f));
    for (float x = 52; x < 200; x += 22) {
        Stroke(c, {x, 120}, {x, 330}, 6, Color3(0.3f, 0.28f, 0.26f));
    }
    Stroke(c, {40, 180}, {200, 180}, 6, Color3(0.3f, 0.28f, 0.26f));
    // The prisoner, slumped against the wall, the staff beside.
    FillEllipse(c, 320, 392, 75, 18, Color3(0, 0, 0, 0.4f));
    FillPolygon(c, {{270, 395}, {280, 330}, {300, 300}, {330, 300}, {350, 340}, {400, 360}, {410, 395}},
                Color3(0.1f, 0.08f, 0.08f));
    FillEllipse(c, 312, 288, 17, 19, Color3(0.1f, 0.08f, 0.08f));
    Stroke(c, {230, 400}, {300, 250}, 5, Color3(0.45f, 0.42f, 0.38f));
    Stroke(c, {293, 252}, {310, 260}, 4, Color3(0.45f, 0.42f, 0.38f));
    Glow(c, 298, 245, 12, Color3(0.6f, 0.9f, 1.0f, 0.5f));
}

void BreakoutScene(Canvas& c) {
    Backdrop(c, Color3(0.04f, 0.04f, 0.06f), Color3(0.05f, 0.05f, 0.06f), 5);
    StoneWall(c, 0, 0, W, 350, 56, Color3(0.35f, 0.33f, 0.32f), 5, [](float x, float y) {
        return 0.3f + 0.8f * std::exp(-std::pow((x - 420) / 220.0f, 2.0f) - std::pow((y - 200) / 180.0f, 2.0f));
    });
    FillPolygon(c, {{0, 350}, {W, 350}, {W, 440}, {0, 440}}, Color3(0.14f, 0.12f, 0.11f));
    // The wall bursts: a dark gap with light beyond, cracks and flying stones.
    FillPolygon(c, {{380, 350}, {372, 250}, {400, 170}, {455, 140}, {500, 180}, {520, 260}, {515, 350}},
                Color3(0.9f, 0.45f, 0.12f));
    Glow(c, 450, 260, 90, Color3(1.0f, 0.55f, 0.2f, 0.45f));
    const std::vector<std::vector<Point>> cracks = {
        {{400, 170}, {360, 120}, {340, 60}},
        {{455, 140}, {470, 80}, {500, 20}},
        {{500, 180}, {560, 150}, {620, 160}},
        {{372, 250}, {320, 240}, {290, 200}},
    };
    for (const auto& crack : cracks) {
        StrokePath(c, crack, 3, Color3(0.05f, 0.04f, 0.04f));
    }
    for (int i = 0; i < 14; ++i) {
        const float x = 300 + 260 * Random(i, 51);
        const float y = 60 + 260 * Random(i, 52);
        const float r = 6 + 12 * Random(i, 53);
        FillPolygon(c, EllipseOutline(x, y, r, r * 0.7f, Random(i, 54) * 3.0f, 5), Color3(0.3f, 0.28f, 0.27f));
    }
    // The prisoner strikes the note; its rings reach the wall.
    Pose striking;
    striking.staffAngle = 0.9f;
    striking.stride = 0.7f;
    striking.lean = 0.15f;
    Figure(c, 150, 420, 170, Color3(0.07f, 0.06f, 0.07f), striking, Color3(0.7f, 1.0f, 1.0f, 1.0f));
    SoundRings(c, 262, 245, 30, 24, 6, -0.8f, 0.8f, 0.0f, 0.14f, 0.85f);
}

void LavaHallScene(Canvas& c) {
    Backdrop(c, Color3(0.1f, 0.03f, 0.02f), Color3(0.45f, 0.12f, 0.03f), 6);
    // The hall's far wall and columns, lit from below.
    StoneWall(c, 0, 0, W, 230, 70, Color3(0.38f, 0.2f, 0.14f), 6,
              [](float, float y) { return 0.25f + 0.9f * std::clamp(y / 230.0f, 0.0f, 1.0f); });
    for (float x = 40; x < W; x += 140) {
        FillPolygon(c, {{x - 22, 0}, {x + 22, 0}, {x + 26, 250}, {x - 26, 250}}, [x](float px, float py) {
            const float side = 0.5f + 0.5f * std::sin((px - x) / 26.0f * 1.4f);
            return Scaled(Color3(0.4f, 0.2f, 0.13f), (0.3f + 0.7f * py / 250.0f) * (0.6f + 0.5f * side));
        });
    }
    // The lava river and the stepping stones across it.
    FillPolygon(c, {{0, 230}, {W, 230}, {W, 440}, {0, 440}}, [](float x, float y) {
        const float depth = (y - 230) / 210.0f;
        const float n = 0.5f + 0.5f * Noise(x / (0.6f + depth), y * 2.2f, 32.0f, 5, 61);
        const float crust = SmoothStep(0.55f, 0.75f, n);
        Rgba hot =
            Mix(Color3(1.0f, 0.45f, 0.05f), Color3(1.0f, 0.9f, 0.45f), SmoothStep(0.2f, 0.0f, std::fabs(n - 0.35f)));
        return Mix(hot, Color3(0.22f, 0.06f, 0.03f), crust);
    });
    Glow(c, 320, 260, 200, Color3(1.0f, 0.5f, 0.1f, 0.25f));
    const Point stones[] = {{90, 410}, {200, 360}, {300, 315}, {385, 280}, {455, 255}, {515, 240}};
    for (size_t i = 0; i < std::size(stones); ++i) {
        const float s = 1.0f - 0.13f * static_cast<float>(i);
        FillEllipse(c, stones[i].x, stones[i].y + 8 * s, 50 * s, 14 * s, Color3(0.25f, 0.05f, 0.0f, 0.6f));
        FillEllipse(c, stones[i].x, stones[i].y, 46 * s, 13 * s, Color3(0.2f, 0.15f, 0.13f));
        FillEllipse(c, stones[i].x, stones[i].y - 3 * s, 40 * s, 9 * s, Color3(0.32f, 0.25f, 0.22f));
    }
    Pose leaping;
    leaping.stride = 1.0f;
    leaping.lean = 0.25f;
    leaping.staffAngle = 0.5f;
    Figure(c, 205, 352, 95, Color3(0.06f, 0.03f, 0.03f), leaping);
    for (int i = 0; i < 40; ++i) {
        const float x = W * Random(i, 62);
        const float y = 230 - 200 * Random(i, 63);
        FillEllipse(c, x, y, 1.5f, 1.5f, Color3(1.0f, 0.7f, 0.3f, 0.8f));
    }
}

void SpikyWallScene(Canvas& c) {
    Backdrop(c, Color3(0.05f, 0.05f, 0.07f), Color3(0.1f, 0.09f, 0.09f), 7);
    // The corridor seen from the side: its back wall, ceiling and floor, and at its far end the
    // way on, lit.
    StoneWall(c, 0, 60, W, 370, 60, Color3(0.3f, 0.29f, 0.3f), 7,
              [](float x, float) { return 0.35f + 0.6f * SmoothStep(100.0f, 640.0f, x); });
    Rect(c, 560, 150, 640, 370, Color3(0.75f, 0.85f, 1.0f));
    Glow(c, 600, 260, 80, Color3(0.7f, 0.8f, 1.0f, 0.35f));
    const auto rock = [](float x, float y) {
        return Scaled(Color3(0.22f, 0.2f, 0.2f), 0.8f + 0.25f * Noise(x, y, 16.0f, 3, 72));
    };
    FillPolygon(c, {{0, 0}, {W, 0}, {W, 60}, {0, 60}}, rock);
    FillPolygon(c, {{0, 370}, {W, 370}, {W, 440}, {0, 440}}, rock);
    // The spiked wall filling the corridor from the left, grinding towards the light.
    FillPolygon(c, {{0, 60}, {150, 60}, {150, 370}, {0, 370}}, [](float x, float y) {
        const float plank = std::fmod(y - 60.0f, 52.0f) < 3.0f ? 0.5f : 1.0f;
        return Scaled(Color3(0.33f, 0.22f, 0.14f), plank * (0.7f + 0.2f * Noise(x * 0.3f, y * 3.0f, 12.0f, 3, 73)));
    });
    for (float y = 78; y < 370; y += 32) {
        FillPolygon(c, {{150, y - 10}, {150, y + 10}, {225, y}}, Color3(0.7f, 0.68f, 0.65f));
        FillPolygon(c, {{150, y}, {150, y + 10}, {225, y}}, Color3(0.45f, 0.43f, 0.42f));
    }
    // Dust and scrape marks where it grinds along the floor and ceiling.
    for (int i = 0; i < 6; ++i) {
        Glow(c, 160 + 12 * i, 368, 14, Color3(0.55f, 0.5f, 0.45f, 0.25f));
        Glow(c, 160 + 12 * i, 62, 12, Color3(0.55f, 0.5f, 0.45f, 0.2f));
    }
    for (int i = 0; i < 3; ++i) {
        Stroke(c, {20, 120.0f + 90 * i}, {110, 120.0f + 90 * i}, 3, Color3(0.9f, 0.9f, 0.9f, 0.25f));
    }
    // The player runs for the light.
    Pose running;
    running.stride = 1.0f;
    running.lean = 0.3f;
    running.staffAngle = 0.8f;
    Figure(c, 390, 368, 150, Color3(0.05f, 0.04f, 0.05f), running);
    for (int i = 0; i < 4; ++i) {
        Stroke(c, {250.0f, 240.0f + 22 * i}, {320.0f, 240.0f + 22 * i}, 3, Color3(0.9f, 0.9f, 0.9f, 0.3f));
    }
}

void BouldersScene(Canvas& c) {
    Backdrop(c, Color3(0.08f, 0.07f, 0.08f), Color3(0.2f, 0.17f, 0.14f), 8);
    // A long hall sloping down from the right.
    FillPolygon(c, {{0, 0}, {W, 0}, {W, 160}, {0, 300}}, [](float x, float y) {
        return Scaled(Color3(0.32f, 0.28f, 0.25f), 0.5f + 0.25f * Noise(x, y, 20.0f, 4, 81) + 0.002f * y);
    });
    FillPolygon(c, {{0, 300}, {W, 160}, {W, 440}, {0, 440}}, [](float x, float y) {
        const float n = 0.7f + 0.2f * Noise(x, y * 2.0f, 25.0f, 4, 82);
        return Scaled(Color3(0.42f, 0.36f, 0.3f), n);
    });
    for (float x = 20; x < W; x += 90) {
        Stroke(c, {x, 300 - x * 0.22f}, {x + 40, 440}, 2, Color3(0, 0, 0, 0.25f));
    }
    // Three boulders tumbling down the slope, with their shadows and dust.
    const struct { float x, y, r; } boulders[] = {{560, 160, 46}, {440, 220, 62}, {250, 285, 80}};
    for (size_t i = 0; i < std::size(boulders); ++i) {
        const auto& b = boulders[i];
        FillEllipse(c, b.x - 10, b.y + b.r * 0.95f, b.r * 1.1f, b.r * 0.22f, Color3(0, 0, 0, 0.45f));
        for (int d = 0; d < 6; ++d) {
            Glow(c, b.x + b.r * (0.6f + 0.2f * d), b.y + b.r * (0.6f - 0.1f * d), b.r * 0.35f,
                 Color3(0.6f, 0.52f, 0.42f, 0.18f));
        }
        LitSphere(c, b.x, b.y, b.r, Color3(0.55f, 0.5f, 0.46f), -0.5f, -0.6f, 0.35f, static_cast<int>(i) + 83);
    }
    Pose fleeing;
    fleeing.stride = 1.0f;
    fleeing.lean = 0.3f;
    fleeing.facing = -1.0f;
    fleeing.staffAngle = 0.6f;
    Figure(c, 95, 372, 95, Color3(0.06f, 0.05f, 0.05f), fleeing);
}

// A Banshee: a pale shape that thins out towards its trailing end, with hollow glowing eyes.
void Banshee(Canvas& c, float x, float y, float s, float hue, float facing) {
    const std::vector<Point> body = {
        {x - 30 * s * facing, y - 40 * s}, {x + 10 * s * facing, y - 55 * s}, {x + 35 * s * facing, y - 25 * s},
        {x + 30 * s * facing, y + 20 * s}, {x - 10 * s * facing, y + 45 * s}, {x - 60 * s * facing, y + 90 * s},
        {x - 45 * s * facing, y + 40 * s}, {x - 80 * s * facing, y + 60 * s}, {x - 40 * s * facing, y + 5 * s},
    };
    Glow(c, x, y, 60 * s, WithAlpha(Mix(Hue(hue), Color3(1, 1, 1), 0.6f), 0.25f));
    FillPolygon(c, body, [=](float, float py) {
        const float fade = std::clamp(1.0f - (py - y) / (100 * s), 0.1f, 1.0f);
        return WithAlpha(Mix(Color3(0.85f, 0.9f, 1.0f), Hue(hue), 0.25f), 0.75f * fade);
    });
    FillEllipse(c, x + 2 * s * facing, y - 28 * s, 5 * s, 7 * s, Color3(0.05f, 0.05f, 0.1f));
    FillEllipse(c, x + 18 * s * facing, y - 26 * s, 5 * s, 7 * s, Color3(0.05f, 0.05f, 0.1f));
    FillEllipse(c, x + 10 * s * facing, y - 10 * s, 6 * s, 9 * s, Color3(0.05f, 0.05f, 0.1f));
    Glow(c, x + 2 * s * facing, y - 28 * s, 4 * s, WithAlpha(Hue(hue), 0.9f));
    Glow(c, x + 18 * s * facing, y - 26 * s, 4 * s, WithAlpha(Hue(hue), 0.9f));
}

void CaveWalls(Canvas& c, int seed) {
    Backdrop(c, Color3(0.02f, 0.03f, 0.08f), Color3(0.03f, 0.06f, 0.12f), seed);
    // Stalactites from the roof and a rocky floor.
    std::vector<Point> roof = {{0, 0}};
    for (int i = 0; i <= 20; ++i) {
        const float x = W * static_cast<float>(i) / 20.0f;
        roof.push_back({x - 16, 40 + 30 * Random(i, seed)});
        roof.push_back({x, 60 + 120 * Random(i, seed + 1)});
        roof.push_back({x + 16, 40 + 30 * Random(i, seed + 2)});
    }
    roof.push_back({W, 0});
    FillPolygon(c, roof, [seed](float x, float y) {
        return Scaled(Color3(0.1f, 0.14f, 0.22f), 0.7f + 0.3f * Noise(x, y, 18.0f, 3, seed));
    });
    FillPolygon(c, Ridge(440, 90, 70, seed + 3), [seed](float x, float y) {
        return Scaled(Color3(0.09f, 0.12f, 0.2f), 0.7f + 0.3f * Noise(x, y, 18.0f, 3, seed + 4));
    });
}

void BansheeCavesScene(Canvas& c) {
    CaveWalls(c, 9);
    Banshee(c, 420, 170, 1.3f, 0.55f, -1.0f);
    Banshee(c, 540, 120, 0.8f, 0.7f, -1.0f);
    Banshee(c, 250, 110, 0.7f, 0.45f, 1.0f);
    // The wail: rings leaving the nearest Banshee.
    SoundRings(c, 395, 150, 25, 18, 5, 2.3f, 3.9f, 0.55f, 0.0f, 0.6f);
    Glow(c, 140, 330, 80, Color3(0.4f, 0.7f, 0.9f, 0.3f));
    Pose wary;
    wary.staffAngle = 0.3f;
    Figure(c, 130, 405, 120, Color3(0.02f, 0.03f, 0.05f), wary);
}

void ResonanceScene(Canvas& c) {
    CaveWalls(c, 10);
    // The staff answers in the Banshee's own pitch: a beam of the same colour, and the Banshee
    // coming apart where it strikes.
    Pose casting;
    casting.staffAngle = 1.2f;
    casting.lean = 0.1f;
    casting.stride = 0.5f;
    Glow(c, 150, 320, 90, Color3(0.3f, 0.8f, 0.4f, 0.25f));
    Figure(c, 120, 410, 150, Color3(0.02f, 0.03f, 0.05f), casting, Color3(0.4f, 1.0f, 0.5f, 1.0f));
    const float beamHue = 0.33f;
    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i) / 11.0f;
        SoundRings(c, 240 + 230 * t, 250 - 80 * t, 8 + 4 * t, 6, 2, 0.0f, 6.2832f, beamHue, 0.0f, 0.5f);
    }
    Glow(c, 470, 170, 70, WithAlpha(Hue(beamHue), 0.5f));
    Banshee(c, 480, 170, 1.1f, beamHue, -1.0f);
    for (int i = 0; i < 24; ++i) {
        const float a = 6.2832f * Random(i, 101);
        const float d = 40 + 90 * Random(i, 102);
        const float x = 480 + std::cos(a) * d;
        const float y = 170 + std::sin(a) * d * 0.8f;
        FillPolygon(c, EllipseOutline(x, y, 5, 2.5f, a, 6), WithAlpha(Mix(Hue(beamHue), Color3(1, 1, 1), 0.5f), 0.8f));
    }
    // The spectrum of pitches along the bottom: red at 0 to magenta at 1.
    for (int i = 0; i < 5; ++i) {
        FillEllipse(c, 420 + 42 * i, 405, 13, 13, Hue(static_cast<float>(i) * 0.2f * 5.0f / 6.0f));
    }
}

void BossScene(Canvas& c) {
    Backdrop(c, Color3(0.08f, 0.02f, 0.03f), Color3(0.25f, 0.05f, 0.04f), 11);
    // The arena's pillars.
    for (float x = 30; x < W; x += 115) {
        FillPolygon(c, {{x - 20, 0}, {x + 20, 0}, {x + 24, 360}, {x - 24, 360}}, [x](float px, float py) {
            const float side = 0.5f + 0.5f * std::sin((px - x) / 24.0f * 1.4f);
            return Scaled(Color3(0.3f, 0.12f, 0.1f), (0.4f + 0.6f * py / 360.0f) * (0.5f + 0.5f * side));
        });
    }
    FillPolygon(c, {{0, 360}, {W, 360}, {W, 440}, {0, 440}}, Color3(0.18f, 0.07f, 0.06f));
    Glow(c, 330, 180, 170, Color3(1.0f, 0.25f, 0.1f, 0.25f));
    // The Boss: a huge horned warden in armour, its arms raised.
    const Rgba armour = Color3(0.07f, 0.03f, 0.04f);
    FillPolygon(c, {{250, 380}, {270, 250}, {235, 170}, {270, 120}, {390, 120}, {425, 170}, {390, 250}, {410, 380}},
                armour);
    FillEllipse(c, 330, 100, 42, 46, armour);
    for (const float side : {-1.0f, 1.0f}) {
        // A horn sweeping out and up from each side of the helm to a point.
        std::vector<Point> horn;
        for (int i = 0; i <= 12; ++i) {
            const float t = static_cast<float>(i) / 12.0f;
            horn.push_back({330 + side * (30 + 70 * t), 95 - 40 * t - 35 * t * t + 14 * (1 - t)});
        }
        for (int i = 12; i >= 0; --i) {
            const float t = static_cast<float>(i) / 12.0f;
            horn.push_back({330 + side * (30 + 70 * t + 4 * t), 95 - 40 * t - 35 * t * t - 14 * (1 - t)});
        }
        FillPolygon(c, horn, armour);
    }
    Stroke(c, {260, 140}, {180, 60}, 34, armour);
    Stroke(c, {400, 140}, {480, 60}, 34, armour);
    FillEllipse(c, 178, 58, 24, 24, armour);
    FillEllipse(c, 482, 58, 24, 24, armour);
    for (const float ex : {314.0f, 346.0f}) {
        FillEllipse(c, ex, 98, 7, 4, Color3(1.0f, 0.2f, 0.05f));
        Glow(c, ex, 98, 10, Color3(1.0f, 0.3f, 0.1f, 0.8f));
    }
    // Glowing seams in the armour.
    StrokePath(c, {{280, 160}, {330, 200}, {380, 160}}, 3, Color3(1.0f, 0.35f, 0.1f, 0.8f));
    StrokePath(c, {{300, 260}, {330, 240}, {360, 260}}, 3, Color3(1.0f, 0.35f, 0.1f, 0.8f));
    // The player, small before it, where the floor meets the pillars: the foreground is where
    // the loading screen's prompt passes.
    Pose facing;
    facing.staffAngle = 0.5f;
    Figure(c, 160, 356, 86, Color3(0.02f, 0.01f, 0.01f), facing);
}

void EscapeScene(Canvas& c) {
    // A deep night sky paling to dawn only low down, where the credits are not written.
    c.Fill([](float x, float y) {
        Rgba p = Mix(Color3(0.02f, 0.02f, 0.07f), Color3(0.08f, 0.06f, 0.2f), SmoothStep(0.0f, 0.7f, y));
        p = Mix(p, Color3(0.95f, 0.55f, 0.3f), SmoothStep(0.62f, 0.9f, y) * 0.8f);
        const float n = 0.02f * Noise(x * W, y * PICTURE_BOTTOM, 90.0f, 3, 12);
        return Rgba{p.r + n, p.g + n, p.b + n, 1};
    });
    Stars(c, 160, 230, 121);
    Glow(c, 470, 400, 120, Color3(1.0f, 0.75f, 0.4f, 0.45f));
    FillPolygon(c, Ridge(390, 80, 120, 12), Color3(0.18f, 0.1f, 0.16f));
    FillPolygon(c, Ridge(420, 40, 60, 13), Color3(0.1f, 0.06f, 0.1f));
    // The open gate in the foreground, framing the way out, and the player walking through.
    const Rgba stone = Color3(0.05f, 0.04f, 0.05f);
    FillPolygon(c, {{0, 0}, {150, 0}, {150, 440}, {0, 440}}, stone);
    FillPolygon(c, {{490, 0}, {W, 0}, {W, 440}, {490, 440}}, stone);
    std::vector<Point> arch = {{150, 0}, {490, 0}, {490, 120}};
    for (const Point& p : Arc(320, 120, 170, 0.0f, -PI_F, 24)) {
        arch.push_back(p);
    }
    arch.push_back({150, 120});
    FillPolygon(c, arch, stone);
    FillPolygon(c, {{150, 440}, {490, 440}, {420, 400}, {220, 400}}, Color3(0.08f, 0.06f, 0.07f));
    Pose walking;
    walking.stride = 0.5f;
    walking.staffAngle = 0.2f;
    walking.hood = false;
    Figure(c, 350, 425, 110, Color3(0.03f, 0.02f, 0.03f), walking);
}

void AwakeningScene(Canvas& c) {
    // The cell again, seen from where the player lies: the bars of the door, the staff in hand,
    // ringing.
    Backdrop(c, Color3(0.03f, 0.03f, 0.05f), Color3(0.06f, 0.06f, 0.07f), 13);
    StoneWall(c, 0, 0, W, 300, 60, Color3(0.33f, 0.32f, 0.32f), 13, [](float x, float y) {
        return 0.25f + 0.75f * std::exp(-std::pow((x - 320) / 240.0f, 2.0f) - std::pow((y - 180) / 220.0f, 2.0f));
    });
    FillPolygon(c, {{0, 300}, {W, 300}, {W, 440}, {0, 440}}, Color3(0.15f, 0.14f, 0.13f));
    Rect(c, 170, 40, 470, 300, Color3(0.03f, 0.03f, 0.04f));
    Glow(c, 320, 170, 90, Color3(1.0f, 0.6f, 0.25f, 0.25f));
    Torch(c, 320, 150);
    for (float x = 185; x < 470; x += 30) {
        Stroke(c, {x, 40}, {x, 300}, 8, Color3(0.28f, 0.26f, 0.24f));
    }
    Stroke(c, {170, 110}, {470, 110}, 8, Color3(0.28f, 0.26f, 0.24f));
    // The player's hand gripping the staff, close up, the staff's fork ringing.
    const Rgba skin = Color3(0.45f, 0.33f, 0.27f);
    const Rgba metal = Color3(0.6f, 0.58f, 0.55f);
    Stroke(c, {560, 440}, {440, 140}, 12, metal);
    Stroke(c, {415, 150}, {465, 130}, 10, metal);
    Stroke(c, {415, 150}, {390, 90}, 9, metal);
    Stroke(c, {465, 130}, {440, 70}, 9, metal);
    Stroke(c, {640, 440}, {535, 345}, 64, Color3(0.12f, 0.1f, 0.12f));
    FillPolygon(c, EllipseOutline(505, 318, 32, 24, -1.2f), skin);
    for (int finger = 0; finger < 4; ++finger) {
        const float y = 300.0f + 11.0f * static_cast<float>(finger);
        Stroke(c, {488, y}, {474 + 4.0f * static_cast<float>(finger), y + 8}, 10, Scaled(skin, 0.9f));
    }
    Glow(c, 420, 100, 30, Color3(0.6f, 0.95f, 1.0f, 0.8f));
    SoundRings(c, 420, 100, 35, 20, 4, -PI_F, 0.0f, 0.5f, 0.05f, 0.5f);
}

// The band across the top and the panel's frame.
void CaptionBandAndFrame(Canvas& c) {
    FillPolygon(c, {{0, 0}, {W, 0}, {W, CAPTION_BAND}, {0, CAPTION_BAND}}, [](float, float y) {
        return Mix(Color3(0.03f, 0.02f, 0.02f), Color3(0.09f, 0.07f, 0.05f), y / CAPTION_BAND);
    });
    const Rgba gold = Color3(0.78f, 0.62f, 0.35f);
    Rect(c, 0, CAPTION_BAND - 2, W, CAPTION_BAND, gold);
    // The frame: a dark edge and a thin gold line inside it.
    Rect(c, 0, 0, W, 5, Color3(0.03f, 0.02f, 0.02f));
    Rect(c, 0, PANEL_HEIGHT - 5, W, PANEL_HEIGHT, Color3(0.03f, 0.02f, 0.02f));
    Rect(c, 0, 0, 5, PANEL_HEIGHT, Color3(0.03f, 0.02f, 0.02f));
    Rect(c, W - 5, 0, W, PANEL_HEIGHT, Color3(0.03f, 0.02f, 0.02f));
    Rect(c, 5, 5, W - 5, 7, gold);
    Rect(c, 5, PANEL_HEIGHT - 7, W - 5, PANEL_HEIGHT - 5, gold);
    Rect(c, 5, 5, 7, PANEL_HEIGHT - 5, gold);
    Rect(c, W - 7, 5, W - 5, PANEL_HEIGHT - 5, gold);
}

// A line lettered on a panel, centred on x, in the panel's pixels, over its shadow.
struct PanelLine {
    std::string text;
    float x;
    float baseline;
    float height;
    Rgba color;
    float shadowOffset;  // down and to the right
    Rgba shadow;
};

// The caption: one line in the middle of the band.
constexpr float CAPTION_HEIGHT = 24.0f;
constexpr float CAPTION_BASELINE = 45.0f;
// The title over the first scene's sky.
const char* const TITLE = "QUELMARVIK";
constexpr float TITLE_HEIGHT = 70.0f;
constexpr float TITLE_BASELINE = CAPTION_BAND + 105.0f;

struct Panel {
    void (*scene)(Canvas&);
    const char* caption;
    bool titled;
};

const Panel PANELS[INTRO_SLIDE_COUNT] = {
    {TitleScene, "Quelmarvik, the keep of singing stone, above a sea of fire.", true},
    {ArrivalScene, "You came to hear its stones sing, a tuning staff in your hand.", false},
    {CaptureScene, "But its wardens feared your staff, and seized you at the gate.", false},
    {CellScene, "You woke in a cell deep below the keep, your staff beside you.", false},
    {BreakoutScene, "Strike the right note and the stone gives way. Find an escape!", false},
    {LavaHallScene, "First the lava hall: keep to the stones, or the fire takes you.", false},
    {SpikyWallScene, "Then the spiky wall grinds after you. Do not stop running.", false},
    {BouldersScene, "In the boulder hall the stones roll down without end.", false},
    {BansheeCavesScene, "Below lie the Banshee caves. Each Banshee wails in its own pitch.", false},
    {ResonanceScene, "Answer a Banshee in its own pitch, and its cry turns on it.", false},
    {BossScene, "At the last gate waits the Boss, the warden of Quelmarvik.", false},
    {EscapeScene, "Strike it in tune as it attacks, and the open sky is yours.", false},
    {AwakeningScene, "Now wake, prisoner. Find an escape!", false},
};

std::vector<PanelLine> LinesOf(const Panel& panel) {
    std::vector<PanelLine> lines = {{panel.caption, W / 2, CAPTION_BASELINE, CAPTION_HEIGHT, Color3(0.96f, 0.9f, 0.76f),
                                     1.5f, Color3(0, 0, 0, 0.8f)}};
    if (panel.titled) {
        lines.push_back(
            {TITLE, W / 2, TITLE_BASELINE, TITLE_HEIGHT, Color3(0.98f, 0.86f, 0.55f), 3.0f, Color3(0, 0, 0, 0.6f)});
    }
    return lines;
}

void Letter(Canvas& c, const Lettering& letters, const PanelLine& line) {
    letters.DrawCentred(c, line.text, line.x + line.shadowOffset, line.baseline + line.shadowOffset, line.height,
                        line.shadow);
    letters.DrawCentred(c, line.text, line.x, line.baseline, line.height, line.color);
}

TextBox BoxOf(const Lettering& letters, const PanelLine& line) {
    const float left = line.x - letters.Width(line.text, line.height) / 2.0f;
    const TextBox box = letters.Box(line.text, left, line.baseline, line.height);
    const TextBox shadow =
        letters.Box(line.text, left + line.shadowOffset, line.baseline + line.shadowOffset, line.height);
    return {std::min(box.left, shadow.left), std::min(box.top, shadow.top), std::max(box.right, shadow.right),
            std::max(box.bottom, shadow.bottom)};
}

}  // namespace

std::string IntroCaptionFont() {
    return CAPTION_FONT_FILE;
}

std::vector<TextBox> IntroSlideLettering(int number, const std::string& captionFont) {
    std::vector<TextBox> boxes;
    if (number < 1 || number > INTRO_SLIDE_COUNT) {
        return boxes;
    }
    const Lettering letters(captionFont);
    for (const PanelLine& line : LinesOf(PANELS[number - 1])) {
        boxes.push_back(BoxOf(letters, line));
    }
    return boxes;
}

bool WriteIntroSlides(const std::filesystem::path& root, const std::string& captionFont) {
    const Lettering letters(captionFont);
    for (int number = 1; number <= INTRO_SLIDE_COUNT; ++number) {
        const Panel& panel = PANELS[number - 1];
        Canvas scene(PANEL_WIDTH, SCENE_HEIGHT);
        panel.scene(scene);
        Canvas canvas(PANEL_WIDTH, PANEL_HEIGHT);
        canvas.Paste(scene, 0, CAPTION_BAND);
        CaptionBandAndFrame(canvas);
        for (const PanelLine& line : LinesOf(panel)) {
            Letter(canvas, letters, line);
        }
        const std::filesystem::path file = root / "Intro" / ("Intro Screen " + std::to_string(number) + ".png");
        if (!canvas.Save(file)) {
            return false;
        }
    }
    return true;
}

}  // namespace texgen
