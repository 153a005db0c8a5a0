// The bot bindings on a running server's enemies, with real controllers on a cooked floor:
// what each does with good arguments, and that bad arguments, a missing server, a missing
// first player or an id naming no enemy change nothing and return nothing.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Ai/BotScripting/BotScripting.h"
#include "Ai/StateMachines/StateMachineScripting.h"
#include "Ai/StateMachines/StateMachines.h"
#include "Gameplay/GameplayFixture.h"
#include "Physics/Physics.h"
#include "Scripting/LuaCall.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

namespace {

using Results = std::vector<std::string>;

constexpr float FLOOR_HALF_SIZE = 2000.0f;
// The wall stands between the two places the sight test puts the player, x 300 and x 800, and is
// far enough off that no bot walks into it.
constexpr float WALL_X = 500.0f;
constexpr float WALL_HEIGHT = 1000.0f;
const Vector3 BOT_EXTENTS(20.0f, 40.0f, 20.0f);
constexpr float BANSHEE_PITCH = 0.25f;

// Everything a binding may change on a bot, as text.
std::string Describe(GameObject& bot) {
    // snprintf cuts the text at the buffer's end instead of overrunning it. %g prints six
    // significant digits, so a change smaller than that does not show in a comparison.
    char text[512];
    const Vector3 p = bot.GetPosition();
    const Vector3 f = bot.GetDirection();
    const Quaternion q = bot.GetBotOrientation();
    // May be null, as for enemy 2. The script state then prints as "-", and both casts below yield
    // null, so no record part is added.
    const AiRecord* record = bot.GetAiRecord();
    std::snprintf(text, sizeof(text), "p(%g %g %g) s%g f(%g %g %g) q(%g %g %g %g) h%g a%s r%d c%s", p.x, p.y, p.z,
                  bot.GetSpeed(), f.x, f.y, f.z, q.x, q.y, q.z, q.w, bot.GetHealth(), bot.GetAnimation().c_str(),
                  bot.IsFlaggedForRemoval() ? 1 : 0, record != nullptr ? record->scriptState.c_str() : "-");
    std::string described = text;
    if (const BansheeRecord* banshee = dynamic_cast<const BansheeRecord*>(record)) {
        std::snprintf(text, sizeof(text), " banshee(%g %g %d)", banshee->pitch, banshee->stateTime, banshee->state);
        described += text;
    }
    if (const BossRecord* boss = dynamic_cast<const BossRecord*>(record)) {
        std::snprintf(text, sizeof(text), " boss(%g %d %g)", boss->stateTime, boss->state, boss->pitch);
        described += text;
    }
    return described;
}

// A script host beside a server that is not started.
class BotBindings : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        RegisterBotBindings(*Singleton<ScriptManager>::Get());
    }

    // The script host goes after every test, so Lua globals such as "steps" and the registered
    // bindings do not reach the next one; the state machines go with it.
    void TearDown() override {
        Singleton<ScriptManager>::Destroy();
        Singleton<StateMachineManager>::Destroy();
        GameplayTest::TearDown();
    }

    // A Lua error fails the test here, so an empty result list means that the binding returned
    // nothing, not that it raised an error.
    Results Call(const std::string& expression) {
        const LuaCallResult result = CallLua(*Singleton<ScriptManager>::Get(), expression);
        EXPECT_TRUE(result.ok) << expression;
        return result.results;
    }

    // Runs statements; true when they ran without a Lua error.
    bool Run(const std::string& statements) { return Singleton<ScriptManager>::Get()->RunString(statements); }
};

// A hosted game without a level: a floor and a wall cooked into the scene, enemy 0 a
// Banshee, enemy 1 the Boss, enemy 2 an enemy without a record, all standing on the floor.
class HostedBots : public BotBindings {
protected:
    // The bots are added in a fixed order because a script's id is the position in the enemy list:
    // 0, 1 and 2. Their height of 40 equals the y of BOT_EXTENTS, which puts their feet on the
    // floor at y 0. The two records get different times, 2 and 3, so that a read from the wrong
    // bot shows.
    void SetUp() override {
        BotBindings::SetUp();
        Host("", Server::MODE_LOCAL);
        server->SetTickStep(Server::TICK_INTERVAL);
        CookFloorAndWall();
        auto banshee = std::make_unique<BansheeRecord>();
        banshee->pitch = BANSHEE_PITCH;
        banshee->stateTime = 2.0f;
        AddBot({0, 40, 0}, std::move(banshee));
        auto boss = std::make_unique<BossRecord>();
        boss->state = BossRecord::CHASE;
        boss->stateTime = 3.0f;
        AddBot({100, 40, 0}, std::move(boss));
        AddBot({200, 40, 0}, nullptr);
    }

    // The level object belongs to the fixture and not to the entity manager, so nothing else
    // releases its mesh actor; that happens before the base class takes the game down.
    void TearDown() override {
        Singleton<Physics>::Get()->ReleaseObject(level);
        BotBindings::TearDown();
    }

    // Vertices 0 to 3 are the floor at y 0, vertices 4 to 7 the wall in the plane x = 500, two
    // triangles each. The order of the indices sets the side a triangle faces: by the right-hand
    // rule the floor's face up and the wall's face +x.
    void CookFloorAndWall() {
        const float s = FLOOR_HALF_SIZE;
        const std::vector<Vector3> vertices = {
            {-s, 0, -s},
            {s, 0, -s},
            {s, 0, s},
            {-s, 0, s},
            {WALL_X, 0, -s},
            {WALL_X, WALL_HEIGHT, -s},
            {WALL_X, WALL_HEIGHT, s},
            {WALL_X, 0, s},
        };
        const std::vector<int> triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
        Singleton<Physics>::Get()->CookLevelMesh(level, vertices.data(), static_cast<uint32_t>(vertices.size()),
                                                 triangles);
        // A failed ASSERT leaves only this helper. SetUp goes on to add the bots, with the test
        // already marked as failed.
        ASSERT_NE(nullptr, level.GetActor());
    }

    // Takes over the record, which may be null. The controller is made before the manager gets the
    // object, and the index AddEnemy returns has to be written back by the caller.
    GameObject& AddBot(const Vector3& position, std::unique_ptr<AiRecord> record) {
        auto object = std::make_unique<GameObject>();
        object->SetKind(GameObject::KIND_ENEMY);
        object->SetAiRecord(std::move(record));
        Singleton<Physics>::Get()->CreateController(*object, position, BOT_EXTENTS, 1.0f, true, true, false);
        // Taken before the move empties the pointer. The object itself stays at its address, so
        // the reference holds until the manager deletes it.
        GameObject& added = *object;
        added.SetIndex(Manager().AddEnemy(std::move(object)));
        return added;
    }

    // Makes a player without a client or a join. The order of the calls matters, since the
    // bindings measure to the first player in the list.
    GameObject& AddPlayer(const Vector3& position) {
        auto object = std::make_unique<GameObject>();
        object->SetKind(GameObject::KIND_PLAYER);
        Singleton<Physics>::Get()->CreateController(*object, position, BOT_EXTENTS, 1.0f, true, true, false);
        GameObject& added = *object;
        added.SetIndex(Manager().AddPlayer(std::move(object)));
        return added;
    }

    // The id must name an enemy in the list: the pointer is dereferenced unchecked, and the
    // manager returns null for an index such as -1.
    GameObject& Bot(int id) { return *Manager().GetEnemy(id); }

    // Goes in list order, so comparing two results also notices a bot that was added, removed or
    // moved in the list.
    std::vector<std::string> DescribeAll() {
        std::vector<std::string> all;
        for (const auto& enemy : Manager().GetEnemies()) {
            all.push_back(Describe(*enemy));
        }
        return all;
    }

    GameObject level;
};

// 1.9 becomes 1, where rounding would give 2.
TEST_F(HostedBots, PositionBotPlacesTheBotWhereTheIdTruncatesTo) {
    EXPECT_EQ(Results{}, Call("PositionBot(1.9, 150, 60, -40)"));
    const Vector3 placed = Bot(1).GetPosition();
    EXPECT_FLOAT_EQ(150.0f, placed.x);
    EXPECT_FLOAT_EQ(60.0f, placed.y);
    EXPECT_FLOAT_EQ(-40.0f, placed.z);
    // The controller stands there too: a move goes on from the new place.
    EXPECT_TRUE(Run("SetBotVelocity(1, 0, 0, 3) MoveBot(1)"));
    // The velocity (0, 0, 3) is a speed of 3 along +z, and one move takes z from -40 to -37. Had
    // only the object's position been set, the move would have started from the controller's old
    // place at x 100.
    EXPECT_NEAR(150.0f, Bot(1).GetPosition().x, 0.01f);
    EXPECT_NEAR(-37.0f, Bot(1).GetPosition().z, 0.01f);
    EXPECT_FLOAT_EQ(0.0f, Bot(0).GetPosition().x);
}

// The velocity (3, 0, 4) has length 5, which becomes the speed, and divided by it gives the facing
// (0.6, 0, 0.8). A zero velocity has no direction to take, so only the speed changes.
TEST_F(HostedBots, SetBotVelocitySetsSpeedAndFacingAndAZeroVelocityKeepsTheFacing) {
    Call("SetBotVelocity(0, 3, 0, 4)");
    EXPECT_FLOAT_EQ(5.0f, Bot(0).GetSpeed());
    EXPECT_FLOAT_EQ(0.6f, Bot(0).GetDirection().x);
    EXPECT_FLOAT_EQ(0.0f, Bot(0).GetDirection().y);
    EXPECT_FLOAT_EQ(0.8f, Bot(0).GetDirection().z);
    Call("SetBotVelocity(0, 0, 0, 0)");
    EXPECT_FLOAT_EQ(0.0f, Bot(0).GetSpeed());
    EXPECT_FLOAT_EQ(0.6f, Bot(0).GetDirection().x);
    EXPECT_FLOAT_EQ(0.8f, Bot(0).GetDirection().z);
}

TEST_F(HostedBots, MoveBotMovesBySpeedPerCallWhateverTheTickLength) {
    Call("SetBotVelocity(0, 4, 0, 0)");
    // The second pass makes the tick four times as long. A move scaled by time would differ
    // between the passes, but both go 4 units: x 0 to 4, then 4 to 8, still clear of enemy 1 at
    // 100.
    for (const float step : {Server::TICK_INTERVAL, 4 * Server::TICK_INTERVAL}) {
        server->SetTickStep(step);
        const float before = Bot(0).GetPosition().x;
        Call("MoveBot(0)");
        EXPECT_NEAR(before + 4.0f, Bot(0).GetPosition().x, 0.01f) << step;
    }
}

// Each expected value is (0, -x, 0, -z) of the direction once y is dropped and the rest
// normalised. For (1, -7, 1) that leaves (1, 1), normalised to 0.7071 each, hence -half twice; the
// 99 and the -7 have no effect.
TEST_F(HostedBots, OrientateBotTurnsTheOrientationFieldByTheHorizontalDirection) {
    struct Case {
        const char* arguments;
        Quaternion expected;
    };
    const float half = std::sqrt(0.5f);
    const Case cases[] = {
        {"0, 99, -1", {0, 0, 0, 1}},
        {"-1, 0, 0", {0, 1, 0, 0}},
        {"1, -7, 1", {0, -half, 0, -half}},
    };
    for (const Case& c : cases) {
        Call(std::string("OrientateBot(2, ") + c.arguments + ")");
        // The components are compared with their signs. The negated quaternion is the same
        // rotation but would fail here.
        const Quaternion q = Bot(2).GetBotOrientation();
        EXPECT_NEAR(c.expected.x, q.x, 1e-6f) << c.arguments;
        EXPECT_NEAR(c.expected.y, q.y, 1e-6f) << c.arguments;
        EXPECT_NEAR(c.expected.z, q.z, 1e-6f) << c.arguments;
        EXPECT_NEAR(c.expected.w, q.w, 1e-6f) << c.arguments;
    }
}

TEST_F(HostedBots, TheFirstPlayerIsSeenAndMeasuredUnlessTheLevelBlocksTheLine) {
    // Seen from enemy 1 at (100, 40, 0), this player is at (200, 0, 50). The second player would
    // give -400 for x, so the result also tells which of the two was measured.
    GameObject& player = AddPlayer({300, 40, 50});
    AddPlayer({-300, 40, 0});
    EXPECT_EQ((Results{"200", "0", "50"}), Call("GetVectorToPlayer(1)"));
    EXPECT_EQ(Results{"1"}, Call("LineOfSightToPlayerTest(1)"));
    // Other objects do not block the line: enemy 1 stands between enemy 0 and the player.
    EXPECT_EQ(Results{"1"}, Call("LineOfSightToPlayerTest(0)"));
    // Now the wall at x 500 cuts the line from x 100 to x 800. Only the sight test changes; the
    // vector is still measured, straight through the wall.
    player.SetControllerPosition({800, 40, 50});
    EXPECT_EQ(Results{"0"}, Call("LineOfSightToPlayerTest(1)"));
    EXPECT_EQ((Results{"700", "0", "50"}), Call("GetVectorToPlayer(1)"));
}

// An empty result reaches a script as nil, which it can tell from the 0 of a blocked line.
TEST_F(HostedBots, WithoutAFirstPlayerThereIsNothingToMeasure) {
    EXPECT_EQ(Results{}, Call("GetVectorToPlayer(0)"));
    EXPECT_EQ(Results{}, Call("LineOfSightToPlayerTest(0)"));
}

TEST_F(HostedBots, HealthAnimationAndGameTimeAreReadAndSet) {
    EXPECT_TRUE(Run("SetBotHealth(2, 37.5) SetBotAnimation(2, 'BansheeCrawl')"));
    EXPECT_EQ(Results{"37.5"}, Call("GetBotHealth(2)"));
    // CallLua puts strings in quotes and leaves numbers bare, so the expected text also checks the
    // type of the result.
    EXPECT_EQ(Results{"'BansheeCrawl'"}, Call("GetBotAnimation(2)"));
    // Enemy 0 keeps the 100 it was made with: the set above reached enemy 2 alone.
    EXPECT_EQ(Results{"100"}, Call("GetBotHealth(0)"));
    const Results time = Call("GetGameTime()");
    ASSERT_EQ(1u, time.size());
    // The timer is read again after the script has read it. The two agree to 1e-9 only as long as
    // its value does not run on between the reads.
    EXPECT_NEAR(server->GetTimer()->GetTimeSinceStart(), std::stod(time[0]), 1e-9);
}

TEST_F(HostedBots, EachRecordIsReadAsItsOwnType) {
    // Enemy 2 has no record to hold a state. The call is still no Lua error, so Run returns true,
    // and the later read returns nothing.
    EXPECT_TRUE(Run("SetCurState(0, 'Hunt') SetCurState(1, 'Guard') SetCurState(2, 'Lost')"));
    EXPECT_EQ(Results{"'Hunt'"}, Call("GetCurState(0)"));
    EXPECT_EQ(Results{"'Guard'"}, Call("GetCurState(1)"));
    EXPECT_EQ(Results{}, Call("GetCurState(2)"));
    // The time value is when the enemy's behaviour entered its state.
    EXPECT_EQ(Results{"2"}, Call("GetBotTime(0)"));
    EXPECT_EQ(Results{"3"}, Call("GetBotTime(1)"));
    EXPECT_TRUE(Run("SetBotTime(0, 12.5) SetBotTime(1, 14.5) SetBotTime(2, 1)"));
    EXPECT_EQ(Results{}, Call("GetBotTime(2)"));
    // A cast to a reference throws when the record is of another type, so this also checks that
    // the bot kept its own kind of record.
    const auto& banshee = dynamic_cast<const BansheeRecord&>(*Bot(0).GetAiRecord());
    EXPECT_FLOAT_EQ(12.5f, banshee.stateTime);
    // Pitch and state keep what SetUp gave them or their defaults, which shows that the write went
    // to stateTime and to no other field.
    EXPECT_FLOAT_EQ(BANSHEE_PITCH, banshee.pitch);
    EXPECT_EQ(BansheeRecord::IDLE, banshee.state);
    const auto& boss = dynamic_cast<const BossRecord&>(*Bot(1).GetAiRecord());
    EXPECT_FLOAT_EQ(14.5f, boss.stateTime);
    EXPECT_EQ(BossRecord::CHASE, boss.state);
    EXPECT_FLOAT_EQ(0.0f, boss.pitch);
}

// KillBot only sets the removal flag: the list still holds three until Update. Then the old enemy
// 2, known by its health of 12, answers to id 1 and id 2 names nobody. A script must therefore not
// keep an id across an update.
TEST_F(HostedBots, KillBotRemovesTheBotAtTheEndOfTheNextUpdateAndTheOthersMoveDown) {
    EXPECT_TRUE(Run("SetBotHealth(2, 12) KillBot(1)"));
    EXPECT_TRUE(Bot(1).IsFlaggedForRemoval());
    EXPECT_EQ(3u, Manager().GetEnemies().size());
    Manager().Update();
    ASSERT_EQ(2u, Manager().GetEnemies().size());
    EXPECT_EQ(Results{"12"}, Call("GetBotHealth(1)"));
    EXPECT_EQ(Results{}, Call("GetBotHealth(2)"));
}

TEST_F(HostedBots, BadArgumentsChangeNothingAndReturnNothing) {
    // With a player present, the two player bindings can fail only because of the id.
    AddPlayer({300, 40, 0});
    const std::vector<std::string> before = DescribeAll();
    // 1e39 is a finite Lua number above the largest float, about 3.4e38. In the velocity (3e38,
    // 3e38, 0) each component fits a float, but the length, about 4.2e38, does not.
    const char* const calls[] = {
        // The id: missing, not a number, outside the list, not finite, beyond 32 bits.
        "PositionBot()",
        "PositionBot('one', 1, 2, 3)",
        "PositionBot(-1, 1, 2, 3)",
        "PositionBot(3, 1, 2, 3)",
        "PositionBot(0/0, 1, 2, 3)",
        "PositionBot(math.huge, 1, 2, 3)",
        "PositionBot(1e12, 1, 2, 3)",
        "GetBotHealth(-1)",
        "GetBotHealth(3)",
        "GetBotHealth({})",
        "GetVectorToPlayer(3)",
        "LineOfSightToPlayerTest(-1)",
        "GetCurState(3)",
        "GetBotAnimation(-2)",
        "GetBotTime(3)",
        "MoveBot(3)",
        "KillBot(3)",
        "KillBot(-1)",
        "KillBot(nil)",
        // The other arguments: missing, of the wrong type, not finite, beyond a float.
        "PositionBot(0, 1, 2)",
        "PositionBot(0, 1, 'y', 3)",
        "PositionBot(0, 0/0, 2, 3)",
        "PositionBot(0, 1, math.huge, 3)",
        "PositionBot(0, 1, 2, -math.huge)",
        "PositionBot(0, 1e39, 2, 3)",
        "SetBotVelocity(0, 1, 2)",
        "SetBotVelocity(0, 0/0, 0, 0)",
        "SetBotVelocity(0, math.huge, 0, 0)",
        "SetBotVelocity(0, 3e38, 3e38, 0)",
        "SetBotVelocity(0, {}, 0, 0)",
        "OrientateBot(0, 0/0, 0, 1)",
        "OrientateBot(0, 1, 0)",
        "SetBotHealth(0)",
        "SetBotHealth(0, 0/0)",
        "SetBotHealth(0, -math.huge)",
        "SetBotHealth(0, 'lots')",
        "SetCurState(0)",
        "SetCurState(0, {})",
        "SetBotAnimation(0)",
        "SetBotAnimation(0, true)",
        "SetBotTime(0)",
        "SetBotTime(0, 0/0)",
        "SetBotTime(0, 'now')",
    };
    for (const char* call : calls) {
        EXPECT_EQ(Results{}, Call(call)) << call;
    }
    // Compared once after all the calls: a difference shows that some call changed a bot, not
    // which one.
    EXPECT_EQ(before, DescribeAll());
}

TEST_F(BotBindings, WithNoGameHostedEveryBindingDoesNothing) {
    const char* const calls[] = {
        "PositionBot(0, 1, 2, 3)",
        "SetBotVelocity(0, 1, 0, 0)",
        "MoveBot(0)",
        "OrientateBot(0, 1, 0, 0)",
        "GetVectorToPlayer(0)",
        "LineOfSightToPlayerTest(0)",
        "GetBotHealth(0)",
        "SetBotHealth(0, 5)",
        "KillBot(0)",
        "SetCurState(0, 'A')",
        "GetCurState(0)",
        "SetBotAnimation(0, 'A')",
        "GetBotAnimation(0)",
        "SetBotTime(0, 1)",
        "GetBotTime(0)",
        "GetGameTime()",
    };
    for (const char* call : calls) {
        EXPECT_EQ(Results{}, Call(call)) << call;
    }
    // None of the calls started the server as a side effect.
    EXPECT_FALSE(server->IsRunning());
}

// A machine whose only state counts its steps in the script's "steps".
class BotStateMachine : public BotBindings {
protected:
    // Both action scripts add the same 1, so "steps" counts a step whichever of them it ran. The
    // global begins as nil, hence the "or 0". The files are written under the working directory
    // before the machine is created.
    void SetUp() override {
        BotBindings::SetUp();
        RegisterStateMachineBindings(*Singleton<ScriptManager>::Get());
        std::filesystem::create_directories("Scripts");
        WriteTextFile("Scripts/StateInitialActions.lua", "steps = (steps or 0) + 1");
        WriteTextFile("Scripts/StateActions.lua", "steps = (steps or 0) + 1");
        WriteTextFile("Scripts/EdgeCheck.lua", "ReturnToCPP(0)");
        ASSERT_TRUE(Singleton<ScriptManager>::Get()->RunString(
            "CreateStateMachine('Bot') AddState('Bot', 'Wander') EnableStateMachine('Bot')"));
    }

    // Returns the value as text, "nil" as long as no step has run.
    std::string Steps() { return LuaGlobal(*Singleton<ScriptManager>::Get(), "steps"); }
};

TEST_F(BotStateMachine, ABotsMachineStepsOnlyWhereTheFirstPlayerMaySeeThePoint) {
    InstallLevel("vask2.qmp", "bots.qmp");
    Host("bots.qmp", Server::MODE_LOCAL);
    std::string current;
    const Vector3 spawn = server->PickSpawnPoint();
    // There is no player yet, so the machine does not step and the current state stays empty.
    BotStateUpdate(0, current, "Bot", spawn);
    EXPECT_EQ("nil", Steps());
    EXPECT_EQ("", current);

    auto player = std::make_unique<GameObject>();
    // The box stands exactly at the point that is tested, so the level has nothing to put between
    // them.
    Singleton<Physics>::Get()->CreateBox(*player, spawn, Vector3(20.0f, 20.0f, 20.0f), 1.0f, false, true, false);
    Manager().AddPlayer(std::move(player));
    BotStateUpdate(0, current, "Bot", spawn);
    EXPECT_EQ("1", Steps());
    // The first step also enters the machine's only state and writes its name back through the
    // argument.
    EXPECT_EQ("Wander", current);
    // A name without a machine steps nothing, although the player can still see the point.
    BotStateUpdate(0, current, "Missing", spawn);
    EXPECT_EQ("1", Steps());
}

TEST_F(BotStateMachine, WithoutALevelNoPointCanBeSeen) {
    Host("", Server::MODE_LOCAL);
    auto player = std::make_unique<GameObject>();
    Singleton<Physics>::Get()->CreateBox(*player, {0, 100, 0}, Vector3(20.0f, 20.0f, 20.0f), 1.0f, false, true, false);
    Manager().AddPlayer(std::move(player));
    std::string current;
    // Player and point are at the same place, and still nothing steps: visibility comes from the
    // level, and this game has none.
    BotStateUpdate(0, current, "Bot", {0, 100, 0});
    EXPECT_EQ("nil", Steps());
}

}  // namespace
