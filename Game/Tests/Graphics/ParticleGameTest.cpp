// The particles of a game, in the whole program run in this process on a copy of the intro
// level: the Boss's puffs, the orbit round a shot, a grenade's particles and the burst where it
// goes, made by the Boss and by replication on the program's own client.

#include <filesystem>
#include <memory>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/ParticleManager.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

namespace fs = std::filesystem;

// In the Boss's arena, south of the Boss, facing it (engine space).
const Vector3 IN_THE_ARENA{1280.0f, 1084.0f, 5092.0f};

class ParticlesInAGame : public HostedGameFixture {
protected:
    void SetUp() override {
        NewRun();
        // The intro level under another name, so that its picture sequence does not hold the
        // start: the run's "Art Assets" become a folder of links with the copy's link in "Maps".
        const fs::path assets = run->GetDirectory() / "Art Assets";
        fs::remove(assets);
        fs::create_directories(assets / "Maps");
        for (const fs::directory_entry& entry : fs::directory_iterator(GameDirectory() / "Art Assets")) {
            if (entry.path().filename() != "Maps") {
                fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
            }
        }
        fs::create_symlink(GameDirectory() / "Art Assets" / "Maps" / "quelmarvik.qmp", assets / "Maps" / "intro.qmp");
        StartHosting("intro");
    }

    ParticleManager& Particles() const { return *Singleton<ParticleManager>::Get(); }
    ClientEntityManager& Entities() const { return *Singleton<ClientEntityManager>::Get(); }
    void Request(const Packet& packet) const {
        Client* client = Singleton<Client>::Get();
        client->Send(packet, client->GetServerAddress());
    }
    // The emitters whose bursts are of the size: 15 an orbit, 150 an explosion, 10 a stream, 5
    // a puff.
    size_t EmittersOfBurst(int burst) const {
        size_t count = 0;
        for (const std::unique_ptr<ParticleEmitter>& emitter : Particles().GetEmitters()) {
            count += emitter->GetSettings().burstSize == burst ? 1 : 0;
        }
        return count;
    }

    // The first projectile replica named "Grenade"; null when there is none.
    const ClientEntity* FindGrenade() const {
        for (int i = 0; const ClientEntity* projectile = Entities().GetProjectile(i); ++i) {
            if (projectile->GetName() == "Grenade") {
                return projectile;
            }
        }
        return nullptr;
    }
};

TEST_F(ParticlesInAGame, ShotsGrenadesAndTheBossShowTheirParticles) {
    Client* client = Singleton<Client>::Get();
    ASSERT_TRUE(FramesUntil(
        [&] { return client->IsInGame() && Entities().GetPlayer(client->GetClientId()) != nullptr; }, 30.0));
    ServerEntityManager& server = *Singleton<Server>::Get()->GetEntityManager();
    GameObject& player = *server.GetPlayer(0);
    player.SetControllerPosition(IN_THE_ARENA);
    player.SetDirection({0.0f, 0.0f, -1.0f});

    // The Boss walks and its pitch climbs, a puff of its color at each step.
    ASSERT_TRUE(FramesUntil([&] { return EmittersOfBurst(5) > 0; }, 10.0));

    Request(BuildFloatPacket(PKT_CAST, client->GetClientId(), 0.25f));
    ASSERT_TRUE(FramesUntil([&] { return Entities().GetCount(ClientEntity::KIND_PROJECTILE) > 0; }, 10.0));
    ClientEntity* shot = Entities().GetProjectile(0);
    ASSERT_NE(nullptr, shot->GetEmitter());
    EXPECT_EQ(shot, shot->GetEmitter()->GetFollowedEntity());
    EXPECT_EQ((1.0f - 0.25f) * 40.0f + 10.0f, shot->GetEmitter()->GetSettings().radius);
    ASSERT_TRUE(FramesUntil([&] { return !shot->GetEmitter()->GetParticles().empty(); }, 5.0));

    // A grenade's particles stay where it was thrown; its removal bursts where it went.
    Request(BuildFloatPacket(PKT_GRENADE, client->GetClientId(), 0.75f));
    const ClientEntity* grenade = nullptr;
    ASSERT_TRUE(FramesUntil([&] { return (grenade = FindGrenade()) != nullptr; }, 10.0));
    ASSERT_NE(nullptr, grenade->GetEmitter());
    EXPECT_EQ(nullptr, grenade->GetEmitter()->GetFollowedEntity());
    EXPECT_LT(Vec3Length(grenade->GetEmitter()->GetPosition() - player.GetPosition()), 300.0f);
    Vector3 last = grenade->GetPosition();
    ASSERT_TRUE(FramesUntil(
        [&] {
            if (FindGrenade() != grenade) {
                return true;
            }
            last = grenade->GetPosition();
            return false;
        },
        15.0));
    bool burst = false;
    for (const std::unique_ptr<ParticleEmitter>& emitter : Particles().GetEmitters()) {
        burst = burst || (emitter->GetSettings().burstSize == 150 && Vec3Length(emitter->GetPosition() - last) < 1.0f);
    }
    EXPECT_TRUE(burst);
}

}  // namespace
