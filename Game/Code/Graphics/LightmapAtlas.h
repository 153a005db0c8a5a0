#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Math/Math.h"

namespace Gfx {
class Texture;
}

// One face's lightmap: 32 x 32 texels of X8R8G8B8 (alpha, red, green, blue from the top byte
// down), row by row.
constexpr int LIGHTMAP_TILE_SIZE = 32;
using LightmapTile = std::array<Color, LIGHTMAP_TILE_SIZE * LIGHTMAP_TILE_SIZE>;

// The level's lightmaps packed into 1024 x 1024 pages of 32 x 32 tiles, so faces draw in batches
// by texture and page. Every page is pixel data; with a graphics device it is also a texture
// (X8R8G8B8, one level, managed, so it lives through device resets) that each tile is copied
// into as it is placed. The tile cursor belongs to the atlas: a new atlas starts full.
class LightmapAtlas {
public:
    LightmapAtlas();
    ~LightmapAtlas();

    static constexpr int PAGE_SIZE = 1024;
    static constexpr int TILES_PER_SIDE = PAGE_SIZE / LIGHTMAP_TILE_SIZE;
    // The cursor position that means the current page is full, or that there is none.
    static constexpr int FULL = TILES_PER_SIDE - 1;

    // Copies the tile to the cursor (opening a new page first when the cursor is full), puts the
    // tile's corner in page coordinates into u and v, advances the cursor and returns the page.
    int AddTile(float& u, float& v, const LightmapTile& tile);
    int GetPageCount() const { return static_cast<int>(pages.size()); }
    // Page i's texels, PAGE_SIZE rows of PAGE_SIZE; null for an index outside the pages.
    const std::vector<Color>* GetPage(int i) const;
    // Page i's texture; null outside the pages or when there was no device to make it.
    Gfx::Texture* GetPageTexture(int i) const;
    // Releases every page and its texture.
    void Clear();

    // The tile cursor, in tiles; Clear leaves it where it is.
    void SetCursorRow(int row) { cursorRow = row; }
    void SetCursorColumn(int column) { cursorColumn = column; }
    int GetCursorRow() const { return cursorRow; }
    int GetCursorColumn() const { return cursorColumn; }

private:
    void CopyTileToTexture(const LightmapTile& tile);

    std::vector<std::vector<Color>> pages;
    std::vector<std::unique_ptr<Gfx::Texture>> pageTextures;  // one per page, null without a device
    int cursorRow = FULL;
    int cursorColumn = FULL;
};
