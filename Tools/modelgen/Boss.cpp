// The Boss: a hunched giant of dark red hide, 250 level units tall, with curved horns, iron
// shoulder plates studded with spikes, a belt of iron and fists like boulders. Seven clips.

#include <cmath>

#include "ModelSkins.h"
#include "Models.h"

namespace modelgen {

namespace {

namespace cells = modelskins::boss;

// Half the height of the Boss's physics box (250 level units), in file units.
constexpr float HALF_HEIGHT = 125.0f / DRAW_SCALE;

// Each offset counts from the parent joint, so heights add up: Hips 19.0, Spine 22.5, Chest 27.5,
// Neck 33.7, Head 35.9. The body faces -z. The mesh and the clips refer to joints by these
// strings, so a renamed joint must be renamed there too.
Skeleton MakeSkeleton() {
    Skeleton s;
    s.Add("Root", "", {0, 0, 0});
    s.Add("Hips", "Root", {0, 19.0f, 0});
    s.Add("Spine", "Hips", {0, 3.5f, 0.3f});
    s.Add("Chest", "Spine", {0, 5.0f, -0.6f});
    s.Add("Neck", "Chest", {0, 6.2f, -1.4f});
    s.Add("Head", "Neck", {0, 2.2f, -1.0f});
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        s.Add("Shoulder" + n, "Chest", {5.4f * side.x, 4.8f, 0});
        s.Add("Elbow" + n, "Shoulder" + n, {0.9f * side.x, -6.6f, 0.2f});
        s.Add("Hand" + n, "Elbow" + n, {0.2f * side.x, -6.0f, -0.8f});
        s.Add("Hip" + n, "Hips", {2.6f * side.x, -1.0f, 0});
        s.Add("Knee" + n, "Hip" + n, {0.3f * side.x, -8.4f, -0.6f});
        s.Add("Ankle" + n, "Knee" + n, {0, -8.3f, 0.5f});
    }
    return s;
}

// Rings for two bones in a row, such as upper arm and forearm. The first ring sits 8% of the upper
// bone's length before its joint. Radii 2.3, 1.9 and 1.6 give rings of 2.07, 2.3, 2.1, 1.9, 1.805,
// 1.75 and 1.6. Both bones share the middle joint's ring equally, which spreads the bend; the last
// ring follows the lower bone, not the joint it ends at.
std::vector<Ring> Segment(const Skeleton& s, const std::string& from, const std::string& to, const std::string& next,
                          float r0, float r1, float r2) {
    const Vec3 a = s.Rest(from);
    const Vec3 b = s.Rest(to);
    const Vec3 c = s.Rest(next);
    return {{a + (a - b) * 0.08f, r0 * 0.9f, r0 * 0.9f, On(s, from)},
            {Lerp(a, b, 0.3f), r0, r0, On(s, from)},
            {Lerp(a, b, 0.7f), (r0 + r1) * 0.5f, (r0 + r1) * 0.5f, On(s, from)},
            {b, r1, r1, Blend(s, from, to, 0.5f)},
            {Lerp(b, c, 0.3f), r1 * 0.95f, r1 * 0.95f, On(s, to)},
            {Lerp(b, c, 0.75f), (r1 + r2) * 0.5f, (r1 + r2) * 0.5f, On(s, to)},
            {c, r2, r2, On(s, to)}};
}

// Shapes are placed in the rest pose and tied to the bones that carry them. The heights of the
// trunk, back spikes and belt are plain numbers, not read from the skeleton, so moving Hips,
// Spine, Chest or Neck means changing them by hand.
MeshData MakeMesh(const Skeleton& s) {
    MeshBuilder b;
    b.AddMaterial(SkinMaterial("boss"));
    const auto on = [&](const char* bone) { return On(s, bone); };
    const auto mix = [&](const char* from, const char* to, float t) { return Blend(s, from, to, t); };
    // A pot belly under a massive chest, the shoulders hunched forward about the neck.
    b.Tube({{{0, 16.8f, 0.3f}, 3.4f, 2.6f, on("Hips")},
            {{0, 19.0f, 0.2f}, 4.2f, 3.4f, on("Hips")},
            {{0, 21.5f, 0.0f}, 4.5f, 3.9f, mix("Hips", "Spine", 0.5f)},
            {{0, 24.0f, -0.2f}, 4.6f, 3.8f, on("Spine")},
            {{0, 26.5f, -0.3f}, 5.2f, 3.7f, mix("Spine", "Chest", 0.5f)},
            {{0, 29.5f, -0.4f}, 6.2f, 3.9f, on("Chest")},
            {{0, 32.0f, -0.6f}, 6.4f, 3.7f, on("Chest")},
            {{0, 33.8f, -1.0f}, 4.6f, 3.0f, on("Chest")},
            {{0, 34.9f, -1.6f}, 2.2f, 2.0f, mix("Chest", "Neck", 0.5f)},
            {{0, 36.2f, -2.2f}, 1.8f, 1.8f, on("Neck")}},
           20, Cell(cells::HIDE), true, true);
    // Skull, jaw and horns are all placed from this joint and tied to Head alone, so a clip cannot
    // open the jaw separately.
    const Vec3 head = s.Rest("Head");
    b.Ellipsoid(head + Vec3(0, 1.3f, -0.6f), {2.0f, 2.2f, 2.3f}, 16, 12, on("Head"), Cell(cells::FACE));
    // A heavy jaw.
    b.Ellipsoid(head + Vec3(0, 0.1f, -1.3f), {1.7f, 1.0f, 1.5f}, 12, 8, on("Head"), Cell(cells::FACE));
    // Horns curving out, up and forward.
    for (const Side& side : SIDES) {
        const float x = side.x;
        std::vector<Ring> horn;
        constexpr int HORN_RINGS = 7;
        for (int i = 0; i < HORN_RINGS; ++i) {
            // Dividing by HORN_RINGS - 1 lets t reach 1 at the tip. From root to tip the horn goes
            // from 1.5 to 3.9 outwards and from 2.4 to 6.2 above the joint, while its radius
            // shrinks from 0.81 to 0.06. The squared terms make the curve.
            const float t = static_cast<float>(i) / (HORN_RINGS - 1);
            const Vec3 at = head + Vec3(x * (1.5f + 2.4f * t), 2.4f + 2.6f * t * t + 1.2f * t, -0.4f - 1.6f * t * t);
            const float r = 0.75f * (1.0f - t) + 0.06f;
            horn.push_back({at, r, r, on("Head")});
        }
        b.Tube(horn, 8, Cell(cells::HORN), false, true);
    }
    // Spikes down the back.
    for (int i = 0; i < 4; ++i) {
        // The bases lie slightly inside the trunk so that no gap shows: at height 24.0 the back is
        // at z 3.6 and the base at 3.3. The lower two spikes move with Spine, the upper two with
        // Chest.
        const float y = 24.0f + 2.6f * static_cast<float>(i);
        const Vec3 base{0, y, 3.3f - 0.1f * static_cast<float>(i)};
        b.Cone(base, base + Vec3(0, 1.2f, 2.2f), 0.7f, 6, i < 2 ? on("Spine") : on("Chest"), Cell(cells::HORN));
    }
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        const float x = side.x;
        b.Tube(Segment(s, "Shoulder" + n, "Elbow" + n, "Hand" + n, 2.3f, 1.9f, 1.6f), 14, Cell(cells::LIMB), false,
               false);
        // The centre is 1.3 below the hand joint and the vertical radius 2.3, so the fist reaches
        // about 1.0 above the joint and hides the end of the arm.
        b.Rock(s.Rest("Hand" + n) + Vec3(0.1f * x, -1.3f, -0.3f), {2.1f, 2.3f, 2.1f}, 0.12f, 7 + (x > 0 ? 1 : 0), 14,
               10, On(s, "Hand" + n), Cell(cells::LIMB));
        // An iron plate over each shoulder, with three spikes.
        const Vec3 shoulder = s.Rest("Shoulder" + n);
        b.Ellipsoid(shoulder + Vec3(0.4f * x, 0.9f, 0), {3.0f, 1.8f, 3.2f}, 14, 8, On(s, "Shoulder" + n),
                    Cell(cells::IRON));
        for (int spike = -1; spike <= 1; ++spike) {
            // Squaring spike puts the front and back spikes equally far out, at 1.4 against 0.9
            // for the middle one. The bases, at 2.3, are sunk in the plate, whose top is at 0.9 +
            // 1.8 = 2.7.
            const Vec3 base = shoulder + Vec3((0.9f + 0.5f * static_cast<float>(spike * spike)) * x, 2.3f,
                                              1.3f * static_cast<float>(spike));
            b.Cone(base, base + Vec3(0.8f * x, 2.2f, 0.3f * static_cast<float>(spike)), 0.55f, 6, On(s, "Shoulder" + n),
                   Cell(cells::HORN));
        }
        b.Tube(Segment(s, "Hip" + n, "Knee" + n, "Ankle" + n, 2.6f, 2.0f, 1.7f), 14, Cell(cells::LIMB), false, false);
        const Vec3 ankle = s.Rest("Ankle" + n);
        b.Box(ankle + Vec3(0, -0.2f, -1.4f), {1.9f, 1.1f, 3.0f}, On(s, "Ankle" + n), Cell(cells::LIMB));
        for (int toe = -1; toe <= 1; ++toe) {
            // Not multiplied by x: the three claws lie evenly about the ankle, so both feet are
            // alike.
            const Vec3 base = ankle + Vec3(0.9f * static_cast<float>(toe), -0.5f, -4.2f);
            b.Cone(base, base + Vec3(0.2f * static_cast<float>(toe), -0.6f, -1.3f), 0.45f, 6, On(s, "Ankle" + n),
                   Cell(cells::CLAW));
        }
    }
    // The iron belt.
    b.Tube({{{0, 17.0f, 0.3f}, 4.0f, 3.25f, on("Hips")}, {{0, 18.6f, 0.25f}, 4.4f, 3.6f, on("Hips")}}, 20,
           Cell(cells::IRON), false, false);
    // Stays after the last shape and before Finish. The height is passed in file units, like the
    // coordinates above.
    b.BalanceStanding(HALF_HEIGHT);
    return b.Finish();
}

constexpr float TAU = 2 * PI;

// A positive first angle swings a hanging limb forward and tips an upright part backward. The legs
// move in opposition, and each arm moves against the leg on its own side.
void Stride(Pose& p, float phase, float legSwing, float kneeBend, float armSwing) {
    const float swing = std::sin(phase);
    p.Turn("HipL", legSwing * swing);
    p.Turn("HipR", -legSwing * swing);
    // The cosine is positive while the left leg travels forward, so the knee folds then and keeps
    // only the 0.15 bend on the way back. With Walk's kneeBend of 0.5 the deepest bend is 0.65.
    // The right knee does the same half a cycle later.
    p.Turn("KneeL", -0.15f - kneeBend * std::max(0.0f, std::cos(phase)));
    p.Turn("KneeR", -0.15f - kneeBend * std::max(0.0f, -std::cos(phase)));
    p.Turn("ShoulderL", -armSwing * swing, 0, 0.12f);
    p.Turn("ShoulderR", armSwing * swing, 0, -0.12f);
    p.Turn("ElbowL", 0.35f);
    p.Turn("ElbowR", 0.35f);
}

void Walk(float t, Pose& p) {
    // The period equals the clip's length in CLIPS, so the end meets the start without a jump.
    const float phase = TAU * t / 1.6f;
    Stride(p, phase, 0.38f, 0.5f, 0.3f);
    // Heavy steps: the whole body rolls from foot to foot.
    p.Turn("Spine", -0.1f, 0.1f * std::sin(phase), 0.06f * std::sin(phase));
    p.Turn("Neck", 0.1f);
    // The bob runs twice per cycle, once for each step, between 0 and -0.7. It is lowest at t =
    // 0.4, when the legs are furthest apart.
    p.Shift("Hips", {0.3f * std::sin(phase), 0.35f * std::cos(2 * phase) - 0.35f, 0});
}

void Idle(float t, Pose& p) {
    const float breath = std::sin(TAU * t / 3.0f);
    p.Turn("Chest", 0.04f * breath);
    p.Turn("Spine", -0.08f);
    // The 0.6 shifts the head's slow look from side to side out of time with the breathing.
    p.Turn("Neck", 0.1f - 0.04f * breath, 0.25f * std::sin(TAU * t / 3.0f + 0.6f));
    p.Turn("ShoulderL", 0.05f * breath, 0, 0.18f);
    p.Turn("ShoulderR", 0.05f * breath, 0, -0.18f);
    p.Turn("ElbowL", 0.3f);
    p.Turn("ElbowR", 0.3f);
    p.Shift("Hips", {0, 0.12f * breath - 0.1f, 0});
    for (const char* side : {"L", "R"}) {
        p.Turn(std::string("Hip") + side, 0.1f);
        p.Turn(std::string("Knee") + side, -0.2f);
    }
}

// Struck: recoils backwards with the arms thrown up, then gathers itself.
void Hurt(float t, Pose& p) {
    // Half a sine wave: zero at both ends, so the clip starts and finishes in the rest pose.
    const float recoil = std::sin(PI * Window(t, 0.0f, 1.0f));
    p.Turn("Spine", 0.35f * recoil);
    p.Turn("Chest", 0.2f * recoil);
    // Multiplying the quick shake by recoil makes it fade in and out with the blow.
    p.Turn("Neck", 0.5f * recoil, 0.3f * std::sin(t * 20.0f) * recoil);
    p.Turn("ShoulderL", 1.2f * recoil, 0, 0.5f * recoil);
    p.Turn("ShoulderR", 1.0f * recoil, 0, -0.6f * recoil);
    p.Turn("ElbowL", 1.2f * recoil);
    p.Turn("ElbowR", 1.4f * recoil);
    p.Turn("HipL", -0.3f * recoil);
    p.Turn("KneeL", -0.4f * recoil);
    p.Shift("Hips", {0, -0.5f * recoil, 1.5f * recoil});
}

// Both fists raised high over the head and brought down in a smash.
void Attack(float t, Pose& p) {
    const float raise = Window(t, 0.0f, 0.6f);
    // Squaring makes the blow start slowly and land fast.
    const float smash = std::pow(Window(t, 0.7f, 0.95f), 2.0f);
    const float recover = Window(t, 1.15f, 1.6f);
    // The arms reach 2.9 by t = 0.6, hold until 0.7, swing to 2.9 - 4.0 = -1.1 by 0.95, hold until
    // 1.15 and return to 0 at 1.6.
    const float arms = (2.9f * raise - 4.0f * smash) * (1.0f - recover) + 0.0f;
    p.Turn("ShoulderL", arms, 0, 0.25f * raise * (1.0f - recover));
    p.Turn("ShoulderR", arms, 0, -0.25f * raise * (1.0f - recover));
    // Needs no recover factor: the bend is 0.4 at the start and, once smash is 1, 0.4 again.
    p.Turn("ElbowL", 0.4f + 0.5f * raise * (1.0f - smash));
    p.Turn("ElbowR", 0.4f + 0.5f * raise * (1.0f - smash));
    p.Turn("Spine", (0.25f * raise - 0.7f * smash) * (1.0f - recover));
    p.Turn("Chest", (0.1f * raise - 0.3f * smash) * (1.0f - recover));
    p.Turn("Neck", (-0.2f * raise + 0.4f * smash) * (1.0f - recover));
    p.Shift("Hips", {0, -1.2f * smash * (1.0f - recover), 0});
    for (const char* side : {"L", "R"}) {
        p.Turn(std::string("Hip") + side, 0.3f * smash * (1.0f - recover));
        p.Turn(std::string("Knee") + side, -0.6f * smash * (1.0f - recover));
    }
}

// Raging: arms flailing, head thrashing, stamping in place.
void Berserker(float t, Pose& p) {
    const float phase = TAU * t / 0.8f;
    p.Turn("ShoulderL", 1.6f + 1.1f * std::sin(phase), 0.4f * std::cos(phase), 0.5f);
    p.Turn("ShoulderR", 1.6f - 1.1f * std::sin(phase), -0.4f * std::cos(phase), -0.5f);
    p.Turn("ElbowL", 0.6f + 0.5f * std::cos(phase));
    p.Turn("ElbowR", 0.6f - 0.5f * std::cos(phase));
    p.Turn("Neck", 0.3f, 0.5f * std::sin(2 * phase), 0.2f * std::sin(phase));
    p.Turn("Spine", -0.15f, 0.2f * std::sin(phase));
    // Each leg lifts in its own half of the cycle, as the sine is clamped at 0 in the other.
    p.Turn("HipL", 0.5f * std::max(0.0f, std::sin(phase)));
    p.Turn("KneeL", -0.9f * std::max(0.0f, std::sin(phase)));
    p.Turn("HipR", 0.5f * std::max(0.0f, -std::sin(phase)));
    p.Turn("KneeR", -0.9f * std::max(0.0f, -std::sin(phase)));
    p.Shift("Hips", {0, 0.4f * std::fabs(std::cos(phase)) - 0.4f, 0});
}

// Sinks to the knees, then topples forwards onto the ground.
void Death(float t, Pose& p) {
    const float kneel = Window(t, 0.0f, 0.8f);
    // Starts just as kneel ends, and is done at 1.9, so the body lies still for the rest of the
    // 2.5 seconds.
    const float fall = std::pow(Window(t, 0.8f, 1.9f), 2.0f);
    for (const char* side : {"L", "R"}) {
        // The hip joints hang from Hips, so the 1.3 here nearly cancels the -1.35 pitch below and
        // the thighs do not tip over with the trunk.
        p.Turn(std::string("Hip") + side, 0.2f * kneel + 1.3f * fall);
        p.Turn(std::string("Knee") + side, -1.5f * kneel);
        p.Turn(std::string("Ankle") + side, 0.6f * kneel);
    }
    // The first drop brings the knees down near the ground: 19 - 8 for the hips, less 1 and about
    // 8.1 for the thigh, leaves about 1.9.
    p.Shift("Hips", {0, -8.0f * kneel - 7.5f * fall, -3.0f * fall});
    p.Turn("Hips", -1.35f * fall);
    p.Turn("Neck", 0.3f * kneel - 0.2f * fall, 0, 0.4f * fall);
    p.Turn("ShoulderL", 0.3f * kneel + 1.3f * fall, 0, 0.5f * fall);
    p.Turn("ShoulderR", 0.2f * kneel + 1.5f * fall, 0, -0.4f * fall);
    p.Turn("ElbowL", 0.5f * fall);
    p.Turn("ElbowR", 0.3f * fall);
}

// Lifts the right foot high and brings it down hard, arms out to balance.
void Stomp(float t, Pose& p) {
    const float lift = Window(t, 0.0f, 0.6f);
    const float slam = std::pow(Window(t, 0.65f, 0.85f), 2.0f);
    // Rises to 1 by t = 0.6 and is driven back to 0 by the slam at 0.85, so one value both lifts
    // and lowers the foot.
    const float up = lift * (1.0f - slam);
    p.Turn("HipR", 1.4f * up);
    p.Turn("KneeR", -1.6f * up);
    p.Turn("AnkleR", 0.3f * up);
    // The slam term bends the standing leg on impact, holds until 1.0 and fades out by 1.4, the
    // clip's end. The knee, spine and hips below use the same fade and must keep its times.
    p.Turn("HipL", -0.1f * up + 0.25f * slam * (1.0f - Window(t, 1.0f, 1.4f)));
    p.Turn("KneeL", -0.5f * slam * (1.0f - Window(t, 1.0f, 1.4f)));
    p.Turn("ShoulderL", 0.3f * up, 0, 0.9f * up);
    p.Turn("ShoulderR", 0.3f * up, 0, -0.9f * up);
    p.Turn("Spine", 0.15f * up - 0.3f * slam * (1.0f - Window(t, 1.0f, 1.4f)), 0, -0.15f * up);
    p.Shift("Hips", {-0.6f * up, 0.5f * up - 1.0f * slam * (1.0f - Window(t, 1.0f, 1.4f)), 0});
}

// The seconds given here must match the times inside each function: Walk, Idle and Berserker
// divide by the same 1.6, 3.0 and 0.8, and would jump on looping otherwise.
constexpr Clip CLIPS[] = {
    {"Boss/Hurt.X", "Hurt", 1.0f, 16, Hurt},
    {"Boss/Attack01.x", "Attack01", 1.6f, 24, Attack},
    {"Boss/Berserker.x", "Berserker", 0.8f, 16, Berserker},
    {"Boss/Death.X", "Death", 2.5f, 25, Death},
    {"Boss/Idle.x", "Idle", 3.0f, 15, Idle},
    {"Boss/stomp.x", "Stomp", 1.4f, 21, Stomp},
    {"Boss/Walk.x", "Walk", 1.6f, 16, Walk},
};

}  // namespace

// Passes the two builders as functions, not as finished data.
std::vector<ModelFile> BossFiles() {
    return CharacterFiles(CLIPS, &MakeSkeleton, &MakeMesh);
}

}  // namespace modelgen
