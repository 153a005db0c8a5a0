#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/Math/Math.h"

// Hands each entity of a level to the loader registered for its classname. Keys are the
// classnames with their double quotes, as the entity reader delivers them ("\"light\""),
// matched exactly and case-sensitively. The light loader runs on every machine; the others
// make spawn points, waypoint nodes and server objects, and only on the machine that hosts.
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

    // The loaders, one per classname of the table.
    void LoadLight(const std::string& text);
    void LoadPlayerStart(const std::string& text);
    void LoadNode(const std::string& text);
    // The seventeen object loaders differ only in their row of the object table.
    template <int Row>
    void LoadObject(const std::string& text);

private:
    void CreateObject(int row, const std::string& text);

    std::map<std::string, LoaderOperation> loaders;
    std::vector<std::string> classnames;
};
