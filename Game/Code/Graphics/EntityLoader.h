#pragma once

#include <map>
#include <string>
#include <vector>

// Hands each entity of a level to the loader registered for its classname. Keys are the
// classnames with their double quotes, as the entity reader delivers them ("\"light\""),
// matched exactly and case-sensitively.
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

private:
    std::map<std::string, LoaderOperation> loaders;
    std::vector<std::string> classnames;
};
