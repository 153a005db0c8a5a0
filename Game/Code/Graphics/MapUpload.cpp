// The level on the graphics device: the vertex buffer of every face's vertices and the level's
// textures with their normal maps. Each step needs a device; a server without a window, or a
// client whose device could not be made, skips them and keeps the level's CPU side alone.

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/TextureManager.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "Utility/Singleton.h"

namespace {

const char* const NORMAL_MAP_SUFFIX = "NM";
const char* const FALLBACK_TEXTURE = "noTexture";
const char* const FALLBACK_NORMAL_MAP = "noTextureNM";

static_assert(std::is_trivially_copyable_v<LevelVertex>, "level vertices are copied into the buffer as bytes");

// The texture manager, when there is a device to load level textures into.
TextureManager* LevelTextureManager() {
    if (Graphics::FindDevice() == nullptr || Singleton<TextureManager>::Find() == nullptr) {
        return nullptr;
    }
    return Singleton<TextureManager>::Get();
}

Gfx::Texture* TextureOrFallback(const std::string& key, bool usable, const char* fallback) {
    if (Singleton<TextureManager>::Find() == nullptr) {
        return nullptr;
    }
    TextureManager* textures = Singleton<TextureManager>::Get();
    Gfx::Texture* texture = usable ? textures->GetTexture(key) : nullptr;
    return texture != nullptr ? texture : textures->GetTexture(fallback);
}

}  // namespace

bool IsPlainTextureName(const std::string& name) {
    if (name.empty() || name.back() == '/' || name.find("..") != std::string::npos) {
        return false;
    }
    // Starting from a separator refuses a leading '/'; a separator after one, an empty part.
    char previous = '/';
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || (c == '/' && previous == '/')) {
            return false;
        }
        previous = c;
    }
    return true;
}

// The device keeps its resources through a reset, so the buffer is made once per level and
// needs nothing around a reset.
void Map::CreateVertexBuffer() {
    deviceVertexBuffer.reset();
    levelDeclaration.reset();
    Gfx::Device* device = Graphics::FindDevice();
    const uint64_t bytes = static_cast<uint64_t>(vertexBuffer.size()) * sizeof(LevelVertex);
    if (device == nullptr || bytes == 0 || bytes > std::numeric_limits<uint32_t>::max()) {
        return;
    }
    device->CreateVertexBuffer(static_cast<uint32_t>(bytes), 0, LEVEL_VERTEX_FVF, Gfx::POOL_DEFAULT,
                               deviceVertexBuffer);
    device->CreateVertexDeclaration(LEVEL_VERTEX_ELEMENTS, levelDeclaration);
}

void Map::FillVertexBuffer() {
    const size_t bytes = vertexBuffer.size() * sizeof(LevelVertex);
    if (!deviceVertexBuffer || deviceVertexBuffer->GetLength() != bytes) {
        return;
    }
    void* data = nullptr;
    if (deviceVertexBuffer->Lock(0, 0, &data, 0) != Gfx::OK) {
        return;
    }
    std::memcpy(data, vertexBuffer.data(), bytes);
    deviceVertexBuffer->Unlock();
}

// Each name becomes a path only when it is a plain relative name; any other is never looked
// up on disk and draws with "noTexture". A normal map is registered only for a texture that
// loaded.
void Map::LoadLevelTextures() {
    TextureManager* textures = LevelTextureManager();
    if (textures == nullptr) {
        return;
    }
    for (const std::string& textureName : textureNames) {
        if (!IsPlainTextureName(textureName)) {
            continue;
        }
        textures->Add(TextureRecord(textureName, TextureManager::TEXTURE_DIRECTORY + textureName));
        if (textures->Activate(textureName)) {
            const std::string normalMap = textureName + NORMAL_MAP_SUFFIX;
            textures->Add(TextureRecord(normalMap, TextureManager::TEXTURE_DIRECTORY + normalMap));
            textures->Activate(normalMap);
        }
    }
}

void Map::ReleaseLevelTextures() {
    TextureManager* textures = LevelTextureManager();
    if (textures == nullptr) {
        return;
    }
    for (const std::string& textureName : textureNames) {
        if (IsPlainTextureName(textureName)) {
            textures->Deactivate(textureName);
            textures->Deactivate(textureName + NORMAL_MAP_SUFFIX);
        }
    }
}

Gfx::Texture* Map::GetLevelTexture(const std::string& name) {
    return TextureOrFallback(name, IsPlainTextureName(name), FALLBACK_TEXTURE);
}

Gfx::Texture* Map::GetLevelNormalMap(const std::string& name) {
    return TextureOrFallback(name + NORMAL_MAP_SUFFIX, IsPlainTextureName(name), FALLBACK_NORMAL_MAP);
}
