// The Boss on a running server's physics scene: its patrol, its chase, its stomp and attack,
// the shots that hurt it, its drifting pitch, and its death into the credits.

#include <algorithm>
#include <cmath>

#include "Ai/EnemyFixture.h"
#include "Ai/EnemyThink.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/PitchColor.h"
#include "Network/ServerEntityManager.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

namespace {

// The Boss's place in its room, in level-file units; it faces north (+y) at first.
constexpr float BOSS_X = 4000.0f;
constexpr float BOSS_Y = 1000.0f;
// The hall, where the player is out of the Boss's sight and reach.
constexpr float AWAY_X = 600.0f;
constexpr float AWAY_Y = 100.0f;

// Starts each test with the Boss in its room and the player far off in the hall, so a test that
// wants them to meet moves the player itself. The particle manager is made for the tests that
// count emitters.
class BossBehaviour : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // lines below would run on a server or level that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        Singleton<ParticleManager>::Create();
        Stand(Boss(), BOSS_X, BOSS_Y);
        Stand(Hunted(), AWAY_X, AWAY_Y);
    }
    void TearDown() override {
        Singleton<ParticleManager>::Destroy();
        // Does nothing when there is no script manager. The death test makes one through Get, and
        // it must not live on into the next test.
        Singleton<ScriptManager>::Destroy();
        EnemyTest::TearDown();
    }

    BossRecord& Record() const { return BossRecordOf(Boss()); }
    // Puts the record in the state, entered now.
    void Enter(int state) const {
        // Setting the time along with the state matters: with an old stateTime the next step could
        // take the state's time limits as already passed.
        Record().state = state;
        Record().stateTime = ServerTime();
    }
    // Counts lines equal to the whole text, over all the console has kept, so a test can tell an
    // announcement made once from one repeated on each tick.
    size_t ConsoleCount(const std::string& line) const {
        const auto& lines = console.GetLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    const std::vector<std::unique_ptr<ParticleEmitter>>& Emitters() const {
        return Singleton<ParticleManager>::Get()->GetEmitters();
    }
};

TEST_F(BossBehaviour, ShotsHurtItOnlyWithinItsPitchWhileItAttacksAndCostHealthOnlyWhileHurtOrStomping) {
    struct Case {
        const char* name;
        int state;
        float bossPitch;
        float shotPitch;
        const char* shot;
        int stateAfter;
        float loss;
    };
    // The pitch decides only in the attack: 0.05 off hurts and 0.12 off does not, while the "hurt"
    // row is 0.5 off and still loses 37.5. The patrol row loses nothing but changes the state to a
    // chase.
    const Case cases[] = {
        {"attack, 0.05 off", BossRecord::ATTACK, 0.45f, 0.5f, "Projectile", BossRecord::HURT, 37.5f},
        {"attack, 0.12 off", BossRecord::ATTACK, 0.62f, 0.5f, "Projectile", BossRecord::ATTACK, 0.0f},
        {"attack, a grenade", BossRecord::ATTACK, 0.5f, 0.5f, "Grenade", BossRecord::ATTACK, 0.0f},
        {"hurt", BossRecord::HURT, 0.0f, 0.5f, "Projectile", BossRecord::HURT, 37.5f},
        {"stomp", BossRecord::STOMP, 0.9f, 1.0f, "Projectile", BossRecord::STOMP, 12.5f},
        {"chase", BossRecord::CHASE, 0.5f, 0.5f, "Projectile", BossRecord::CHASE, 0.0f},
        {"patrol", BossRecord::PATROL, 0.5f, 0.5f, "Projectile", BossRecord::CHASE, 0.0f},
        {"dying", BossRecord::DYING, 0.5f, 0.5f, "Projectile", BossRecord::DYING, 0.0f},
    };
    GameObject& boss = Boss();
    for (const Case& c : cases) {
        Enter(c.state);
        Record().pitch = c.bossPitch;
        // Health is filled up again for each row, so a row's loss is measured from 2000 and not
        // from what the rows before it left.
        boss.SetHealth(2000.0f);
        Hit(boss, c.shotPitch, c.shot);
        EXPECT_EQ(c.stateAfter, Record().state) << c.name;
        EXPECT_NEAR(2000.0f - c.loss, boss.GetHealth(), 1e-3f) << c.name;
    }
    // The patrolling Boss that was shot makes for where the player stands.
    EXPECT_EQ(Hunted().GetPosition(), Record().target);
    // This is read after the "dying" row, so it also shows that a shot at a dying Boss leaves the
    // walk begun by the patrol row alone.
    EXPECT_EQ("BossWalk", boss.GetAnimation());
    Enter(BossRecord::ATTACK);
    Record().pitch = 0.5f;
    Hit(boss, 0.55f);
    EXPECT_EQ("BossHurt", boss.GetAnimation());
}

TEST_F(BossBehaviour, AShotThatReachesAPatrollingBossMakesItChaseThePlayer) {
    GameObject& boss = Boss();
    // Behind the Boss and 450 units off: it neither sees the player nor feels them near.
    Stand(Hunted(), BOSS_X, BOSS_Y - 450.0f);
    // The direction is taken from the final places of both and flattened, so the player aims level
    // at the Boss's back.
    const Vector3 way = boss.GetPosition() - Hunted().GetPosition();
    Hunted().SetDirection(Vec3Normalize(Vector3(way.x, 0.0f, way.z)));
    Steps(3);
    // Without this check a Boss that had already noticed the player would pass the test with no
    // shot fired.
    ASSERT_EQ(BossRecord::PATROL, Record().state);
    // The shot goes the whole way, from the client's cast packet to a projectile that flies to the
    // Boss, where the test above applies its hits directly. The first wait below is for the
    // projectile to appear, the second for it to arrive.
    Send(hunted, BuildFloatPacket(PKT_CAST, 0, 1.0f));
    ASSERT_TRUE(TickUntil([this] { return !Manager().GetProjectiles().empty(); }, 50));
    ASSERT_TRUE(StepUntil([this] { return Record().state != BossRecord::PATROL; }, 60));
    EXPECT_EQ(BossRecord::CHASE, Record().state);
    EXPECT_EQ(2000.0f, boss.GetHealth());
    EXPECT_NEAR(0.0f, Vec3Length(Record().target - Hunted().GetPosition()), 5.0f);
}

TEST_F(BossBehaviour, APatrolNoticesThePlayerInSightAheadOrNearButNotInItsFirstSecond) {
    struct Case {
        const char* name;
        float dx, dy;  // the player's place from the Boss, level-file units (the Boss faces +y)
        bool chases;
    };
    const Case cases[] = {
        {"600 ahead, in sight", 0.0f, 600.0f, true},
        {"250 behind", 0.0f, -250.0f, true},
        {"500 behind", 0.0f, -500.0f, false},
        {"500 to the side", 500.0f, 0.0f, false},
    };
    // Place, facing, state and route index are all set anew, since a row that ends in a chase
    // leaves them changed for the next.
    for (const Case& c : cases) {
        Stand(Boss(), BOSS_X, BOSS_Y);
        Boss().SetDirection(FromLevelFile(0.0f, 1.0f, 0.0f));
        Stand(Hunted(), BOSS_X + c.dx, BOSS_Y + c.dy);
        Enter(BossRecord::PATROL);
        // Starting from 1 makes it visible that noticing the player sets the route index back to
        // 0.
        Record().patrolIndex = 1;
        Step();
        EXPECT_EQ(BossRecord::PATROL, Record().state) << c.name << ": the first second";
        Elapse(Record(), 1.1f);
        Step();
        EXPECT_EQ(c.chases ? BossRecord::CHASE : BossRecord::PATROL, Record().state) << c.name;
        if (c.chases) {
            EXPECT_EQ(0, Record().patrolIndex) << c.name;
            EXPECT_NEAR(0.0f, Vec3Length(Record().target - Hunted().GetPosition()), 1.0f) << c.name;
        }
    }
    // One line for each of the two rows that chase. Entering a state through the fixture prints
    // nothing, and neither do the rows that stay on patrol.
    EXPECT_EQ(2u, ConsoleCount("BossWalk"));
}

TEST_F(BossBehaviour, ItStompsWhenThePlayerSlipsBesideItAndPatrolsAgainAfterwards) {
    GameObject& boss = Boss();
    boss.SetDirection(FromLevelFile(0.0f, 1.0f, 0.0f));
    // It chases a sighting 200 ahead, but the player now stands 150 to its side.
    Stand(Hunted(), BOSS_X + 150.0f, BOSS_Y);
    Enter(BossRecord::CHASE);
    Record().target = FromLevelFile(BOSS_X, BOSS_Y + 200.0f, 0.0f) + Vector3(0.0f, boss.GetPosition().y, 0.0f);
    Step();
    ASSERT_EQ(BossRecord::STOMP, Record().state);
    EXPECT_EQ("BossStomp", boss.GetAnimation());
    // The Boss still stomps about 1.4 seconds after the stomp began and has stopped by 1.6, so the
    // two checks enclose the stomp's length.
    Elapse(Record(), 1.4f);
    Step();
    EXPECT_EQ(BossRecord::STOMP, Record().state);
    Elapse(Record(), 0.2f);
    Step();
    EXPECT_EQ(BossRecord::PATROL, Record().state);
    EXPECT_EQ("BossWalk", boss.GetAnimation());
    EXPECT_TRUE(ConsoleHas("BossWalk"));
}

TEST_F(BossBehaviour, ChasingItGivesUpAfterTenSecondsWithoutASighting) {
    Enter(BossRecord::CHASE);
    // The target is 1000 units away and only two ticks run, so the chase ends by its time and not
    // by arrival. The player is still in the hall, where no new sighting can restart the ten
    // seconds.
    Record().target = FromLevelFile(BOSS_X, BOSS_Y + 1000.0f, 0.0f);
    Elapse(Record(), 9.9f);
    Step();
    EXPECT_EQ(BossRecord::CHASE, Record().state);
    Elapse(Record(), 0.2f);
    Step();
    EXPECT_EQ(BossRecord::PATROL, Record().state);
}

TEST_F(BossBehaviour, AnAttackChargesThenThrowsAWeakGrenadeThatExplodesAtOnce) {
    GameObject& boss = Boss();
    boss.SetDirection(FromLevelFile(0.0f, 1.0f, 0.0f));
    Stand(Hunted(), BOSS_X, BOSS_Y + 200.0f);
    Enter(BossRecord::CHASE);
    Record().target = Hunted().GetPosition();
    // This pitch is followed through the attack: it gives the colour of the charge and is the
    // pitch the grenade carries.
    Record().pitch = 0.5f;
    Step();
    ASSERT_EQ(BossRecord::ATTACK, Record().state);
    EXPECT_EQ("BossAttack01", boss.GetAnimation());
    EXPECT_TRUE(ConsoleHas("BossAttack"));
    // The charge: a stream in the colour of its pitch, once.
    Step();
    ASSERT_EQ(1u, Emitters().size());
    EXPECT_EQ(PitchColor(0.5f), Emitters()[0]->GetSettings().startColor);
    EXPECT_EQ(10, Emitters()[0]->GetSettings().burstSize);
    // The flag falls once the stream has been made, which keeps later ticks of the attack from
    // adding another. The throw raises it again for the next attack.
    EXPECT_FALSE(Record().charge);

    // Remembers how much the client had received, so that only packets sent from here on are
    // looked at.
    const size_t receivedBefore = hunted.received.size();
    Elapse(Record(), 1.4f);
    Step();
    EXPECT_TRUE(Manager().GetProjectiles().empty());
    EXPECT_EQ(100.0f, Hunted().GetHealth());
    Elapse(Record(), 0.2f);
    Step();
    EXPECT_TRUE(Record().charge);
    // Thrown, exploded and removed in the same tick: the clients hear of its spawn, its shell
    // and its removal, in this order.
    std::vector<Packet> told(hunted.received.begin() + static_cast<std::ptrdiff_t>(receivedBefore),
                             hunted.received.end());
    std::vector<uint32_t> types;
    SpawnBody grenade;
    for (const Packet& packet : told) {
        // Other packet types are passed over, so the order checked below is that of spawns and
        // removals alone.
        if (packet.type == PKT_SPAWN || packet.type == PKT_REMOVE) {
            types.push_back(packet.type);
        }
        SpawnBody body;
        if (packet.type == PKT_SPAWN && ReadSpawnBody(packet, body) && body.name == "Grenade") {
            grenade = body;
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{PKT_SPAWN, PKT_SPAWN, PKT_REMOVE}), types);
    // If no grenade spawn was found, the body still has its default values, and the checks below
    // would measure from a place that means nothing.
    ASSERT_EQ("Grenade", grenade.name);
    EXPECT_EQ(0.5f, grenade.pitch);
    EXPECT_NEAR(250.0f, Vec3Length(grenade.position - boss.GetPosition()), 3.0f);
    EXPECT_TRUE(Manager().GetProjectiles().empty());
    ASSERT_NE(nullptr, Manager().FindByName("ExplosionShell"));
    // Strength 5 within the inner radius: (1 - d / 390) x 5 + 5; the Boss takes nothing.
    const float d = Vec3Length(Hunted().GetPosition() - grenade.position);
    // The damage formula holds only inside this radius, so the distance is checked before the
    // formula is used.
    ASSERT_LT(d, 390.0f);
    // At d = 78, for example, the loss is (1 - 0.2) x 5 + 5 = 9, which leaves 91 health.
    EXPECT_NEAR(100.0f - ((1.0f - d / 390.0f) * 5.0f + 5.0f), Hunted().GetHealth(), 0.05f);
    EXPECT_EQ(2000.0f, boss.GetHealth());

    Elapse(Record(), 1.0f);
    Step();
    EXPECT_EQ(BossRecord::PATROL, Record().state);
    EXPECT_EQ("BossWalk", boss.GetAnimation());
}

TEST_F(BossBehaviour, ItsPitchClimbsWhileItWalksChasesOrStompsAndStandsStillOtherwise) {
    struct Case {
        int state;
        float before;
        float after;
        bool puff;
    };
    // A climb adds 0.005. From 0.998 that would give 1.003, which is past 1, so the pitch starts
    // again at 0 and does not keep the 0.003 left over.
    const Case cases[] = {
        {BossRecord::PATROL, 0.0f, 0.005f, true}, {BossRecord::CHASE, 0.5f, 0.505f, true},
        {BossRecord::STOMP, 0.25f, 0.255f, true}, {BossRecord::PATROL, 0.998f, 0.0f, true},
        {BossRecord::ATTACK, 0.5f, 0.5f, false},  {BossRecord::HURT, 0.5f, 0.5f, false},
        {BossRecord::DYING, 0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        Enter(c.state);
        // With the flag up, the attack row would emit its charge stream and spoil the count of
        // puffs.
        Record().charge = false;
        Record().pitch = c.before;
        // Just over the tenth of a second between climbs, so the next step is due to make one.
        Record().pitchTime = ServerTime() - 0.11f;
        const size_t emitters = Emitters().size();
        Step();
        EXPECT_NEAR(c.after, Record().pitch, 1e-6f) << c.state << " " << c.before;
        ASSERT_EQ(emitters + (c.puff ? 1u : 0u), Emitters().size()) << c.state;
        if (c.puff) {
            // The puff has the colour of the pitch before the climb, not after it.
            EXPECT_EQ(PitchColor(c.before), Emitters().back()->GetSettings().startColor);
            EXPECT_EQ(5, Emitters().back()->GetSettings().burstSize);
        }
        // Not again within the tenth of a second.
        Record().state = c.state;
        // The step above may have moved the Boss to another state. Entering the row's state again
        // makes sure that a pitch that stands still does so because of the time and not the state.
        Record().stateTime = ServerTime();
        Step();
        EXPECT_NEAR(c.after, Record().pitch, 1e-6f) << c.state;
    }
}

TEST_F(BossBehaviour, ItPatrolsItsRouteRoundAndPassesOverNodesTheLevelLacks) {
    GameObject& boss = Boss();
    BossRecord& record = Record();
    // Near node 229, the last: 219 comes next.
    Stand(boss, 4000.0f, 1600.0f);
    record.patrolIndex = 2;
    Step();
    EXPECT_EQ(0, record.patrolIndex);
    // Two units a tick, turning toward node 219 by at most 1.5 radians a second.
    const Vector3 before = boss.GetPosition();
    const float heading = HeadingAngle(boss.GetDirection().z, boss.GetDirection().x);
    const Vector3 toNode = FromLevelFile(3400.0f, 400.0f, 0.0f) - before;
    const float wanted = HeadingAngle(toNode.z, toNode.x);
    Step();
    const Vector3 step = boss.GetPosition() - before;
    // Only the level distance is measured, so a change of height on the floor does not count as
    // walking.
    EXPECT_NEAR(2.0f, std::hypot(step.x, step.z), 0.01f);
    const float turned = HeadingAngle(boss.GetDirection().z, boss.GetDirection().x);
    // At 120 ticks a second the turn in one tick is 1.5 / 120 = 0.0125 radians.
    EXPECT_NEAR(1.5f / 120.0f, AngleDifference(turned, heading), 1e-4f);
    // The size of the turn does not say which way it went; the smaller angle left to the node
    // does.
    EXPECT_LT(AngleDifference(turned, wanted), AngleDifference(heading, wanted));

    // A node the level does not hold is passed over for the next.
    record.patrol = {219, 999, 231};
    record.patrolIndex = 1;
    Step();
    EXPECT_EQ(2, record.patrolIndex);
    // A route of nodes the level lacks: the Boss stands where it is.
    record.patrol = {998, 999};
    // The index is still 2 from the step before, while the route now has two nodes, so this also
    // covers an index past the route's end.
    const Vector3 standing = boss.GetPosition();
    Steps(3);
    EXPECT_NEAR(standing.x, boss.GetPosition().x, 0.01f);
    EXPECT_NEAR(standing.z, boss.GetPosition().z, 0.01f);
    // A Boss with no node to walk to has no heading either, and a direction made from a way of
    // length zero would not be finite.
    EXPECT_TRUE(std::isfinite(boss.GetDirection().x) && std::isfinite(boss.GetDirection().z));
    EXPECT_EQ(BossRecord::PATROL, record.state);
}

TEST_F(BossBehaviour, ItsDeathStartsTheCreditsOnceTwoAndAHalfSecondsLater) {
    ScriptManager* scripts = Singleton<ScriptManager>::Get();
    // Defines the script function the death is to call as a counter, which is read back at the end
    // to show that it ran exactly once.
    ASSERT_TRUE(scripts->RunString("disabled = 0 function DisableKeys() disabled = disabled + 1 end"));
    Map* map = Singleton<Map>::Get();
    GameObject& boss = Boss();
    // It dies during an attack: the credits follow its death, not the attack's end.
    Enter(BossRecord::ATTACK);
    Elapse(Record(), 2.0f);
    boss.SetHealth(0.0f);
    Step();
    EXPECT_EQ(BossRecord::DYING, Record().state);
    EXPECT_EQ("BossDeath", boss.GetAnimation());
    EXPECT_EQ(1u, ConsoleCount("BossDie"));
    Elapse(Record(), 2.4f);
    Step();
    EXPECT_FALSE(map->IsCreditsActive());
    // Taken just before the credits are due, so the 0 found after the next step is known to come
    // from their start.
    EXPECT_EQ(1000.0f, map->GetObjectiveTimer());
    Elapse(Record(), 0.2f);
    Step();
    EXPECT_TRUE(map->IsCreditsActive());
    EXPECT_EQ(0.0f, map->GetObjectiveTimer());
    // The Boss has left the list, so neither the boss reference nor Record() may be used from here
    // on. What follows reads the map, the console and the scripts.
    ASSERT_EQ(2u, Manager().GetEnemies().size());
    // Any value but 0 will do: a second start of the credits would set the timer to 0 again and
    // show up after the five steps.
    map->SetObjectiveTimer(4.0f);
    Steps(5);
    EXPECT_EQ(4.0f, map->GetObjectiveTimer());
    EXPECT_EQ(1u, ConsoleCount("BossDie"));
    ASSERT_TRUE(scripts->RunString("ReturnToCPP(disabled)"));
    double disabled = 0.0;
    ASSERT_TRUE(scripts->PopNumber(disabled));
    EXPECT_EQ(1.0, disabled);
}

using BossAlone = EnemyArena;

TEST_F(BossAlone, WithoutAPlayerTheBossDoesNothingNotEvenDying) {
    GameObject& boss = Boss();
    Stand(boss, BOSS_X, BOSS_Y);
    const Vector3 standing = boss.GetPosition();
    boss.SetHealth(0.0f);
    Steps(5);
    EXPECT_EQ(BossRecord::PATROL, BossRecordOf(boss).state);
    EXPECT_EQ(0.0f, BossRecordOf(boss).pitch);
    EXPECT_EQ(standing, boss.GetPosition());
    // Shot, it would chase, but there is no one: it stays where it is.
    Hit(boss, 0.5f);
    Steps(5);
    // The hit itself changes the state, even at 0 health. Acting on that state is what needs a
    // player, so the place stays exactly the same.
    EXPECT_EQ(BossRecord::CHASE, BossRecordOf(boss).state);
    EXPECT_EQ(standing, boss.GetPosition());
}

}  // namespace
