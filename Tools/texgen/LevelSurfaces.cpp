// The surfaces the shipped levels name. Each is a height field and a coloring of it. Both
// tile: every noise below repeats over the unit square, so a wall repeats its picture without a
// seam. The normal map is the height field's slope, with x along the picture's columns, y along
// its rows (downwards) and z out of the surface, stored as 0.5 + 0.5 n; its alpha is the height
// itself, which parallax mapping reads.

#include "LevelSurfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"

namespace texgen {

namespace {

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
    std::function<Rgba(float, float, float)> color;
};

// Layered rock: bands running across the wall, bent by noise, cut by dark cracks.
float RockWallHeight(float x, float y) {
    const float bend = Fractal(x, y, 4, 4, 11u);
    const float band = 0.5f + 0.5f * std::sin((y * 6.0f + bend * 1.5f) * 6.2831853f);
    const float crack = std::pow(Ridges(x, y, 3, 4, 12u), 10.0f);
    return std::clamp(0.55f * Fractal(x, y, 8, 5, 13u) + 0.3f * band - 0.45f * crack + 0.2f, 0.0f, 1.0f);
}

Rgba RockWallColor(float x, float y, float h) {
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

Rgba StoneFloorColor(float x, float y, float h) {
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

Rgba CaveCeilingColor(float x, float y, float h) {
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

Rgba BrickWallColor(float x, float y, float h) {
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

Rgba DarkRockColor(float x, float y, float h) {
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

Rgba LavaColor(float x, float y, float h) {
    const float heat = 1.0f - h;
    const float swirl = Fractal(x, y, 4, 4, 63u);
    const Rgba crust = Mix(Rgba{0.08f, 0.03f, 0.02f, 1}, Rgba{0.3f, 0.08f, 0.03f, 1}, swirl);
    const Rgba molten = Mix(Rgba{0.95f, 0.3f, 0.02f, 1}, Rgba{1.0f, 0.85f, 0.3f, 1}, SmoothStep(0.6f, 1.0f, heat));
    return Mix(crust, molten, SmoothStep(0.25f, 0.75f, heat));
}

const LevelSurface LEVEL_SURFACES[] = {
    {"TOVMIR/ROCKWALL", 512, 6.0f, RockWallHeight, RockWallColor},
    {"TOVMIR/STONEFLOOR", 512, 5.0f, StoneFloorHeight, StoneFloorColor},
    {"TOVMIR/CAVECEILING", 512, 6.0f, CaveCeilingHeight, CaveCeilingColor},
    {"TOVMIR/BRICKWALL", 256, 4.0f, BrickWallHeight, BrickWallColor},
    {"TOVMIR/DARKROCK", 256, 4.0f, DarkRockHeight, DarkRockColor},
    {"TOVMIR/LAVA", 256, 3.0f, LavaHeight, LavaColor},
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
        return surface.color(x, y, heightAt(px, py));
    });
    Canvas normals(n, n);
    normals.Fill([&](float x, float y) {
        const int px = std::min(n - 1, static_cast<int>(x * n));
        const int py = std::min(n - 1, static_cast<int>(y * n));
        const float dx = (heightAt(px + 1, py) - heightAt(px - 1, py)) * 0.5f * surface.bump;
        const float dy = (heightAt(px, py + 1) - heightAt(px, py - 1)) * 0.5f * surface.bump;
        const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        return Rgba{0.5f - 0.5f * dx / length, 0.5f - 0.5f * dy / length, 0.5f + 0.5f / length,
                    std::clamp(heightAt(px, py), 0.0f, 1.0f)};
    });
    return {std::move(picture), std::move(normals)};
}

}  // namespace

bool WriteLevelSurfaces(const std::filesystem::path& root) {
    for (const LevelSurface& surface : LEVEL_SURFACES) {
        const auto [picture, normals] = DrawLevelSurface(surface);
        const std::filesystem::path picturePath = root / (std::string(surface.file) + ".png");
        const std::filesystem::path normalPath = root / (std::string(surface.file) + "NM.png");
        if (!picture.Save(picturePath) || !normals.Save(normalPath)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", picturePath.string().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace texgen
