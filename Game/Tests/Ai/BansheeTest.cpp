// The Banshee on a running server's physics scene: how it finds, follows and strikes the player,
// and its death.

#include <cmath>
#include <memory>

#include "Ai/EnemyFixture.h"
#include "Ai/EnemyThink.h"
#include "Network/ServerEntityManager.h"

namespace {

// Where the hall's Banshee and the player meet: in the two rooms, in line with the window, so
// that each sees the other through it but a way 82 units wide is blocked.
constexpr float BANSHEE_X = 730.0f;
constexpr float BANSHEE_Y = 1000.0f;
constexpr float PLAYER_X = 730.0f;
constexpr float PLAYER_Y = 200.0f;
// Waypoints 1 and 2, on the way round through the passage, and 3 beyond it.
constexpr float NODE_X = 1100.0f;
constexpr float NODE1_Y = 1000.0f;
constexpr float NODE2_Y = 600.0f;
constexpr float NODE3_Y = 200.0f;

class BansheeBehaviour : public EnemyTest {
protected:
    // The hall's Banshee 150 units from the standing player, its attack begun now.
    BansheeRecord& AttackWithinReach(GameObject& banshee) {
        Stand(Hunted(), PLAYER_X, PLAYER_Y);
        Stand(banshee, PLAYER_X + 150.0f, PLAYER_Y);
        BansheeRecord& record = RecordOf(banshee);
        record.state = BansheeRecord::ATTACK;
        record.stateTime = ServerTime();
        return record;
    }
};

bool IsFiniteVector(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(BansheeBehaviour, ASightedPlayerIsHuntedAlongTheWaypointPathAndAttacked) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = RecordOf(banshee);
    Stand(Hunted(), PLAYER_X, PLAYER_Y);
    Stand(banshee, BANSHEE_X, BANSHEE_Y);
    Step();
    EXPECT_EQ(3, Manager().GetPlayerWaypoint());
    ASSERT_EQ(BansheeRecord::CRAWL, record.state);
    EXPECT_EQ("BansheeCrawl", banshee.GetAnimation());
    // The way round the pillar's east side, goal first; the node nearest the Banshee is last.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), record.path);

    float nearestToNode1 = DistanceTo(banshee, NODE_X, NODE1_Y);
    float nearestToNode2 = DistanceTo(banshee, NODE_X, NODE2_Y);
    ASSERT_TRUE(StepUntil(
        [&] {
            nearestToNode1 = std::min(nearestToNode1, DistanceTo(banshee, NODE_X, NODE1_Y));
            nearestToNode2 = std::min(nearestToNode2, DistanceTo(banshee, NODE_X, NODE2_Y));
            return record.state == BansheeRecord::ATTACK;
        },
        600));
    // It went round by the nodes, 370 units off the straight way, before it turned to the
    // player.
    EXPECT_LT(nearestToNode1, 10.0f);
    EXPECT_LT(nearestToNode2, 10.0f);
    EXPECT_TRUE(record.path.size() <= 1u);
    EXPECT_EQ("BansheeAttack", banshee.GetAnimation());
    EXPECT_LT(DistanceTo(banshee, PLAYER_X, PLAYER_Y), 200.0f);
    // Within reach at the start of a tick, it still crawled that tick: at most two steps closer.
    EXPECT_GT(DistanceTo(banshee, PLAYER_X, PLAYER_Y), 200.0f - 2.0f * 5.0f);
    // The client saw what the Banshee did.
    EXPECT_EQ((std::vector<std::string>{"Nothing", "BansheeCrawl", "BansheeAttack"}), AnimationsSeen(0));
}

TEST_F(BansheeBehaviour, AnAttackStrikesFiveHealthEveryThreeQuartersOfASecond) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = AttackWithinReach(banshee);
    GameObject& player = Hunted();
    struct Case {
        float elapsed;  // seconds before the tick
        float health;   // the player's health after it
    };
    const Case cases[] = {
        {0.0f, 100.0f},  // the attack has only begun
        {0.7f, 100.0f},  // not yet 0.75 s
        {0.1f, 95.0f},   // the first strike
        {0.0f, 95.0f},   // the next waits 0.75 s after the hit
        {0.74f, 95.0f}, {0.02f, 90.0f},
    };
    for (const Case& c : cases) {
        Elapse(record, c.elapsed);
        Step();
        EXPECT_EQ(c.health, player.GetHealth()) << "after " << c.elapsed << " s";
    }
    // The Banshee faces the player it strikes.
    const Vector3 way = FromLevelFile(PLAYER_X, PLAYER_Y, 0.0f) - FromLevelFile(PLAYER_X + 150.0f, PLAYER_Y, 0.0f);
    EXPECT_NEAR(0.0f, Vec3Length(banshee.GetDirection() - Vec3Normalize(way)), 1e-4f);
    EXPECT_EQ(BansheeRecord::ATTACK, record.state);

    // A strike that takes the last health kills the player.
    player.SetHealth(5.0f);
    Elapse(record, 0.8f);
    Step();
    EXPECT_TRUE(player.HasState(GameObject::STATE_DEAD));
    EXPECT_EQ(GameObject::RESPAWN_DELAY, player.GetRespawnTimer());
    EXPECT_EQ("ZilpaDeath2", player.GetAnimation());
}

TEST_F(BansheeBehaviour, AnAttackEndsOnlyWhenThePlayerIsOutOfReachAfterThreeSeconds) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = AttackWithinReach(banshee);
    // Far above (250 units) but near: the height only counts when an attack begins.
    Hunted().SetControllerPosition(Hunted().GetPosition() + Vector3(0.0f, 250.0f, 0.0f));
    Elapse(record, 3.1f);
    Step();
    EXPECT_EQ(BansheeRecord::ATTACK, record.state);
    // Out of reach, but the attack has lasted only a second.
    Stand(Hunted(), PLAYER_X - 300.0f, PLAYER_Y);
    record.stateTime = ServerTime() - 1.0f;
    Step();
    EXPECT_EQ(BansheeRecord::ATTACK, record.state);
    Elapse(record, 2.1f);
    Step();
    EXPECT_EQ(BansheeRecord::CRAWL, record.state);
    EXPECT_EQ("BansheeCrawl", banshee.GetAnimation());
}

TEST_F(BansheeBehaviour, ABansheeThatCannotSeeThePlayerStaysIdleHoweverClose) {
    GameObject& banshee = CellBanshee();
    BansheeRecord& record = RecordOf(banshee);
    // 150 units apart, through the rock between the hall and the cell.
    Stand(Hunted(), 1180.0f, 250.0f);
    Stand(banshee, 1330.0f, 250.0f);
    const Vector3 start = banshee.GetPosition();
    Steps(120);
    EXPECT_EQ(BansheeRecord::IDLE, record.state);
    EXPECT_EQ("BansheeCrawl", banshee.GetName());
    EXPECT_NE("BansheeAttack", banshee.GetAnimation());
    EXPECT_EQ(100.0f, Hunted().GetHealth());
    EXPECT_NEAR(start.x, banshee.GetPosition().x, 0.01f);
    EXPECT_NEAR(start.z, banshee.GetPosition().z, 0.01f);
}

TEST_F(BansheeBehaviour, ANodeThatIsGoneLeavesThePathAndWithoutAPathItCrawlsStraight) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = RecordOf(banshee);
    Stand(Hunted(), PLAYER_X, PLAYER_Y);
    Stand(banshee, BANSHEE_X, BANSHEE_Y);
    Step();
    ASSERT_EQ(BansheeRecord::CRAWL, record.state);
    // A node the level does not hold goes from the path; the one behind it is aimed at.
    record.path = {3, 999};
    const float toNode3 = DistanceTo(banshee, NODE_X, NODE3_Y);
    Step();
    EXPECT_EQ(std::vector<int>{3}, record.path);
    EXPECT_NEAR(toNode3 - 5.0f, DistanceTo(banshee, NODE_X, NODE3_Y), 0.5f);

    // No path at all: straight at the player, 5 units a tick.
    record.path.clear();
    const float toPlayer = DistanceTo(banshee, PLAYER_X, PLAYER_Y);
    Step();
    EXPECT_NEAR(toPlayer - 5.0f, DistanceTo(banshee, PLAYER_X, PLAYER_Y), 0.5f);
}

TEST_F(BansheeBehaviour, APlayerStraightAboveGivesNoHeadingAndNoNaN) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = RecordOf(banshee);
    Stand(banshee, BANSHEE_X, BANSHEE_Y);
    const Vector3 facing = banshee.GetDirection();
    for (const int state : {BansheeRecord::CRAWL, BansheeRecord::ATTACK}) {
        record.state = state;
        record.stateTime = ServerTime() - 1.0f;
        Hunted().SetControllerPosition(banshee.GetPosition() + Vector3(0.0f, 150.0f, 0.0f));
        Hunted().SetVerticalSpeed(0.0f);
        Step();
        EXPECT_TRUE(IsFiniteVector(banshee.GetPosition())) << state;
        EXPECT_NEAR(0.0f, Vec3Length(banshee.GetDirection() - facing), 1e-6f) << state;
        EXPECT_EQ(100.0f, Hunted().GetHealth()) << state;
    }
}

TEST_F(BansheeBehaviour, ADeadBansheeDiesTheSameTickAndGoesThreeSecondsLater) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = RecordOf(banshee);
    record.state = BansheeRecord::ATTACK;
    banshee.SetHealth(0.0f);
    Step();
    EXPECT_EQ(BansheeRecord::DYING, record.state);
    EXPECT_EQ("BansheeDeath", banshee.GetAnimation());
    Elapse(record, 2.9f);
    Step();
    ASSERT_EQ(3u, Manager().GetEnemies().size());
    Elapse(record, 0.2f);
    Step();
    ASSERT_EQ(2u, Manager().GetEnemies().size());
    EXPECT_NE(nullptr, RecordOfType<BossRecord>(*Manager().GetEnemies().at(1)));
}

TEST_F(BansheeBehaviour, ARecordIsReadOnlyAsTheTypeItIs) {
    // A record that claims a Banshee's word without being a Banshee's record is never read as
    // one: the enemy does nothing, and a shot costs it no resonance damage.
    struct Impostor : AiRecord {
        uint32_t GetTypeWord() const override { return BansheeRecord::TYPE_WORD; }
    };
    GameObject& banshee = HallBanshee();
    banshee.SetAiRecord(std::make_unique<Impostor>());
    Hit(banshee, 0.5f);
    EXPECT_EQ(100.0f, banshee.GetHealth());
    banshee.SetHealth(0.0f);
    Steps(2);
    EXPECT_EQ("Nothing", banshee.GetAnimation());
    EXPECT_EQ(nullptr, RecordOfType<BansheeRecord>(banshee));
    EXPECT_EQ(nullptr, RecordOfType<BossRecord>(banshee));
}

using BansheeAlone = EnemyArena;

TEST_F(BansheeAlone, WithoutAPlayerABansheeDoesNothingNotEvenDying) {
    GameObject& banshee = HallBanshee();
    BansheeRecord& record = RecordOf(banshee);
    banshee.SetHealth(0.0f);
    Steps(5);
    EXPECT_EQ(BansheeRecord::IDLE, record.state);
    EXPECT_EQ("Nothing", banshee.GetAnimation());
    EXPECT_FALSE(banshee.IsFlaggedForRemoval());
}

}  // namespace
