/*
 * Maps texture keys to records whose files are loaded on demand. Add appends a record and indexes
 * its position; no method removes one, so positions and record pointers stay valid. GetTexture
 * hands a key not yet tried to Activate, which copies the path and size under the lock, reads the
 * file without it, then locks again to store the result. ReleaseAll drops textures but keeps the
 * active flags, which ReactivateAll uses as its list of what to load.
 */
#include "Graphics/TextureManager.h"

#include <string>

#include "Graphics/Graphics.h"
#include "Graphics/IntroSequence.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Gfx/TextureFile.h"
#include "System/Application.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

struct BuiltInTexture {
    const char* key;
    const char* file;  // under TEXTURE_DIRECTORY, without extension
};

// The keys noTexture, noTextureNM and whiteTexture are what StaticModel falls back to when a mesh
// names no texture, so they must stay registered.
const BuiltInTexture BUILT_IN_TEXTURES[] = {
    {"whiteTexture", "whiteTexture"},
    {"circleTexture", "circleTexture"},
    {"redicule", "targetingRedicule"},
    {"noTexture", "noTexture"},
    {"noTextureNM", "noTextureNM"},
    {"debugConsole", "debugConsoleBackground"},
    {"loadingScreen", "Loading"},
    {"loadBarFrame", "LoadBarFrame"},
    {"loadBar", "LoadBar"},
    {"statisticImage", "Interface/statbox"},
    {"healthelement", "Interface/healthelement"},
    {"healthbar", "Interface/healthbar"},
    {"auraSpectrum", "auraSpectrum"},
    {"StartGameNow", "Start Game Now"},
};

}  // namespace

const char* const TextureManager::EXTENSIONS[4] = {".png", ".dds", ".tga", ".jpg"};

TextureManager::TextureManager() {
    name = "Texture Manager";
    Application* app = Singleton<Application>::Get();
    // A size that is not accepted is corrected in the setting as well: a stored 300 becomes 512
    // both here and in the App.
    textureSize = ValidSize(app->GetSetting(Application::TEXTURE_DETAIL));
    app->SetSetting(Application::TEXTURE_DETAIL, textureSize);
}

// Out of line, where the texture type is complete, so the header needs no graphics-layer header.
TextureRecord::TextureRecord() = default;
TextureRecord::TextureRecord(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {}
TextureRecord::TextureRecord(TextureRecord&&) noexcept = default;
TextureRecord& TextureRecord::operator=(TextureRecord&&) noexcept = default;
TextureRecord::~TextureRecord() = default;

TextureManager::~TextureManager() = default;

bool TextureManager::IsTextureSize(int size) {
    // 1024 is left out on purpose of the check: a key reaches FULL_SIZE only through MarkFullSize,
    // not through the detail setting.
    return size == 32 || size == 64 || size == 128 || size == 256 || size == 512;
}

int TextureManager::ValidSize(int size) {
    return IsTextureSize(size) ? size : DEFAULT_SIZE;
}

void TextureManager::Start() {
    for (const BuiltInTexture& builtIn : BUILT_IN_TEXTURES) {
        Add(TextureRecord(builtIn.key, std::string(TEXTURE_DIRECTORY) + builtIn.file));
    }
    // Slides count from 1 and the last is included, so the first has the key "intro1" and a path
    // ending in "Intro/Intro Screen 1".
    for (int slide = 1; slide <= IntroSequence::INTRO_SLIDE_COUNT; ++slide) {
        const std::string key = "intro" + std::to_string(slide);
        Add(TextureRecord(key, std::string(TEXTURE_DIRECTORY) + "Intro/Intro Screen " + std::to_string(slide)));
        MarkFullSize(key);
    }
}

void TextureManager::Stop() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (TextureRecord& record : records) {
        // Clearing the flag along with the texture makes a later ReactivateAll skip the record,
        // while GetTexture can still load it anew unless its last load failed.
        if (record.active) {
            record.active = false;
            record.texture.reset();
        }
    }
}

// Takes no lock itself: each caller already holds the mutex, which it needs because Add may be
// changing the index and the deque. The pointer survives later additions, since a deque does not
// move its elements when it grows at the end.
TextureRecord* TextureManager::Find(const std::string& key) {
    const auto found = recordIndex.find(key);
    return found != recordIndex.end() ? &records[found->second] : nullptr;
}

const TextureRecord* TextureManager::Find(const std::string& key) const {
    const auto found = recordIndex.find(key);
    return found != recordIndex.end() ? &records[found->second] : nullptr;
}

void TextureManager::Add(TextureRecord record) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (Find(record.name) != nullptr) {
        return;
    }
    // Whatever the caller filled in, a new record starts unloaded; only Activate sets the active
    // flag.
    record.active = false;
    record.texture.reset();
    record.loadFailed = false;
    // Must come before the push: the size is still the new record's position (0 for the first),
    // and the name is read before the move empties it.
    recordIndex.emplace(record.name, records.size());
    records.push_back(std::move(record));
}

void TextureManager::MarkFullSize(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Keyed by name alone, so the key need not be registered yet. The mark is read when a load
    // begins and does not change a texture already loaded.
    fullSize[key] = true;
}

bool TextureManager::Activate(const std::string& key) {
    std::string path;
    int size = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const TextureRecord* record = Find(key);
        if (record == nullptr) {
            Singleton<DebugOutput>::Get()->ConsoleLine("Attempted activation of unknown texture");
            return false;
        }
        // Copied so that nothing in the record is read once the lock is released for the slow file
        // work.
        path = record->path;
        size = fullSize.count(key) != 0 ? FULL_SIZE : textureSize;
    }
    Gfx::Device* device = Graphics::FindDevice();
    std::unique_ptr<Gfx::Texture> loaded;
    // With no device nothing is loaded, and the key is marked as failed below just as for a
    // missing file.
    if (device != nullptr) {
        Gfx::TextureLoadOptions options;
        options.width = static_cast<uint32_t>(size);
        options.height = static_cast<uint32_t>(size);
        options.mipLevels = Gfx::DEFAULT_VALUE;
        options.format = Gfx::FMT_DXT5;
        options.pool = Gfx::POOL_MANAGED;
        for (const char* extension : EXTENSIONS) {
            if (Gfx::CreateTextureFromFileEx(*device, path + extension, options, loaded) == Gfx::OK) {
                break;
            }
        }
    }
    // Declared before the lock, so it is destroyed after the lock is released: the old texture is
    // freed without making other threads wait.
    std::unique_ptr<Gfx::Texture> replaced;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    TextureRecord* record = Find(key);
    if (!loaded) {
        // A failed reload leaves the active flag and any earlier texture as they were.
        record->loadFailed = true;
        return false;
    }
    loaded->SetPriority(1);
    replaced = std::move(record->texture);
    record->texture = std::move(loaded);
    record->active = true;
    record->loadFailed = false;
    return true;
}

void TextureManager::Deactivate(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    TextureRecord* record = Find(key);
    if (record == nullptr) {
        Singleton<DebugOutput>::Get()->ConsoleLine("Attempted de-activation of unknown texture");
        return;
    }
    if (record->active) {
        record->active = false;
        record->texture.reset();
    }
}

Gfx::Texture* TextureManager::GetTexture(const std::string& key) {
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const TextureRecord* record = Find(key);
        if (record == nullptr) {
            return nullptr;
        }
        // Between ReleaseAll and ReactivateAll a record is active without a texture. It gives null
        // here, so a lookup does not start a load in the middle of a device reset.
        if (record->active || record->loadFailed) {
            return record->texture.get();
        }
    }
    // The block above ends first to drop the lock. The mutex is recursive, so an outer hold would
    // last through Activate and keep other threads waiting for the file.
    Activate(key);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return Find(key)->texture.get();
}

void TextureManager::ReleaseAll() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (TextureRecord& record : records) {
        if (record.active) {
            record.texture.reset();
        }
    }
}

void TextureManager::ReactivateAll() {
    // The keys are gathered first so that Activate runs without the lock. A key that fails to load
    // stays marked active and is tried again at the next call.
    std::vector<std::string> active;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (const TextureRecord& record : records) {
            if (record.active) {
                active.push_back(record.name);
            }
        }
    }
    for (const std::string& key : active) {
        Activate(key);
    }
}

int TextureManager::GetTextureSize() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return textureSize;
}

void TextureManager::SetTextureSize(int size) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Loaded textures take the new size when Activate next runs for them, for instance through
    // ReactivateAll.
    textureSize = ValidSize(size);
    Singleton<Application>::Get()->SetSetting(Application::TEXTURE_DETAIL, textureSize);
}

bool TextureManager::IsActive(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const TextureRecord* record = Find(key);
    return record != nullptr && record->active;
}

bool TextureManager::HasKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return Find(key) != nullptr;
}

std::string TextureManager::GetPath(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const TextureRecord* record = Find(key);
    // Returned as a copy, so the caller can use it after the lock is gone. An unknown key gives an
    // empty path.
    return record != nullptr ? record->path : std::string();
}
