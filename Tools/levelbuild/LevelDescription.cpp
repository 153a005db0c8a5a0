/*
 * Turns the text of a level into a LevelDescription, line by line. ParseLevelDescription has
 * SplitWords cut each line into words, picks the statement by the first word and appends the
 * result to the level; ReadSpace serves rooms, corridors and stairs alike. Texture aliases are
 * looked up while reading, so a texture must be defined above the spaces that use it. The first
 * error ends the parse with a message, and what earlier lines added stays in the level.
 */
#include "LevelDescription.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace LevelBuild {

namespace {

struct SideName {
    const char* name;
    std::vector<Side> sides;
};

const SideName SIDE_NAMES[] = {
    {"all", {WEST, EAST, SOUTH, NORTH, FLOOR, CEILING}},
    {"walls", {WEST, EAST, SOUTH, NORTH}},
    {"west", {WEST}},
    {"east", {EAST}},
    {"south", {SOUTH}},
    {"north", {NORTH}},
    {"floor", {FLOOR}},
    {"ceiling", {CEILING}},
};

// Splits a line into words; a word in double quotes may hold blanks.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank, so lines ending in CR LF leave none on their last
        // word.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // Reached only between words: in a#b the sign is part of the word.
        if (line[i] == '#') {
            break;
        }
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                return false;
            }
            // Two quotes with nothing between them give an empty word, so an entity key can have
            // an empty value.
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t start = i;
        // A quote also ends a bare word: a"b c" gives the two words a and b c.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
            ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return true;
}

// Takes a whole decimal word from -30000 to 30000 and leaves value alone otherwise. The empty word
// needs its own test, because strtol then stops at the terminator just as it does after a full
// number. A number too long for strtol comes back as the largest or smallest long and so fails the
// range test.
bool ParseInt(const std::string& word, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || parsed < -30000 || parsed > 30000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool ParseFloat(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && *end == '\0';
}

// The side texture that makes no face; no texture may take its name.
const char* const OPEN_SIDE_NAME = "open";
// What FindTexture gives for a name that no texture has, and what a side holds until given one.
constexpr int NO_TEXTURE = -1;

// Gives an index of 0 or more, or one of two negative answers that callers must tell apart:
// OPEN_SIDE (-2) is a valid side texture, NO_TEXTURE (-1) is not.
int FindTexture(const LevelDescription& level, const std::string& alias) {
    if (alias == OPEN_SIDE_NAME) {
        return OPEN_SIDE;
    }
    for (size_t i = 0; i < level.textures.size(); ++i) {
        if (level.textures[i].alias == alias) {
            return static_cast<int>(i);
        }
    }
    return NO_TEXTURE;
}

// The ways a flight of stairs can fall: along an axis, toward its larger or smaller end.
struct Fall {
    const char* name;
    int axis;
    int sign;
};
const Fall FALLS[] = {{"east", 0, 1}, {"west", 0, -1}, {"north", 1, 1}, {"south", 1, -1}};

// The name, the box and the side textures of a space statement, its sides from the word
// firstSide on; false with the problem.
bool ReadSpace(const LevelDescription& level, const std::vector<std::string>& words, size_t firstSide, Space& space,
               std::string& problem) {
    // Space starts its sides at 0, which is a real texture index; the marker lets the last loop
    // find sides that no word has set.
    space.sideTextures.fill(NO_TEXTURE);
    space.name = words[1];
    for (int axis = 0; axis < 3; ++axis) {
        int a = 0;
        int b = 0;
        // Words 2 to 4 are one corner and words 5 to 7 the opposite one, in either order on each
        // axis; the caller has checked that they exist.
        if (!ParseInt(words[static_cast<size_t>(2 + axis)], a) || !ParseInt(words[static_cast<size_t>(5 + axis)], b)) {
            problem = "bad coordinate";
            return false;
        }
        if (a == b) {
            problem = "space " + space.name + " is flat";
            return false;
        }
        space.min[static_cast<size_t>(axis)] = std::min(a, b);
        space.max[static_cast<size_t>(axis)] = std::max(a, b);
    }
    for (size_t w = firstSide; w < words.size(); ++w) {
        // Only the first equals sign splits, so an alias may contain one itself.
        const size_t equals = words[w].find('=');
        if (equals == std::string::npos) {
            problem = "expected side=texture, got " + words[w];
            return false;
        }
        const std::string side = words[w].substr(0, equals);
        const int texture = FindTexture(level, words[w].substr(equals + 1));
        if (texture == NO_TEXTURE) {
            problem = "unknown texture " + words[w].substr(equals + 1);
            return false;
        }
        bool known = false;
        for (const SideName& entry : SIDE_NAMES) {
            if (side == entry.name) {
                for (const Side s : entry.sides) {
                    // Later words overwrite earlier ones: all=brick floor=sand leaves brick on
                    // five sides and sand on the floor.
                    space.sideTextures[static_cast<size_t>(s)] = texture;
                }
                known = true;
            }
        }
        if (!known) {
            problem = "unknown side " + side;
            return false;
        }
    }
    for (const int texture : space.sideTextures) {
        if (texture == NO_TEXTURE) {
            problem = "space " + space.name + " leaves a side without a texture";
            return false;
        }
    }
    return true;
}

}  // namespace

// When a key is written twice, the first value is found. The pointer refers into keys and is good
// only until that vector changes.
const std::string* EntityDefinition::Find(const std::string& key) const {
    for (const auto& [name, value] : keys) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

bool ParseLevelDescription(const std::string& text, LevelDescription& level, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Sees number by reference, so the message names the line being read; it returns false so that
    // a caller can report and leave in one statement.
    const auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        if (!SplitWords(line, words)) {
            return fail("unclosed quote");
        }
        if (words.empty()) {
            continue;
        }
        const std::string& statement = words[0];
        if (statement == "texture") {
            TextureDefinition texture;
            if (words.size() != 5 || !ParseInt(words[3], texture.width) || !ParseInt(words[4], texture.height) ||
                texture.width <= 0 || texture.height <= 0) {
                return fail("texture <alias> <name> <width> <height>");
            }
            // FindTexture answers for this name before it searches, so a texture so named could
            // never be reached.
            if (words[1] == OPEN_SIDE_NAME) {
                return fail("the texture alias " + words[1] + " is kept for open sides");
            }
            if (FindTexture(level, words[1]) >= 0) {
                return fail("texture alias " + words[1] + " given twice");
            }
            texture.alias = words[1];
            texture.name = words[2];
            level.textures.push_back(texture);
        } else if (statement == "ambient") {
            if (words.size() != 4 || !ParseFloat(words[1], level.ambient[0]) ||
                !ParseFloat(words[2], level.ambient[1]) || !ParseFloat(words[3], level.ambient[2])) {
                return fail("ambient <red> <green> <blue>");
            }
        } else if (statement == "room" || statement == "corridor") {
            Space space;
            if (words.size() < 8) {
                return fail(statement + " <name> <x0> <y0> <z0> <x1> <y1> <z1> [side=texture ...]");
            }
            std::string problem;
            if (!ReadSpace(level, words, 8, space, problem)) {
                return fail(problem);
            }
            space.line = number;
            level.spaces.push_back(space);
        } else if (statement == "stairs") {
            Space flight;
            if (words.size() < 11) {
                return fail(
                    "stairs <name> <x0> <y0> <z0> <x1> <y1> <z1> <falling toward> <step length> <step height> "
                    "[side=texture ...]");
            }
            std::string problem;
            if (!ReadSpace(level, words, 11, flight, problem)) {
                return fail(problem);
            }
            const auto toward = std::find_if(std::begin(FALLS), std::end(FALLS),
                                             [&words](const Fall& fall) { return words[8] == fall.name; });
            int length = 0;
            int height = 0;
            if (toward == std::end(FALLS) || !ParseInt(words[9], length) || !ParseInt(words[10], height) ||
                length <= 0 || height <= 0) {
                return fail("stairs fall toward north, south, east or west, in steps of a length and a height");
            }
            const size_t axis = static_cast<size_t>(toward->axis);
            const int span = flight.max[axis] - flight.min[axis];
            const int steps = span / length;
            if (span % length != 0) {
                return fail("the stairs " + flight.name + " do not end on a whole step");
            }
            // The lowest step stands on the flight's floor; the others rise from it.
            if (flight.min[2] + (steps - 1) * height >= flight.max[2]) {
                return fail("the stairs " + flight.name + " rise through their ceiling");
            }
            for (int k = 0; k < steps; ++k) {
                // A copy keeps the flight's textures, its ceiling and its extent across the fall;
                // only the name, line, floor and extent along the fall change.
                Space step = flight;
                step.name = flight.name + std::to_string(k);
                step.line = number;
                // Step 0 is the highest, at the end the stairs fall away from.
                if (toward->sign > 0) {
                    // For x from 0 to 48 in lengths of 16, falling east puts step 0 at 0 to 16 and
                    // falling west puts it at 32 to 48.
                    step.min[axis] = flight.min[axis] + k * length;
                } else {
                    step.min[axis] = flight.max[axis] - (k + 1) * length;
                }
                step.max[axis] = step.min[axis] + length;
                // With three steps of height 8 from floor 0, the steps stand at 16, 8 and 0.
                step.min[2] = flight.min[2] + (steps - 1 - k) * height;
                level.spaces.push_back(step);
            }
        } else if (statement == "entity") {
            EntityDefinition entity;
            entity.line = number;
            // Statement and classname make two words and each key brings its value, so a whole
            // entity has an even count.
            if (words.size() < 2 || words.size() % 2 != 0) {
                return fail("entity <classname> [\"key\" \"value\" ...]");
            }
            entity.classname = words[1];
            for (size_t w = 2; w + 1 < words.size(); w += 2) {
                if (words[w] == "classname") {
                    return fail("the classname is written once, after the keys");
                }
                entity.keys.emplace_back(words[w], words[w + 1]);
            }
            level.entities.push_back(entity);
        } else if (statement == "link") {
            int a = 0;
            int b = 0;
            if (words.size() != 3 || !ParseInt(words[1], a) || !ParseInt(words[2], b) || a < 0 || b < 0) {
                return fail("link <node id> <node id>");
            }
            level.links.emplace_back(a, b);
            level.links.emplace_back(b, a);
        } else {
            return fail("unknown statement " + statement);
        }
    }
    if (level.spaces.empty()) {
        error = "the level has no spaces";
        return false;
    }
    return true;
}

}  // namespace LevelBuild
