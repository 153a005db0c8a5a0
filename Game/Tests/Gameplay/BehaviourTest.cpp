// The contact and touch behaviours by their rules, on objects of a running server's physics
// scene: the pitch rules of shots, enemies, boulders and stalactites, scoring, and the object
// behaviours that have no client request to drive them.

#include <cmath>
#include <memory>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ProjectileBehaviours.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

// Hosts a local game with no level and runs the behaviours by hand, so no contact from the
// simulation is needed. Objects float without gravity unless a behaviour turns it on, which is how
// the tests notice that something has begun to fall.
class Behaviour : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        Host("", Server::MODE_LOCAL);
    }

    // An object of the kind with a floating box, in its list.
    GameObject& Add(int kind, const std::string& name, const Vector3& position = {0, 100, 0}) {
        auto object = std::make_unique<GameObject>();
        object->SetKind(kind);
        object->SetName(name);
        Singleton<Physics>::Get()->CreateBox(*object, position, Vector3(20.0f, 20.0f, 20.0f), 1.0f, false, true, true);
        // The manager takes ownership of the pointer below, so the reference is taken first. It
        // stays good for as long as the manager keeps the object.
        GameObject& added = *object;
        // The index handed back by the list is stored in the object, since shots name their owner
        // by it.
        switch (kind) {
            case GameObject::KIND_PLAYER:
                added.SetIndex(Manager().AddPlayer(std::move(object)));
                break;
            case GameObject::KIND_ENEMY:
                added.SetIndex(Manager().AddEnemy(std::move(object)));
                break;
            case GameObject::KIND_PROJECTILE:
                added.SetIndex(Manager().AddProjectile(std::move(object)));
                break;
            default:
                added.SetIndex(Manager().AddMapObject(std::move(object)));
                break;
        }
        return added;
    }

    GameObject& Shot(float pitch, const char* name = "Projectile") {
        GameObject& shot = Add(GameObject::KIND_PROJECTILE, name);
        shot.SetPitch(pitch);
        return shot;
    }

    // The object touched the partner: state 10 with the partner, run by the table.
    void Touch(GameObject& object, GameObject& partner) {
        // Just the first object's behaviour runs. To see both sides of a collision a test calls
        // this twice with the arguments swapped. State and partner must both be cleared by the
        // run, or the next touch would start with leftovers.
        object.AddState(GameObject::STATE_TOUCHED_OBJECT);
        object.SetContactPartner(&partner);
        Manager().RunBehaviour(object, GameObject::STATE_TOUCHED_OBJECT);
        EXPECT_EQ(nullptr, object.GetContactPartner());
        EXPECT_FALSE(object.HasState(GameObject::STATE_TOUCHED_OBJECT));
    }

    // A level contact has no partner, so the state alone is enough to choose the behaviour.
    void TouchLevel(GameObject& object) {
        object.AddState(GameObject::STATE_TOUCHED_LEVEL);
        Manager().RunBehaviour(object, GameObject::STATE_TOUCHED_LEVEL);
        EXPECT_FALSE(object.HasState(GameObject::STATE_TOUCHED_LEVEL));
    }
};

TEST_F(Behaviour, AShotWearsDownOnTheLevelByItsPitch) {
    struct Case {
        float pitch;
        float afterFirst;
        float afterSecond;
    };
    // The figures fit a loss of 100 * (1 - sqrt(pitch)) for each contact. Pitch 0.25 has the root
    // 0.5 and loses 50 each time, pitch 1 loses nothing, and pitch 0 loses 100 and goes on to
    // -100, so health is not held at zero.
    const Case cases[] = {{0.0f, 0.0f, -100.0f}, {0.25f, 50.0f, 0.0f}, {1.0f, 100.0f, 100.0f}};
    for (const Case& c : cases) {
        GameObject& shot = Shot(c.pitch);
        TouchLevel(shot);
        EXPECT_NEAR(c.afterFirst, shot.GetHealth(), 0.001f) << c.pitch;
        TouchLevel(shot);
        EXPECT_NEAR(c.afterSecond, shot.GetHealth(), 0.001f) << c.pitch;
    }
    GameObject& grenade = Shot(0.0f, "Grenade");
    grenade.SetLinearVelocity({100.0f, 0.0f, 0.0f});
    TouchLevel(grenade);
    // A grenade of pitch 0 would lose everything as a plain shot. By its name it keeps its health
    // and has its speed cut to 0.6 of what it was, from 100 to 60.
    EXPECT_EQ(100.0f, grenade.GetHealth());
    EXPECT_NEAR(60.0f, grenade.GetLinearVelocity().x, 0.01f);
}

TEST_F(Behaviour, AShotThatTouchesAPlayerIsDestroyedOnlyOutsideALocalGame) {
    GameObject& player = Add(GameObject::KIND_PLAYER, "Someone");
    GameObject& shot = Shot(0.5f);
    Touch(shot, player);
    // The same pair is touched twice, with the server mode as the one difference, so the first
    // touch must leave the shot whole for the second to prove anything.
    EXPECT_EQ(100.0f, shot.GetHealth());
    server->SetMode(Server::MODE_LAN);
    Touch(shot, player);
    EXPECT_EQ(0.0f, shot.GetHealth());
    // The mode goes back to the one the fixture hosted with before the teardown runs.
    server->SetMode(Server::MODE_LOCAL);
}

TEST_F(Behaviour, APlayersOwnShotDoesItNoHarmAndOthersHurtByPitch) {
    GameObject& owner = Add(GameObject::KIND_PLAYER, "Owner");
    GameObject& other = Add(GameObject::KIND_PLAYER, "Other");
    GameObject& own = Shot(0.0f);
    // Ownership is an index together with an identity, because an index can pass to another player
    // when someone leaves.
    own.SetOwner(owner.GetIndex(), owner.GetIdentity());
    Touch(owner, own);
    EXPECT_EQ(100.0f, owner.GetHealth());
    GameObject& foreign = Shot(0.64f);
    foreign.SetOwner(other.GetIndex(), other.GetIdentity());
    Touch(owner, foreign);
    // The root of 0.64 is 0.8, so the loss is 0.21 * 99 = 20.79 and 79.21 is left.
    EXPECT_NEAR(100.0f - (1.01f - 0.8f) * 99.0f, owner.GetHealth(), 0.001f);
    // An unowned shot (a level's) and a spiky wall.
    GameObject& stray = Shot(0.0f);
    Touch(owner, stray);
    // With pitch 0 the formula would take 1.01 * 99 = 99.99, so unchanged health shows that an
    // unowned shot is passed over and not merely weak.
    EXPECT_NEAR(100.0f - (1.01f - 0.8f) * 99.0f, owner.GetHealth(), 0.001f);
    GameObject& wall = Add(GameObject::KIND_LEVEL_OBJECT, "SpikyWall");
    Touch(owner, wall);
    // The wall kills at once although 79.21 health was left, and the death also starts the respawn
    // delay.
    EXPECT_TRUE(owner.HasState(GameObject::STATE_DEAD));
    EXPECT_EQ(GameObject::RESPAWN_DELAY, owner.GetRespawnTimer());
}

TEST_F(Behaviour, AKillByAShooterWhoLeftCountsTheDeathButNoKill) {
    Player shooterClient;
    Player victimClient;
    Join(shooterClient, "Shooter");
    Join(victimClient, "Victim");
    GameObject& shooter = PlayerObject(shooterClient);
    GameObject& victim = PlayerObject(victimClient);
    GameObject& shot = Shot(0.0f);
    shot.SetOwner(shooter.GetIndex(), shooter.GetIdentity());
    // A shot of pitch 0 costs 99.99, which would leave a player at full health barely alive with
    // 0.01. Starting from 50 makes the hit deadly.
    victim.SetHealth(50.0f);
    Touch(victim, shot);
    EXPECT_TRUE(victim.HasState(GameObject::STATE_DEAD));
    // Clients are numbered in the order they joined, so 0 is the shooter and 1 the victim.
    EXPECT_EQ(1, server->GetClient(0)->killCount);
    EXPECT_EQ(1, server->GetClient(1)->deathCount);

    // The shooter leaves; the victim, now at slot 0, is killed by the shot left behind.
    Send(shooterClient, BuildPacket(PKT_SERVER_CLOSED, 0));
    // The departure takes effect while the server ticks, not when the packet is sent, so the test
    // ticks until one client remains.
    ASSERT_TRUE(TickUntil([this] { return server->GetClientCount() == 1; }));
    ASSERT_EQ(0, victim.GetIndex());
    // The first death has to be undone, states and timer included, so that the second touch can
    // kill again.
    victim.ClearStates();
    victim.SetRespawnTimer(0.0f);
    victim.SetHealth(50.0f);
    GameObject& leftover = Shot(0.0f);
    // The shot names slot 0, which the victim now holds, but carries the identity of the shooter
    // who left. Compared by index alone it would pass for the victim's own shot and do no harm.
    leftover.SetOwner(0, shot.GetOwnerIdentity());
    Touch(victim, leftover);
    EXPECT_TRUE(victim.HasState(GameObject::STATE_DEAD));
    // Slot 0 is now the victim's record. It must not be credited with a kill on itself, while its
    // deaths go from 1 to 2.
    EXPECT_EQ(0, server->GetClient(0)->killCount);
    EXPECT_EQ(2, server->GetClient(0)->deathCount);
    EXPECT_EQ(0, server->GetClient(0)->killStreak);
}

TEST_F(Behaviour, EnemiesLoseHealthByTheirResonance) {
    struct Case {
        float shotPitch;
        float bansheePitch;
        float loss;
    };
    // The figures fit 50 * (1 - gap) squared, where gap is the distance between the two pitches. A
    // gap of 0.5 gives 50 * 0.25 = 12.5, and a gap of 1 gives nothing.
    const Case cases[] = {{0.25f, 0.25f, 50.0f}, {0.25f, 0.75f, 12.5f}, {1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        GameObject& banshee = Add(GameObject::KIND_ENEMY, "BansheeCrawl");
        auto record = std::make_unique<BansheeRecord>();
        record->pitch = c.bansheePitch;
        banshee.SetAiRecord(std::move(record));
        Touch(banshee, Shot(c.shotPitch));
        EXPECT_NEAR(100.0f - c.loss, banshee.GetHealth(), 0.001f) << c.shotPitch << " " << c.bansheePitch;
    }
    GameObject& plain = Add(GameObject::KIND_ENEMY, "Plain");
    Touch(plain, Shot(0.5f));
    // An enemy without a record has no pitch to compare, and its loss is checked only as a range
    // from 15 to 34. The grenade check below therefore reads the health afresh instead of
    // expecting a fixed number.
    EXPECT_GE(plain.GetHealth(), 100.0f - 34.0f);
    EXPECT_LE(plain.GetHealth(), 100.0f - 15.0f);
    // A grenade bounces off an enemy, damped, and harms nothing; a shot is used up on it.
    GameObject& grenade = Shot(0.5f, "Grenade");
    grenade.SetLinearVelocity({0.0f, 0.0f, 50.0f});
    const float before = plain.GetHealth();
    Touch(plain, grenade);
    Touch(grenade, plain);
    EXPECT_EQ(before, plain.GetHealth());
    // The grenade keeps 0.6 of its speed here as it does on the level, so 50 becomes 30.
    EXPECT_NEAR(30.0f, grenade.GetLinearVelocity().z, 0.01f);
    GameObject& shot = Shot(0.5f);
    Touch(shot, plain);
    EXPECT_EQ(0.0f, shot.GetHealth());

    // A patrolling Boss hit by a shot gives chase; an attacking one near its pitch is hurt.
    GameObject& boss = Add(GameObject::KIND_ENEMY, "BossWalk");
    boss.SetAiRecord(std::make_unique<BossRecord>());
    // The reference points into the record the boss owns, so it shows state changes made by the
    // behaviour as long as that record is not replaced.
    auto& bossRecord = static_cast<BossRecord&>(*boss.GetAiRecord());
    Touch(boss, Shot(0.5f));
    EXPECT_EQ(BossRecord::CHASE, bossRecord.state);
    // The hit that starts the chase costs no health. The state is then set to ATTACK by hand, with
    // a pitch 0.05 from the shot's, to reach the branch that hurts.
    EXPECT_EQ(100.0f, boss.GetHealth());
    bossRecord.state = BossRecord::ATTACK;
    bossRecord.pitch = 0.45f;
    Touch(boss, Shot(0.5f));
    EXPECT_EQ(BossRecord::HURT, bossRecord.state);
    EXPECT_NEAR(100.0f - 37.5f, boss.GetHealth(), 0.001f);
}

TEST_F(Behaviour, LevelObjectsAnswerTheirTouches) {
    // A torch costs each shot 10 and falls when first touched.
    GameObject& torch = Add(GameObject::KIND_LEVEL_OBJECT, "Torch");
    // Gravity must be off beforehand, or finding it on after the touch would prove nothing.
    ASSERT_FALSE(torch.HasGravity());
    GameObject& shot = Shot(0.5f);
    Touch(shot, torch);
    // This touch runs the shot's side alone, so the torch is unharmed and still hanging until it
    // is touched in its own right.
    EXPECT_EQ(90.0f, shot.GetHealth());
    EXPECT_EQ(100.0f, torch.GetHealth());
    Touch(torch, shot);
    EXPECT_TRUE(torch.HasGravity());

    // A stalactite falls to a touch within 0.1 of its pitch; anything else rings out.
    GameObject& stalactite = Add(GameObject::KIND_LEVEL_OBJECT, "Stalactite1");
    stalactite.SetPitch(0.5f);
    // The ringing is seen as a packet waiting in the router, so the count is taken first and later
    // compared with it.
    const size_t queued = server->GetPacketRouter()->GetOutgoingCount();
    Touch(stalactite, Shot(0.75f));
    EXPECT_FALSE(stalactite.HasGravity());
    EXPECT_EQ(queued + 1, server->GetPacketRouter()->GetOutgoingCount());
    // A gap of 0.09 is inside the limit, where 0.25 above was outside.
    Touch(stalactite, Shot(0.59f));
    EXPECT_TRUE(stalactite.HasGravity());
    Touch(stalactite, Shot(0.5f));
    // The last two touches add one packet between them, on top of the one from the first miss.
    EXPECT_EQ(queued + 2, server->GetPacketRouter()->GetOutgoingCount());

    // A vase breaks to a shot, not to a grenade or a player.
    GameObject& vase = Add(GameObject::KIND_LEVEL_OBJECT, "Vase2");
    Touch(vase, Shot(0.5f, "Grenade"));
    Touch(vase, Add(GameObject::KIND_PLAYER, "Walker"));
    // Breaking sets a flag and leaves the object in its list, so the same vase can still be used
    // for the next touch.
    EXPECT_FALSE(vase.IsFlaggedForRemoval());
    Touch(vase, Shot(0.5f));
    EXPECT_TRUE(vase.IsFlaggedForRemoval());

    // A boulder costs a player a tenth of its speed and loses to shots near its pitch.
    GameObject& boulder = Add(GameObject::KIND_LEVEL_OBJECT, "Boulder");
    boulder.SetPitch(0.5f);
    boulder.SetLinearVelocity({0.0f, 0.0f, 200.0f});
    GameObject& walker = Add(GameObject::KIND_PLAYER, "Crushed");
    Touch(boulder, walker);
    // The speed is 200, so the player loses 20.
    EXPECT_NEAR(80.0f, walker.GetHealth(), 0.01f);
    Touch(boulder, Shot(0.25f));
    // The gap of 0.25 leaves 0.75, whose square takes 56.25 and leaves the boulder 43.75.
    EXPECT_NEAR(100.0f - 100.0f * 1.0f * 0.75f * 0.75f, boulder.GetHealth(), 0.001f);
}

TEST_F(Behaviour, ABoulderRollsFasterOnTheLevelAndGoesWhenWornOut) {
    GameObject& boulder = Add(GameObject::KIND_LEVEL_OBJECT, "Boulder");
    boulder.SetLinearVelocity({0.0f, 0.0f, 100.0f});
    TouchLevel(boulder);
    // A fast boulder gains two percent for each contact and keeps its health. At speed 5 the same
    // contact costs it 10 instead.
    EXPECT_NEAR(102.0f, boulder.GetLinearVelocity().z, 0.01f);
    EXPECT_EQ(100.0f, boulder.GetHealth());
    boulder.SetLinearVelocity({0.0f, 0.0f, 5.0f});
    TouchLevel(boulder);
    EXPECT_EQ(90.0f, boulder.GetHealth());
    boulder.SetHealth(0.0f);
    // Zero health alone does not flag the boulder. The next level contact does, even at a speed
    // that would otherwise cost it nothing.
    EXPECT_FALSE(boulder.IsFlaggedForRemoval());
    boulder.SetLinearVelocity({0.0f, 0.0f, 100.0f});
    TouchLevel(boulder);
    EXPECT_TRUE(boulder.IsFlaggedForRemoval());
    // Anything else nearly stops; a health pack stays as it is.
    GameObject& crate = Add(GameObject::KIND_LEVEL_OBJECT, "Debris1");
    crate.SetLinearVelocity({0.0f, 0.0f, 100.0f});
    TouchLevel(crate);
    // Other objects keep two hundredths of their speed, 100 becoming 2.
    EXPECT_NEAR(2.0f, crate.GetLinearVelocity().z, 0.01f);
    GameObject& pack = Add(GameObject::KIND_LEVEL_OBJECT, "HealthPack");
    pack.SetLinearVelocity({0.0f, 0.0f, 100.0f});
    TouchLevel(pack);
    EXPECT_NEAR(100.0f, pack.GetLinearVelocity().z, 0.01f);
}

TEST_F(Behaviour, TheSpikyWallMoverSendsTheWallToItsStop) {
    GameObject& wall = Add(GameObject::KIND_LEVEL_OBJECT, "SpikyWall", {0, 100, 0});
    // The mover finds the wall and the stop node among the map objects, so both must be added
    // before it runs.
    Add(GameObject::KIND_LEVEL_OBJECT, "SpikyWallStopNode", {300, 100, 400});
    GameObject& start = Add(GameObject::KIND_LEVEL_OBJECT, "SpikyWallStartNode", {0, 100, 200});
    start.SetGravity(true);
    MoveSpikyWall(Manager(), start);
    // The way from the wall to the stop is (300, 0, 400) with length 500, hence 0.6 and 0.8.
    // Measured from the start node at z 200 it would come out differently. The speed is 96, so z
    // gets 76.8.
    EXPECT_NEAR(0.6f, wall.GetDirection().x, 0.001f);
    EXPECT_NEAR(0.8f, wall.GetDirection().z, 0.001f);
    EXPECT_NEAR(96.0f * 0.8f, wall.GetLinearVelocity().z, 0.01f);
    EXPECT_FALSE(start.HasGravity());
    // The start node is spent after one use: its gravity is cleared and it is put far outside the
    // level.
    EXPECT_EQ(Vector3(10000.0f, 10000.0f, 10000.0f), start.GetPosition());
}

TEST_F(Behaviour, DirectionToQuaternionLooksAlongTheDirectionAndKeepsAZeroOne) {
    Vector3 east{2.0f, 0.0f, 0.0f};
    const Quaternion q = DirectionToQuaternion(east);
    // The argument is normalised in place, so a caller's vector of length 2 comes back with length
    // 1.
    EXPECT_EQ(Vector3(1.0f, 0.0f, 0.0f), east);
    EXPECT_NEAR(0.0f, q.x, 1e-5f);
    // No turn means looking along -z, so looking along +x is a quarter turn of -90 degrees about
    // y, with sine -0.7071 and cosine 0.7071 of the half angle.
    EXPECT_NEAR(-0.70710678f, q.y, 1e-5f);
    EXPECT_NEAR(0.0f, q.z, 1e-5f);
    EXPECT_NEAR(0.70710678f, q.w, 1e-5f);
    Vector3 north{0.0f, 0.0f, 1.0f};
    const Quaternion n = DirectionToQuaternion(north);
    // A half turn may come out as y 1 or y -1, which are the same rotation, so the sign is left
    // open.
    EXPECT_NEAR(1.0f, std::fabs(n.y), 1e-5f);
    EXPECT_NEAR(0.0f, n.w, 1e-5f);
    Vector3 none;
    const Quaternion z = DirectionToQuaternion(none);
    // A zero vector has no direction to normalise, so it stays zero and gives the identity
    // rotation.
    EXPECT_EQ(Vector3(), none);
    EXPECT_EQ(0.0f, z.x);
    EXPECT_EQ(1.0f, z.w);

    // A facing straight up leaves a player's orientation as it was, never NaN.
    GameObject& player = Add(GameObject::KIND_PLAYER, "Looking");
    player.SetDirection({0.0f, 1.0f, 0.0f});
    player.Update();
    const Quaternion kept = player.GetOrientation();
    EXPECT_FALSE(std::isnan(kept.x) || std::isnan(kept.y) || std::isnan(kept.z) || std::isnan(kept.w));
    const std::optional<Packet> state = BuildObjectStateMessage(player, 0);
    ASSERT_TRUE(state.has_value());
    StateBody body;
    // The message is built and read back as well, to show that the reader accepts the state of a
    // player in this position.
    EXPECT_TRUE(ReadStateBody(*state, body));
}

TEST_F(Behaviour, AGameObjectStartsWithItsDefaultsAndKeepsEachStateOnce) {
    GameObject object;
    EXPECT_EQ(Vector3(0.0f, 0.0f, -1.0f), object.GetDirection());
    EXPECT_EQ(450.0f, object.GetSpeed());
    EXPECT_EQ(5.0f, object.GetLifetime());
    EXPECT_EQ(100.0f, object.GetHealth());
    EXPECT_EQ("Nothing", object.GetAnimation());
    EXPECT_EQ(-1, object.GetOwner());
    EXPECT_FALSE(object.IsFlaggedForRemoval());
    EXPECT_EQ(0u, object.GetIdentity());  // none until the entity manager takes it in
    object.AddState(3);
    object.AddState(1);
    object.AddState(3);
    // States keep the order in which they were first added. The second 3 neither appears twice nor
    // moves behind the 1.
    EXPECT_EQ((std::vector<int>{3, 1}), object.GetStates());
    // Removing a state the object does not have changes nothing.
    object.RemoveState(7);
    object.RemoveState(3);
    EXPECT_EQ(std::vector<int>{1}, object.GetStates());
}

}  // namespace
