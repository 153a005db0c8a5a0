#include "Graphics/LightmapAtlas.h"

#include <algorithm>
#include <cstring>

#include "Graphics/Graphics.h"
#include "Platform/Gfx/Texture.h"
#include "Utility/Singleton.h"

namespace {

bool IsTilePosition(int value) {
    return value >= 0 && value < LightmapAtlas::TILES_PER_SIDE;
}

}  // namespace

// Out of line, where the texture type is complete.
LightmapAtlas::LightmapAtlas() = default;
LightmapAtlas::~LightmapAtlas() = default;

int LightmapAtlas::AddTile(float& u, float& v, const LightmapTile& tile) {
    // The full position is tested before placing, so a page's last tile position stays unused.
    // A cursor set outside the page, or one left inside after the pages were released, counts
    // as full too: the copy below never leaves a page.
    const bool full = cursorRow == FULL && cursorColumn == FULL;
    if (full || pages.empty() || !IsTilePosition(cursorRow) || !IsTilePosition(cursorColumn)) {
        pages.emplace_back(static_cast<size_t>(PAGE_SIZE) * PAGE_SIZE, 0u);
        std::unique_ptr<Gfx::Texture> texture;
        if (Gfx::Device* device = Graphics::FindDevice()) {
            device->CreateTexture(PAGE_SIZE, PAGE_SIZE, 1, 0, Gfx::FMT_X8R8G8B8, Gfx::POOL_MANAGED, texture);
        }
        pageTextures.push_back(std::move(texture));
        cursorRow = 0;
        cursorColumn = 0;
    }
    std::vector<Color>& page = pages.back();
    const int x = cursorColumn * LIGHTMAP_TILE_SIZE;
    for (int row = 0; row < LIGHTMAP_TILE_SIZE; ++row) {
        const int y = cursorRow * LIGHTMAP_TILE_SIZE + row;
        std::copy_n(tile.begin() + row * LIGHTMAP_TILE_SIZE, LIGHTMAP_TILE_SIZE,
                    page.begin() + static_cast<size_t>(y) * PAGE_SIZE + x);
    }
    CopyTileToTexture(tile);
    u = static_cast<float>(cursorColumn * LIGHTMAP_TILE_SIZE) / static_cast<float>(PAGE_SIZE);
    v = static_cast<float>(cursorRow * LIGHTMAP_TILE_SIZE) / static_cast<float>(PAGE_SIZE);
    ++cursorColumn;
    if (cursorColumn == TILES_PER_SIDE) {
        ++cursorRow;
        cursorColumn = 0;
    }
    return GetPageCount() - 1;
}

const std::vector<Color>* LightmapAtlas::GetPage(int i) const {
    if (i < 0 || i >= GetPageCount()) {
        return nullptr;
    }
    return &pages[static_cast<size_t>(i)];
}

// One lock of the page per tile; only the tile's 32 rows of 128 bytes are written, so the tiles
// already placed stay.
void LightmapAtlas::CopyTileToTexture(const LightmapTile& tile) {
    Gfx::Texture* texture = pageTextures.back().get();
    Gfx::LockedRect rect;
    if (texture == nullptr || texture->LockRect(0, rect, 0) != Gfx::OK) {
        return;
    }
    auto* bits = static_cast<uint8_t*>(rect.bits);
    const size_t x = static_cast<size_t>(cursorColumn) * LIGHTMAP_TILE_SIZE;
    for (int row = 0; row < LIGHTMAP_TILE_SIZE; ++row) {
        const size_t y = static_cast<size_t>(cursorRow) * LIGHTMAP_TILE_SIZE + static_cast<size_t>(row);
        std::memcpy(bits + y * static_cast<size_t>(rect.pitch) + x * sizeof(Color),
                    tile.data() + row * LIGHTMAP_TILE_SIZE, LIGHTMAP_TILE_SIZE * sizeof(Color));
    }
    texture->UnlockRect(0);
}

Gfx::Texture* LightmapAtlas::GetPageTexture(int i) const {
    if (i < 0 || i >= GetPageCount()) {
        return nullptr;
    }
    return pageTextures[static_cast<size_t>(i)].get();
}

void LightmapAtlas::Clear() {
    pages.clear();
    pageTextures.clear();
}
