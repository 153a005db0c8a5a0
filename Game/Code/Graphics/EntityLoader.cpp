#include "Graphics/EntityLoader.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Ai/WaypointGraph.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Network/GameObject.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Physics.h"
#include "System/Application.h"
#include "Utility/DebugOutput.h"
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
    const char* modelKey;
    int kind;
    Body body;
    Vector3 size;
    float density;
    bool gravity;
    bool collidable;
    bool dynamic;
    SetUp setUp;
};

constexpr int LEVEL_OBJECT = GameObject::KIND_LEVEL_OBJECT;
constexpr int ENEMY = GameObject::KIND_ENEMY;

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

// Positions of OBJECT_ROWS, for the classname table.
enum ObjectRowIndex {
    ROW_TORCH,
    ROW_ROCKY_CEILING,
    ROW_HEALING_FOUNTAIN,
    ROW_STALACTITE1,
    ROW_STALACTITE2,
    ROW_BANSHEE,
    ROW_BOSS,
    ROW_LAVA_COLLISION,
    ROW_VASE1,
    ROW_VASE2,
    ROW_DEBRIS1,
    ROW_DEBRIS2,
    ROW_SPIKY_WALL,
    ROW_SPIKY_WALL_START_NODE,
    ROW_SPIKY_WALL_STOP_NODE,
    ROW_FLOATING_CUBE,
    ROW_BOULDER_SPAWNER,
    OBJECT_ROW_COUNT
};
static_assert(OBJECT_ROW_COUNT == sizeof(OBJECT_ROWS) / sizeof(OBJECT_ROWS[0]), "one row per object classname");

constexpr float BOSS_RAISE = 150.0f;
constexpr float BOSS_HEALTH = 2000.0f;
constexpr float LAVA_HEALTH = 2000000.0f;
constexpr float CONTROLLER_DENSITY = 100.0f;
// A light's fourth number is its intensity times this.
constexpr float INTENSITY_SCALE = 5000.0f;

struct EntityLoaderRow {
    const char* classname;
    EntityLoader::LoaderOperation operation;
};

// Every classname a level may hold, in the table's fixed order.
const EntityLoaderRow ENTITY_LOADERS[] = {
    {"\"light\"", &EntityLoader::LoadLight},
    {"\"quelmarvik_torch\"", &EntityLoader::LoadObject<ROW_TORCH>},
    {"\"quelmarvik_rockyceiling\"", &EntityLoader::LoadObject<ROW_ROCKY_CEILING>},
    {"\"info_player_start\"", &EntityLoader::LoadPlayerStart},
    {"\"quelmarvik_healingfountain\"", &EntityLoader::LoadObject<ROW_HEALING_FOUNTAIN>},
    {"\"quelmarvik_stalactite1\"", &EntityLoader::LoadObject<ROW_STALACTITE1>},
    {"\"quelmarvik_stalactite2\"", &EntityLoader::LoadObject<ROW_STALACTITE2>},
    {"\"quelmarvik_EnemyBanshee\"", &EntityLoader::LoadObject<ROW_BANSHEE>},
    {"\"quelmarvik_EnemyBoss\"", &EntityLoader::LoadObject<ROW_BOSS>},
    {"\"quelmarvik_single_player_lava_collision\"", &EntityLoader::LoadObject<ROW_LAVA_COLLISION>},
    {"\"quelmarvik_Vase1\"", &EntityLoader::LoadObject<ROW_VASE1>},
    {"\"quelmarvik_Vase2\"", &EntityLoader::LoadObject<ROW_VASE2>},
    {"\"quelmarvik_Debris1\"", &EntityLoader::LoadObject<ROW_DEBRIS1>},
    {"\"quelmarvik_Debris2\"", &EntityLoader::LoadObject<ROW_DEBRIS2>},
    {"\"quelmarvik_node\"", &EntityLoader::LoadNode},
    {"\"quelmarvik_SpikyWall\"", &EntityLoader::LoadObject<ROW_SPIKY_WALL>},
    {"\"quelmarvik_SpikyWallStartNode\"", &EntityLoader::LoadObject<ROW_SPIKY_WALL_START_NODE>},
    {"\"quelmarvik_SpikyWallStopNode\"", &EntityLoader::LoadObject<ROW_SPIKY_WALL_STOP_NODE>},
    {"\"quelmarvik_FloatingCube\"", &EntityLoader::LoadObject<ROW_FLOATING_CUBE>},
    {"\"quelmarvik_BoulderSpawner\"", &EntityLoader::LoadObject<ROW_BOULDER_SPAWNER>},
};

// The loaders' walk over an entity's text, with its quotes turned into blanks: keys and values
// one word after another, a key's value three characters after the key's end (a quote, a blank,
// a quote) and the words of a value one blank apart. Positions never leave the text.
class EntityScanner {
public:
    explicit EntityScanner(std::string text) : text(std::move(text)) {
        for (char& c : this->text) {
            if (c == '"') {
                c = ' ';
            }
        }
    }

    // The next key; false at the end of the text. Its value follows.
    bool NextKey(std::string_view& key) {
        size_t start = 0;
        if (!WordAt(key, start)) {
            return false;
        }
        position = start + key.size() + 3;
        return true;
    }

    // The numbers of a value of count words, the scan left at the next key. A word that does
    // not begin with a number (or names none that is finite) counts as 0.
    void ReadNumbers(float* numbers, int count) {
        for (int i = 0; i < count; ++i) {
            std::string_view word;
            size_t start = 0;
            numbers[i] = 0.0f;
            if (!WordAt(word, start)) {
                return;
            }
            const std::string copy(word);
            const float value = std::strtof(copy.c_str(), nullptr);
            numbers[i] = std::isfinite(value) ? value : 0.0f;
            position = start + word.size() + (i + 1 < count ? 1 : 3);
        }
    }

    // An integer value of one word (0 for a word that names none), held to the range of int.
    int ReadInteger() {
        std::string_view word;
        size_t start = 0;
        if (!WordAt(word, start)) {
            return 0;
        }
        position = start + word.size() + 3;
        const std::string copy(word);
        const long value = std::strtol(copy.c_str(), nullptr, 10);
        if (value > INT_MAX) {
            return INT_MAX;
        }
        return value < INT_MIN ? INT_MIN : static_cast<int>(value);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

    // The word at the position: the run of non-blanks starting there, or at the first
    // non-blank after it.
    bool WordAt(std::string_view& word, size_t& start) const {
        size_t at = position;
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        if (at >= text.size()) {
            return false;
        }
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) {
            ++end;
        }
        start = at;
        word = std::string_view(text).substr(at, end - at);
        return true;
    }

    std::string text;
    // The first word starts at character 2: the text begins with a blank and a quote.
    size_t position = 2;
};

// An "origin" value: three numbers of the level file, in engine space.
Vector3 ReadOrigin(EntityScanner& scanner) {
    float xyz[3];
    scanner.ReadNumbers(xyz, 3);
    return EntityLoader::ToEngineSpace(xyz[0], xyz[1], xyz[2]);
}

// The entity's origin in engine space, when its "origin" comes before its "classname".
bool ScanForOrigin(const std::string& text, Vector3& origin) {
    EntityScanner scanner(text);
    std::string_view key;
    while (scanner.NextKey(key)) {
        if (key == "classname") {
            return false;
        }
        if (key == "origin") {
            origin = ReadOrigin(scanner);
            return true;
        }
    }
    return false;
}

// Objects, spawn points and waypoint nodes belong to the server: only the host makes them.
bool HostsGame() {
    if (!Singleton<NetworkManager>::Exists() || !Singleton<NetworkManager>::Get()->IsHosting()) {
        return false;
    }
    return Singleton<Server>::Get()->GetEntityManager() != nullptr && Singleton<Physics>::Exists();
}

Vector3 RandomVelocity() {
    const float z = static_cast<float>(std::rand() % 100 - 5) / 10.0f;
    const float y = static_cast<float>(std::rand() % 100 - 50);
    const float x = static_cast<float>(std::rand() % 100 - 50);
    return Vector3(x, y, z);
}

}  // namespace

EntityLoader::EntityLoader() {
    for (const EntityLoaderRow& row : ENTITY_LOADERS) {
        loaders.emplace(row.classname, row.operation);
        classnames.emplace_back(row.classname);
    }
}

void EntityLoader::Load(std::string classname, std::string text) {
    const auto found = loaders.find(classname);
    if (found == loaders.end()) {
        Singleton<DebugOutput>::Get()->ConsoleLine("Attempted load of unknown entity" + classname);
        return;
    }
    (this->*(found->second))(text);
}

bool EntityLoader::IsKnown(const std::string& classname) const {
    return loaders.count(classname) != 0;
}

Vector3 EntityLoader::ToEngineSpace(float x, float y, float z) {
    const float scale = Singleton<Map>::Exists() ? Singleton<Map>::Get()->GetScale() : 1.0f;
    return Vector3(-x, z, -y) * scale;
}

void EntityLoader::LoadLight(const std::string& text) {
    auto light = std::make_unique<Light>();
    EntityScanner scanner(text);
    std::string_view key;
    while (scanner.NextKey(key)) {
        if (key == "classname") {
            return;
        }
        if (key == "origin") {
            light->SetPosition(ReadOrigin(scanner));
        } else if (key == "_light") {
            float values[4];
            scanner.ReadNumbers(values, 4);
            light->SetColor(LightColor{values[0] / 255.0f, values[1] / 255.0f, values[2] / 255.0f, 1.0f});
            light->SetIntensity(values[3] / INTENSITY_SCALE);
            Singleton<LightManager>::Get()->AddLight(std::move(light), LightManager::MAP_LIGHTS);
            return;
        }
    }
}

void EntityLoader::LoadPlayerStart(const std::string& text) {
    Vector3 origin;
    if (HostsGame() && ScanForOrigin(text, origin)) {
        Singleton<Server>::Get()->AddSpawnPoint(origin);
    }
}

void EntityLoader::LoadNode(const std::string& text) {
    if (!HostsGame()) {
        return;
    }
    EntityScanner scanner(text);
    std::string_view key;
    bool placed = false;
    Vector3 position;
    while (scanner.NextKey(key)) {
        if (key == "classname") {
            return;
        }
        if (key == "origin") {
            position = ReadOrigin(scanner);
            placed = true;
        } else if (key == "targetname") {
            const int id = scanner.ReadInteger();
            // A node named before it is placed has no position to give: it is left out.
            if (placed) {
                Singleton<WaypointGraph>::Get()->SetNodePosition(id, position);
            }
            return;
        }
    }
}

template <int Row>
void EntityLoader::LoadObject(const std::string& text) {
    CreateObject(Row, text);
}

void EntityLoader::CreateObject(int rowIndex, const std::string& text) {
    if (!HostsGame() || rowIndex < 0 || rowIndex >= OBJECT_ROW_COUNT) {
        return;
    }
    const ObjectRow& row = OBJECT_ROWS[rowIndex];
    auto object = std::make_unique<GameObject>();
    object->SetKind(row.kind);
    if (row.setUp == SetUp::BANSHEE) {
        auto record = std::make_unique<BansheeRecord>();
        object->SetPitch(record->pitch);
        object->SetAiRecord(std::move(record));
    } else if (row.setUp == SetUp::BOSS) {
        object->SetAiRecord(std::make_unique<BossRecord>());
    } else if (row.setUp == SetUp::LAVA) {
        object->SetAiRecord(std::make_unique<LavaMarkerRecord>());
    } else if (row.setUp == SetUp::SPAWNER) {
        object->SetAiRecord(std::make_unique<SpawnerRecord>());
    }
    Vector3 position;
    if (!ScanForOrigin(text, position)) {
        return;
    }
    if (row.setUp == SetUp::BOSS) {
        position.y += BOSS_RAISE;
    }
    Physics* physics = Singleton<Physics>::Get();
    if (row.body == Body::CONTROLLER) {
        physics->CreateController(*object, position, row.size, CONTROLLER_DENSITY, true, true, false);
    } else {
        physics->CreateBox(*object, position, row.size, row.density, row.gravity, row.collidable, row.dynamic);
    }
    object->SetPosition(position);
    object->SetName(row.modelKey);
    switch (row.setUp) {
        case SetUp::RANDOM_PITCH:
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
    GameObject& added = *object;
    added.SetIndex(row.kind == ENEMY ? manager->AddEnemy(std::move(object)) : manager->AddMapObject(std::move(object)));
}
