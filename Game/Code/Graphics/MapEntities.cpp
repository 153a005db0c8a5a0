// The entity lump: cut into tokens and entities, each entity handed to its loader.

#include "Graphics/EntityLoader.h"
#include "Graphics/Map.h"
#include "Utility/Singleton.h"

namespace {

bool IsBlank(char c) {
    // NUL counts as a blank: the lump of a compiled level ends with one.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

// Yields the lump's tokens one by one: maximal runs of non-blank characters, a run longer than
// the token limit giving several tokens.
class EntityTokenizer {
public:
    explicit EntityTokenizer(std::string_view text) : text(text) {}

    bool Next(std::string_view& token) {
        while (position < text.size() && IsBlank(text[position])) {
            ++position;
        }
        if (position >= text.size()) {
            return false;
        }
        const size_t start = position;
        while (position < text.size() && !IsBlank(text[position]) && position - start < Map::MAX_ENTITY_TOKEN) {
            ++position;
        }
        token = text.substr(start, position - start);
        return true;
    }

private:
    std::string_view text;
    size_t position = 0;
};

}  // namespace

void Map::ForEachEntity(std::string_view lump, const EntityVisitor& visit) {
    EntityTokenizer tokens(lump);
    std::string_view token;
    while (tokens.Next(token)) {
        if (token != "{") {
            continue;
        }
        std::string classname;
        std::string text;
        bool classnameNext = false;
        bool closed = false;
        while (tokens.Next(token)) {
            if (token == "}") {
                closed = true;
                break;
            }
            text += ' ';
            text += token;
            if (classnameNext) {
                classname = token;
                classnameNext = false;
            }
            if (token == "\"classname\"") {
                classnameNext = true;
            }
        }
        // An entity cut off by the end of the lump has no closing brace and is not loaded.
        if (closed) {
            visit(std::move(classname), std::move(text));
        }
    }
}

void Map::LoadEntities() {
    const std::string_view lump(reinterpret_cast<const char*>(entityText.data()), entityText.size());
    EntityLoader* loader = Singleton<EntityLoader>::Get();
    ForEachEntity(lump, [loader](std::string classname, std::string text) {
        loader->Load(std::move(classname), std::move(text));
    });
}
