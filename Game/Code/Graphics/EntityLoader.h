#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/Math/Math.h"

// The server objects a level's entities may name, one per object classname, in the order of
// the server's object table.
enum class LevelObject : int {
    TORCH,
    ROCKY_CEILING,
    HEALING_FOUNTAIN,
    STALACTITE1,
    STALACTITE2,
    BANSHEE,
    BOSS,
    LAVA_COLLISION,
    VASE1,
    VASE2,
    DEBRIS1,
    DEBRIS2,
    SPIKY_WALL,
    SPIKY_WALL_START_NODE,
    SPIKY_WALL_STOP_NODE,
    FLOATING_CUBE,
    BOULDER_SPAWNER,
    COUNT
};

// The game server's side of a level's entities: spawn points, waypoint nodes and server
// objects, which only the machine that hosts the game makes. The server provides it as
// Singleton<ServerLevelEntities>; each operation makes nothing while this program hosts no game.
class ServerLevelEntities {
public:
    // An "info_player_start" with its origin.
    virtual void AddSpawnPoint(const Vector3& origin) = 0;
    // A "quelmarvik_node" placed at the position under its id.
    virtual void PlaceWaypointNode(int id, const Vector3& position) = 0;
    // The object of an object classname, from the entity's text.
    virtual void CreateObject(LevelObject object, const std::string& text) = 0;

protected:
    ~ServerLevelEntities() = default;
};

// Hands each entity of a level to the loader registered for its classname. Keys are the
// classnames with their double quotes, as the entity reader delivers them ("\"light\""),
// matched exactly and case-sensitively. The light loader runs on every machine; the others
// read spawn points, waypoint nodes and server objects for the game server.
class EntityLoader {
public:
    // One entity loader: takes the entity's text.
    using LoaderOperation = void (EntityLoader::*)(const std::string& text);

    // Fills the table in its fixed order.
    EntityLoader();

    // Runs the classname's loader with the text; a classname without one is reported on the
    // console and loading goes on.
    void Load(std::string classname, std::string text);
    // True when the classname (with its quotes) has a row in the table.
    bool IsKnown(const std::string& classname) const;
    // The classnames of the table, in its order.
    const std::vector<std::string>& GetClassnames() const { return classnames; }

    // A level-file point in engine space: (-x, z, -y) times the map scale.
    static Vector3 ToEngineSpace(float x, float y, float z);
    // The entity's origin in engine space, when its "origin" comes before its "classname".
    static bool ScanForOrigin(const std::string& text, Vector3& origin);

    // The loaders, one per classname of the table.
    void LoadLight(const std::string& text);
    void LoadPlayerStart(const std::string& text);
    void LoadNode(const std::string& text);
    // The seventeen object loaders differ only in their object.
    template <LevelObject Object>
    void LoadObject(const std::string& text);

private:
    std::map<std::string, LoaderOperation> loaders;
    std::vector<std::string> classnames;
};
