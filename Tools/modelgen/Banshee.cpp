// The Banshee: a gaunt, pale creature that crawls on all fours, its long white hair streaming
// back over its spine, its arms ending in claws; 80 level units long and 40 high. Three clips.

#include <cmath>

#include "ModelSkins.h"
#include "Models.h"

namespace modelgen {

namespace {

namespace cells = modelskins::banshee;

// Half the height of the Banshee's physics box (40 level units), in file units.
constexpr float HALF_HEIGHT = 20.0f / DRAW_SCALE;

Skeleton MakeSkeleton() {
    Skeleton s;
    s.Add("Root", "", {0, 0, 0});
    s.Add("Pelvis", "Root", {0, 3.2f, 2.8f});
    s.Add("Spine1", "Pelvis", {0, 0.3f, -2.4f});
    s.Add("Spine2", "Spine1", {0, 0.2f, -2.4f});
    s.Add("Neck", "Spine2", {0, 0.4f, -1.5f});
    s.Add("Head", "Neck", {0, 0.3f, -1.0f});
    s.Add("Jaw", "Head", {0, -0.45f, -0.35f});
    s.Add("Hair1", "Head", {0, 0.6f, 0.6f});
    s.Add("Hair2", "Hair1", {0, -0.45f, 1.7f});
    s.Add("Hair3", "Hair2", {0, -0.35f, 1.8f});
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        s.Add("Shoulder" + n, "Spine2", {1.25f * side.x, -0.2f, -0.3f});
        // Elbows out to the side, forearms down to hands splayed ahead: a low crawl.
        s.Add("Elbow" + n, "Shoulder" + n, {1.4f * side.x, -0.9f, -0.7f});
        s.Add("Wrist" + n, "Elbow" + n, {0.2f * side.x, -2.4f, -1.2f});
        s.Add("Hip" + n, "Pelvis", {1.0f * side.x, -0.3f, 0.3f});
        s.Add("Knee" + n, "Hip" + n, {0.9f * side.x, -1.0f, -1.4f});
        s.Add("Ankle" + n, "Knee" + n, {0.2f * side.x, -1.75f, 1.2f});
    }
    return s;
}

// Rings along a chain of joints, the radius going from start to end.
std::vector<Ring> Limb(const Skeleton& s, const std::vector<std::string>& joints, float startRadius, float endRadius,
                       const Vec3& tipExtension) {
    std::vector<Ring> rings;
    const size_t segments = joints.size() - 1;
    constexpr int STEPS = 3;
    for (size_t j = 0; j < segments; ++j) {
        const Vec3 a = s.Rest(joints[j]);
        const Vec3 b = j + 1 == segments ? s.Rest(joints[j + 1]) + tipExtension : s.Rest(joints[j + 1]);
        for (int k = 0; k < STEPS; ++k) {
            const float t = static_cast<float>(k) / STEPS;
            const float along = (static_cast<float>(j) + t) / static_cast<float>(segments);
            const float r = startRadius + (endRadius - startRadius) * along;
            // Near the joint at the start of a segment (past the first) the two bones share it.
            const Influences bones = (k == 0 && j > 0) ? Blend(s, joints[j - 1], joints[j], 0.5f) : On(s, joints[j]);
            rings.push_back({Lerp(a, b, t), r, r, bones});
        }
    }
    rings.push_back({s.Rest(joints.back()) + tipExtension, endRadius, endRadius, On(s, joints[segments - 1])});
    return rings;
}

MeshData MakeMesh(const Skeleton& s) {
    MeshBuilder b;
    b.AddMaterial(SkinMaterial("banshee"));
    const auto on = [&](const char* bone) { return On(s, bone); };
    const auto mix = [&](const char* from, const char* to, float t) { return Blend(s, from, to, t); };
    // The body from the tail of the pelvis to the neck: a long, bony trunk, ribs narrow at the waist.
    b.Tube({{{0, 3.3f, 4.4f}, 0.7f, 0.55f, on("Pelvis")},
            {{0, 3.3f, 3.0f}, 1.25f, 0.95f, on("Pelvis")},
            {{0, 3.45f, 1.6f}, 1.0f, 0.8f, mix("Pelvis", "Spine1", 0.5f)},
            {{0, 3.55f, 0.2f}, 0.95f, 0.78f, on("Spine1")},
            {{0, 3.65f, -1.0f}, 1.3f, 1.0f, mix("Spine1", "Spine2", 0.5f)},
            {{0, 3.75f, -2.2f}, 1.45f, 1.05f, on("Spine2")},
            {{0, 3.95f, -3.1f}, 0.9f, 0.75f, on("Spine2")},
            {{0, 4.15f, -3.9f}, 0.45f, 0.42f, mix("Spine2", "Neck", 0.5f)},
            {{0, 4.35f, -4.6f}, 0.4f, 0.4f, on("Neck")}},
           16, Cell(cells::BODY), true, false, Vec3(0, 1, 0));
    // The head: a long skull reaching forward, with its jaw below.
    b.Ellipsoid({0, 4.55f, -5.35f}, {0.72f, 0.8f, 0.95f}, 16, 12, on("Head"), Cell(cells::FACE),
                Multiply(Rotation(Euler(0.25f, 0, 0)), Mat4()));
    b.Ellipsoid({0, 4.0f, -5.65f}, {0.5f, 0.28f, 0.6f}, 12, 6, on("Jaw"), Cell(cells::FACE));
    // Hair: broad, flat strands from the crown down the back.
    for (int strand = -2; strand <= 2; ++strand) {
        const float x = 0.28f * static_cast<float>(strand);
        const float droop = 0.12f * static_cast<float>(std::abs(strand));
        b.Tube({{s.Rest("Hair1") + Vec3(x, -0.05f, -0.3f), 0.2f, 0.07f, on("Head")},
                {s.Rest("Hair1") + Vec3(x * 1.2f, 0.05f, 0.4f), 0.24f, 0.08f, on("Hair1")},
                {s.Rest("Hair2") + Vec3(x * 1.5f, -droop, 0.1f), 0.26f, 0.07f, mix("Hair1", "Hair2", 0.5f)},
                {s.Rest("Hair3") + Vec3(x * 1.9f, -droop * 2.0f, 0.0f), 0.22f, 0.05f, on("Hair2")},
                {s.Rest("Hair3") + Vec3(x * 2.2f, -0.3f - droop * 3.0f, 1.4f), 0.12f, 0.03f, on("Hair3")}},
               6, Cell(cells::HAIR), false, false, Vec3(0, 1, 0));
    }
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        const float x = side.x;
        b.Tube(Limb(s, {"Shoulder" + n, "Elbow" + n, "Wrist" + n}, 0.42f, 0.24f, Vec3(0, -0.1f, -0.2f)), 10,
               Cell(cells::LIMB), true, true);
        b.Tube(Limb(s, {"Hip" + n, "Knee" + n, "Ankle" + n}, 0.6f, 0.28f, Vec3(0, -0.05f, 0.1f)), 10, Cell(cells::LIMB),
               true, true);
        // A hand splayed on the ground with three long claws.
        const Vec3 wrist = s.Rest("Wrist" + n);
        b.Ellipsoid(wrist + Vec3(0.05f * x, -0.05f, -0.35f), {0.38f, 0.16f, 0.45f}, 10, 6, On(s, "Wrist" + n),
                    Cell(cells::LIMB));
        for (int claw = -1; claw <= 1; ++claw) {
            const Vec3 base = wrist + Vec3((0.05f + 0.22f * static_cast<float>(claw)) * x, -0.05f, -0.7f);
            b.Cone(base, base + Vec3(0.25f * static_cast<float>(claw) * x, -0.12f, -1.0f), 0.09f, 6, On(s, "Wrist" + n),
                   Cell(cells::CLAW));
        }
        const Vec3 ankle = s.Rest("Ankle" + n);
        b.Ellipsoid(ankle + Vec3(0, -0.02f, -0.4f), {0.3f, 0.14f, 0.55f}, 8, 5, On(s, "Ankle" + n), Cell(cells::LIMB));
    }
    b.BalanceStanding(HALF_HEIGHT);
    return b.Finish();
}

constexpr float TAU = 2 * PI;

void Crawl(float t, Pose& p) {
    const float phase = TAU * t / 1.2f;
    const float swing = std::sin(phase);
    // Diagonal gait: the left arm moves with the right leg.
    p.Turn("ShoulderL", 0.45f * swing);
    p.Turn("ShoulderR", -0.45f * swing);
    p.Turn("ElbowL", -0.35f * std::max(0.0f, std::cos(phase)));
    p.Turn("ElbowR", -0.35f * std::max(0.0f, -std::cos(phase)));
    p.Turn("HipR", -0.4f * swing);
    p.Turn("HipL", 0.4f * swing);
    p.Turn("KneeR", 0.3f * std::max(0.0f, std::cos(phase)));
    p.Turn("KneeL", 0.3f * std::max(0.0f, -std::cos(phase)));
    // The spine snakes from side to side, the head steadies against it.
    p.Turn("Spine1", 0, 0.14f * swing);
    p.Turn("Spine2", 0, -0.1f * swing);
    p.Turn("Neck", 0.08f * std::sin(2 * phase), -0.06f * swing);
    p.Shift("Pelvis", {0, 0.12f * std::cos(2 * phase), 0});
    p.Turn("Hair1", 0.1f * std::sin(2 * phase));
    p.Turn("Hair2", 0.12f * std::sin(2 * phase + 1.0f), 0.15f * swing);
    p.Turn("Hair3", 0.15f * std::sin(2 * phase + 2.0f), 0.2f * swing);
    p.Turn("Jaw", -0.1f - 0.05f * std::sin(phase * 3));
}

void Attack(float t, Pose& p) {
    const float phase = TAU * t / 1.0f;
    // Reared up on the hind legs, the claws rake forward one after the other.
    p.Turn("Spine1", 0.45f);
    p.Turn("Spine2", 0.25f);
    p.Turn("Neck", -0.45f + 0.1f * std::sin(2 * phase));
    p.Turn("Head", -0.2f);
    p.Turn("Jaw", -0.55f - 0.15f * std::sin(2 * phase));
    const float left = std::max(0.0f, std::sin(phase));
    const float right = std::max(0.0f, -std::sin(phase));
    p.Turn("ShoulderL", 0.3f + 1.4f * left, 0.6f * left, 0);
    p.Turn("ShoulderR", 0.3f + 1.4f * right, -0.6f * right, 0);
    p.Turn("ElbowL", -0.6f * (1.0f - left));
    p.Turn("ElbowR", -0.6f * (1.0f - right));
    p.Turn("HipL", -0.35f);
    p.Turn("HipR", -0.35f);
    p.Shift("Pelvis", {0, 0.3f, 0.2f * std::sin(phase * 2)});
    p.Turn("Hair1", -0.3f);
    p.Turn("Hair2", 0.2f * std::sin(2 * phase), 0.2f * std::sin(phase));
    p.Turn("Hair3", 0.25f * std::sin(2 * phase + 1.0f));
}

// Convulses, then collapses flat with the limbs splayed and the head fallen aside.
void Dying(float t, Pose& p) {
    const float shake = (1.0f - Window(t, 0.2f, 0.9f)) * std::sin(t * 38.0f);
    const float drop = std::pow(Window(t, 0.4f, 1.5f), 1.5f);
    p.Turn("Spine2", 0.25f * shake + 0.1f * drop);
    p.Turn("Neck", 0.2f * shake - 0.3f * drop, 0, 0);
    p.Turn("Head", 0, 0, 0.55f * drop);
    // The hair slides off the fallen head onto the ground.
    p.Turn("Hair1", 0.25f * drop, 0, -0.5f * drop);
    p.Turn("Jaw", -0.7f * Window(t, 0.0f, 0.3f));
    p.Shift("Pelvis", {0, -2.55f * drop, 0});
    // The forearms and shins fold out flat on the ground.
    p.Turn("ShoulderL", 0.15f * drop, 0, 0.1f * drop);
    p.Turn("ShoulderR", 0.15f * drop, 0, -0.1f * drop);
    p.Turn("ElbowL", 0, 0, 1.3f * drop);
    p.Turn("ElbowR", 0, 0, -1.3f * drop);
    p.Turn("HipL", 0, 0, 0.6f * drop);
    p.Turn("HipR", 0, 0, -0.6f * drop);
    p.Turn("KneeL", 0, 0, 0.7f * drop);
    p.Turn("KneeR", 0, 0, -0.7f * drop);
    p.Turn("Spine1", 0, 0, 0.15f * drop);
    p.Turn("Hair2", 0.2f * drop);
    p.Turn("Hair3", 0.2f * drop);
}

constexpr Clip CLIPS[] = {
    {"Banshee/attack.X", "Attack", 1.0f, 16, Attack},
    {"Banshee/crawl.x", "Crawl", 1.2f, 16, Crawl},
    {"Banshee/dying.x", "Dying", 2.0f, 24, Dying},
};

}  // namespace

std::vector<ModelFile> BansheeFiles() {
    return CharacterFiles(CLIPS, &MakeSkeleton, &MakeMesh);
}

}  // namespace modelgen
