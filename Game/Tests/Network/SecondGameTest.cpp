// The whole program in this process playing the intro level twice, as the main menu's Play and
// the level menu's Leave Game do: the second game starts from the level as loaded, as the first
// did, whatever the first left in flight when it was left.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/ParticleManager.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Singleton.h"

namespace {

// The level the main menu's Play opens.
constexpr const char* INTRO = "quelmarvik";
// The input action that throws a grenade.
constexpr uint32_t GRENADE_ACTION = 9;
// How far an object may have moved by itself between the start of the level and the moment the
// world is looked at (the Boss walks, the boulder spawner drifts): far less than a fallen rock.
constexpr float START_TOLERANCE = 100.0f;

struct WorldEntry {
    uint32_t kind;
    std::string name;
    Vector3 position;
};

// Every object of the server and every replica of the client, kind by kind in index order.
struct World {
    std::vector<WorldEntry> objects;
    std::vector<WorldEntry> replicas;
    size_t lights = 0;
    size_t emitters = 0;
};

class SecondGame : public HostedGameFixture {
protected:
    void SetUp() override {
        NewRun();
        StartHosting(INTRO);
        ASSERT_TRUE(initialized);
        // Space held from the start: the intro's screen goes on as soon as the level is in.
        PushKey(SDL_KEYDOWN);
    }

    void PushKey(Uint32 type) const {
        SDL_Event event{};
        event.type = type;
        event.key.windowID =
            SDL_GetWindowID(Platform::GetSdlWindow(Singleton<Graphics>::Get()->GetWindow()->GetHandle()));
        event.key.keysym.scancode = SDL_SCANCODE_SPACE;
        SDL_PushEvent(&event);
    }

    static bool InGame() {
        const Client* client = Singleton<Client>::Get();
        return client->IsInGame() && Singleton<ClientEntityManager>::Get()->GetOwnPlayer() != nullptr;
    }

    // What the menus' buttons run.
    static void RunMenuScript(const std::string& text) {
        ASSERT_TRUE(Singleton<ScriptManager>::Get()->RunString(text)) << text;
    }

    static World LookAtWorld() {
        World world;
        if (const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager()) {
            for (const auto* list : {&manager->GetPlayers(), &manager->GetEnemies(), &manager->GetMapObjects(),
                                     &manager->GetProjectiles()}) {
                for (const auto& object : *list) {
                    world.objects.push_back(
                        {static_cast<uint32_t>(object->GetKind()), object->GetName(), object->GetPosition()});
                }
            }
        }
        const ClientEntityManager* replicas = Singleton<ClientEntityManager>::Get();
        for (const uint32_t kind : {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY,
                                    ClientEntity::KIND_LEVEL_OBJECT, ClientEntity::KIND_PROJECTILE}) {
            for (int index = 0; const ClientEntity* replica = replicas->GetEntity(kind, index); ++index) {
                world.replicas.push_back({kind, replica->GetName(), replica->GetPosition()});
            }
        }
        const LightManager* lights = Singleton<LightManager>::Get();
        world.lights = lights->GetDynamicLights().size() + lights->GetMapLights().size();
        world.emitters = Singleton<ParticleManager>::Get()->GetEmitters().size();
        return world;
    }

    // Which players' positions are compared: a player of one game with its replica, but not
    // the players of two games, each of whom starts at a spawn point picked at random.
    enum class Players { SAME_PLACE, ANY_SPAWN_POINT };

    // The objects of both lists, one by one: the same kind and name, and positions no further
    // apart than the tolerance.
    static void ExpectSameEntries(const std::vector<WorldEntry>& expected, const std::vector<WorldEntry>& actual,
                                  Players players, const char* what) {
        ASSERT_EQ(expected.size(), actual.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].kind, actual[i].kind) << what << " " << i;
            EXPECT_EQ(expected[i].name, actual[i].name) << what << " " << i;
            if (expected[i].kind != ClientEntity::KIND_PLAYER || players == Players::SAME_PLACE) {
                EXPECT_LT(Vec3Length(expected[i].position - actual[i].position), START_TOLERANCE)
                    << what << " " << i << " " << expected[i].name;
            }
        }
    }

    // The world once the player is in it and the client holds a replica of every object: a
    // boulder the spawner made in the last tick reaches the client a frame or two later, while a
    // replica left from an earlier game never goes.
    World PlayUntilInGame() {
        EXPECT_TRUE(FramesUntil(&InGame, 30.0));
        EXPECT_TRUE(FramesUntil(
            [] {
                const World world = LookAtWorld();
                return world.objects.size() == world.replicas.size();
            },
            5.0));
        return LookAtWorld();
    }

    // A grenade in flight, then Leave Game in the very frame that the client receives a boulder's
    // spawn: the spawn and the grenade's replica are what the game leaves behind.
    void LeaveWithAGrenadeAndABoulderInFlight() {
        Client* client = Singleton<Client>::Get();
        const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
        client->RunAction(GRENADE_ACTION, true);
        client->RunAction(GRENADE_ACTION, false);
        ASSERT_TRUE(FramesUntil(
            [] { return Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_PROJECTILE) == 1; }, 5.0));
        const size_t levelObjects = manager->GetMapObjects().size();
        ASSERT_TRUE(FramesUntil([&] { return manager->GetMapObjects().size() > levelObjects; }, 5.0));
        ASSERT_EQ("Boulder", manager->GetMapObjects().back()->GetName());
        ASSERT_EQ(1u, Singleton<ClientEntityManager>::Get()->GetCount(ClientEntity::KIND_PROJECTILE));
        RunMenuScript("CloseLevel()");
        ASSERT_TRUE(FramesUntil([] { return !Singleton<Server>::Get()->IsRunning(); }, 5.0));
        Frame();
    }
};

TEST_F(SecondGame, StartsFromTheLevelAsLoadedWhateverTheFirstLeftInFlight) {
    const World first = PlayUntilInGame();
    ASSERT_FALSE(HasFailure());
    ExpectSameEntries(first.objects, first.replicas, Players::SAME_PLACE, "first game's replicas");
    EXPECT_GT(first.lights, 0u);

    LeaveWithAGrenadeAndABoulderInFlight();
    ASSERT_FALSE(HasFatalFailure());
    // Nothing of the game is left to draw or to play.
    const World left = LookAtWorld();
    EXPECT_TRUE(left.objects.empty());
    EXPECT_TRUE(left.replicas.empty());
    EXPECT_EQ(0u, left.lights);
    EXPECT_EQ(0u, left.emitters);
    const Client* client = Singleton<Client>::Get();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->IsInGame());

    RunMenuScript("LoadMap(\"" + std::string(INTRO) + "\")");
    const World second = PlayUntilInGame();
    ExpectSameEntries(first.objects, second.objects, Players::ANY_SPAWN_POINT, "second game's objects");
    ExpectSameEntries(second.objects, second.replicas, Players::SAME_PLACE, "second game's replicas");
    EXPECT_EQ(first.lights, second.lights);
}

}  // namespace
