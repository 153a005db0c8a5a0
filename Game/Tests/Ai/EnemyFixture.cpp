/*
 * Builds a small level from text, hosts a game on it and gives enemy tests the means to drive that
 * game by hand. Set-up turns the text into a level file, hosts it and checks that three enemies
 * came out of it. From then on a test places objects, moves the enemies' recorded times back,
 * steps the server and looks at records, positions or the packets each player has collected. The
 * derived fixture adds one joined player, whose packets tell which animations an enemy showed.
 */
#include "Ai/EnemyFixture.h"

#include <cmath>

#include "Ai/EnemyThink.h"
#include "LevelCompiler.h"
#include "LevelDescription.h"
#include "Network/ServerPacketRouter.h"
#include "QmpWriter.h"
#include "System/SystemHandler.h"
#include "Utility/Timer.h"

namespace {

// Level-file units, z up. The hall's two rooms are joined by a window 60 units wide, through
// which the Banshee sees the player but cannot take a way 82 units wide, and by a passage 200
// wide at their east end, where waypoints 1 to 3 lead; the cell and the Boss's room touch
// nothing.
const char* const ARENA_LEVEL = R"(
texture wall  TOVMIR/ROCKWALL   256 256
texture floor TOVMIR/STONEFLOOR 256 256
ambient 40 40 40
room hall_south    0    0 0 1200  500 320 all=wall floor=floor
room hall_north    0  700 0 1200 1200 320 all=wall floor=floor
corridor window  700  500 0  760  700 320 all=wall floor=floor
corridor passage 1000 500 0 1200  700 320 all=wall floor=floor
room cell       1300    0 0 1700  500 320 all=wall floor=floor
room boss_room  3000    0 0 5000 2000 640 all=wall floor=floor
entity info_player_start "origin" "600 100 8"
entity light "origin" "600 250 250" "_light" "255 255 255 300"
entity quelmarvik_EnemyBanshee "origin" "730 1000 24"
entity quelmarvik_EnemyBanshee "origin" "1500 250 24"
entity quelmarvik_EnemyBoss "origin" "4000 1000 4"
entity quelmarvik_node "origin" "1100 1000 32" "targetname" "1"
entity quelmarvik_node "origin" "1100 600 32" "targetname" "2"
entity quelmarvik_node "origin" "1100 200 32" "targetname" "3"
entity quelmarvik_node "origin" "3400 400 32" "targetname" "219"
entity quelmarvik_node "origin" "4600 400 32" "targetname" "231"
entity quelmarvik_node "origin" "4000 1700 32" "targetname" "229"
link 1 2
link 2 3
link 219 231
link 231 229
link 229 219
)";

constexpr float FIXED_STEP = 1.0f / 120.0f;
constexpr float DROP_HEIGHT = 60.0f;
// Stand moves by two fixed steps at a time, so 200 of them give an object up to 200 / 60, about
// 3.3 seconds, to land.
constexpr int SETTLE_STEPS = 200;

}  // namespace

// Parsing, compiling and saving have to succeed in this order before Host is given the file's
// name. A failed ASSERT leaves just this function, so a derived SetUp has to check for the failure
// itself.
void EnemyArena::SetUp() {
    GameplayTest::SetUp();
    LevelBuild::LevelDescription description;
    LevelBuild::CompiledLevel compiled;
    std::string error;
    ASSERT_TRUE(LevelBuild::ParseLevelDescription(ARENA_LEVEL, description, error)) << error;
    ASSERT_TRUE(LevelBuild::LevelCompiler(description).Compile(compiled, error)) << error;
    std::filesystem::create_directories("Art Assets/Maps");
    ASSERT_TRUE(LevelBuild::SaveLevelFile(LevelBuild::WriteLevelFile(compiled), "Art Assets/Maps/arena.qmp"));
    Host("arena.qmp");
    // The enemy accessors use the fixed indexes 0 to 2, in the order of the enemy lines in
    // ARENA_LEVEL.
    ASSERT_EQ(3u, Manager().GetEnemies().size());
}

// The tick step is 1/120 s for this tick alone and is zero again before the packets are collected.
// States are broadcast after the update, so they show its result, and flushed before Collect, so
// that they can be among the packets a player gets from this step.
void EnemyArena::Step() {
    server->SetTickStep(FIXED_STEP);
    server->GetTimer()->Tick();
    server->GetSystemHandler()->UpdateAll();
    Manager().Update();
    Manager().BroadcastStates();
    server->GetPacketRouter()->FlushOutgoing();
    server->SetTickStep(0.0f);
    for (Player* player : players) {
        Collect(*player);
    }
}

void EnemyArena::Steps(int count) {
    for (int i = 0; i < count; ++i) {
        Step();
    }
}

bool EnemyArena::StepUntil(const std::function<bool()>& condition, int count) {
    return RepeatUntil([this] { Step(); }, condition, count);
}

GameObject& EnemyArena::HallBanshee() const {
    return *Manager().GetEnemies().at(0);
}

GameObject& EnemyArena::CellBanshee() const {
    return *Manager().GetEnemies().at(1);
}

GameObject& EnemyArena::Boss() const {
    return *Manager().GetEnemies().at(2);
}

BansheeRecord& EnemyArena::RecordOf(const GameObject& banshee) {
    BansheeRecord* record = RecordOfType<BansheeRecord>(banshee);
    EXPECT_NE(nullptr, record);
    return *record;
}

BossRecord& EnemyArena::BossRecordOf(const GameObject& boss) {
    BossRecord* record = RecordOfType<BossRecord>(boss);
    EXPECT_NE(nullptr, record);
    return *record;
}

// A state begun at time 5 and moved back by 2 counts as begun at 3, so at clock time 5 it has
// lasted 2 seconds. Both times move together, which keeps the gap between them.
void EnemyArena::Elapse(BansheeRecord& record, float seconds) {
    record.stateTime -= seconds;
    record.lastStrike -= seconds;
}

void EnemyArena::Elapse(BossRecord& record, float seconds) {
    record.stateTime -= seconds;
    record.pitchTime -= seconds;
}

// Speed and the grounded flag are cleared first: a flag left from the old place would end the loop
// before the first move, with the object still at drop height.
void EnemyArena::Stand(GameObject& object, float x, float y) {
    object.SetControllerPosition(FromLevelFile(x, y, DROP_HEIGHT));
    object.SetVerticalSpeed(0.0f);
    object.SetGrounded(false);
    // A controller stands once a move has found the floor below it while falling.
    for (int i = 0; i < SETTLE_STEPS && !object.IsGrounded(); ++i) {
        object.ApplyGravity(2.0f * FIXED_STEP);
        object.MoveController(Vector3(), 2.0f * FIXED_STEP);
    }
    ASSERT_TRUE(object.IsGrounded());
}

// The shot lives on this stack frame while the enemy holds a pointer to it. The behaviour
// therefore has to clear the contact partner before Hit returns, which the last line checks.
void EnemyArena::Hit(GameObject& enemy, float pitch, const char* name) const {
    GameObject shot;
    shot.SetKind(GameObject::KIND_PROJECTILE);
    shot.SetName(name);
    shot.SetPitch(pitch);
    enemy.AddState(GameObject::STATE_TOUCHED_OBJECT);
    enemy.SetContactPartner(&shot);
    Manager().RunBehaviour(enemy, GameObject::STATE_TOUCHED_OBJECT);
    EXPECT_EQ(nullptr, enemy.GetContactPartner());
}

float EnemyArena::DistanceTo(GameObject& object, float x, float y) {
    const Vector3 at = FromLevelFile(x, y, 0.0f);
    const Vector3 position = object.GetPosition();
    return std::hypot(position.x - at.x, position.z - at.z);
}

// Without a hosted level there is nothing to join, so a fatal failure in the base set-up ends this
// one too.
void EnemyTest::SetUp() {
    EnemyArena::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    Join(hunted, "Hunted");
    ASSERT_EQ(0, hunted.slot);
}

// Only a repeat directly after the same animation is dropped: packets with A, A, B, A give A, B,
// A. Packets that don't parse, or that carry another kind or index, are passed over and don't
// break a run.
std::vector<std::string> EnemyTest::AnimationsSeen(int enemyIndex) const {
    std::vector<std::string> seen;
    for (const Packet& packet : OfType(hunted, PKT_STATE)) {
        StateBody body;
        if (ReadStateBody(packet, body) && body.kind == GameObject::KIND_ENEMY &&
            body.index == static_cast<uint32_t>(enemyIndex) && (seen.empty() || seen.back() != body.animation)) {
            seen.push_back(body.animation);
        }
    }
    return seen;
}
