// The static models: sized to the physics shapes of the objects they stand for (a box of
// 40 x 40 x 40 level units is a model about 6.7 file units across; the game draws models at six
// times their file units), each painted with one picture.

#include <algorithm>
#include <cmath>

#include "ModelSkins.h"
#include "Models.h"

namespace modelgen {

namespace {

namespace cells = modelskins::props;

// Level units to file units.
constexpr float FILE_UNITS = 1.0f / DRAW_SCALE;
const Influences NONE;

// The game centres a model on the mean of its vertices; each prop is built round the middle of
// its object's box, so the mean is brought there.
// How near: a hundredth of the prop's size, or a tenth of a unit for small props.
constexpr float BALANCE_TOLERANCE = 0.1f;
constexpr float BALANCE_FRACTION = 0.01f;
constexpr int BALANCE_STEPS = 8;

XModel StaticModel(MeshBuilder& builder) {
    const auto [low, high] = builder.Bounds();
    builder.Balance({0, 0, 0}, std::max(BALANCE_TOLERANCE, BALANCE_FRACTION * Length(high - low)), BALANCE_STEPS);
    XModel model;
    model.root.name = "Prop";
    model.root.holdsMesh = true;
    model.mesh = builder.Finish();
    return model;
}

MeshBuilder Painted(const char* picture) {
    MeshBuilder b;
    b.AddMaterial(SkinMaterial(picture));
    return b;
}

// A floating block of cut stone with a rune on every side: 40 units a side.
XModel StoneCube() {
    MeshBuilder b = Painted("crate");
    const float half = 20.0f * FILE_UNITS;
    b.Box({0, 0, 0}, {half, half, half}, NONE, Cell(cells::MAIN));
    return StaticModel(b);
}

// The boulder spawner: an iron cage round a dark grate, 40 units a side.
XModel SpawnerCage() {
    MeshBuilder b = Painted("spawner");
    const float half = 20.0f * FILE_UNITS;
    const float bar = 0.35f;
    b.Box({0, 0, 0}, {half - bar, half - bar, half - bar}, NONE, Cell(cells::MAIN));
    for (int axis = 0; axis < 3; ++axis) {
        for (const float a : {-1.0f, 1.0f}) {
            for (const float c : {-1.0f, 1.0f}) {
                Vec3 centre;
                Vec3 size{bar, bar, bar};
                float* at = &centre.x;
                float* extent = &size.x;
                at[(axis + 1) % 3] = a * (half - bar);
                at[(axis + 2) % 3] = c * (half - bar);
                extent[axis] = half;
                b.Box(centre, size, NONE, Cell(cells::SECOND));
            }
        }
    }
    return StaticModel(b);
}

// A shot: an orb of light of radius 1 (the game scales it by the shot's pitch).
XModel Orb() {
    MeshBuilder b = Painted("orb");
    b.Ellipsoid({0, 0, 0}, {1, 1, 1}, 24, 16, NONE, Cell(cells::MAIN));
    return StaticModel(b);
}

// A standing torch: a wooden staff, an iron bowl and a flame; 20 x 35 x 20 units.
XModel Torch() {
    MeshBuilder b = Painted("torch");
    const float height = 35.0f * FILE_UNITS;
    const float base = -height * 0.5f;
    b.Tube({{{0, base, 0}, 0.32f, 0.32f, NONE},
            {{0, base + 3.0f, 0}, 0.26f, 0.26f, NONE},
            {{0, base + 4.2f, 0}, 0.3f, 0.3f, NONE}},
           10, Cell(cells::MAIN), true, false);
    b.Lathe({{0.3f, base + 4.0f},
             {0.55f, base + 4.25f},
             {1.0f, base + 4.75f},
             {1.15f, base + 4.95f},
             {0.95f, base + 4.85f},
             {0.4f, base + 4.6f}},
            {0, 0, 0}, 14, NONE, Cell(cells::SECOND));
    // Two crossed flames of different heights.
    b.Ellipsoid({0, base + 5.25f, 0}, {0.75f, 0.95f, 0.75f}, 12, 8, NONE, Cell(cells::THIRD));
    b.Ellipsoid({0.1f, base + 5.45f, -0.05f}, {0.42f, 0.95f, 0.42f}, 10, 8, NONE, Cell(cells::THIRD));
    return StaticModel(b);
}

// A chunk of the ceiling's rock with small drips beneath: 40 units across.
XModel CeilingRock() {
    MeshBuilder b = Painted("ceilingrock");
    const float half = 20.0f * FILE_UNITS;
    b.Rock({0, 0.4f, 0}, {half * 0.95f, half * 0.7f, half * 0.95f}, 0.25f, 3, 20, 14, NONE, Cell(cells::MAIN));
    const Vec3 drips[] = {{1.2f, -1.2f, 0.8f}, {-1.5f, -1.0f, -0.6f}, {0.2f, -1.4f, -1.6f}};
    for (const Vec3& drip : drips) {
        b.Cone(drip, drip + Vec3(0, -1.7f, 0), 0.55f, 8, NONE, Cell(cells::MAIN));
    }
    return StaticModel(b);
}

// Hanging stalactites under a slab of rock: 95 x 70 x 105 units.
constexpr float SPIKE_GIRTH = 1.7f;
struct Spike {
    float x, z, radius, length;
};

XModel Stalactites(const std::vector<Spike>& spikes, int seed) {
    MeshBuilder b = Painted("stalactite");
    const float top = 35.0f * FILE_UNITS;
    b.Rock({0, top - 1.2f, 0}, {47.0f * FILE_UNITS, 1.6f, 52.0f * FILE_UNITS}, 0.2f, seed, 20, 10, NONE,
           Cell(cells::MAIN));
    for (const Spike& spike : spikes) {
        const Vec3 root{spike.x, top - 1.5f, spike.z};
        // Each spike is a tapering tube with a wobble, ending in a point.
        std::vector<Ring> rings;
        constexpr int RINGS = 6;
        for (int i = 0; i < RINGS; ++i) {
            const float t = static_cast<float>(i) / (RINGS - 1);
            const float wobble = 0.15f * std::sin(t * 7.0f + spike.x);
            const float r = spike.radius * SPIKE_GIRTH * (1.0f - t * 0.93f);
            rings.push_back({root + Vec3(wobble, -spike.length * t, wobble * 0.5f), r, r * 0.9f, NONE});
        }
        b.Tube(rings, 10, Cell(cells::MAIN), false, true);
    }
    return StaticModel(b);
}

XModel StalactiteCluster() {
    return Stalactites({{0.0f, 0.0f, 2.4f, 10.0f},
                        {-4.5f, 3.0f, 1.6f, 7.0f},
                        {4.0f, -3.5f, 1.8f, 8.0f},
                        {3.5f, 5.0f, 1.2f, 5.5f},
                        {-3.0f, -5.5f, 1.3f, 6.0f},
                        {-6.0f, -1.0f, 1.0f, 4.0f},
                        {6.0f, 1.5f, 0.9f, 3.5f}},
                       11);
}

XModel StalactitePair() {
    return Stalactites({{-2.5f, 1.0f, 3.0f, 10.5f}, {3.0f, -2.0f, 2.6f, 9.0f}, {0.5f, 6.0f, 1.4f, 5.0f}}, 23);
}

// The healing fountain: a marble basin on a column with water in it and a crystal spire;
// 50 x 70 x 50 units.
XModel HealingFountain() {
    MeshBuilder b = Painted("fountain");
    const float base = -35.0f * FILE_UNITS;
    const Vec3 axis{0, base, 0};
    b.Lathe({{0.01f, 1.1f}, {3.9f, 1.1f}, {4.1f, 0.9f}, {4.1f, 0.0f}}, axis, 24, NONE, Cell(cells::MAIN));
    b.Lathe({{1.6f, 1.3f}, {1.1f, 2.0f}, {1.0f, 6.0f}, {1.5f, 6.8f}}, axis, 18, NONE, Cell(cells::MAIN));
    // The basin: outside down from the rim, the underside in, then the inside back up.
    b.Lathe({{3.2f, 8.9f}, {4.0f, 9.0f}, {3.9f, 8.2f}, {3.0f, 7.1f}, {1.5f, 6.8f}}, axis, 24, NONE, Cell(cells::MAIN));
    b.Lathe({{0.01f, 7.5f}, {2.6f, 7.8f}, {3.5f, 8.7f}, {3.2f, 8.9f}}, axis, 24, NONE, Cell(cells::MAIN));
    b.Lathe({{0.01f, 8.5f}, {3.45f, 8.5f}}, axis, 24, NONE, Cell(cells::SECOND));
    b.Lathe({{0.45f, 8.4f}, {0.35f, 10.2f}, {0.2f, 10.6f}}, axis, 10, NONE, Cell(cells::MAIN));
    b.Ellipsoid(axis + Vec3(0, 11.0f, 0), {0.42f, 0.65f, 0.42f}, 10, 8, NONE, Cell(cells::THIRD));
    return StaticModel(b);
}

// A tall two-handled amphora: 50 x 90 x 40 units.
XModel Amphora() {
    MeshBuilder b = Painted("vase1");
    const float base = -45.0f * FILE_UNITS;
    const Vec3 axis{0, base, 0};
    b.Lathe({{1.1f, 14.9f},
             {1.35f, 14.6f},
             {1.0f, 14.2f},
             {0.95f, 12.8f},
             {1.6f, 11.6f},
             {2.9f, 9.4f},
             {3.2f, 7.2f},
             {2.8f, 4.4f},
             {1.8f, 2.0f},
             {1.05f, 0.9f},
             {1.25f, 0.3f},
             {1.2f, 0.0f},
             {0.01f, 0.0f}},
            axis, 24, NONE, Cell(cells::MAIN));
    for (const float side : {-1.0f, 1.0f}) {
        std::vector<Ring> handle;
        constexpr int RINGS = 7;
        for (int i = 0; i < RINGS; ++i) {
            const float a = PI * static_cast<float>(i) / (RINGS - 1);
            handle.push_back(
                {axis + Vec3(side * (1.05f + 2.0f * std::sin(a)),
                             13.2f - 2.6f * (1.0f - std::cos(a)) * 0.5f - 0.6f * static_cast<float>(i) / RINGS, 0),
                 0.28f, 0.22f, NONE});
        }
        b.Tube(handle, 8, Cell(cells::MAIN), true, true, Vec3(0, 0, -1));
    }
    return StaticModel(b);
}

// A round, glazed pot with a wide mouth and a foot: 50 x 90 x 40 units.
XModel GlazedPot() {
    MeshBuilder b = Painted("vase2");
    const float base = -45.0f * FILE_UNITS;
    const Vec3 axis{0, base, 0};
    b.Lathe({{2.2f, 14.9f},
             {2.5f, 14.5f},
             {2.0f, 13.8f},
             {1.8f, 12.6f},
             {2.6f, 11.0f},
             {3.3f, 8.2f},
             {3.3f, 5.4f},
             {2.7f, 2.8f},
             {1.6f, 1.3f},
             {1.8f, 0.4f},
             {1.7f, 0.0f},
             {0.01f, 0.0f}},
            axis, 24, NONE, Cell(cells::MAIN));
    b.Lathe({{0.01f, 13.3f}, {2.0f, 13.6f}}, axis, 18, NONE, Cell(cells::MAIN));
    return StaticModel(b);
}

// Broken masonry: a cracked block with loose stones; 40 units across.
XModel Rubble(int seed) {
    MeshBuilder b = Painted("debris");
    const float half = 20.0f * FILE_UNITS;
    b.Rock({0, -0.6f, 0}, {half * 0.9f, half * 0.55f, half * 0.8f}, 0.28f, seed, 14, 10, NONE, Cell(cells::MAIN));
    const Vec3 stones[] = {{2.2f, 1.2f, 1.5f}, {-1.8f, 1.4f, -1.0f}, {0.5f, 1.9f, -1.9f}};
    for (int i = 0; i < 3; ++i) {
        b.Rock(stones[i] * (seed % 2 == 0 ? 1.0f : -1.0f), {1.1f, 0.8f, 1.0f}, 0.35f, seed * 7 + i, 8, 6, NONE,
               Cell(cells::MAIN));
    }
    return StaticModel(b);
}

XModel RubbleOne() {
    return Rubble(31);
}

XModel RubbleTwo() {
    return Rubble(44);
}

// The spiky wall: an iron slab bristling with steel spikes on both faces; 100 x 300 x 380.
XModel SpikyWall() {
    MeshBuilder b = Painted("spikywall");
    const Vec3 half{50.0f * FILE_UNITS, 150.0f * FILE_UNITS, 190.0f * FILE_UNITS};
    const float slab = half.x * 0.55f;
    b.Box({0, 0, 0}, {slab, half.y, half.z}, NONE, Cell(cells::MAIN));
    constexpr int ROWS = 5;
    constexpr int COLUMNS = 6;
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const float y = -half.y + (static_cast<float>(r) + 0.5f) * 2.0f * half.y / ROWS;
            const float z = -half.z + (static_cast<float>(c) + 0.5f) * 2.0f * half.z / COLUMNS;
            for (const float side : {-1.0f, 1.0f}) {
                const Vec3 base{side * slab, y, z};
                b.Cone(base, base + Vec3(side * (half.x - slab), 0, 0), 2.4f, 8, NONE, Cell(cells::SECOND));
            }
        }
    }
    return StaticModel(b);
}

// A health pack: a white case with a red cross and a handle; within a sphere of 20 units.
XModel HealthPack() {
    MeshBuilder b = Painted("healthpack");
    b.Box({0, -0.35f, 0}, {2.7f, 1.7f, 1.45f}, NONE, Cell(cells::MAIN));
    b.Tube({{{-1.2f, 1.2f, 0}, 0.22f, 0.22f, NONE},
            {{-1.1f, 2.1f, 0}, 0.22f, 0.22f, NONE},
            {{0.0f, 2.45f, 0}, 0.22f, 0.22f, NONE},
            {{1.1f, 2.1f, 0}, 0.22f, 0.22f, NONE},
            {{1.2f, 1.2f, 0}, 0.22f, 0.22f, NONE}},
           8, Cell(cells::SECOND), true, true, Vec3(0, 0, -1));
    return StaticModel(b);
}

// A rolling boulder of radius 70 units.
XModel Boulder() {
    MeshBuilder b = Painted("boulder");
    const float radius = 70.0f * FILE_UNITS * 0.95f;
    b.Rock({0, 0, 0}, {radius, radius * 0.97f, radius}, 0.12f, 5, 28, 18, NONE, Cell(cells::MAIN));
    return StaticModel(b);
}

}  // namespace

std::vector<ModelFile> PropFiles() {
    return {
        {"cube.x", StoneCube},
        {"Cube.x", SpawnerCage},
        {"sphere.x", Orb},
        {"torch.x", Torch},
        {"rockyCeiling.x", CeilingRock},
        {"stalactite1.x", StalactiteCluster},
        {"stalactite2.x", StalactitePair},
        {"healingFountain.x", HealingFountain},
        {"vase1.x", Amphora},
        {"vase2.x", GlazedPot},
        {"debris1.x", RubbleOne},
        {"debris2.x", RubbleTwo},
        {"SpikyWall.x", SpikyWall},
        {"HealthPack.x", HealthPack},
        {"Boulder.x", Boulder},
    };
}

}  // namespace modelgen
