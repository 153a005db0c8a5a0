#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// A level as its author writes it: open spaces (rooms, corridors, pits) as axis-aligned boxes
// with a texture per side, the entities with their keys in order, and the waypoint links.
// Everything outside the spaces is solid rock; where two spaces touch or overlap there is an
// opening between them.
//
// The text, one statement a line, '#' starting a comment:
//   texture <alias> <texture name> <width> <height>
//   ambient <red> <green> <blue>
//   room|corridor <name> <x0> <y0> <z0> <x1> <y1> <z1> [side=alias ...]
//       sides: all, walls, floor, ceiling, west (-x), east (+x), south (-y), north (+y);
//       the texture "open" leaves a side without any face, open to the void beyond (a
//       bottomless drop), so that what falls through leaves the level
//   stairs <name> <x0> <y0> <z0> <x1> <y1> <z1> <falling toward> <step length> <step height> [sides]
//       a flight of steps in the box, falling toward north, south, east or west: one space a
//       step, the lowest standing on the box's floor, every one up to the box's ceiling
//   entity <classname> ["key" "value" ...]
//   link <node id> <node id>            (both ways)
// Coordinates are whole level units, z up.
namespace LevelBuild {

// The six sides of a space, in the order of their outward directions: -x, +x, -y, +y, -z, +z.
enum Side : int { WEST = 0, EAST, SOUTH, NORTH, FLOOR, CEILING, SIDE_COUNT };

// The texture index of a side left open: no face is made there.
constexpr int OPEN_SIDE = -2;

struct TextureDefinition {
    std::string alias;
    std::string name;
    int width = 0;
    int height = 0;
};

struct Space {
    std::string name;
    std::array<int, 3> min{};
    std::array<int, 3> max{};
    std::array<int, SIDE_COUNT> sideTextures{};  // indexes into the textures, or OPEN_SIDE
    int line = 0;
};

struct EntityDefinition {
    std::string classname;
    std::vector<std::pair<std::string, std::string>> keys;  // in the order they are written
    int line = 0;

    // The value of a key, or null.
    const std::string* Find(const std::string& key) const;
};

struct LevelDescription {
    std::vector<TextureDefinition> textures;
    std::vector<Space> spaces;
    std::vector<EntityDefinition> entities;
    std::vector<std::pair<int, int>> links;  // one-way, in the order written
    std::array<float, 3> ambient{16.0f, 16.0f, 16.0f};
};

// Parses the description text; false with a message naming the line on an error.
bool ParseLevelDescription(const std::string& text, LevelDescription& level, std::string& error);

}  // namespace LevelBuild
