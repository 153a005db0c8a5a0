#include "Graphics/EntityLoader.h"

#include "Game/App.h"
#include "Interface/Console/Console.h"

namespace {

struct EntityLoaderRow {
    const char* classname;
    EntityLoader::LoaderOperation operation;
};

// Every classname a level may hold. A row's operation is the loader that makes the entity's
// light, spawn point, waypoint or server object; the object loaders join their rows with the
// server's game objects, and until then a row loads nothing.
const EntityLoaderRow ENTITY_LOADERS[] = {
    {"\"light\"", nullptr},
    {"\"quelmarvik_torch\"", nullptr},
    {"\"quelmarvik_rockyceiling\"", nullptr},
    {"\"info_player_start\"", nullptr},
    {"\"quelmarvik_healingfountain\"", nullptr},
    {"\"quelmarvik_stalactite1\"", nullptr},
    {"\"quelmarvik_stalactite2\"", nullptr},
    {"\"quelmarvik_EnemyBanshee\"", nullptr},
    {"\"quelmarvik_EnemyBoss\"", nullptr},
    {"\"quelmarvik_single_player_lava_collision\"", nullptr},
    {"\"quelmarvik_Vase1\"", nullptr},
    {"\"quelmarvik_Vase2\"", nullptr},
    {"\"quelmarvik_Debris1\"", nullptr},
    {"\"quelmarvik_Debris2\"", nullptr},
    {"\"quelmarvik_node\"", nullptr},
    {"\"quelmarvik_SpikyWall\"", nullptr},
    {"\"quelmarvik_SpikyWallStartNode\"", nullptr},
    {"\"quelmarvik_SpikyWallStopNode\"", nullptr},
    {"\"quelmarvik_FloatingCube\"", nullptr},
    {"\"quelmarvik_BoulderSpawner\"", nullptr},
};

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
        GetConsole()->Print("Attempted load of unknown entity" + classname);
        return;
    }
    if (found->second != nullptr) {
        (this->*(found->second))(text);
    }
}

bool EntityLoader::IsKnown(const std::string& classname) const {
    return loaders.count(classname) != 0;
}
