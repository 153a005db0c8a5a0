#include "Graphics/LightmapAtlas.h"

#include <algorithm>

namespace {

bool IsTilePosition(int value) {
    return value >= 0 && value < LightmapAtlas::TILES_PER_SIDE;
}

}  // namespace

int LightmapAtlas::AddTile(float& u, float& v, const LightmapTile& tile) {
    // The full position is tested before placing, so a page's last tile position stays unused.
    // A cursor set outside the page, or one left inside after the pages were released, counts
    // as full too: the copy below never leaves a page.
    const bool full = cursorRow == FULL && cursorColumn == FULL;
    if (full || pages.empty() || !IsTilePosition(cursorRow) || !IsTilePosition(cursorColumn)) {
        pages.emplace_back(static_cast<size_t>(PAGE_SIZE) * PAGE_SIZE, 0u);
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

void LightmapAtlas::Clear() {
    pages.clear();
}
