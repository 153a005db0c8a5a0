// A hosted game on the shipped levels with scripted clients: joining and the world, shots and
// their damage by pitch, the grenade's explosion, a player's movement, death and respawn, and a
// vase that leaves a health pack.

#include <cmath>
#include <set>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ProjectileBehaviours.h"
#include "Network/ServerFunctors.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

class HostedGame : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
    }
};

SpawnBody SpawnOf(const Packet& packet) {
    SpawnBody body;
    EXPECT_TRUE(ReadSpawnBody(packet, body));
    return body;
}

TEST_F(HostedGame, JoinAndReadyDeliverTheWorld) {
    Host("vask2.qmp");
    Player alice;
    Player bob;
    Join(alice, "Alice");
    EXPECT_EQ(Bytes(BuildValuePacket(PKT_WELCOME, 0, 0)), Bytes(OfType(alice, PKT_WELCOME).front()));
    alice.received.clear();
    JoinWithoutReady(bob, "Bob");
    EXPECT_EQ(Bytes(BuildValuePacket(PKT_WELCOME, 1, 1)), Bytes(OfType(bob, PKT_WELCOME).front()));
    ASSERT_EQ(2, server->GetClientCount());
    EXPECT_EQ("Bob", server->GetClient(1)->name);
    EXPECT_EQ(Vector3(0.0f, 0.0f, 1.0f), PlayerObject(bob).GetDirection());

    // Alice hears of Bob's arrival; Bob hears of nobody before he is ready.
    const std::vector<Packet> toAlice = OfType(alice, PKT_OBJECT_SPAWN);
    ASSERT_EQ(1u, toAlice.size());
    EXPECT_EQ(-1, toAlice[0].id);
    EXPECT_EQ("Bob", SpawnOf(toAlice[0]).name);
    EXPECT_EQ(0u, SpawnOf(toAlice[0]).kind);
    EXPECT_TRUE(OfType(bob, PKT_OBJECT_SPAWN).empty());

    bob.received.clear();
    Send(bob, BuildPacket(PKT_CLIENT_READY, 0));
    ASSERT_TRUE(TickUntil([&bob] { return !OfType(bob, PKT_ENTER_GAME).empty(); }));
    // Between the acknowledgement and the entry: every object's spawn, then its state with Bob's
    // slot naming its index, players first, then enemies, level objects and projectiles, each
    // list in index order; the last object of each list names itself twice.
    size_t objects = 0;
    size_t at = 0;
    while (at < bob.received.size() && bob.received[at].type != PKT_READY_ACK) {
        ++at;
    }
    ASSERT_LT(at, bob.received.size());
    size_t next = at + 1;
    const auto take = [&bob, &next]() -> const Packet& {
        static const Packet missing{};
        return next < bob.received.size() ? bob.received[next++] : missing;
    };
    for (const auto* list :
         {&Manager().GetPlayers(), &Manager().GetEnemies(), &Manager().GetMapObjects(), &Manager().GetProjectiles()}) {
        for (size_t i = 0; i < list->size(); ++i) {
            const GameObject& object = *(*list)[i];
            const Packet& spawn = take();
            ASSERT_EQ(PKT_OBJECT_SPAWN, spawn.type) << object.GetName();
            EXPECT_EQ(-1, spawn.id);
            const SpawnBody body = SpawnOf(spawn);
            EXPECT_EQ(static_cast<uint32_t>(object.GetKind()), body.kind) << i;
            EXPECT_EQ(object.GetName(), body.name) << i;
            EXPECT_EQ(object.GetPitch(), body.pitch) << i;
            for (int copy = 0; copy < (i + 1 == list->size() ? 2 : 1); ++copy) {
                const Packet& state = take();
                ASSERT_EQ(PKT_STATE, state.type) << object.GetName();
                EXPECT_EQ(bob.slot, state.id);
                StateBody named;
                ASSERT_TRUE(ReadStateBody(state, named));
                EXPECT_EQ(body.kind, named.kind);
                EXPECT_EQ(i, named.index);
                EXPECT_LT(Vec3Length(body.position - named.position), 0.1f) << object.GetName();
            }
            ++objects;
        }
    }
    EXPECT_GT(objects, 20u);
    EXPECT_EQ(PKT_ENTER_GAME, take().type);
    EXPECT_EQ("Alice", SpawnOf(bob.received[at + 1]).name);
    EXPECT_EQ("Bob", SpawnOf(bob.received[at + 3]).name);

    // Every tick brings the states of the objects Bob's player may see.
    bob.received.clear();
    Tick();
    Tick();
    // Each tick's states come players first, then level objects, each list in index order.
    std::set<uint32_t> kinds;
    std::pair<uint32_t, uint32_t> last{0, 0};
    bool first = true;
    for (const Packet& state : OfType(bob, PKT_STATE)) {
        StateBody body;
        ASSERT_TRUE(ReadStateBody(state, body));
        kinds.insert(body.kind);
        EXPECT_EQ(bob.slot, state.id);
        const std::pair<uint32_t, uint32_t> at{body.kind, body.index};
        if (!first && at <= last) {
            // A new tick starts again from the first player.
            EXPECT_EQ(0u, at.first);
        }
        last = at;
        first = false;
    }
    EXPECT_EQ(1u, kinds.count(0));
    EXPECT_EQ(1u, kinds.count(2));
}

TEST_F(HostedGame, AReadyRequestSoonAfterTheLastAnsweredOneGoesUnanswered) {
    Host("vask2.qmp");
    Player alice;
    Join(alice, "Alice");
    alice.received.clear();
    Send(alice, BuildPacket(PKT_CLIENT_READY, alice.slot));
    Ticks(5);
    EXPECT_TRUE(OfType(alice, PKT_READY_ACK).empty());
    // Each tick moves the server's clock by one tick interval.
    Ticks(static_cast<int>(ServerFunctors::WORLD_ANSWER_GAP / Server::TICK_INTERVAL));
    Send(alice, BuildPacket(PKT_CLIENT_READY, alice.slot));
    ASSERT_TRUE(TickUntil([&alice] { return !OfType(alice, PKT_ENTER_GAME).empty(); }, 10));
    EXPECT_EQ(1u, OfType(alice, PKT_READY_ACK).size());
}

TEST_F(HostedGame, AFullServerAnswersAJoinWithTheFullPacketOnly) {
    Host("vask2.qmp");
    server->SetMaxClients(2);
    Player first;
    Player second;
    Join(first, "First");
    Join(second, "Second");
    Player third;
    players.push_back(&third);
    third.peer.Send(BuildTextPacket(PKT_JOIN, -1, "Third").value(), server->GetAddress());
    ASSERT_TRUE(TickUntil([&third] { return !third.received.empty(); }));
    Ticks(2);
    ASSERT_EQ(1u, third.received.size());
    EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_FULL, -1)), Bytes(third.received[0]));
    EXPECT_EQ(2, server->GetClientCount());
    EXPECT_EQ(2, Manager().GetPlayerCount());
}

// A shot of pitch p costs the player it hits (1.01 - sqrt p) x 99 health, each tick it touches.
TEST_F(HostedGame, ACastAtAPitchHitsAnotherPlayerByItsPitch) {
    Host("vask2.qmp");
    Player shooter;
    Player target;
    Join(shooter, "Shooter");
    Join(target, "Target");
    // Both in the east half of the atrium, the shooter looking at the target 800 units away.
    Place(target, FromLevelFile(400, 400, 50), {0.0f, 0.0f, 1.0f});
    Place(shooter, FromLevelFile(400, -400, 50), {0.0f, 0.0f, -1.0f});
    GameObject& victim = PlayerObject(target);
    GameObject& attacker = PlayerObject(shooter);

    int kills = 0;
    for (const float pitch : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        victim.SetHealth(100.0f);
        shooter.received.clear();
        Send(shooter, BuildFloatPacket(PKT_CAST, 0, pitch));
        ASSERT_TRUE(TickUntil([this] { return !Manager().GetProjectiles().empty(); }));
        GameObject& shot = *Manager().GetProjectiles().front();
        EXPECT_EQ("Projectile", shot.GetName());
        EXPECT_EQ(pitch, shot.GetPitch());
        EXPECT_EQ(attacker.GetIndex(), shot.GetOwner());
        const Vector3 muzzle = attacker.GetPosition() + Vector3(0.0f, 30.0f, 0.0f) + attacker.GetDirection() * 150.0f;
        EXPECT_NEAR(0.0f, Vec3Length(shot.GetPosition() - muzzle), 0.01f) << pitch;
        EXPECT_NEAR(300.0f + 700.0f * pitch * pitch, Vec3Length(shot.GetLinearVelocity()), 0.01f) << pitch;
        const std::vector<Packet> spawns = OfType(shooter, PKT_SPAWN);
        ASSERT_EQ(1u, spawns.size());
        EXPECT_EQ("Projectile", SpawnOf(spawns[0]).name);
        EXPECT_EQ(3u, SpawnOf(spawns[0]).kind);
        EXPECT_EQ(pitch, SpawnOf(spawns[0]).pitch);

        // The shot flies until it meets the target, which loses health each tick of the touch;
        // a game that is not local destroys the shot at the touch.
        const float perHit = (1.01f - std::sqrt(pitch)) * 0.99f * 100.0f;
        std::vector<float> losses;
        float before = victim.GetHealth();
        ASSERT_TRUE(TickUntil(
            [&] {
                if (victim.GetHealth() < before) {
                    losses.push_back(before - victim.GetHealth());
                    before = victim.GetHealth();
                }
                return Manager().GetProjectiles().empty();
            },
            200))
            << pitch;
        ASSERT_FALSE(losses.empty()) << pitch;
        for (const float loss : losses) {
            EXPECT_NEAR(perHit, loss, 0.01f) << pitch;
        }
        EXPECT_EQ(1u, OfType(shooter, PKT_REMOVE).size()) << pitch;
        if (victim.HasState(GameObject::STATE_DEAD)) {
            // Touches that took all its health are a kill, scored to the shooter.
            ++kills;
            EXPECT_GE(losses.size() * perHit, 100.0f) << pitch;
            EXPECT_EQ(kills, server->GetClient(shooter.slot)->killCount);
            EXPECT_EQ(kills, server->GetClient(target.slot)->deathCount);
            victim.SetRespawnTimer(0.0f);
            ASSERT_TRUE(TickUntil([&victim] { return !victim.HasState(GameObject::STATE_DEAD); }));
            Place(target, FromLevelFile(400, 400, 50), {0.0f, 0.0f, 1.0f});
        }
    }
}

// Within the inner radius a grenade of strength S costs (1 - d / 390) x S + S, beyond it
// (1 - (d / 1000)^2) x S, and nothing from 1000 on.
float GrenadeDamage(float distance) {
    if (distance <= 390.0f) {
        return (1.0f - distance / 390.0f) * 100.0f + 100.0f;
    }
    if (distance < 1000.0f) {
        return (1.0f - (distance / 1000.0f) * (distance / 1000.0f)) * 100.0f;
    }
    return 0.0f;
}

TEST_F(HostedGame, AGrenadeHurtsByDistanceAndScoresItsKills) {
    Host("vask2.qmp");
    Player thrower;
    Player near;
    Player far;
    Join(thrower, "Thrower");
    Join(near, "Near");
    Join(far, "Far");
    Place(thrower, FromLevelFile(500, -500, 50), {0.0f, 0.0f, -1.0f});
    Place(near, FromLevelFile(300, 0, 50), {0.0f, 0.0f, 1.0f});
    Place(far, FromLevelFile(300, 550, 50), {0.0f, 0.0f, 1.0f});

    const auto explodeAt = [&](const Vector3& centre) {
        Send(thrower, BuildFloatPacket(PKT_GRENADE, 0, 0.5f));
        EXPECT_TRUE(TickUntil([this] { return !Manager().GetProjectiles().empty(); }));
        GameObject& grenade = *Manager().GetProjectiles().front();
        EXPECT_EQ("Grenade", grenade.GetName());
        EXPECT_EQ(100.0f, grenade.GetExplosionStrength());
        EXPECT_NEAR(400.0f, Vec3Length(grenade.GetLinearVelocity()), 0.01f);
        // Held still where it is to go off; with no health left its next tick is its last.
        grenade.SetGravity(false);
        grenade.SetPosition(centre);
        grenade.SetLinearVelocity(Vector3());
        grenade.SetHealth(0.0f);
        thrower.received.clear();
        Tick();
        EXPECT_TRUE(Manager().GetProjectiles().empty());
    };

    GameObject& nearPlayer = PlayerObject(near);
    GameObject& farPlayer = PlayerObject(far);
    GameObject& throwerPlayer = PlayerObject(thrower);
    const Vector3 centre = FromLevelFile(300, 150, 50);
    const float nearDistance = Vec3Length(nearPlayer.GetPosition() - centre);
    const float farDistance = Vec3Length(farPlayer.GetPosition() - centre);
    const float throwerDistance = Vec3Length(throwerPlayer.GetPosition() - centre);
    ASSERT_LT(nearDistance, 390.0f);
    ASSERT_GT(farDistance, 390.0f);
    ASSERT_LT(farDistance, 1000.0f);
    ASSERT_GT(throwerDistance, 390.0f);
    explodeAt(centre);
    EXPECT_NEAR(100.0f - GrenadeDamage(nearDistance), nearPlayer.GetHealth(), 0.05f);
    EXPECT_NEAR(100.0f - GrenadeDamage(farDistance), farPlayer.GetHealth(), 0.05f);
    EXPECT_NEAR(100.0f - GrenadeDamage(throwerDistance), throwerPlayer.GetHealth(), 0.05f);
    EXPECT_TRUE(ConsoleHas("Distance: " + std::to_string(nearDistance)) ||
                ConsoleHas("Distance: " + std::to_string(farDistance)));
    // The explosion shell of the grenade's pitch is announced before the grenade's removal.
    size_t shell = thrower.received.size();
    size_t removal = thrower.received.size();
    for (size_t i = 0; i < thrower.received.size(); ++i) {
        if (thrower.received[i].type == PKT_SPAWN && SpawnOf(thrower.received[i]).name == "ExplosionShell") {
            shell = std::min(shell, i);
            EXPECT_EQ(0.5f, SpawnOf(thrower.received[i]).pitch);
        }
        if (thrower.received[i].type == PKT_REMOVE) {
            removal = std::min(removal, i);
        }
    }
    ASSERT_LT(shell, thrower.received.size());
    EXPECT_LT(shell, removal);
    ASSERT_LT(removal, thrower.received.size());

    // A kill scores for the thrower; a grenade that kills its own thrower costs it a kill.
    nearPlayer.SetHealth(1.0f);
    farPlayer.SetHealth(100.0f);
    throwerPlayer.SetHealth(100.0f);
    explodeAt(centre);
    EXPECT_TRUE(nearPlayer.HasState(GameObject::STATE_DEAD));
    EXPECT_FALSE(farPlayer.HasState(GameObject::STATE_DEAD));
    EXPECT_FALSE(throwerPlayer.HasState(GameObject::STATE_DEAD));
    EXPECT_EQ(1, server->GetClient(thrower.slot)->killCount);
    EXPECT_EQ(1, server->GetClient(thrower.slot)->killStreak);
    EXPECT_EQ(1, server->GetClient(near.slot)->deathCount);
    throwerPlayer.SetHealth(1.0f);
    farPlayer.SetHealth(100.0f);
    explodeAt(throwerPlayer.GetPosition() + Vector3(0.0f, 0.0f, -100.0f));
    EXPECT_TRUE(throwerPlayer.HasState(GameObject::STATE_DEAD));
    EXPECT_EQ(0, server->GetClient(thrower.slot)->killCount);
    EXPECT_EQ(1, server->GetClient(thrower.slot)->deathCount);
    EXPECT_EQ(0, server->GetClient(thrower.slot)->killStreak);
}

TEST_F(HostedGame, AShotVaseLeavesAHealthPack) {
    Host("vask2.qmp");
    Player player;
    Join(player, "Vandal");
    // In the north room, before the vase in its north-west corner.
    Place(player, FromLevelFile(-460, 1560, 50), {0.0f, 0.0f, -1.0f});
    GameObject* vase = nullptr;
    for (const auto& object : Manager().GetMapObjects()) {
        if (object->GetName() == "Vase1" && Vec3Length(object->GetPosition() - FromLevelFile(-460, 1860, 48)) < 20.0f) {
            vase = object.get();
        }
    }
    ASSERT_NE(nullptr, vase);
    const int32_t vaseIndex = vase->GetIndex();
    const uint64_t vaseIdentity = vase->GetIdentity();
    Vector3 lastSeen = vase->GetPosition();
    const size_t objects = Manager().GetMapObjects().size();
    player.received.clear();
    Send(player, BuildFloatPacket(PKT_CAST, 0, 0.0f));
    const auto vaseGone = [&] {
        for (const auto& object : Manager().GetMapObjects()) {
            if (object->GetIdentity() == vaseIdentity) {
                lastSeen = object->GetPosition();
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(TickUntil(vaseGone, 200));
    ASSERT_EQ(objects, Manager().GetMapObjects().size());
    GameObject& pack = *Manager().GetMapObjects().back();
    EXPECT_EQ("HealthPack", pack.GetName());
    EXPECT_TRUE(pack.GetStates().empty());
    EXPECT_EQ(static_cast<int32_t>(objects - 1), pack.GetIndex());

    // The vase's removal, then the health pack's spawn 30 units above where the vase stood.
    size_t removalAt = player.received.size();
    for (size_t i = 0; i < player.received.size(); ++i) {
        RemovalBody removal;
        if (player.received[i].type == PKT_REMOVE && ReadRemovalBody(player.received[i], removal) &&
            removal.kind == GameObject::KIND_LEVEL_OBJECT) {
            EXPECT_EQ(static_cast<uint32_t>(vaseIndex), removal.index);
            removalAt = i;
        }
    }
    ASSERT_LT(removalAt + 1, player.received.size());
    const Packet& spawn = player.received[removalAt + 1];
    ASSERT_EQ(PKT_OBJECT_SPAWN, spawn.type);
    const SpawnBody body = SpawnOf(spawn);
    EXPECT_EQ("HealthPack", body.name);
    EXPECT_EQ(2u, body.kind);
    EXPECT_EQ(0.0f, body.pitch);
    // The pack was placed in this tick's removal pass, after the physics step: it stands where
    // it was made, 30 above the vase as the pass found it (near where it was last seen, the
    // shot having pushed it a little).
    EXPECT_NEAR(0.0f, Vec3Length(body.position - pack.GetPosition()), 0.01f);
    EXPECT_NEAR(0.0f, Vec3Length(pack.GetPosition() - (lastSeen + Vector3(0.0f, 30.0f, 0.0f))), 25.0f);
}

TEST_F(HostedGame, AnExplosionHurtsEnemiesLinearlySparesTheBossAndPushesLevelObjects) {
    Host("vask2.qmp");
    Player watcher;
    Join(watcher, "Watcher");
    Place(watcher, FromLevelFile(-400, 400, 50), {0.0f, 0.0f, 1.0f});
    Physics* physics = Singleton<Physics>::Get();
    const auto addEnemy = [&](const Vector3& position, std::unique_ptr<AiRecord> record) -> GameObject& {
        auto enemy = std::make_unique<GameObject>();
        enemy->SetKind(GameObject::KIND_ENEMY);
        enemy->SetAiRecord(std::move(record));
        enemy->AddState(GameObject::STATE_THINK);
        physics->CreateController(*enemy, position, Vector3(20.0f, 20.0f, 40.0f), 100.0f, true, true, false);
        GameObject& added = *enemy;
        added.SetIndex(Manager().AddEnemy(std::move(enemy)));
        return added;
    };
    const Vector3 centre = FromLevelFile(400, 0, 60);
    GameObject& nearBanshee = addEnemy(FromLevelFile(400, 200, 60), std::make_unique<BansheeRecord>());
    GameObject& farBanshee = addEnemy(FromLevelFile(400, -500, 60), std::make_unique<BansheeRecord>());
    GameObject& boss = addEnemy(FromLevelFile(250, 0, 60), std::make_unique<BossRecord>());
    nearBanshee.SetHealth(140.0f);
    auto created = std::make_unique<GameObject>();
    created->SetKind(GameObject::KIND_LEVEL_OBJECT);
    created->SetName("Debris1");
    physics->CreateBox(*created, FromLevelFile(550, 0, 60), Vector3(40.0f, 40.0f, 40.0f), 1.0f, false, true, true);
    GameObject& crate = *created;
    Manager().AddMapObject(std::move(created));

    auto bomb = std::make_unique<GameObject>();
    bomb->SetKind(GameObject::KIND_PROJECTILE);
    bomb->SetName("Grenade");
    bomb->SetExplosionStrength(100.0f);
    physics->CreateSphere(*bomb, centre, 10.0f, 100.0f, false, false, true);
    const float nearDistance = Vec3Length(nearBanshee.GetPosition() - centre);
    const float farDistance = Vec3Length(farBanshee.GetPosition() - centre);
    const Vector3 crateAway = crate.GetPosition() - centre;
    ASSERT_LT(nearDistance, 390.0f);
    ASSERT_GT(farDistance, 390.0f);
    Explode(*bomb);
    // Enemies take (1 - d / 390) x S + S within the inner radius and (1 - d / 1000) x S beyond.
    EXPECT_NEAR(140.0f - ((1.0f - nearDistance / 390.0f) * 100.0f + 100.0f), nearBanshee.GetHealth(), 0.05f);
    EXPECT_NEAR(100.0f - (1.0f - farDistance / 1000.0f) * 100.0f, farBanshee.GetHealth(), 0.05f);
    EXPECT_EQ(100.0f, boss.GetHealth());
    EXPECT_NEAR(0.0f, Vec3Length(crate.GetLinearVelocity() - crateAway * 5.0f), 0.05f);
    // A Banshee killed by it dies at once and is gone three seconds later.
    ASSERT_LE(nearBanshee.GetHealth(), 0.0f);
    auto& record = static_cast<BansheeRecord&>(*nearBanshee.GetAiRecord());
    EXPECT_EQ(BansheeRecord::DYING, record.state);
    EXPECT_EQ("BansheeDeath", nearBanshee.GetAnimation());
    const uint64_t dying = nearBanshee.GetIdentity();
    record.stateTime -= 3.0f;
    ASSERT_TRUE(TickUntil([&] {
        for (const auto& enemy : Manager().GetEnemies()) {
            if (enemy->GetIdentity() == dying) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(2u, Manager().GetEnemies().size());
    physics->ReleaseObject(*bomb);
}

}  // namespace
