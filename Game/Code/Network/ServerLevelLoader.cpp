/*
 * Turns the entities of a loading level into server state by way of one gate and one table. Each
 * operation first asks HostsGame, which also vouches for the entity manager and physics that the
 * code after it uses unchecked. CreateObject picks a row by enum value and builds the object in a
 * fixed order: kind and record, origin, physics body, then state, health or velocity. The finished
 * object is handed to the entity manager last, and the index that returns is written back into it.
 */
#include "Network/ServerLevelLoader.h"

#include <cstdlib>
#include <memory>

#include "Graphics/LevelWaypoints.h"
#include "Network/EnemyBehaviour.h"
#include "Network/GameObject.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

// What an object loader adds to the object beyond its shape.
enum class SetUp {
    NONE,
    RANDOM_PITCH,     // a stalactite's pitch, 0 to 0.99
    BANSHEE,          // a Banshee record, its pitch, state 8
    BOSS,             // a Boss record, raised by 150, 2000 health, state 8
    LAVA,             // the lava marker record, 2000000 health
    TICK,             // state 11
    RANDOM_VELOCITY,  // a floating cube's drift
    SPAWNER,          // a spawner record, state 11, a drift
};

enum class Body { BOX, CONTROLLER };

// One object classname: its model key, kind and physics (a box's full size or a controller's
// half extents; density and the gravity, collidable and dynamic flags of a box).
struct ObjectRow {
    // Also becomes the object's name. It does not identify a row: Debris1 names both the wide lava
    // slab and a 40-unit box.
    const char* modelKey;
    // Chooses the manager's list too: ENEMY goes to AddEnemy, any other kind to AddMapObject.
    int kind;
    Body body;
    // The body decides how this reads: the boss's {25, 125, 45} are half extents, so 50 by 250 by
    // 90 in full, while a torch's {20, 35, 20} is already its full size.
    Vector3 size;
    float density;
    bool gravity;
    bool collidable;
    bool dynamic;
    SetUp setUp;
};

constexpr int LEVEL_OBJECT = GameObject::KIND_LEVEL_OBJECT;
constexpr int ENEMY = GameObject::KIND_ENEMY;

// One row per LevelObject, in its order.
const ObjectRow OBJECT_ROWS[] = {
    {"Torch", LEVEL_OBJECT, Body::BOX, {20, 35, 20}, 100.0f, false, true, true, SetUp::NONE},
    {"RockyCeiling", LEVEL_OBJECT, Body::BOX, {40, 40, 40}, 100.0f, false, true, true, SetUp::NONE},
    {"HealingFountain", LEVEL_OBJECT, Body::BOX, {50, 70, 50}, 100.0f, true, true, false, SetUp::NONE},
    {"Stalactite1", LEVEL_OBJECT, Body::BOX, {95, 70, 105}, 100.0f, false, true, true, SetUp::RANDOM_PITCH},
    {"Stalactite2", LEVEL_OBJECT, Body::BOX, {95, 70, 105}, 100.0f, false, true, true, SetUp::RANDOM_PITCH},
    {"BansheeCrawl", ENEMY, Body::CONTROLLER, {20, 20, 40}, 100.0f, true, true, false, SetUp::BANSHEE},
    {"BossWalk", ENEMY, Body::CONTROLLER, {25, 125, 45}, 100.0f, true, true, false, SetUp::BOSS},
    {"Debris1", LEVEL_OBJECT, Body::BOX, {2000, 2, 2000}, 100.0f, false, true, false, SetUp::LAVA},
    {"Vase1", LEVEL_OBJECT, Body::BOX, {50, 90, 40}, 2.0f, true, true, true, SetUp::NONE},
    {"Vase2", LEVEL_OBJECT, Body::BOX, {50, 90, 40}, 2.0f, true, true, true, SetUp::NONE},
    {"Debris1", LEVEL_OBJECT, Body::BOX, {40, 40, 40}, 100.0f, true, true, false, SetUp::NONE},
    {"Debris2", LEVEL_OBJECT, Body::BOX, {40, 40, 40}, 100.0f, true, true, false, SetUp::NONE},
    {"SpikyWall", LEVEL_OBJECT, Body::BOX, {100, 300, 380}, 1000000.0f, false, true, true, SetUp::TICK},
    {"SpikyWallStartNode", LEVEL_OBJECT, Body::BOX, {200, 80, 200}, 100.0f, true, true, true, SetUp::NONE},
    {"SpikyWallStopNode", LEVEL_OBJECT, Body::BOX, {100, 40, 100}, 100.0f, true, true, true, SetUp::NONE},
    {"Cube", LEVEL_OBJECT, Body::BOX, {40, 40, 40}, 1.0f, false, false, true, SetUp::RANDOM_VELOCITY},
    {"BoulderSpawner", LEVEL_OBJECT, Body::BOX, {40, 40, 40}, 1.0f, false, true, true, SetUp::SPAWNER},
};
// Checks the number of rows, not their order: two swapped rows still compile and give each object
// the other's model and physics.
static_assert(static_cast<int>(LevelObject::COUNT) == sizeof(OBJECT_ROWS) / sizeof(OBJECT_ROWS[0]),
              "one row per level object");

constexpr float BOSS_RAISE = 150.0f;
constexpr float BOSS_HEALTH = 2000.0f;
constexpr float LAVA_HEALTH = 2000000.0f;
constexpr float CONTROLLER_DENSITY = 100.0f;

// Objects, spawn points and waypoint nodes belong to the server: only the host makes them.
bool HostsGame() {
    if (Singleton<NetworkManager>::Find() == nullptr || !Singleton<NetworkManager>::Get()->IsHosting()) {
        return false;
    }
    Physics* physics = Singleton<Physics>::Find();
    return Singleton<Server>::Get()->GetEntityManager() != nullptr && physics != nullptr;
}

// Gives x and y from -50 to 49 and z from -0.5 to 9.4; a z draw of 25 becomes (25 - 5) / 10 = 2.
// Separate statements fix the order of the draws as z, y, x, which constructor arguments would
// leave to the compiler.
Vector3 RandomVelocity() {
    const float z = static_cast<float>(std::rand() % 100 - 5) / 10.0f;
    const float y = static_cast<float>(std::rand() % 100 - 50);
    const float x = static_cast<float>(std::rand() % 100 - 50);
    return Vector3(x, y, z);
}

}  // namespace

void ServerLevelLoader::AddSpawnPoint(const Vector3& origin) {
    if (HostsGame()) {
        Singleton<Server>::Get()->AddSpawnPoint(origin);
    }
}

void ServerLevelLoader::PlaceWaypointNode(int id, const Vector3& position) {
    LevelWaypoints* waypoints = Singleton<LevelWaypoints>::Find();
    // The waypoints are tested here because HostsGame does not cover them.
    if (HostsGame() && waypoints != nullptr) {
        waypoints->SetNodePosition(id, position);
    }
}

void ServerLevelLoader::CreateObject(LevelObject levelObject, const std::string& text) {
    const int rowIndex = static_cast<int>(levelObject);
    // Must come before the table is indexed; COUNT itself is refused, being one past the last row.
    if (!HostsGame() || rowIndex < 0 || rowIndex >= static_cast<int>(LevelObject::COUNT)) {
        return;
    }
    const ObjectRow& row = OBJECT_ROWS[rowIndex];
    auto object = std::make_unique<GameObject>();
    object->SetKind(row.kind);
    if (row.setUp == SetUp::BANSHEE || row.setUp == SetUp::BOSS) {
        // Without an EnemyBehaviour the enemy is still created, only without this set-up.
        if (EnemyBehaviour* enemies = Singleton<EnemyBehaviour>::Find()) {
            enemies->SetUpEnemy(levelObject, *object);
        }
    } else if (row.setUp == SetUp::LAVA) {
        object->SetAiRecord(std::make_unique<LavaMarkerRecord>());
    } else if (row.setUp == SetUp::SPAWNER) {
        object->SetAiRecord(std::make_unique<SpawnerRecord>());
    }
    Vector3 position;
    // Text without a readable origin drops the object: the unique_ptr frees it and its record,
    // before a body is made or the manager is told.
    if (!EntityLoader::ScanForOrigin(text, position)) {
        return;
    }
    // Raised before the body is made, so that body and object agree: an origin at y 20 puts both
    // at 170.
    if (row.setUp == SetUp::BOSS) {
        position.y += BOSS_RAISE;
    }
    Physics* physics = Singleton<Physics>::Get();
    if (row.body == Body::CONTROLLER) {
        // Controllers take their density and flags from this call, so editing those columns in an
        // enemy row changes nothing.
        physics->CreateController(*object, position, row.size, CONTROLLER_DENSITY, true, true, false);
    } else {
        physics->CreateBox(*object, position, row.size, row.density, row.gravity, row.collidable, row.dynamic);
    }
    object->SetPosition(position);
    object->SetName(row.modelKey);
    switch (row.setUp) {
        case SetUp::RANDOM_PITCH:
            // The division is done in floats: a draw of 37 gives 0.37, where integers would always
            // give 0.
            object->SetPitch(static_cast<float>(std::rand() % 100) / 100.0f);
            break;
        case SetUp::BANSHEE:
            object->AddState(GameObject::STATE_THINK);
            break;
        case SetUp::BOSS:
            object->SetHealth(BOSS_HEALTH);
            object->AddState(GameObject::STATE_THINK);
            break;
        case SetUp::LAVA:
            object->SetHealth(LAVA_HEALTH);
            break;
        case SetUp::TICK:
            object->AddState(GameObject::STATE_TICK);
            break;
        case SetUp::RANDOM_VELOCITY:
            object->SetLinearVelocity(RandomVelocity());
            break;
        case SetUp::SPAWNER:
            object->AddState(GameObject::STATE_TICK);
            object->SetLinearVelocity(RandomVelocity());
            break;
        case SetUp::NONE:
            break;
    }
    ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    // Taken before the move, since object gives up ownership in the call that yields the index.
    // The manager must keep the object alive until SetIndex has run.
    GameObject& added = *object;
    added.SetIndex(row.kind == ENEMY ? manager->AddEnemy(std::move(object)) : manager->AddMapObject(std::move(object)));
}
