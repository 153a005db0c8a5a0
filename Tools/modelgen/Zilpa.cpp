// Zilpa, the player's figure: a soldier in a blue tunic and steel helmet with shoulder plates,
// boots and a resonance tank on the back, 100 level units tall. Eight clips.

#include <cmath>

#include "ModelSkins.h"
#include "Models.h"

namespace modelgen {

namespace {

namespace cells = modelskins::zilpa;

// Half the height of the player's physics box (100 level units), in file units.
constexpr float HALF_HEIGHT = 50.0f / DRAW_SCALE;

// Offsets are from the parent's joint, so heights add up: the chest is at 11.8, the head at 14.5,
// the shoulders at 13.3, the hip joints at 8.2, the knees at 4.3 and the ankles at 0.6. MakeMesh
// places its shapes by these heights, and the mesh and the clips look bones up by name, where an
// unknown name aborts the program.
Skeleton MakeSkeleton() {
    Skeleton s;
    s.Add("Root", "", {0, 0, 0});
    s.Add("Hips", "Root", {0, 8.6f, 0});
    s.Add("Spine", "Hips", {0, 1.4f, 0});
    s.Add("Chest", "Spine", {0, 1.8f, 0});
    s.Add("Neck", "Chest", {0, 2.0f, 0});
    s.Add("Head", "Neck", {0, 0.7f, 0});
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        s.Add("Shoulder" + n, "Chest", {1.55f * side.x, 1.5f, 0});
        s.Add("Elbow" + n, "Shoulder" + n, {0.1f * side.x, -2.6f, 0});
        s.Add("Hand" + n, "Elbow" + n, {0, -2.4f, 0});
        s.Add("Hip" + n, "Hips", {0.85f * side.x, -0.4f, 0});
        // LegDrop repeats this thigh length and the shin length below; change them together.
        s.Add("Knee" + n, "Hip" + n, {0, -3.9f, 0});
        s.Add("Ankle" + n, "Knee" + n, {0, -3.7f, 0});
    }
    return s;
}

// Positions are in the model's space at rest, not relative to a joint, so moving a joint in
// MakeSkeleton means moving the shapes around it. Rings near a joint are shared between both bones
// so that the surface bends there instead of breaking.
MeshData MakeMesh(const Skeleton& s) {
    MeshBuilder b;
    b.AddMaterial(SkinMaterial("zilpa"));
    const auto on = [&](const char* bone) { return On(s, bone); };
    const auto mix = [&](const char* from, const char* to, float t) { return Blend(s, from, to, t); };
    // The rings go from the bottom up and are wider across than from front to back.
    b.Tube({{{0, 7.7f, 0}, 1.25f, 0.85f, on("Hips")},
            {{0, 8.6f, 0}, 1.3f, 0.9f, on("Hips")},
            {{0, 9.5f, 0}, 1.15f, 0.78f, mix("Hips", "Spine", 0.5f)},
            {{0, 10.3f, 0}, 1.2f, 0.8f, on("Spine")},
            {{0, 11.2f, 0}, 1.38f, 0.92f, mix("Spine", "Chest", 0.5f)},
            {{0, 12.2f, 0}, 1.5f, 0.95f, on("Chest")},
            {{0, 13.0f, 0}, 1.55f, 0.9f, on("Chest")},
            {{0, 13.5f, 0}, 1.0f, 0.7f, on("Chest")},
            {{0, 13.8f, 0}, 0.55f, 0.5f, mix("Chest", "Neck", 0.5f)}},
           16, Cell(cells::TUNIC), true, true);
    // Both ends are hidden, the lower in the torso (top 13.8) and the upper in the head (bottom
    // 14.25), so neither needs a cap.
    b.Tube({{{0, 13.5f, 0}, 0.42f, 0.42f, on("Neck")}, {{0, 14.8f, 0}, 0.42f, 0.42f, on("Head")}}, 10,
           Cell(cells::SKIN), false, false);
    b.Ellipsoid({0, 15.4f, -0.05f}, {0.95f, 1.15f, 1.02f}, 16, 12, on("Head"), Cell(cells::FACE));
    // The helmet tops the head, 16.73 against 16.55, but its underside stops at 14.83 and leaves
    // the lower face bare.
    b.Ellipsoid({0, 15.78f, 0.05f}, {1.06f, 0.95f, 1.12f}, 16, 8, on("Head"), Cell(cells::HELMET));
    for (const Side& side : SIDES) {
        const std::string n = side.suffix;
        const float x = side.x;
        const std::string shoulder = "Shoulder" + n;
        const std::string elbow = "Elbow" + n;
        const std::string hand = "Hand" + n;
        // The open top is covered by the shoulder plate, which spans heights 12.85 to 13.95.
        b.Tube({{{1.6f * x, 13.5f, 0}, 0.55f, 0.55f, On(s, shoulder)},
                {{1.6f * x, 12.3f, 0}, 0.5f, 0.5f, On(s, shoulder)},
                {{1.64f * x, 10.9f, 0}, 0.45f, 0.45f, Blend(s, shoulder, elbow, 0.5f)},
                {{1.65f * x, 10.2f, 0}, 0.42f, 0.42f, On(s, elbow)},
                {{1.65f * x, 9.0f, 0}, 0.36f, 0.36f, On(s, elbow)},
                {{1.65f * x, 8.5f, 0}, 0.33f, 0.33f, Blend(s, elbow, hand, 0.5f)}},
               12, Cell(cells::SLEEVE), false, true);
        b.Ellipsoid({1.65f * x, 7.85f, -0.05f}, {0.3f, 0.55f, 0.42f}, 10, 7, On(s, hand), Cell(cells::GLOVE));
        b.Ellipsoid({1.72f * x, 13.4f, 0}, {0.82f, 0.55f, 0.88f}, 12, 7, On(s, shoulder), Cell(cells::PLATE));
        const std::string hip = "Hip" + n;
        const std::string knee = "Knee" + n;
        const std::string ankle = "Ankle" + n;
        // The leg starts above the torso's bottom ring at 7.7 and ends inside the boot, which
        // reaches 1.9, so both ends stay open.
        b.Tube({{{0.85f * x, 8.5f, 0}, 0.72f, 0.75f, On(s, hip)},
                {{0.85f * x, 6.5f, 0}, 0.62f, 0.64f, On(s, hip)},
                {{0.85f * x, 4.6f, 0}, 0.52f, 0.54f, Blend(s, hip, knee, 0.5f)},
                {{0.85f * x, 4.0f, 0}, 0.5f, 0.52f, On(s, knee)},
                {{0.85f * x, 2.2f, 0}, 0.42f, 0.44f, On(s, knee)},
                {{0.85f * x, 1.5f, 0}, 0.4f, 0.42f, Blend(s, knee, ankle, 0.5f)}},
               12, Cell(cells::TROUSERS), false, false);
        // The lower ring follows the ankle and the upper the knee, so the shaft bends when the
        // foot turns.
        b.Tube({{{0.85f * x, 0.6f, 0}, 0.5f, 0.5f, On(s, ankle)}, {{0.85f * x, 1.9f, 0}, 0.48f, 0.48f, On(s, knee)}},
               12, Cell(cells::BOOT), false, true);
        // The sole lies at height 0. The box reaches 1.15 towards the front (-z) but only 0.55
        // back, which makes the toe.
        b.Box({0.85f * x, 0.45f, -0.3f}, {0.45f, 0.45f, 0.85f}, On(s, ankle), Cell(cells::BOOT));
    }
    // The near side, at z 0.78, is sunk into the back of the chest, so no gap shows.
    b.Box({0, 11.9f, 1.2f}, {0.85f, 1.2f, 0.42f}, on("Chest"), Cell(cells::PACK));
    b.Ellipsoid({0, 13.35f, 1.25f}, {0.25f, 0.45f, 0.25f}, 8, 6, on("Chest"), Cell(cells::CRYSTAL));
    // Must follow the last shape, because any vertex added later would move the mean again.
    b.BalanceStanding(HALF_HEIGHT);
    return b.Finish();
}

// One full turn: TAU * t / period completes a cycle in period seconds. Where the period equals the
// clip's length, the last key repeats the pose of the first.
constexpr float TAU = 2 * PI;

// How much the hips must come down for both feet to stay on the ground with the thighs turned
// forward by thigh radians and the knees by knee radians.
float LegDrop(float thigh, float knee) {
    constexpr float UPPER = 3.9f;
    constexpr float LOWER = 3.7f;
    // The knee angle is relative to the thigh, so the shin stands at their sum. A straight leg
    // gives 0; thigh 1.0 and knee -1.9 reach 2.11 + 2.30 down, a drop of about 3.19.
    return UPPER + LOWER - (UPPER * std::cos(thigh) + LOWER * std::cos(thigh + knee));
}

// One turn of phase is two steps, with left and right given opposite signs so they run half a
// cycle apart. A positive turn about x swings a limb forward, and a negative one bends a knee
// back.
void Stride(Pose& p, float phase, float legSwing, float kneeBend, float armSwing, float elbow) {
    const float swing = std::sin(phase);
    p.Turn("HipL", legSwing * swing);
    p.Turn("HipR", -legSwing * swing);
    // The cosine is positive while the left thigh moves forward, so the knee folds as the leg
    // swings through and keeps only a slight bend while it moves back.
    p.Turn("KneeL", -0.1f - kneeBend * std::max(0.0f, std::cos(phase)));
    p.Turn("KneeR", -0.1f - kneeBend * std::max(0.0f, -std::cos(phase)));
    p.Turn("AnkleL", 0.15f * -swing);
    p.Turn("AnkleR", 0.15f * swing);
    // Each arm swings against the leg on its own side.
    p.Turn("ShoulderL", -armSwing * swing, 0, 0.06f);
    p.Turn("ShoulderR", armSwing * swing, 0, -0.06f);
    // The extra bend comes only while this arm is in front.
    p.Turn("ElbowL", elbow + 0.2f * std::max(0.0f, -swing));
    p.Turn("ElbowR", elbow + 0.2f * std::max(0.0f, swing));
    p.Turn("Spine", 0, 0.08f * swing);
}

void Walk(float t, Pose& p) {
    const float phase = TAU * t / 1.0f;
    Stride(p, phase, 0.5f, 0.55f, 0.4f, 0.3f);
    // Doubling the phase gives one dip per step. The hips range from 0 to -0.24 and are lowest
    // when the legs are furthest apart.
    p.Shift("Hips", {0, 0.12f * std::cos(2 * phase) - 0.12f, 0});
}

void Run(float t, Pose& p) {
    const float phase = TAU * t / 0.6f;
    Stride(p, phase, 0.8f, 1.2f, 0.7f, 1.3f);
    // Leans the trunk forward on top of Stride's twist; the neck turns back most of it to keep the
    // head up.
    p.Turn("Spine", -0.25f);
    p.Turn("Neck", 0.2f);
    p.Shift("Hips", {0, 0.3f * std::cos(2 * phase) - 0.45f, 0});
}

void Idle(float t, Pose& p) {
    const float breath = std::sin(TAU * t / 3.0f);
    p.Turn("Chest", 0.03f * breath);
    // Undoes the chest's lean so the head stays level. The sideways look is a radian ahead of the
    // breath, so the two do not move in step.
    p.Turn("Head", -0.03f * breath, 0.2f * std::sin(TAU * t / 3.0f + 1.0f));
    p.Turn("ShoulderL", 0.03f * breath, 0, 0.1f);
    p.Turn("ShoulderR", 0.03f * breath, 0, -0.1f);
    p.Turn("ElbowL", 0.2f);
    p.Turn("ElbowR", 0.2f);
    p.Shift("Hips", {0, 0.05f * breath, 0});
}

void Crouch(float t, Pose& p) {
    const float bob = std::sin(TAU * t / 1.2f);
    const float thigh = 1.0f + 0.05f * bob;
    const float knee = -1.9f - 0.1f * bob;
    for (const char* side : {"L", "R"}) {
        p.Turn(std::string("Hip") + side, thigh);
        p.Turn(std::string("Knee") + side, knee);
        // Cancels the turns above it so the foot stays level: 1.0 - 1.9 + 0.9 = 0.
        p.Turn(std::string("Ankle") + side, -(thigh + knee));
    }
    // Must get the same angles as the joints, or the feet would leave the ground as the figure
    // bobs.
    p.Shift("Hips", {0, -LegDrop(thigh, knee), 0});
    p.Turn("Spine", -0.4f);
    p.Turn("Neck", 0.35f);
    p.Turn("ShoulderL", 0.6f, 0, 0.1f);
    p.Turn("ShoulderR", 0.6f, 0, -0.1f);
    p.Turn("ElbowL", 0.9f);
    p.Turn("ElbowR", 0.9f);
}

void Jump(float t, Pose& p) {
    const float flap = std::sin(TAU * t / 0.8f);
    for (const char* side : {"L", "R"}) {
        p.Turn(std::string("Hip") + side, 0.9f + 0.1f * flap);
        p.Turn(std::string("Knee") + side, -1.5f - 0.1f * flap);
        p.Turn(std::string("Ankle") + side, 0.5f);
    }
    p.Turn("ShoulderL", 1.5f + 0.15f * flap, 0, 0.5f);
    p.Turn("ShoulderR", 1.5f + 0.15f * flap, 0, -0.5f);
    p.Turn("ElbowL", 0.5f);
    p.Turn("ElbowR", 0.5f);
    p.Turn("Spine", -0.15f);
    // The hips stay 0.6 to 1.0 above their rest height.
    p.Shift("Hips", {0, 0.8f + 0.2f * flap, 0});
}

void Taunt(float t, Pose& p) {
    // Rises in the first 0.35 seconds, holds at 1 and falls back to 0 from 1.7 to 2.0, so the
    // raised arm starts and ends at rest.
    const float up = Window(t, 0.0f, 0.35f) * (1.0f - Window(t, 1.7f, 2.0f));
    // Three waves a second against 12 keys a second puts keys on 0, 1, 0 and -1. With half as many
    // keys every one would land on 0 and the wave would vanish.
    const float wave = std::sin(TAU * 3.0f * t);
    p.Turn("ShoulderR", 0, 0, -2.7f * up);
    p.Turn("ElbowR", 0, 0, -0.5f * up * wave);
    p.Turn("ShoulderL", 0, 0, 0.55f);
    p.Turn("ElbowL", 0, 0, -1.9f);
    p.Turn("Spine", 0, 0, 0.1f * std::sin(TAU * t / 1.0f));
    p.Turn("Head", -0.15f * up, 0.25f * up);
    p.Shift("Hips", {0.15f * std::sin(TAU * t / 1.0f), 0, 0});
}

// Falls on the back: the knees give, then the body topples backwards and lies still.
void DeathBackward(float t, Pose& p) {
    const float give = Window(t, 0.0f, 0.35f);
    // Starts before the knees have finished giving, so the two movements run together. Squaring
    // makes the topple start slowly and speed up: halfway, at 0.675 seconds, it is 0.25.
    const float fall = std::pow(Window(t, 0.25f, 1.1f), 2.0f);
    // The factor 1 - fall straightens the legs again as the body goes over.
    p.Turn("KneeL", -0.7f * give * (1.0f - fall));
    p.Turn("KneeR", -0.5f * give * (1.0f - fall));
    p.Turn("HipL", 0.35f * give * (1.0f - fall) + 0.15f * fall);
    p.Turn("HipR", 0.25f * give * (1.0f - fall) + 0.05f * fall);
    p.Shift("Hips", {0, -0.7f * give * (1.0f - fall), 0});
    // The root joint is on the ground at the origin, so this tips the whole figure about its feet
    // by nearly a quarter turn.
    p.Turn("Root", 1.52f * fall);
    // Raises the lying body by the chest's half depth, as the turn alone would leave its middle at
    // ground level.
    p.Shift("Root", {0, 0.95f * fall, 0});
    p.Turn("Neck", 0.4f * give - 0.3f * fall);
    p.Turn("ShoulderL", 0, 0, 1.3f * fall);
    p.Turn("ShoulderR", 0, 0, -1.1f * fall);
    p.Turn("ElbowL", 0.6f * fall);
    p.Turn("ElbowR", 0.3f * fall);
    p.Turn("Head", 0, 0.6f * fall);
}

// Crumples forwards: drops to the knees, then falls on the face.
void DeathForward(float t, Pose& p) {
    const float kneel = Window(t, 0.0f, 0.6f);
    const float fall = std::pow(Window(t, 0.5f, 1.4f), 2.0f);
    for (const char* side : {"L", "R"}) {
        p.Turn(std::string("Hip") + side, 1.35f * fall);
        p.Turn(std::string("Knee") + side, -1.57f * kneel);
        p.Turn(std::string("Ankle") + side, 0.7f * kneel);
    }
    // The kneeling share lowers the hips by about the length of the shin, 3.7, which the knees'
    // quarter turn lays flat.
    p.Shift("Hips", {0, -3.75f * kneel - 3.1f * fall, -1.5f * fall});
    p.Turn("Hips", -1.4f * fall);
    p.Turn("Spine", 0.15f * kneel - 0.1f * fall);
    p.Turn("Neck", -0.3f * kneel);
    p.Turn("Head", 0, 1.0f * fall);
    p.Turn("ShoulderL", 0.5f * kneel + 1.4f * fall, 0, 0.3f * fall);
    p.Turn("ShoulderR", 0.4f * kneel + 1.6f * fall, 0, -0.3f * fall);
    p.Turn("ElbowL", 0.8f * fall);
    p.Turn("ElbowR", 0.5f * fall);
}

// Every clip file of the figure; the model table takes them by file name.
constexpr Clip CLIPS[] = {
    {"Zilpa/crouch.x", "Crouch", 1.2f, 12, Crouch},
    {"Zilpa/death1.x", "Death1", 1.6f, 16, DeathBackward},
    {"Zilpa/death2.x", "Death2", 1.8f, 18, DeathForward},
    {"Zilpa/idle.x", "Idle", 3.0f, 15, Idle},
    {"Zilpa/jump.x", "Jump", 0.8f, 8, Jump},
    {"Zilpa/run.x", "Run", 0.6f, 12, Run},
    {"Zilpa/taunt.x", "Taunt", 2.0f, 24, Taunt},
    {"Zilpa/walk.x", "Walk", 1.0f, 16, Walk},
};

}  // namespace

// The clip table goes along with the two builders as functions. A clip's length in CLIPS has to
// agree with the times in its function: the period for a cycle such as Run (0.6), and at least the
// end of the last Window for a death, 1.4 of 1.8 seconds in DeathForward.
std::vector<ModelFile> ZilpaFiles() {
    return CharacterFiles(CLIPS, &MakeSkeleton, &MakeMesh);
}

}  // namespace modelgen
