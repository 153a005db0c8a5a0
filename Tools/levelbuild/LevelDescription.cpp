/*
 * Turns the text of a level into a LevelDescription, one statement at a time, and stops at the
 * first error. Each line is split into words, the first word picks the statement, and the
 * remaining words are checked before the finished record is added to the level. Textures are found
 * by alias while a space is being parsed, so a texture statement has to come before the spaces
 * that use it. Spaces keep texture indexes rather than names, so the order of the texture list
 * must not change afterwards.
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

// One name can stand for several sides, and the entries overlap: "floor" is also part of "all".
// The numbers behind the sides index Space::sideTextures.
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
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // A '#' starts a comment only where a word could start; inside a word it is kept, so a#b
        // stays one word.
        if (line[i] == '#') {
            break;
        }
        if (line[i] == '"') {
            // There is no escape for a quote inside quotes. An empty pair "" still adds an empty
            // word, so an entity key can have an empty value.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                return false;
            }
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t start = i;
        // A quote also ends a bare word: floor="my tile" becomes the two words floor= and my tile.
        // To keep a blank in a side assignment, quote it whole, as "floor=my tile".
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
            ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return true;
}

// Accepts a word only if it is a whole decimal number from -30000 to 30000, which fits in 16 bits;
// 12x fails. On failure value keeps what it held.
bool ParseInt(const std::string& word, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || parsed < -30000 || parsed > 30000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Unlike ParseInt, this writes value even when it returns false.
bool ParseFloat(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && *end == '\0';
}

int FindTexture(const LevelDescription& level, const std::string& alias) {
    for (size_t i = 0; i < level.textures.size(); ++i) {
        if (level.textures[i].alias == alias) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

// When a key was written twice, the first one wins. The pointer leads into keys, so it holds only
// until that vector changes.
const std::string* EntityDefinition::Find(const std::string& key) const {
    for (const auto& [name, value] : keys) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// The level is not cleared first, and after an error it still holds the statements read before the
// bad line.
bool ParseLevelDescription(const std::string& text, LevelDescription& level, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Returns false so that callers can report and leave in one statement. It captures number by
    // reference and so names the line being read at the time.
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
            // The word count is tested first because the later conditions index words.
            if (words.size() != 5 || !ParseInt(words[3], texture.width) || !ParseInt(words[4], texture.height) ||
                texture.width <= 0 || texture.height <= 0) {
                return fail("texture <alias> <name> <width> <height>");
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
            space.line = number;
            // Marks each side as not yet textured; the check after the assignments looks for what
            // is left of it.
            space.sideTextures.fill(-1);
            if (words.size() < 8) {
                return fail(statement + " <name> <x0> <y0> <z0> <x1> <y1> <z1> [side=texture ...]");
            }
            space.name = words[1];
            // The two corners may be given in either order: x0 = 64 and x1 = -64 give min -64 and
            // max 64.
            for (int axis = 0; axis < 3; ++axis) {
                int a = 0;
                int b = 0;
                if (!ParseInt(words[static_cast<size_t>(2 + axis)], a) ||
                    !ParseInt(words[static_cast<size_t>(5 + axis)], b)) {
                    return fail("bad coordinate");
                }
                if (a == b) {
                    return fail("space " + space.name + " is flat");
                }
                space.min[static_cast<size_t>(axis)] = std::min(a, b);
                space.max[static_cast<size_t>(axis)] = std::max(a, b);
            }
            // Assignments apply from left to right and later ones overwrite earlier ones: all=rock
            // floor=tile leaves tile on the floor, the reverse order leaves rock everywhere.
            for (size_t w = 8; w < words.size(); ++w) {
                const size_t equals = words[w].find('=');
                if (equals == std::string::npos) {
                    return fail("expected side=texture, got " + words[w]);
                }
                const std::string side = words[w].substr(0, equals);
                const int texture = FindTexture(level, words[w].substr(equals + 1));
                if (texture < 0) {
                    return fail("unknown texture " + words[w].substr(equals + 1));
                }
                bool known = false;
                for (const SideName& entry : SIDE_NAMES) {
                    if (side == entry.name) {
                        for (const Side s : entry.sides) {
                            space.sideTextures[static_cast<size_t>(s)] = texture;
                        }
                        known = true;
                    }
                }
                if (!known) {
                    return fail("unknown side " + side);
                }
            }
            // BuildRectangles uses these indexes without a further test, so a space is stored only
            // when all six are set.
            for (const int texture : space.sideTextures) {
                if (texture < 0) {
                    return fail("space " + space.name + " leaves a side without a texture");
                }
            }
            level.spaces.push_back(space);
        } else if (statement == "entity") {
            EntityDefinition entity;
            entity.line = number;
            // Statement, classname and whole key-value pairs make an even count; five words would
            // leave a key without its value.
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
            // Stored once per direction: link 3 7 gives (3, 7) and (7, 3).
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
