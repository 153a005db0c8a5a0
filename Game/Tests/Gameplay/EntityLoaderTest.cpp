// The level-entity loaders: entity texts as the level's entity reader hands them over, loaded on
// a hosting server and on a machine that only joins.

#include <set>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Ai/WaypointGraph.h"
#include "Gameplay/GameplayFixture.h"
#include "Graphics/EntityLoader.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Network/NetworkManager.h"
#include "Platform/Physics/Controller.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "Utility/Singleton.h"

namespace {

// Hosting without a level leaves the object lists, the map lights and the spawn points empty, so
// the tests can check exact counts and indices. A test writes entity text, sends it through
// LoadEntity and reads the outcome back from the manager that should hold it.
class EntityLoading : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        Host("");
    }

    // Loads one entity written as in a level file, through the entity reader.
    static void LoadEntity(const std::string& entity) {
        // The reader calls back with the classname apart from the entity's text. Both parameters
        // are taken by value, so they can be moved on into the loader.
        Map::ForEachEntity(entity, [](std::string classname, std::string text) {
            Singleton<EntityLoader>::Get()->Load(std::move(classname), std::move(text));
        });
    }

    static size_t MapLightCount() { return Singleton<LightManager>::Get()->GetMapLights().size(); }
};

TEST_F(EntityLoading, ATorchBecomesALevelObjectOnTheHostOnly) {
    // The level's axes are turned into the engine's: (x, y, z) becomes (-x, z, -y), so 16 -8 64
    // ends up at (-16, 64, 8).
    LoadEntity(R"({ "origin" "16 -8 64" "classname" "quelmarvik_torch" })");
    ASSERT_EQ(1u, Manager().GetMapObjects().size());
    GameObject& torch = *Manager().GetMapObjects()[0];
    EXPECT_EQ("Torch", torch.GetName());
    EXPECT_EQ(GameObject::KIND_LEVEL_OBJECT, torch.GetKind());
    EXPECT_EQ(0, torch.GetIndex());
    EXPECT_EQ(Vector3(-16.0f, 64.0f, 8.0f), torch.GetPosition());
    // The torch has a dynamic body, which would fall under gravity; with gravity off it stays
    // where the level puts it.
    EXPECT_FALSE(torch.HasGravity());
    ASSERT_NE(nullptr, torch.GetActor());
    EXPECT_TRUE(torch.GetActor()->IsDynamic());

    // A machine that joins makes no objects of the level's entities.
    Singleton<NetworkManager>::Get()->SetHosting(false);
    LoadEntity(R"({ "origin" "16 -8 64" "classname" "quelmarvik_torch" })");
    // The count is still the one torch loaded while hosting, so the second load added nothing and
    // took nothing away.
    EXPECT_EQ(1u, Manager().GetMapObjects().size());
}

// The order of the keys matters. These entities are well formed, and the same torch with its
// origin ahead of its classname does make an object in the test above; here the classname comes
// first and nothing is made.
TEST_F(EntityLoading, AClassnameBeforeTheOriginCreatesNothing) {
    LoadEntity(R"({ "classname" "quelmarvik_torch" "origin" "16 -8 64" })");
    LoadEntity(R"({ "classname" "info_player_start" "origin" "0 0 0" })");
    LoadEntity(R"({ "classname" "light" "origin" "0 0 0" "_light" "255 128 0 200" })");
    EXPECT_TRUE(Manager().GetMapObjects().empty());
    EXPECT_EQ(0u, server->GetSpawnPointCount());
    EXPECT_EQ(0u, MapLightCount());
}

TEST_F(EntityLoading, ALightIsAMapLightOnEveryMachine) {
    // Switching hosting off before the first load shows that lights, unlike torches, nodes and
    // spawn points, do not depend on it.
    Singleton<NetworkManager>::Get()->SetHosting(false);
    LoadEntity(R"({ "origin" "0 0 0" "_light" "255 128 0 200" "classname" "light" })");
    ASSERT_EQ(1u, MapLightCount());
    const Light& light = *Singleton<LightManager>::Get()->GetMapLights()[0];
    EXPECT_NEAR(1.0f, light.GetColor().r, 1e-6f);
    // Colour channels are divided by 255, so 128 gives about 0.502. The fourth number is no alpha,
    // which stays 1: it is the intensity, divided by 5000, so 200 gives 0.04.
    EXPECT_NEAR(0.502f, light.GetColor().g, 0.001f);
    EXPECT_EQ(0.0f, light.GetColor().b);
    EXPECT_EQ(1.0f, light.GetColor().a);
    EXPECT_NEAR(0.04f, light.GetIntensity(), 1e-6f);
    // A light whose colour comes first keeps the position it was made with.
    LoadEntity(R"({ "_light" "10 20 30 5000" "origin" "1 2 3" "classname" "light" })");
    ASSERT_EQ(2u, MapLightCount());
    EXPECT_EQ(Vector3(), Singleton<LightManager>::Get()->GetMapLights()[1]->GetPosition());
    // 5000 is the value that gives full intensity, 5000 / 5000 = 1. The brightness is read even
    // though the origin after it is not used.
    EXPECT_NEAR(1.0f, Singleton<LightManager>::Get()->GetMapLights()[1]->GetIntensity(), 1e-6f);
    LoadEntity(R"({ "origin" "100 200 300" "_light" "0 0 255 100" "classname" "light" })");
    // With the origin first the position is taken: 100 200 300 becomes (-100, 300, -200). Index 2
    // holds because lights are appended in load order.
    EXPECT_EQ(Vector3(-100.0f, 300.0f, -200.0f), Singleton<LightManager>::Get()->GetMapLights()[2]->GetPosition());
}

TEST_F(EntityLoading, ANodeAndASpawnPointTakeTheirPlaces) {
    LoadEntity(R"({ "origin" "0 0 10" "targetname" "219" "classname" "quelmarvik_node" })");
    Vector3 node;
    // The targetname's number is the key the graph finds the node by. The lookup has to succeed
    // before the position is compared, since the position comes back through the out parameter.
    ASSERT_TRUE(Singleton<WaypointGraph>::Get()->GetNodePosition(219, node));
    EXPECT_EQ(Vector3(0.0f, 10.0f, 0.0f), node);
    // A node named before it is placed is left out.
    LoadEntity(R"({ "targetname" "7" "origin" "0 0 10" "classname" "quelmarvik_node" })");
    EXPECT_FALSE(Singleton<WaypointGraph>::Get()->GetNodePosition(7, node));
    LoadEntity(R"({ "origin" "10 20 30" "classname" "info_player_start" })");
    ASSERT_EQ(1u, server->GetSpawnPointCount());
    // With a single spawn point there is just one place to pick, so the result can be compared
    // exactly: 10 20 30 becomes (-10, 30, -20).
    EXPECT_EQ(Vector3(-10.0f, 30.0f, -20.0f), server->PickSpawnPoint());
    // On a machine that only joins neither is made.
    Singleton<NetworkManager>::Get()->SetHosting(false);
    LoadEntity(R"({ "origin" "0 0 10" "targetname" "220" "classname" "quelmarvik_node" })");
    LoadEntity(R"({ "origin" "10 20 30" "classname" "info_player_start" })");
    // Node 220 has its keys in the order that worked for 219 and the spawn point repeats the
    // earlier text, so the machine's role is the sole reason nothing is added.
    EXPECT_FALSE(Singleton<WaypointGraph>::Get()->GetNodePosition(220, node));
    EXPECT_EQ(1u, server->GetSpawnPointCount());
}

TEST_F(EntityLoading, EnemiesGetControllersRecordsAndTheirThinkState) {
    LoadEntity(R"({ "origin" "0 0 0" "classname" "quelmarvik_EnemyBoss" })");
    LoadEntity(R"({ "origin" "100 0 0" "classname" "quelmarvik_EnemyBanshee" })");
    ASSERT_EQ(2u, Manager().GetEnemies().size());
    GameObject& boss = *Manager().GetEnemies()[0];
    EXPECT_EQ("BossWalk", boss.GetName());
    EXPECT_EQ(2000.0f, boss.GetHealth());
    ASSERT_NE(nullptr, boss.GetController());
    // The boss's controller is made 150 above the entity's origin, so an origin at zero gives a
    // height of 150.
    EXPECT_EQ(Vector3(0.0f, 150.0f, 0.0f), boss.GetControllerPosition());
    EXPECT_EQ(Vector3(25.0f, 125.0f, 45.0f), boss.GetController()->GetExtents());
    EXPECT_EQ(BossRecord::TYPE_WORD, boss.GetAiRecord()->GetTypeWord());
    EXPECT_EQ(std::vector<int>{GameObject::STATE_THINK}, boss.GetStates());
    GameObject& banshee = *Manager().GetEnemies()[1];
    EXPECT_EQ(1, banshee.GetIndex());
    EXPECT_EQ("BansheeCrawl", banshee.GetName());
    // This has to stop the test on a mismatch, because the next line casts the record to a
    // BansheeRecord on the strength of its type word.
    ASSERT_EQ(BansheeRecord::TYPE_WORD, banshee.GetAiRecord()->GetTypeWord());
    // The pitch is held twice, in the record and on the object, and the two must start out equal.
    EXPECT_EQ(static_cast<BansheeRecord*>(banshee.GetAiRecord())->pitch, banshee.GetPitch());
    EXPECT_EQ(Vector3(20.0f, 20.0f, 40.0f), banshee.GetController()->GetExtents());
}

// One table row per classname gives the expected name, gravity, body and starting state. Names
// need not follow the classname: the lava collision plane is called Debris1, just like the real
// debris three rows further down.
TEST_F(EntityLoading, EveryObjectClassnameMakesItsObject) {
    struct Row {
        const char* classname;
        const char* name;
        bool gravity;
        bool dynamic;
        int state;  // -1: none
    };
    const Row rows[] = {
        {"quelmarvik_torch", "Torch", false, true, -1},
        {"quelmarvik_rockyceiling", "RockyCeiling", false, true, -1},
        {"quelmarvik_healingfountain", "HealingFountain", true, false, -1},
        {"quelmarvik_stalactite1", "Stalactite1", false, true, -1},
        {"quelmarvik_stalactite2", "Stalactite2", false, true, -1},
        {"quelmarvik_single_player_lava_collision", "Debris1", false, false, -1},
        {"quelmarvik_Vase1", "Vase1", true, true, -1},
        {"quelmarvik_Vase2", "Vase2", true, true, -1},
        {"quelmarvik_Debris1", "Debris1", true, false, -1},
        {"quelmarvik_Debris2", "Debris2", true, false, -1},
        {"quelmarvik_SpikyWall", "SpikyWall", false, true, GameObject::STATE_TICK},
        {"quelmarvik_SpikyWallStartNode", "SpikyWallStartNode", true, true, -1},
        {"quelmarvik_SpikyWallStopNode", "SpikyWallStopNode", true, true, -1},
        {"quelmarvik_FloatingCube", "Cube", false, true, -1},
        {"quelmarvik_BoulderSpawner", "BoulderSpawner", false, true, GameObject::STATE_TICK},
    };
    // The objects pile up in one list across the rows, so the newest is the last. Had a load made
    // nothing, back() would be the previous row's object, and the name check would catch it
    // because neighbouring rows have different names.
    for (const Row& row : rows) {
        LoadEntity(std::string("{ \"origin\" \"1 2 3\" \"classname\" \"") + row.classname + "\" }");
        ASSERT_FALSE(Manager().GetMapObjects().empty()) << row.classname;
        GameObject& object = *Manager().GetMapObjects().back();
        EXPECT_EQ(row.name, object.GetName()) << row.classname;
        ASSERT_NE(nullptr, object.GetActor()) << row.classname;
        // Gravity is a body's switch: a static actor has none to turn off.
        EXPECT_EQ(row.gravity || !row.dynamic, object.HasGravity()) << row.classname;
        EXPECT_EQ(row.dynamic, object.GetActor()->IsDynamic()) << row.classname;
        if (row.state >= 0) {
            EXPECT_EQ(std::vector<int>{row.state}, object.GetStates()) << row.classname;
        } else {
            EXPECT_TRUE(object.GetStates().empty()) << row.classname;
        }
    }
    // One object per row, in row order, which is what lets the checks below use fixed indices: 3
    // is Stalactite1, 5 the lava plane, 13 the floating cube and 14 the boulder spawner.
    EXPECT_EQ(15u, Manager().GetMapObjects().size());
    // The lava plane carries the lava marker; the spawner its clock; stalactites a pitch.
    const GameObject& lava = *Manager().GetMapObjects()[5];
    EXPECT_EQ(1u, lava.GetAiRecord()->GetTypeWord());
    EXPECT_EQ(2000000.0f, lava.GetHealth());
    const GameObject& spawner = *Manager().GetMapObjects()[14];
    ASSERT_NE(nullptr, spawner.GetAiRecord());
    EXPECT_EQ(0u, spawner.GetAiRecord()->GetTypeWord());
    // The cube's drift is checked against bounds, not one value: -50 to 49 along x and -0.5 to 9.4
    // along z.
    const Vector3 drift = Manager().GetMapObjects()[13]->GetLinearVelocity();
    EXPECT_GE(drift.x, -50.0f);
    EXPECT_LE(drift.x, 49.0f);
    EXPECT_GE(drift.z, -0.5f);
    EXPECT_LE(drift.z, 9.4f);
    const float pitch = Manager().GetMapObjects()[3]->GetPitch();
    EXPECT_GE(pitch, 0.0f);
    EXPECT_LE(pitch, 0.99f);
}

TEST_F(EntityLoading, AnUnknownClassnameIsReportedAndLoadingGoesOn) {
    // Classnames are matched by case: quelmarvik_torch is known, quelmarvik_Torch is not. The
    // classname reaches the console with its quotes still on.
    LoadEntity(R"({ "origin" "0 0 0" "classname" "quelmarvik_Torch" })");
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity\"quelmarvik_Torch\""));
    // Without a classname the message ends after the word entity. ConsoleHas compares whole lines,
    // so the longer message from the load above cannot satisfy this check.
    LoadEntity(R"({ "origin" "0 0 0" })");
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity"));
    EXPECT_TRUE(Manager().GetMapObjects().empty());
}

TEST_F(EntityLoading, MalformedTextsMakeNothingOutOfPlace) {
    const char* const texts[] = {
        R"({ "origin" "classname" "quelmarvik_torch" })",
        R"({ "origin" "1e40 nan -inf" "classname" "quelmarvik_torch" })",
        R"({ "origin" "x y z" "targetname" "99999999999999999999" "classname" "quelmarvik_node" })",
        R"({ "origin" "1 2 3" "_light" "1 2" })",
        R"({ "origin" })",
        R"({ "_light" })",
    };
    for (const char* text : texts) {
        LoadEntity(text);
        // Loading the first half of each text as well cuts entities off inside a key or a value,
        // with no closing brace.
        LoadEntity(std::string(text).substr(0, std::string(text).size() / 2));
    }
    // These calls go round the entity reader, giving the loader an empty text and an origin key
    // with no value after it.
    Singleton<EntityLoader>::Get()->Load("\"quelmarvik_torch\"", "");
    Singleton<EntityLoader>::Get()->Load("\"light\"", " \"origin\"");
    // An object may still be made from a bad text, but its position must be finite: 1e40 does not
    // fit a float, and nan and -inf are not usable coordinates.
    for (const auto& object : Manager().GetMapObjects()) {
        EXPECT_TRUE(IsFinite(object->GetPosition()));
    }
    Vector3 node;
    // The twenty-digit targetname is held at the largest 32-bit int, 2147483647, and the
    // unreadable origin x y z becomes zero, so the node exists under that number at the origin.
    EXPECT_TRUE(Singleton<WaypointGraph>::Get()->GetNodePosition(2147483647, node));
    EXPECT_EQ(Vector3(), node);
}

}  // namespace
