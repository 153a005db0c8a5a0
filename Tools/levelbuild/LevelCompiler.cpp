/*
 * Turns a level description into the lumps of a compiled level by running the build steps in a
 * fixed order. Entities are checked first, because the text written later puts keys and values
 * between quotes without escaping them. Textures, rectangles, faces and the tree follow, then
 * visibility, lighting, tangent frames, entity text and links. The steps share the growing
 * CompiledLevel and members such as rectangles, whose order matches that of the faces. The first
 * step that fails ends the compile.
 */
#include "LevelCompiler.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace LevelBuild {

namespace {

// Values are written with single blanks between their words: the entity loaders step from
// word to word by exactly one blank.
std::string NormaliseValue(const std::string& value) {
    std::istringstream words(value);
    std::string word;
    std::string result;
    // Reading by words drops leading, trailing and repeated whitespace: "  1   2 " becomes "1 2".
    // A value of blanks alone becomes empty, which CheckEntities rejects.
    while (words >> word) {
        if (!result.empty()) {
            result += ' ';
        }
        result += word;
    }
    return result;
}

// Succeeds when strtod consumes every word whole and there are exactly count of them. "1 2 3x"
// fails because strtod stops at the x. After a failure numbers may hold the words read so far.
bool ReadNumbers(const std::string& value, size_t count, std::vector<double>& numbers) {
    std::istringstream words(value);
    std::string word;
    numbers.clear();
    while (words >> word) {
        char* end = nullptr;
        const double number = std::strtod(word.c_str(), &end);
        if (*end != '\0') {
            return false;
        }
        numbers.push_back(number);
    }
    return numbers.size() == count;
}

// Refuses blanks, tabs, quotes and braces, which the entity text uses as its own punctuation, and
// the empty word.
bool IsPlainWord(const std::string& text) {
    for (const char c : text) {
        if (c == '"' || c == ' ' || c == '\t' || c == '{' || c == '}') {
            return false;
        }
    }
    return !text.empty();
}

}  // namespace

// The point (16, 32, 8) becomes (-16, 8, -32). There is no offset, so directions such as the face
// axes convert the same way.
Float3 ToEngine(const Point& p) {
    return {static_cast<float>(-p.x), static_cast<float>(p.z), static_cast<float>(-p.y)};
}

// The description is kept by reference and has to outlive the compiler.
LevelCompiler::LevelCompiler(const LevelDescription& level) : level(level), grid(level.spaces) {}

bool LevelCompiler::Compile(CompiledLevel& out, std::string& error) {
    // Cleared first, so the indices taken from the list sizes below start at 0. After a failure it
    // may be left partly filled.
    out = CompiledLevel{};
    if (!CheckEntities(error)) {
        return false;
    }
    for (const TextureDefinition& texture : level.textures) {
        TextureDataRecord data;
        data.reflectivity = {0.5f, 0.5f, 0.5f};
        // Taken before the name is appended, so it is the index that name is about to get.
        data.nameIndex = static_cast<int32_t>(out.textureNames.size());
        data.width = texture.width;
        data.height = texture.height;
        out.textureData.push_back(data);
        out.textureNames.push_back(texture.name);
    }
    BuildRectangles();
    // The tree is not attempted once the faces have failed.
    if (!BuildFaces(out, error) || !BuildTree(out, error)) {
        return false;
    }
    BuildVisibility(out);
    BuildLighting(out);

    for (size_t f = 0; f < out.faces.size(); ++f) {
        Point u;
        Point v;
        FaceAxes(rectangles[f].axis, rectangles[f].sign, u, v);
        const Float3 tangent = ToEngine(u);
        const Float3 binormal = ToEngine(v);
        // A face has as many vertices as edges. It is flat, so each of its vertices gets the same
        // pair, and a face of four edges adds four.
        for (int k = 0; k < out.faces[f].edgeCount; ++k) {
            out.tangentFrames.push_back(
                {Float4{tangent.x, tangent.y, tangent.z, 1.0f}, Float4{binormal.x, binormal.y, binormal.z, 1.0f}});
        }
    }

    BuildEntityText(out);
    if (!BuildLinks(out, error)) {
        return false;
    }
    out.world.mins = {static_cast<float>(grid.GetCoordinate(0, 0)), static_cast<float>(grid.GetCoordinate(1, 0)),
                      static_cast<float>(grid.GetCoordinate(2, 0))};
    // An axis with n cells has n + 1 grid lines, so the cell count is the index of the last one:
    // lines at 0, 64 and 128 make two cells, and index 2 gives 128.
    out.world.maxs = {static_cast<float>(grid.GetCoordinate(0, grid.GetCellCount(0))),
                      static_cast<float>(grid.GetCoordinate(1, grid.GetCellCount(1))),
                      static_cast<float>(grid.GetCoordinate(2, grid.GetCellCount(2)))};
    out.world.headNode = 0;
    out.world.firstFace = 0;
    out.world.faceCount = static_cast<int32_t>(out.faces.size());
    return true;
}

bool LevelCompiler::CheckEntities(std::string& error) const {
    std::set<int> nodeIds;
    for (const EntityDefinition& entity : level.entities) {
        // Returns false so that a check can set the message and leave in one statement.
        const auto fail = [&](const std::string& message) {
            error = "line " + std::to_string(entity.line) + ": " + entity.classname + ": " + message;
            return false;
        };
        if (!IsPlainWord(entity.classname)) {
            return fail("a classname is one word");
        }
        for (const auto& [key, value] : entity.keys) {
            if (!IsPlainWord(key) || value.find('"') != std::string::npos || NormaliseValue(value).empty()) {
                return fail("bad key or value " + key);
            }
        }
        // The entity loaders scan the keys in order and stop at the first they need: origin
        // comes first, then the light's colour or the node's id.
        const std::string* origin = entity.Find("origin");
        if (origin == nullptr) {
            continue;
        }
        std::vector<double> numbers;
        // An origin was found, so the keys are not empty and front() is valid.
        if (entity.keys.front().first != "origin" || !ReadNumbers(*origin, 3, numbers)) {
            return fail("origin must be the first key, with three numbers");
        }
        // Has to come before the checks below, which reuse numbers for the light's or the node's
        // values.
        if (!grid.PointInAir({numbers[0], numbers[1], numbers[2]})) {
            return fail("origin lies outside the level's spaces");
        }
        const std::string second = entity.keys.size() > 1 ? entity.keys[1].first : "";
        if (entity.classname == "light") {
            const std::string* light = entity.Find("_light");
            // The pointer is read only once the second key is known to be "_light", so it cannot
            // be null there.
            if (second != "_light" || !ReadNumbers(*light, 4, numbers)) {
                return fail("a light needs _light (red green blue brightness) right after its origin");
            }
        }
        if (entity.classname == "quelmarvik_node") {
            const std::string* name = entity.Find("targetname");
            if (second != "targetname" || !ReadNumbers(*name, 1, numbers) || numbers[0] < 0 ||
                numbers[0] != static_cast<int>(numbers[0])) {
                return fail("a node needs a whole-number targetname right after its origin");
            }
            // The insert reports false when an earlier node already took the id.
            if (!nodeIds.insert(static_cast<int>(numbers[0])).second) {
                return fail("node id " + *name + " given twice");
            }
        }
    }
    return true;
}

void LevelCompiler::BuildEntityText(CompiledLevel& out) const {
    std::string& text = out.entityText;
    for (const EntityDefinition& entity : level.entities) {
        text += "{\n";
        for (const auto& [key, value] : entity.keys) {
            text += "\"" + key + "\" \"" + NormaliseValue(value) + "\"\n";
        }
        // Written after the keys, so that an origin stays the first pair of its block.
        text += "\"classname\" \"" + entity.classname + "\"\n";
        text += "}\n";
    }
    // Appended as a character, so the null counts in the string's size; a "\0" literal would add
    // nothing.
    text += '\0';
}

bool LevelCompiler::BuildLinks(CompiledLevel& out, std::string& error) const {
    // All ids are gathered before the links are looked at, so a link may name nodes in any order.
    std::set<int> nodeIds;
    for (const EntityDefinition& entity : level.entities) {
        const std::string* name = entity.Find("targetname");
        if (entity.classname == "quelmarvik_node" && name != nullptr) {
            nodeIds.insert(std::atoi(name->c_str()));
        }
    }
    // The map sorts the groups by node, as linkGroups requires, while targets keep the
    // description's order: links 3 to 1, 1 to 2 and 3 to 2 give 1: {2} and 3: {1, 2}. A link is
    // stored only under its starting node.
    std::map<int, std::vector<uint32_t>> groups;
    for (const auto& [from, to] : level.links) {
        if (nodeIds.count(from) == 0 || nodeIds.count(to) == 0) {
            error = "a link names node " + std::to_string(nodeIds.count(from) == 0 ? from : to) + ", which no node has";
            return false;
        }
        groups[from].push_back(static_cast<uint32_t>(to));
    }
    for (const auto& [from, targets] : groups) {
        out.linkGroups.emplace_back(static_cast<uint32_t>(from), targets);
    }
    return true;
}

}  // namespace LevelBuild
