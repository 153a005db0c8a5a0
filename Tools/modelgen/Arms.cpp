// The first-person arms: two gloved hands in blue sleeves holding the resonance caster, a
// steel barrel ending in two prongs with a glowing crystal between them. Built in the camera's
// space (forward -z, right -x, up +y, level units) and written so that the Hud's draw (half
// the model scale, the bounding centre and the draw offset taken off) puts it back there: at
// the lower right of the view. Three clips.

#include <cmath>

#include "ModelSkins.h"
#include "Models.h"

namespace modelgen {

namespace {

namespace cells = modelskins::arms;

// The Hud draws these models at half the model scale.
constexpr float HUD_SCALE = 0.5f;
constexpr float FILE_PER_VIEW = 1.0f / (HUD_SCALE * DRAW_SCALE);
// The draw offset the model manager gives the walk and shoot models (the grenade model has
// none); the draw takes it off.
const Vec3 ARM_OFFSET{2.0f, -3.0f, -5.0f};

Skeleton MakeSkeleton() {
    Skeleton s;
    s.Add("Root", "", {0, 0, 0});
    s.Add("Sway", "Root", {0, 0, 0});
    s.Add("Gun", "Sway", {-3.05f, -4.1f, -9.6f});
    s.Add("ShoulderR", "Sway", {-6.5f, -9.0f, -2.0f});
    s.Add("ElbowR", "ShoulderR", {1.5f, 2.4f, -3.5f});
    s.Add("HandR", "ElbowR", {1.95f, 2.5f, -4.1f});
    s.Add("ShoulderL", "Sway", {2.0f, -9.5f, -5.0f});
    s.Add("ElbowL", "ShoulderL", {-2.5f, 2.7f, -4.0f});
    s.Add("HandL", "ElbowL", {-2.3f, 2.85f, -4.0f});
    return s;
}

MeshData MakeMesh(const Skeleton& s) {
    MeshBuilder b;
    b.AddMaterial(SkinMaterial("arms"));
    const auto on = [&](const char* bone) { return On(s, bone); };
    const auto mix = [&](const char* from, const char* to, float t) { return Blend(s, from, to, t); };
    const float x = -3.0f;
    const float y = -3.3f;
    // The caster's body, banded with iron rings, and its grip.
    b.Tube({{{x, y, -8.3f}, 0.42f, 0.42f, on("Gun")},
            {{x, y, -8.6f}, 0.6f, 0.6f, on("Gun")},
            {{x, y, -12.0f}, 0.58f, 0.58f, on("Gun")},
            {{x, y, -14.8f}, 0.5f, 0.5f, on("Gun")},
            {{x, y, -15.2f}, 0.36f, 0.36f, on("Gun")}},
           14, Cell(cells::METAL), true, true, Vec3(0, 1, 0));
    for (const float z : {-9.4f, -13.6f}) {
        b.Tube({{{x, y, z}, 0.66f, 0.66f, on("Gun")}, {{x, y, z - 0.35f}, 0.66f, 0.66f, on("Gun")}}, 14,
               Cell(cells::GRIP), true, true, Vec3(0, 1, 0));
    }
    b.Box({x, y - 0.95f, -9.5f}, {0.28f, 0.75f, 0.34f}, on("Gun"), Cell(cells::GRIP), Rotation(Euler(-0.25f, 0, 0)));
    // Two prongs and the crystal they hold.
    for (const float side : {-1.0f, 1.0f}) {
        b.Tube({{{x + 0.2f * side, y, -14.6f}, 0.17f, 0.17f, on("Gun")},
                {{x + 0.42f * side, y, -16.0f}, 0.16f, 0.16f, on("Gun")},
                {{x + 0.42f * side, y, -18.8f}, 0.12f, 0.12f, on("Gun")}},
               8, Cell(cells::METAL), false, true, Vec3(0, 1, 0));
    }
    b.Ellipsoid({x, y, -16.9f}, {0.24f, 0.24f, 0.75f}, 10, 8, on("Gun"), Cell(cells::CRYSTAL));
    // The right hand round the grip, its forearm running back out of view.
    const Vec3 handR = s.Rest("HandR");
    const Vec3 elbowR = s.Rest("ElbowR");
    b.Ellipsoid(handR + Vec3(0.05f, 0.05f, 0), {0.55f, 0.45f, 0.62f}, 12, 8, on("HandR"), Cell(cells::GLOVE));
    b.Tube({{handR + (handR - elbowR) * -0.12f, 0.42f, 0.38f, on("HandR")},
            {Lerp(handR, elbowR, 0.25f), 0.5f, 0.45f, mix("HandR", "ElbowR", 0.5f)},
            {Lerp(handR, elbowR, 0.7f), 0.6f, 0.55f, on("ElbowR")},
            {elbowR + (elbowR - handR) * 0.3f, 0.68f, 0.62f, on("ElbowR")}},
           12, Cell(cells::SLEEVE), true, false, Vec3(0, 1, 0));
    // The left hand under the barrel, its forearm crossing below.
    const Vec3 handL = s.Rest("HandL");
    const Vec3 elbowL = s.Rest("ElbowL");
    b.Ellipsoid(handL + Vec3(0, -0.15f, 0), {0.5f, 0.4f, 0.62f}, 12, 8, on("HandL"), Cell(cells::GLOVE));
    b.Tube({{handL + (handL - elbowL) * -0.12f, 0.4f, 0.36f, on("HandL")},
            {Lerp(handL, elbowL, 0.25f), 0.48f, 0.43f, mix("HandL", "ElbowL", 0.5f)},
            {Lerp(handL, elbowL, 0.7f), 0.58f, 0.52f, on("ElbowL")},
            {elbowL + (elbowL - handL) * 0.4f, 0.66f, 0.6f, on("ElbowL")}},
           12, Cell(cells::SLEEVE), true, false, Vec3(0, 1, 0));
    return b.Finish();
}

constexpr float TAU = 2 * PI;

void Walk(float t, Pose& p) {
    const float phase = TAU * t / 1.0f;
    p.Shift("Sway", {0.22f * std::sin(phase), -0.18f * std::cos(2 * phase), 0});
    p.Turn("Sway", 0.015f * std::cos(2 * phase), 0, 0.02f * std::sin(phase));
}

void Shoot(float t, Pose& p) {
    const float kick = Window(t, 0.0f, 0.05f) * (1.0f - Window(t, 0.08f, 0.45f));
    p.Shift("Sway", {0, 0.35f * kick, 1.4f * kick});
    p.Turn("Sway", 0.14f * kick);
}

// The left hand leaves the barrel, swings up into the middle of the view and flings the
// grenade forward, while the caster dips out of its way.
void Grenade(float t, Pose& p) {
    const float back = 1.0f - Window(t, 0.55f, 0.8f);
    const float lift = Window(t, 0.0f, 0.3f) * back;
    const float fling = Window(t, 0.3f, 0.45f) * back;
    p.Turn("ShoulderL", -0.45f * fling, 0, -0.7f * lift);
    p.Turn("ElbowL", 0.25f * lift - 0.3f * fling);
    p.Shift("Sway", {0, -0.6f * lift, 0});
    p.Turn("Sway", -0.08f * lift);
}

struct ArmClip {
    Clip clip;
    bool withOffset;  // whether the model manager gives this model the draw offset
};

constexpr ArmClip CLIPS[] = {
    {{"armfiles/newWalk.X", "Walk", 1.0f, 16, Walk}, true},
    {{"armfiles/newShoot.x", "Shoot", 0.45f, 18, Shoot}, true},
    {{"armfiles/newGrenadeShoot.x", "GrenadeShoot", 0.8f, 16, Grenade}, false},
};

XModel MakeArms(const ArmClip& armClip) {
    Skeleton skeleton = MakeSkeleton();
    MeshData mesh = MakeMesh(skeleton);
    // The draw puts a file point p at 3p - 6c - offset (c the vertices' mean in the file); so a
    // point v of the view is written as (v - offset' - 2m) / 3, m the view points' mean and
    // offset' the draw offset negated.
    Vec3 mean;
    for (const Vertex& vertex : mesh.vertices) {
        mean += vertex.position;
    }
    mean = mean * (1.0f / static_cast<float>(mesh.vertices.size()));
    const Vec3 offset = armClip.withOffset ? ARM_OFFSET : Vec3();
    const Vec3 shift = (-offset - mean * 2.0f) * FILE_PER_VIEW;
    for (Vertex& vertex : mesh.vertices) {
        vertex.position = vertex.position * FILE_PER_VIEW + shift;
    }
    skeleton.Rescale(FILE_PER_VIEW, shift);
    const Clip& clip = armClip.clip;
    return SkinnedModel(skeleton, std::move(mesh),
                        SampleClip(skeleton, clip.name, clip.length, clip.keys, clip.motion, FILE_PER_VIEW));
}

}  // namespace

std::vector<ModelFile> ArmFiles() {
    std::vector<ModelFile> files;
    for (const ArmClip& clip : CLIPS) {
        files.push_back({clip.clip.file, [&clip] { return MakeArms(clip); }});
    }
    return files;
}

}  // namespace modelgen
