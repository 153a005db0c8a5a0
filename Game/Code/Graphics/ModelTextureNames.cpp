#include "Graphics/ModelTextureNames.h"

#include <algorithm>

#include "Graphics/TextureManager.h"
#include "Utility/Singleton.h"

namespace {

// A texture file name ends with a dot and a three-letter extension.
constexpr size_t EXTENSION_LENGTH = 4;
constexpr size_t NORMAL_MAP_SUFFIX_LENGTH = 2;

void Register(const std::string& key) {
    if (TextureManager* textureManager = Singleton<TextureManager>::Find()) {
        textureManager->Add(TextureRecord(key, key));
    }
}

}  // namespace

std::array<std::string, 3> RegisterModelTextures(const std::string& textureFile) {
    const size_t backslash = textureFile.find_last_of('\\');
    std::string file = backslash == std::string::npos ? textureFile : textureFile.substr(backslash + 1);
    // A name shorter than an extension loses what it has, never part of the directory.
    file.resize(file.size() - std::min(file.size(), EXTENSION_LENGTH));
    std::array<std::string, 3> names;
    names[0] = MODEL_TEXTURE_DIRECTORY + file;
    names[1] = names[0] + "NM";
    names[2] = names[1].substr(0, names[1].size() - NORMAL_MAP_SUFFIX_LENGTH) + "SC";
    for (const std::string& name : names) {
        Register(name);
    }
    return names;
}
