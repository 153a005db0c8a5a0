#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "System/System.h"

namespace Gfx {
class Texture;
}

// One texture key: where its file lies (without extension, relative to the working directory)
// and the texture once loaded.
struct TextureRecord {
    std::string name;
    bool active = false;
    std::string path;
    std::unique_ptr<Gfx::Texture> texture;
    // The last load found no file that loads: lookups do not try again, only an explicit
    // activation does.
    bool loadFailed = false;

    TextureRecord();
    TextureRecord(std::string name, std::string path);
    TextureRecord(TextureRecord&&) noexcept;
    TextureRecord& operator=(TextureRecord&&) noexcept;
    ~TextureRecord();
};

// The "Texture Manager": every texture of the game by key, loaded on first use at the size the
// texture-detail setting chooses (the intro slides at 1024 x 1024), block-compressed, released
// and loaded again around a device reset. The loading-screen thread looks textures up while
// the main thread registers and loads level textures: the records are guarded by a lock, and a
// file is decoded outside it so a lookup never waits for a load.
class TextureManager : public ClientSystem {
public:
    static constexpr int FULL_SIZE = 1024;
    static constexpr int DEFAULT_SIZE = 512;
    static constexpr const char* TEXTURE_DIRECTORY = "Art Assets/Textures/";

    TextureManager();
    ~TextureManager() override;

    // Registers the built-in keys.
    void Start() override;
    // Releases every loaded texture; the records stay.
    void Stop() override;

    // Registers a key with its path; a key that exists keeps its first path.
    void Add(TextureRecord record);
    // The key loads at 1024 x 1024 whatever the detail.
    void MarkFullSize(const std::string& key);
    // Loads the key's file (the first of .png, .dds, .tga, .jpg that loads); true on success.
    // Loading an active key again replaces its texture.
    bool Activate(const std::string& key);
    void Deactivate(const std::string& key);
    // The key's texture, loading it on first use; null for an unknown key or one whose file
    // does not load. The pointer is valid until the key is deactivated, released or reloaded.
    Gfx::Texture* GetTexture(const std::string& key);
    // Before a device reset: releases the textures, keeping the keys marked active.
    void ReleaseAll();
    // After it: loads every key marked active again.
    void ReactivateAll();

    int GetTextureSize() const;
    // Sizes other than 32, 64, 128, 256 and 512 become 512; the size is also written into the
    // App's TEXTURE_DETAIL setting. Textures already loaded keep their size.
    void SetTextureSize(int size);
    // Whether textures load at this size: 32, 64, 128, 256 or 512.
    static bool IsTextureSize(int size);

    bool IsActive(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    std::string GetPath(const std::string& key) const;

    // The file extensions tried, in order.
    static const char* const EXTENSIONS[4];

private:
    TextureRecord* Find(const std::string& key);
    const TextureRecord* Find(const std::string& key) const;
    static int ValidSize(int size);

    std::deque<TextureRecord> records;
    std::unordered_map<std::string, size_t> recordIndex;
    int textureSize = DEFAULT_SIZE;
    std::map<std::string, bool> fullSize;
    mutable std::recursive_mutex mutex;
};
