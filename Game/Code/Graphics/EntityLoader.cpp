#include "Graphics/EntityLoader.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// A light's fourth number is its intensity times this.
constexpr float INTENSITY_SCALE = 5000.0f;

struct EntityLoaderRow {
    const char* classname;
    EntityLoader::LoaderOperation operation;
};

// Every classname a level may hold, in the table's fixed order.
const EntityLoaderRow ENTITY_LOADERS[] = {
    {"\"light\"", &EntityLoader::LoadLight},
    {"\"quelmarvik_torch\"", &EntityLoader::LoadObject<LevelObject::TORCH>},
    {"\"quelmarvik_rockyceiling\"", &EntityLoader::LoadObject<LevelObject::ROCKY_CEILING>},
    {"\"info_player_start\"", &EntityLoader::LoadPlayerStart},
    {"\"quelmarvik_healingfountain\"", &EntityLoader::LoadObject<LevelObject::HEALING_FOUNTAIN>},
    {"\"quelmarvik_stalactite1\"", &EntityLoader::LoadObject<LevelObject::STALACTITE1>},
    {"\"quelmarvik_stalactite2\"", &EntityLoader::LoadObject<LevelObject::STALACTITE2>},
    {"\"quelmarvik_EnemyBanshee\"", &EntityLoader::LoadObject<LevelObject::BANSHEE>},
    {"\"quelmarvik_EnemyBoss\"", &EntityLoader::LoadObject<LevelObject::BOSS>},
    {"\"quelmarvik_single_player_lava_collision\"", &EntityLoader::LoadObject<LevelObject::LAVA_COLLISION>},
    {"\"quelmarvik_Vase1\"", &EntityLoader::LoadObject<LevelObject::VASE1>},
    {"\"quelmarvik_Vase2\"", &EntityLoader::LoadObject<LevelObject::VASE2>},
    {"\"quelmarvik_Debris1\"", &EntityLoader::LoadObject<LevelObject::DEBRIS1>},
    {"\"quelmarvik_Debris2\"", &EntityLoader::LoadObject<LevelObject::DEBRIS2>},
    {"\"quelmarvik_node\"", &EntityLoader::LoadNode},
    {"\"quelmarvik_SpikyWall\"", &EntityLoader::LoadObject<LevelObject::SPIKY_WALL>},
    {"\"quelmarvik_SpikyWallStartNode\"", &EntityLoader::LoadObject<LevelObject::SPIKY_WALL_START_NODE>},
    {"\"quelmarvik_SpikyWallStopNode\"", &EntityLoader::LoadObject<LevelObject::SPIKY_WALL_STOP_NODE>},
    {"\"quelmarvik_FloatingCube\"", &EntityLoader::LoadObject<LevelObject::FLOATING_CUBE>},
    {"\"quelmarvik_BoulderSpawner\"", &EntityLoader::LoadObject<LevelObject::BOULDER_SPAWNER>},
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

}  // namespace

bool EntityLoader::ScanForOrigin(const std::string& text, Vector3& origin) {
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
    Map* map = Singleton<Map>::Find();
    const float scale = map != nullptr ? map->GetScale() : 1.0f;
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
    ServerLevelEntities* server = Singleton<ServerLevelEntities>::Find();
    if (server != nullptr && ScanForOrigin(text, origin)) {
        server->AddSpawnPoint(origin);
    }
}

void EntityLoader::LoadNode(const std::string& text) {
    ServerLevelEntities* server = Singleton<ServerLevelEntities>::Find();
    if (server == nullptr) {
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
                server->PlaceWaypointNode(id, position);
            }
            return;
        }
    }
}

template <LevelObject Object>
void EntityLoader::LoadObject(const std::string& text) {
    if (ServerLevelEntities* server = Singleton<ServerLevelEntities>::Find()) {
        server->CreateObject(Object, text);
    }
}
