/*
 * Feeds a client the packets of a scripted server and checks what becomes of its replicas, with
 * their lights, tones, animations and the client's own numbers. The helpers only send, so a test
 * then runs frames until a count or a value changes, or calls Settle when nothing visible should
 * change. Two tests leave a game while a spawn still waits in the client's queue, and expect no
 * replica from it. The last parts check the color table by itself and count what the opaque and
 * translucent passes draw on a compiled level.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/PitchColor.h"
#include "Level/LevelTestSupport.h"
#include "Network/ClientSideFixture.h"
#include "Sound/SoundManager.h"
#include "System/Event/BoundHandlers.h"

namespace {

// A projectile index no test spawns up to.
constexpr uint32_t SETTLING_INDEX = 4096;

// Adds sound, lights and a join recorder to the client side fixture. The managers are singletons
// shared by the whole process, so what one test leaves in them would show up in the counts of the
// next unless TearDown destroys them.
class Replication : public ClientSideFixture {
protected:
    void SetUp() override {
        ClientSideFixture::SetUp();
        // The link is made relative to the working directory, so the base SetUp has to run first.
        // The call throws if the name is already taken there.
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        sound = Singleton<SoundManager>::Get();
        sound->Start();
        lights = Singleton<LightManager>::Get();
    }

    void TearDown() override {
        Singleton<ClientEntityManager>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<SoundManager>::Destroy();
        Singleton<Map>::Destroy();
        ClientSideFixture::TearDown();
    }

    // Returns before the client has seen anything; the replica exists after later frames. A failed
    // ASSERT in here leaves this helper, not the test that called it.
    void Spawn(uint32_t kind, const std::string& name, float pitch, const Vector3& position = Vector3()) {
        const std::optional<Packet> spawn = BuildSpawnPacket(PKT_SPAWN, 0, SpawnBody{kind, position, name, pitch});
        ASSERT_TRUE(spawn.has_value());
        scriptedServer.Send(*spawn, clientAddress);
    }

    // The index counts in the list as it stands when the packet is handled, and later entries move
    // down. Removing index 0 twice therefore takes the first two entities.
    void Remove(uint32_t kind, uint32_t index) {
        scriptedServer.Send(BuildRemovalPacket(0, RemovalBody{kind, index}), clientAddress);
    }

    void State(const StateBody& body) {
        const std::optional<Packet> state = BuildStatePacket(0, body);
        ASSERT_TRUE(state.has_value());
        scriptedServer.Send(*state, clientAddress);
    }

    // Frames until the kind's list holds that many entities.
    void UntilCount(uint32_t kind, size_t count) {
        // Looks at the count alone, so it cannot tell that a packet which changes no count was
        // handled. Settle serves for those.
        FramesUntil([&] { return entities->GetCount(kind) == count; });
    }

    // Frames until the client has handled everything the scripted server sent so far: a state
    // that no replica takes goes after it, and the client takes datagrams and messages in order.
    void Settle() {
        StateBody last;
        last.kind = ClientEntity::KIND_PROJECTILE;
        last.index = SETTLING_INDEX;
        const Packet marker = BuildStatePacket(0, last).value();
        // Counted before the marker goes out, so that the search below skips older messages.
        // Without it a second Settle in the same test would find the equal marker of the first and
        // end at once.
        const size_t before = listener.Take().size();
        scriptedServer.Send(marker, clientAddress);
        FramesUntil([&] {
            const auto& recorded = listener.Take();
            return std::any_of(recorded.begin() + static_cast<std::ptrdiff_t>(before), recorded.end(),
                               [&](const auto& message) { return Bytes(message.packet) == Bytes(marker); });
        });
    }

    // Shots and grenades both set the frequency of this one sample, so it tells the tone of the
    // latest projectile and must be read before the next one is spawned.
    int ToneFrequency() const { return sound->GetAudio().GetSampleFrequency(sound->GetSample("LOWEST")); }

    SoundManager* sound = nullptr;
    LightManager* lights = nullptr;
    JoinRecorder joins;
};

TEST_F(Replication, SpawnsMakeTheReplicaOfEachKind) {
    Spawn(ClientEntity::KIND_PLAYER, "Alia", 0.0f, Vector3(1.0f, 2.0f, 3.0f));
    Spawn(ClientEntity::KIND_ENEMY, "Banshee", 0.4f);
    Spawn(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", 0.2f);
    Spawn(ClientEntity::KIND_LEVEL_OBJECT, "Crate", 0.2f);
    // Waiting for the last spawn sent covers the earlier ones too, since the client takes
    // datagrams in order.
    UntilCount(ClientEntity::KIND_LEVEL_OBJECT, 2);
    const ClientEntity* player = entities->GetPlayer(0);
    ASSERT_NE(nullptr, player);
    EXPECT_EQ("Alia", player->GetName());
    // A player's model does not come from its name, unlike that of the enemy and the level objects
    // below.
    EXPECT_EQ("ZilpaWalk", player->GetModelKey());
    EXPECT_FLOAT_EQ(2.0f, player->GetPosition().y);
    EXPECT_EQ(ClientEntity::WHITE, player->GetColor());
    EXPECT_EQ(ClientEntity::NO_ANIMATION, player->GetCurrentAnimation());
    const ClientEntity* enemy = entities->GetEnemy(0);
    ASSERT_NE(nullptr, enemy);
    EXPECT_EQ("Banshee", enemy->GetModelKey());
    EXPECT_EQ(PitchColor(0.4f), enemy->GetColor());
    EXPECT_EQ(PitchColor(0.2f), entities->GetLevelObject(0)->GetColor());
    EXPECT_EQ("Crate", entities->GetLevelObject(1)->GetModelKey());
    // The crate came with the same pitch of 0.2 as the boulder and still stays white, so the tint
    // of a level object depends on its name.
    EXPECT_EQ(ClientEntity::WHITE, entities->GetLevelObject(1)->GetColor());
    // Dispatch hands the posted messages to the recorder's queue and ProcessQueue then handles
    // them. Of the four spawns, the player's alone is recorded as a join.
    app->GetMessageBus()->Dispatch();
    joins.ProcessQueue();
    EXPECT_EQ(std::vector<std::string>{"Alia"}, joins.names);
}

TEST_F(Replication, AShotsSizeColorAndToneFollowItsPitch) {
    // The sizes of the shots fit 5 * (1 - pitch): 0.25 gives 3.75 and 1.0 gives 0. A grenade at
    // full pitch keeps a size of 1. The tone runs from 5000 to 30000, but not in a straight line,
    // which would give 11250 at 0.25 instead of 12322.
    const struct {
        const char* name;
        float pitch;
        float scale;
        int tone;
    } shots[] = {
        {"Shot", 1.0f, 0.0f, 30000},
        {"Grenade", 1.0f, 1.0f, 30000},
        {"Shot", 0.25f, 3.75f, 12322},
        {"Grenade", 0.0f, 5.0f, 5000},
    };
    size_t count = 0;
    for (const auto& shot : shots) {
        Spawn(ClientEntity::KIND_PROJECTILE, shot.name, shot.pitch);
        // The count is raised before the wait, so the newest projectile is at count - 1: for the
        // third shot the list must reach 3 and the index is 2.
        UntilCount(ClientEntity::KIND_PROJECTILE, ++count);
        const ClientEntity* projectile = entities->GetProjectile(static_cast<int>(count - 1));
        ASSERT_NE(nullptr, projectile);
        EXPECT_EQ("Sphere", projectile->GetModelKey());
        EXPECT_EQ(shot.name, projectile->GetName());
        EXPECT_FLOAT_EQ(shot.scale, projectile->GetScale()) << shot.name << " " << shot.pitch;
        EXPECT_EQ(PitchColor(shot.pitch), projectile->GetColor());
        EXPECT_EQ(shot.tone, ToneFrequency()) << shot.name << " " << shot.pitch;
    }
}

TEST_F(Replication, AShotCarriesADynamicLightOfItsColorThatGoesWithIt) {
    Spawn(ClientEntity::KIND_PROJECTILE, "Shot", 0.6f, Vector3(10.0f, 20.0f, 30.0f));
    Spawn(ClientEntity::KIND_PROJECTILE, "Shot", 0.2f);
    UntilCount(ClientEntity::KIND_PROJECTILE, 2);
    ASSERT_EQ(2u, lights->GetDynamicLights().size());
    ClientEntity* first = entities->GetProjectile(0);
    Light* light = entities->GetLiveLight(*first);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(first, light->GetOwner());
    EXPECT_FLOAT_EQ(20.0f, light->GetPosition().y);
    EXPECT_FLOAT_EQ(1.0f, light->GetColor().b);  // 0.6 is cyan
    EXPECT_FLOAT_EQ(1.0f, light->GetColor().g);
    EXPECT_FLOAT_EQ(0.0f, light->GetColor().r);

    // The light goes with its entity, at the Light Manager's next update.
    Remove(ClientEntity::KIND_PROJECTILE, 0);
    UntilCount(ClientEntity::KIND_PROJECTILE, 1);
    // The replica has already left its list, but its light is only queued for removal. From here
    // on the pointers to the first shot and its light must not be used.
    EXPECT_EQ(1u, lights->GetPendingRemovalCount());
    lights->Update();
    ASSERT_EQ(1u, lights->GetDynamicLights().size());

    // A light that expired first is gone; the entity then goes without it.
    ClientEntity* second = entities->GetProjectile(0);
    // After the removal index 0 is the second shot. The cast is needed to set the elapsed time,
    // and it gives null if the light is of another type.
    auto* timed = dynamic_cast<TimedLight*>(entities->GetLiveLight(*second));
    ASSERT_NE(nullptr, timed);
    // Puts the light past its lifetime at once, so the test need not wait for it to run out.
    timed->SetElapsed(TimedLight::DEFAULT_LIFETIME + 1.0f);
    lights->Update();  // queues itself
    lights->Update();  // deleted
    EXPECT_TRUE(lights->GetDynamicLights().empty());
    EXPECT_EQ(nullptr, entities->GetLiveLight(*second));
    Remove(ClientEntity::KIND_PROJECTILE, 0);
    UntilCount(ClientEntity::KIND_PROJECTILE, 0);
    // A light that is already gone must not be queued again when its entity is removed.
    EXPECT_EQ(0u, lights->GetPendingRemovalCount());
}

TEST_F(Replication, ASpawnOfAnUnknownKindMakesNothing) {
    // Built with a valid kind first; the kind is then overwritten in the finished body, where it
    // takes four bytes from offset 4.
    std::optional<Packet> spawn = BuildSpawnPacket(PKT_SPAWN, 0, SpawnBody{3, Vector3(), "Shot", 0.5f});
    ASSERT_TRUE(spawn.has_value());
    const uint32_t unknownKind = 4;
    std::memcpy(spawn->body + 4, &unknownKind, sizeof(unknownKind));
    scriptedServer.Send(*spawn, clientAddress);
    // No count will change, so the marker is the sole sign that the spawn was handled. Checking
    // the counts without it would pass even if the packet had not arrived yet.
    Settle();
    for (uint32_t kind = 0; kind < ClientEntity::KIND_COUNT; ++kind) {
        EXPECT_EQ(0u, entities->GetCount(kind));
    }
}

TEST_F(Replication, ARemovalClosesTheGapAndMovesTheOwnNumbersDownOnlyForAPlayerBelowThem) {
    for (const char* name : {"P0", "P1", "P2", "P3", "P4"}) {
        Spawn(ClientEntity::KIND_PLAYER, name, 0.0f);
    }
    UntilCount(ClientEntity::KIND_PLAYER, 5);
    client->SetClientId(3);
    client->SetOwnPlayerIndex(3);
    // Index 1 is below the own 3, so both numbers drop to 2. The list is now P0, P2, P3, P4, and
    // index 2 is still P3, the same player as before.
    Remove(ClientEntity::KIND_PLAYER, 1);
    UntilCount(ClientEntity::KIND_PLAYER, 4);
    EXPECT_EQ(2, client->GetClientId());
    EXPECT_EQ(2u, client->GetOwnPlayerIndex());
    EXPECT_EQ("P3", Singleton<ClientEntityManager>::Get()->GetOwnPlayer()->GetName());
    EXPECT_EQ("P2", entities->GetPlayer(1)->GetName());
    // The own player, and a player above it, leave the numbers as they are.
    Remove(ClientEntity::KIND_PLAYER, 2);
    UntilCount(ClientEntity::KIND_PLAYER, 3);
    EXPECT_EQ(2, client->GetClientId());
    // The list is P0, P2, P4 by now, so this takes P4. The own index stays 2 although just two
    // players are left.
    Remove(ClientEntity::KIND_PLAYER, 2);
    UntilCount(ClientEntity::KIND_PLAYER, 2);
    EXPECT_EQ(2, client->GetClientId());
    EXPECT_EQ(2u, client->GetOwnPlayerIndex());
    // Removals of other kinds, or of players above, lower nothing.
    client->SetClientId(9);
    client->SetOwnPlayerIndex(9);
    Remove(ClientEntity::KIND_ENEMY, 0);
    Remove(ClientEntity::KIND_PLAYER, 12);
    // Neither removal finds an entity to take, so no count changes and the marker has to show that
    // both were handled.
    Settle();
    EXPECT_EQ(9, client->GetClientId());
    EXPECT_EQ(9u, client->GetOwnPlayerIndex());
    // A client waiting for its world holds none of the players, and moves down with a
    // departure below it all the same.
    Remove(ClientEntity::KIND_PLAYER, 7);
    Settle();
    // Index 7 is below 9, so the number drops to 8 even though the client holds two players and
    // none at 7. The own numbers follow the server's list, not the replicas at hand.
    EXPECT_EQ(8, client->GetClientId());
    EXPECT_EQ(8u, client->GetOwnPlayerIndex());
    EXPECT_EQ(2u, entities->GetCount(ClientEntity::KIND_PLAYER));
}

TEST_F(Replication, StatesApplyOnlyInGameAndANewAnimationNameRestartsTheAnimation) {
    Spawn(ClientEntity::KIND_PLAYER, "Alia", 0.0f);
    Spawn(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", 0.5f);
    UntilCount(ClientEntity::KIND_LEVEL_OBJECT, 1);
    StateBody state;
    state.kind = ClientEntity::KIND_PLAYER;
    state.index = 0;
    state.position = Vector3(64.0f, 32.0f, -16.0f);
    state.facing = Vector3(1.0f, 0.0f, 0.0f);
    state.health = 75.0f;
    state.age = 2.0f;
    state.animation = "ZilpaRun";
    state.kills = 4;
    state.deaths = 1;
    State(state);
    // Makes sure the state was handled and dropped, rather than still being on its way, before the
    // health is checked.
    Settle();
    ClientEntity* player = entities->GetPlayer(0);
    EXPECT_FLOAT_EQ(100.0f, player->GetHealth()) << "dropped before the game is entered";

    // The state sent right behind this packet already counts, because the client handles the two
    // in order.
    scriptedServer.Send(BuildPacket(PKT_ENTER_GAME, 0), clientAddress);
    State(state);
    FramesUntil([&] { return player->GetHealth() == 75.0f; });
    EXPECT_FLOAT_EQ(64.0f, player->GetPosition().x);
    EXPECT_FLOAT_EQ(-16.0f, player->GetPosition().z);
    EXPECT_FLOAT_EQ(1.0f, player->GetDirection().x);
    EXPECT_FLOAT_EQ(2.0f, player->GetAge());
    EXPECT_EQ(4, player->GetKills());
    EXPECT_EQ(1, player->GetDeaths());
    EXPECT_EQ("ZilpaRun", player->GetCurrentAnimation());
    EXPECT_EQ("ZilpaRun", player->GetAnimationToApply());

    // The same name again leaves the running animation alone.
    player->SetAnimationToApply("");
    // The new health gives the wait below something to see, while the animation name stays the
    // same.
    state.health = 50.0f;
    State(state);
    FramesUntil([&] { return player->GetHealth() == 50.0f; });
    // The state named the animation that already runs, so the value set by the test is untouched.
    // A restart would have put "ZilpaRun" back here.
    EXPECT_EQ("", player->GetAnimationToApply());
    state.animation = "ZilpaDie";
    state.health = 0.0f;
    State(state);
    FramesUntil([&] { return player->GetHealth() == 0.0f; });
    EXPECT_EQ("ZilpaDie", player->GetAnimationToApply());

    // A level object ignores the animation and keeps no score.
    StateBody object = state;
    // The copy still carries "ZilpaDie", 4 kills and 1 death, so the checks below show that a
    // level object passes over them.
    object.kind = ClientEntity::KIND_LEVEL_OBJECT;
    object.health = 10.0f;
    State(object);
    ClientEntity* boulder = entities->GetLevelObject(0);
    FramesUntil([&] { return boulder->GetHealth() == 10.0f; });
    EXPECT_EQ(ClientEntity::NO_ANIMATION, boulder->GetCurrentAnimation());
    EXPECT_EQ(0, boulder->GetKills());

    // A state for an index the list does not hold changes nothing.
    object.index = 5;
    // Differs from the boulder's 10, so a state applied to the wrong entity would show.
    object.health = 1.0f;
    State(object);
    Settle();
    EXPECT_FLOAT_EQ(10.0f, boulder->GetHealth());
}

TEST_F(Replication, ASpawnAndAStateOfOneFrameMeetTheNewEntity) {
    // Set directly, as no enter packet is sent here and states are dropped outside a game.
    client->SetInGame(true);
    StateBody state;
    state.kind = ClientEntity::KIND_ENEMY;
    state.index = 0;
    state.position = Vector3(5.0f, 6.0f, 7.0f);
    state.health = 40.0f;
    Spawn(ClientEntity::KIND_ENEMY, "Banshee", 0.5f);
    State(state);
    // Ends as soon as the enemy exists, and the state is expected on it without another frame. The
    // spawn must therefore take effect first, with the state after it in that same frame.
    UntilCount(ClientEntity::KIND_ENEMY, 1);
    EXPECT_FLOAT_EQ(40.0f, entities->GetEnemy(0)->GetHealth());
    EXPECT_FLOAT_EQ(6.0f, entities->GetEnemy(0)->GetPosition().y);
}

TEST_F(Replication, LeavingAGameJoinedElsewhereTellsItsServerAndForgetsTheGame) {
    client->SetConnected(true);
    client->SetClientId(3);
    client->SetInGame(true);
    Spawn(ClientEntity::KIND_PLAYER, "Alia", 0.0f);
    Spawn(ClientEntity::KIND_PROJECTILE, "Shot", 0.5f);
    UntilCount(ClientEntity::KIND_PROJECTILE, 1);
    Map* map = Singleton<Map>::Get();
    ASSERT_TRUE(map->LoadMap("vask2.qmp"));
    // A spawn that has come in and waits in the client's queue when the game is left.
    Spawn(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", 0.5f);
    // Runs the client's Update instead of whole frames: the spawn gets as far as the message bus
    // and is not yet turned into a replica.
    ASSERT_TRUE(
        RunUntil([this] { client->Update(); }, [this] { return app->GetMessageBus()->GetQueuedCount() > 0; }, 1000));
    app->GetMessageBus()->Dispatch();
    // The spawn must really be waiting here, or the checks after the close would prove nothing
    // about it.
    ASSERT_GT(client->GetQueuedCount(), 0u);

    network->OnCloseGame(ValueMessage(0));
    // The server hears of the leave from the slot it gave.
    const std::vector<Packet> sent = Received();
    ASSERT_EQ(1u, sent.size());
    // The packet carries slot 3, while the client's number is 0 right afterwards, so the number
    // has to be read for the packet before it is reset.
    EXPECT_EQ(Bytes(BuildPacket(PKT_SERVER_CLOSED, 3)), Bytes(sent[0]));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->IsInGame());
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_FALSE(map->IsLoaded());
    // The shot's light is gone as soon as the game is closed, without waiting for the Light
    // Manager's update as a single removal does.
    EXPECT_TRUE(lights->GetDynamicLights().empty());

    // Neither what waited nor what the old server still sends reaches the replicas.
    const std::optional<Packet> late =
        BuildSpawnPacket(PKT_SPAWN, 0, SpawnBody{ClientEntity::KIND_PLAYER, {}, "Late", 0});
    ASSERT_TRUE(late.has_value());
    // Once the game is left, a packet from its server is refused on receipt, so it does not even
    // get into the queue.
    EXPECT_FALSE(
        client->Receive(PacketRouter::EncodePacket(*late), scriptedServer.Address(), Client::Channel::MAIN_SOCKET));
    // One whole frame gives anything still waiting the chance to become a replica before the lists
    // are counted.
    Frame();
    for (const uint32_t kind : {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY, ClientEntity::KIND_LEVEL_OBJECT,
                                ClientEntity::KIND_PROJECTILE}) {
        EXPECT_EQ(0u, entities->GetCount(kind)) << kind;
    }
    // No keep-alive goes any more, however long the client stays silent.
    client->SetKeepAliveMark(0);
    Frame();
    EXPECT_TRUE(Received().empty());
}

// The game this program hosts goes as one it joined does: what its server's packets posted
// in the last frame waits in the client's queue, and no replica of the next game may come of it.
TEST_F(Replication, ClosingAHostedGameForgetsItWithWhatItsServerLeftWaiting) {
    // Marks the game as hosted by this program, which closing it must also undo.
    network->SetHosting(true);
    client->SetConnected(true);
    client->SetClientId(2);
    client->SetOwnPlayerIndex(2);
    client->SetInGame(true);
    Spawn(ClientEntity::KIND_PLAYER, "Alia", 0.0f);
    UntilCount(ClientEntity::KIND_PLAYER, 1);
    Spawn(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", 0.5f);
    ASSERT_TRUE(
        RunUntil([this] { client->Update(); }, [this] { return app->GetMessageBus()->GetQueuedCount() > 0; }, 1000));
    app->GetMessageBus()->Dispatch();
    ASSERT_GT(client->GetQueuedCount(), 0u);

    network->OnCloseGame(ValueMessage(0));
    EXPECT_FALSE(network->IsHosting());
    // Checked before any frame runs: closing must empty the queue itself, since a later frame
    // would empty it by making the boulder.
    EXPECT_EQ(0u, client->GetQueuedCount());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->IsInGame());
    EXPECT_EQ(0, client->GetClientId());
    EXPECT_EQ(0u, client->GetOwnPlayerIndex());
    EXPECT_TRUE(Platform::IsAnyAddress(client->GetServerAddress()));
    Frame();
    for (const uint32_t kind : {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY, ClientEntity::KIND_LEVEL_OBJECT,
                                ClientEntity::KIND_PROJECTILE}) {
        EXPECT_EQ(0u, entities->GetCount(kind)) << kind;
    }
}

// The order matters, since GetColor is checked index by index. A random pick is checked for
// belonging to the table, so the test does not depend on which colors the seed brings.
TEST(ColourTable, HoldsTheEightColorsAndPicksAmongThem) {
    const ColourTable table;
    const Color expected[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                              0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF000000};
    for (int i = 0; i < ColourTable::COLOR_COUNT; ++i) {
        EXPECT_EQ(expected[i], table.GetColor(i));
    }
    std::srand(7);
    for (int i = 0; i < 32; ++i) {
        const Color picked = table.GetRandom();
        EXPECT_NE(std::end(expected), std::find(std::begin(expected), std::end(expected), picked));
    }
}

// The draw passes on a built level: the first of its three rooms cannot see the last.
class EntityDrawing : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
        const Vector3 eye = FileToEngine(256, 256, 128);
        // Sets the camera's place in the level, from which the draw passes judge what may be seen.
        // The eye stands in the first room, and the assertion below confirms that it is in cluster
        // 0.
        GetMap().FindVisibleFaces(eye, eye + FileToEngine(1, 0, 0), 10.0f, {});
        ASSERT_EQ(0, GetMap().GetCameraCluster());
        manager = Singleton<ClientEntityManager>::Get();
        // Makes the first player a test adds the own one.
        Singleton<Client>::Get()->SetOwnPlayerIndex(0);
    }

    void TearDown() override {
        Singleton<ClientEntityManager>::Destroy();
        Singleton<Client>::Destroy();
        LevelTest::TearDown();
    }

    ClientEntity& Add(uint32_t kind, const std::string& name, Vector3 position, Color color = ClientEntity::WHITE) {
        auto entity = std::make_unique<ClientEntity>(kind, position);
        entity->SetName(name);
        entity->SetColor(color);
        // Taken before the move, which leaves the unique_ptr empty. The reference is good for as
        // long as the manager keeps the entity.
        ClientEntity& added = *entity;
        switch (kind) {
            case ClientEntity::KIND_PLAYER:
                manager->AddPlayer(std::move(entity));
                break;
            case ClientEntity::KIND_ENEMY:
                manager->AddEnemy(std::move(entity));
                break;
            case ClientEntity::KIND_LEVEL_OBJECT:
                manager->AddLevelObject(std::move(entity));
                break;
            // Any kind other than the three above goes in as a projectile.
            default:
                manager->AddProjectile(std::move(entity));
                break;
        }
        return added;
    }

    ClientEntityManager* manager = nullptr;
};

TEST_F(EntityDrawing, EachPassDrawsWhatTheCameraMaySeeAndNeverTheOwnPlayer) {
    const Vector3 firstRoom = FileToEngine(300, 300, 64);
    const Vector3 hiddenRoom = FileToEngine(1536, 1536, 64);
    // Has to be added first, because the own player's index is 0. It stands in plain view, so
    // being the own player is the sole reason it is left out.
    Add(ClientEntity::KIND_PLAYER, "own", firstRoom);
    Add(ClientEntity::KIND_PLAYER, "near", firstRoom);
    Add(ClientEntity::KIND_PLAYER, "far", hiddenRoom);
    Add(ClientEntity::KIND_PLAYER, "ghost", firstRoom, 0x80FFFFFF);
    Add(ClientEntity::KIND_ENEMY, "Banshee", firstRoom);
    // Lies far outside the level, so it belongs to none of the rooms and must not be drawn.
    Add(ClientEntity::KIND_ENEMY, "Banshee", FileToEngine(99999, 0, 0));
    // Its color is the default opaque white, yet it is counted in the translucent pass, so its
    // name decides; the ghost and the shot get there by the alpha of 0x80 and 0x40.
    Add(ClientEntity::KIND_LEVEL_OBJECT, "ExplosionShell", firstRoom);
    Add(ClientEntity::KIND_LEVEL_OBJECT, "Boulder", firstRoom);
    Add(ClientEntity::KIND_PROJECTILE, "Shot", firstRoom, 0x40FF0000);
    EXPECT_TRUE(manager->IsVisible(firstRoom));
    EXPECT_FALSE(manager->IsVisible(hiddenRoom));
    // Opaque: the near player, the visible enemy, the boulder.
    EXPECT_EQ(3, manager->Render(0));
    // Translucent: the ghost, the explosion shell, the shot.
    EXPECT_EQ(3, manager->Render(1));
    // Without a map nothing counts as visible, so both passes draw none of the nine entities that
    // are still in the lists.
    GetMap().Unload();
    EXPECT_EQ(0, manager->Render(0));
    EXPECT_EQ(0, manager->Render(1));
}

}  // namespace
