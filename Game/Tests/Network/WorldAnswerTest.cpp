// The client applying the answers to its ready request, sent by the scripted server over
// loopback: what differs from the server's world is made good, and what is right is left alone.

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "Graphics/LightManager.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/PitchColor.h"
#include "Network/ClientSideFixture.h"
#include "Network/WorldMessage.h"
#include "Sound/SoundManager.h"
#include "Support/TestSupport.h"
#include "System/Event/BoundHandlers.h"

namespace {

// Also the own player's index: in the worlds below that list "Own" second, it is player 1.
constexpr int32_t SLOT = 1;

SpawnBody Object(uint32_t kind, const std::string& name, float pitch = 0.0f, float x = 0.0f) {
    return SpawnBody{kind, Vector3(x, 10.0f, -3.0f), name, pitch};
}

// A client put straight into a game at SLOT, with no join played out. Tests send packets from the
// scripted server, let Settle run frames until the client has taken them, and then compare the
// replicas, lights, emitters and announced joins with what they noted before.
class WorldAnswers : public ClientSideFixture {
protected:
    void SetUp() override {
        ClientSideFixture::SetUp();
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        sound = Singleton<SoundManager>::Get();
        sound->Start();
        lights = Singleton<LightManager>::Get();
        particles = Singleton<ParticleManager>::Get();
        client->SetConnected(true);
        client->SetClientId(SLOT);
        client->SetOwnPlayerIndex(SLOT);
        client->SetInGame(true);
        client->SetPlayerName("Own");
        // A range of one message, so the number recorded is the number of answers the client took
        // as whole.
        answers.ListenTo(MSG_NET_WORLD, MSG_NET_WORLD);
    }

    void TearDown() override {
        // Listening stops first. The entities then go before the particle, light and sound
        // managers, since a projectile's replica comes with a light and an emitter held by those.
        answers.StopListening();
        Singleton<ClientEntityManager>::Destroy();
        Singleton<ParticleManager>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<SoundManager>::Destroy();
        ClientSideFixture::TearDown();
    }

    // Spawns as the flush sends them, with the client's slot.
    void Spawn(const std::vector<SpawnBody>& objects) {
        for (const SpawnBody& object : objects) {
            // A body that cannot be built into a packet makes value() throw, which fails the test
            // here rather than at a later comparison.
            scriptedServer.Send(BuildSpawnPacket(PKT_SPAWN, SLOT, object).value(), clientAddress);
        }
        Settle();
    }

    // The answer to a ready request: the opening, every object's spawn and its state naming its
    // index (the last of each list twice), the end.
    void Answer(const std::vector<SpawnBody>& world, int32_t slot = SLOT) {
        scriptedServer.Send(BuildPacket(PKT_READY_ACK, -1), clientAddress);
        // Indexes count from 0 within each kind: Alia, Own and Vase1, of kinds 0, 0 and 2, get 0,
        // 1 and 0.
        std::array<uint32_t, ClientEntity::KIND_COUNT> next{};
        for (size_t i = 0; i < world.size(); ++i) {
            const SpawnBody& object = world[i];
            scriptedServer.Send(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, object).value(), clientAddress);
            StateBody state;
            state.kind = object.kind;
            state.index = next[object.kind]++;
            state.position = object.position;
            state.health = 100.0f;
            state.animation = ClientEntity::NO_ANIMATION;
            const Packet named = BuildStatePacket(slot, state).value();
            scriptedServer.Send(named, clientAddress);
            // True at the last object of each run of one kind, so the objects of a kind must stand
            // together in the world. Kinds 0, 0, 2, 2, 3 repeat the states at positions 1, 3 and
            // 4.
            if (i + 1 == world.size() || world[i + 1].kind != object.kind) {
                scriptedServer.Send(named, clientAddress);
            }
        }
        scriptedServer.Send(BuildPacket(PKT_ENTER_GAME, -1), clientAddress);
        Settle();
    }

    // Frames until the client has handled everything sent so far: a packet whose message does
    // nothing goes after it.
    void Settle() {
        const Packet marker = BuildPacket(PKT_RESERVED_44, SLOT);
        // The record keeps the markers of earlier calls; searching from this count on finds this
        // call's marker alone.
        const size_t before = listener.Take().size();
        scriptedServer.Send(marker, clientAddress);
        FramesUntil([&] {
            const auto& recorded = listener.Take();
            return std::any_of(recorded.begin() + static_cast<std::ptrdiff_t>(before), recorded.end(),
                               [](const auto& message) { return message.id == MSG_NET_PACKET_44; });
        });
        // One more frame lets what came in with the marker take effect. The join recorder has a
        // queue of its own, handled here so that joins.names is current when Settle returns.
        Frame();
        joins.ProcessQueue();
    }

    std::vector<const ClientEntity*> Replicas(uint32_t kind) const {
        std::vector<const ClientEntity*> replicas;
        // Ends at the first index without an entity, so it relies on a kind's indexes having no
        // holes. Tests compare the pointers to tell a replica that was kept from one made anew
        // under the same name.
        for (int i = 0; const ClientEntity* entity = entities->GetEntity(kind, i); ++i) {
            replicas.push_back(entity);
        }
        return replicas;
    }

    std::vector<std::string> Names(uint32_t kind) const {
        std::vector<std::string> names;
        for (const ClientEntity* replica : Replicas(kind)) {
            names.push_back(replica->GetName());
        }
        return names;
    }

    // The frequency the tone's sample is set to now; read before and after an answer, it shows
    // whether a tone of another pitch was played in between.
    int ToneFrequency() const { return sound->GetAudio().GetSampleFrequency(sound->GetSample("LOWEST")); }

    // These three are borrowed from their singletons, which TearDown destroys.
    SoundManager* sound = nullptr;
    LightManager* lights = nullptr;
    ParticleManager* particles = nullptr;
    JoinRecorder joins;
    AppRecordingListener answers;
};

TEST_F(WorldAnswers, AnAnswerThatChangesNothingTouchesNothing) {
    const std::vector<SpawnBody> world = {
        Object(0, "Alia"),
        Object(0, "Own"),
        Object(2, "Vase1"),
        Object(2, "Boulder", 0.3f),
        Object(3, "Projectile", 0.5f, 40.0f),
    };
    Spawn(world);
    ASSERT_EQ(1u, entities->GetCount(ClientEntity::KIND_PROJECTILE));
    // The spawns announced players as well; from here on the list holds what the answer causes.
    joins.names.clear();
    std::vector<const ClientEntity*> before;
    for (const uint32_t kind : {0u, 2u, 3u}) {
        for (const ClientEntity* replica : Replicas(kind)) {
            before.push_back(replica);
        }
    }
    // The replicas stand elsewhere than the answer's spawns say: states moved them since.
    ClientEntity* shot = entities->GetProjectile(0);
    // The answer's spawn and state both put the shot at x 40, so 400 still standing afterwards
    // shows that neither was applied to a replica already held.
    shot->SetPosition(Vector3(400.0f, 0.0f, 0.0f));
    const size_t lightCount = lights->GetDynamicLights().size();
    const size_t emitterCount = particles->GetEmitters().size();
    // The shot must have brought exactly one light and one emitter, or the unchanged counts below
    // would prove nothing.
    ASSERT_EQ(1u, lightCount);
    ASSERT_EQ(1u, emitterCount);
    // No object in the world has pitch 1.0, so a spawn that played its own pitch, such as the
    // Boulder's 0.3, would change the frequency.
    sound->PlayPitchTone(1.0f);
    const int tone = ToneFrequency();

    Answer(world);
    ASSERT_EQ(1u, answers.Take().size()) << "the answer was taken whole";
    std::vector<const ClientEntity*> after;
    for (const uint32_t kind : {0u, 2u, 3u}) {
        for (const ClientEntity* replica : Replicas(kind)) {
            after.push_back(replica);
        }
    }
    EXPECT_EQ(before, after);
    EXPECT_FLOAT_EQ(400.0f, shot->GetPosition().x);
    EXPECT_EQ(lightCount, lights->GetDynamicLights().size());
    // Removals of lights are queued, so the list's size alone could miss one.
    EXPECT_EQ(0u, lights->GetPendingRemovalCount());
    EXPECT_EQ(emitterCount, particles->GetEmitters().size());
    EXPECT_EQ(tone, ToneFrequency()) << "no tone played again";
    EXPECT_TRUE(joins.names.empty());
    EXPECT_EQ(SLOT, client->GetClientId());
    EXPECT_FALSE(client->IsWorldOutOfStep());
}

TEST_F(WorldAnswers, AnAnswerRemovesWhatWentMakesWhatCameAndKeepsTheRest) {
    Spawn({Object(0, "Alia"), Object(0, "Gone"), Object(0, "Own"), Object(2, "Vase1"), Object(2, "Torch"),
           Object(3, "Projectile", 0.5f)});
    // Set after Spawn, whose packets name slot 1. "Own" is the third player, index 2, until the
    // answer's states name slot 1 again.
    client->SetClientId(2);
    client->SetOwnPlayerIndex(2);
    // Noted by pointer before the answer, to follow each replica to its new index: Own goes from 2
    // to 1 as Gone leaves, and Torch from 1 to 2 as HealthPack comes in before it.
    const ClientEntity* alia = entities->GetPlayer(0);
    const ClientEntity* own = entities->GetPlayer(2);
    const ClientEntity* vase = entities->GetLevelObject(0);
    const ClientEntity* torch = entities->GetLevelObject(1);
    joins.names.clear();
    ASSERT_EQ(1u, lights->GetDynamicLights().size());

    // Gone left and the shot hit a wall, both unheard; Late joined and the vase's neighbour
    // came, both unseen; the own player is at slot 1 now.
    Answer({Object(0, "Alia"), Object(0, "Own"), Object(0, "Late"), Object(2, "Vase1"), Object(2, "HealthPack"),
            Object(2, "Torch")});
    EXPECT_EQ((std::vector<std::string>{"Alia", "Own", "Late"}), Names(0));
    EXPECT_EQ((std::vector<std::string>{"Vase1", "HealthPack", "Torch"}), Names(2));
    EXPECT_TRUE(Names(3).empty());
    EXPECT_EQ(alia, entities->GetPlayer(0));
    EXPECT_EQ(own, entities->GetPlayer(1));
    EXPECT_EQ(vase, entities->GetLevelObject(0));
    EXPECT_EQ(torch, entities->GetLevelObject(2));
    EXPECT_EQ(std::vector<std::string>{"Late"}, joins.names) << "only the new player is announced";
    EXPECT_EQ("ZilpaWalk", entities->GetPlayer(2)->GetModelKey());
    // The shot's light goes with it.
    EXPECT_EQ(1u, lights->GetPendingRemovalCount());
    // Taken from the slot in the answer's states. The own player's index has to move with it, or
    // GetOwnPlayer would give Late, who is now at 2.
    EXPECT_EQ(1, client->GetClientId());
    EXPECT_EQ(1u, client->GetOwnPlayerIndex());
    EXPECT_EQ("Own", entities->GetOwnPlayer()->GetName());
}

TEST_F(WorldAnswers, AnAnswerWhoseOpeningOrEndWasLostChangesNothing) {
    Spawn({Object(0, "Alia"), Object(0, "Own"), Object(2, "Torch")});
    const ClientEntity* torch = entities->GetLevelObject(0);
    joins.names.clear();
    // Without its opening: every packet of it is dropped, its first spawn included.
    scriptedServer.Send(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, Object(0, "Alia")).value(), clientAddress);
    StateBody named;
    named.kind = 0;
    named.position = Object(0, "Alia").position;
    named.animation = ClientEntity::NO_ANIMATION;
    scriptedServer.Send(BuildStatePacket(SLOT, named).value(), clientAddress);
    // A name the client does not hold, so a spawn that got through would show in the names below.
    scriptedServer.Send(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, Object(0, "Stranger")).value(), clientAddress);
    scriptedServer.Send(BuildPacket(PKT_ENTER_GAME, -1), clientAddress);
    Settle();
    // Without its end: the next tick's flush ends it.
    scriptedServer.Send(BuildPacket(PKT_READY_ACK, -1), clientAddress);
    scriptedServer.Send(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, Object(0, "Stranger")).value(), clientAddress);
    // Stands for the flush that follows a lost end. The client holds no object of kind 3, so the
    // removal itself has nothing to take away.
    scriptedServer.Send(BuildRemovalPacket(SLOT, RemovalBody{3, 7}), clientAddress);
    Settle();
    // Neither half counted as an answer; the world message is not raised for a part of one.
    EXPECT_TRUE(answers.Take().empty());
    EXPECT_EQ((std::vector<std::string>{"Alia", "Own"}), Names(0));
    EXPECT_EQ(torch, entities->GetLevelObject(0));
    EXPECT_TRUE(joins.names.empty());
}

TEST_F(WorldAnswers, AJoiningPlayerSentStraightIsMadeAsItsSpawnSays) {
    Spawn({Object(0, "Alia"), Object(0, "Own")});
    joins.names.clear();
    // The same packet type as the spawns inside an answer, and also without an opening. What sets
    // it apart from the dropped one in the test above is the silence after it.
    scriptedServer.Send(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, Object(0, "Late")).value(), clientAddress);
    // Nothing follows it: it is made once it has waited long enough.
    FramesUntil([&] { return entities->GetCount(ClientEntity::KIND_PLAYER) == 3; });
    EXPECT_EQ((std::vector<std::string>{"Alia", "Own", "Late"}), Names(0));
    // Called after the wait, because its marker would be a packet following the spawn. It is
    // needed here for the join queue.
    Settle();
    EXPECT_EQ(std::vector<std::string>{"Late"}, joins.names);
}

// What the client sees out of step, and when it asks for its world again.
TEST_F(WorldAnswers, WhatIsOutOfStepBringsAReadyRequestSoonAndTheSteadyCheckOneNowAndThen) {
    // Two players and no level objects: the cases below are out of step with exactly this world.
    Spawn({Object(0, "Alia"), Object(0, "Own")});
    const TimerMark frequency = client->GetCounterFrequency();
    const auto requestedSecondsAgo = [&](double seconds) {
        // Moves the time of the last request into the past instead of waiting. With a counter of
        // 1,000,000 ticks a second, 0.5 seconds sets the mark 500,000 ticks back.
        client->SetWorldRequestMark(Platform::PerformanceCounter() - static_cast<TimerMark>(seconds * frequency));
    };
    const auto readyRequests = [&] {
        size_t count = 0;
        // Received gives what came since it was last called, so each count covers only the frames
        // after the one before.
        for (const Packet& packet : Received()) {
            count += packet.type == PKT_CLIENT_READY ? 1 : 0;
        }
        return count;
    };
    // Discards what the client sent during the set-up, so that the first count starts from
    // nothing.
    Received();
    // In step, within the steady interval: nothing goes.
    requestedSecondsAgo(Client::WORLD_CHECK_INTERVAL / 2);
    Frame();
    EXPECT_EQ(0u, readyRequests());
    requestedSecondsAgo(Client::WORLD_CHECK_INTERVAL + 0.1);
    Frame();
    EXPECT_EQ(1u, readyRequests());

    // The client holds players 0 and 1, so player 5 and level object 3 do not exist. The last case
    // names slot 0 to a client at slot 1.
    struct {
        const char* name;
        Packet packet;
    } outOfStep[] = {
        {"a state of an index not held", BuildStatePacket(SLOT, StateBody{0, 5, {}, {}, {}, 0, 0, "Nothing"}).value()},
        {"a removal of an index not held", BuildRemovalPacket(SLOT, RemovalBody{2, 3})},
        {"a state naming another slot",
         BuildStatePacket(SLOT - 1, StateBody{0, 0, {}, {}, {}, 0, 0, "Nothing"}).value()},
    };
    for (const auto& test : outOfStep) {
        // Reset at the start of a case, not at its end, so that the slot taken in the last case is
        // still there to check after the loop.
        client->SetClientId(SLOT);
        client->SetOwnPlayerIndex(SLOT);
        // A request counted as just made holds the next one back. The frames Settle runs have to
        // fit within the gap for the count of 0 to hold.
        requestedSecondsAgo(0.0);
        scriptedServer.Send(test.packet, clientAddress);
        Settle();
        EXPECT_TRUE(client->IsWorldOutOfStep()) << test.name;
        EXPECT_EQ(0u, readyRequests()) << test.name << ": not before the gap";
        requestedSecondsAgo(Client::WORLD_REQUEST_GAP + 0.01);
        Frame();
        EXPECT_EQ(1u, readyRequests()) << test.name;
        // Sending the request clears the mark; no answer has come at this point.
        EXPECT_FALSE(client->IsWorldOutOfStep()) << test.name;
    }
    // The slot a state names is taken at once.
    EXPECT_EQ(SLOT - 1, client->GetClientId());
    EXPECT_EQ(static_cast<uint32_t>(SLOT - 1), client->GetOwnPlayerIndex());
    // The own player at the own index under the own name, then under another.
    client->SetClientId(SLOT);
    client->SetOwnPlayerIndex(SLOT);
    // Past the short gap but within the steady interval, so a request would go only if the client
    // found itself out of step.
    requestedSecondsAgo(Client::WORLD_REQUEST_GAP + 0.01);
    Frame();
    EXPECT_EQ(0u, readyRequests());
    // No packet is needed for this one: the player at the own index is still "Own", which no
    // longer matches the client's name. The mark is still past the gap, because the frame before
    // sent nothing.
    client->SetPlayerName("Someone");
    Frame();
    EXPECT_EQ(1u, readyRequests());
}

}  // namespace
