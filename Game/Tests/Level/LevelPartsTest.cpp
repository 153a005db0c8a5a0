// The lightmap atlas and the waypoint graph on their own.

#include "Graphics/LightmapAtlas.h"
#include "LevelTestSupport.h"
#include "Utility/Singleton.h"

namespace {

// One colour throughout, so a single texel read from the page tells which tile was copied there.
LightmapTile FilledTile(Color color) {
    LightmapTile tile;
    tile.fill(color);
    return tile;
}

class LightmapAtlasTest : public ::testing::Test {
protected:
    LightmapAtlas atlas;
};

TEST_F(LightmapAtlasTest, APageHolds1023TilesAndTheNextOpensANewPage) {
    // Neither value is a possible result, so the zeros below prove that AddTile wrote them.
    float u = -1.0f;
    float v = -1.0f;
    EXPECT_EQ(0, atlas.AddTile(u, v, FilledTile(1)));
    EXPECT_EQ(0.0f, u);
    EXPECT_EQ(0.0f, v);
    EXPECT_EQ(0, atlas.AddTile(u, v, FilledTile(2)));
    EXPECT_FLOAT_EQ(32.0f / 1024.0f, u);
    // Adds tiles 3 to 1022, so that the next call is the 1023rd. The page has 32 x 32 = 1024
    // places.
    for (int tile = 3; tile < 1023; ++tile) {
        atlas.AddTile(u, v, FilledTile(static_cast<Color>(tile)));
    }
    // The 1023rd tile: row 31, column 30.
    EXPECT_EQ(0, atlas.AddTile(u, v, FilledTile(1023)));
    EXPECT_FLOAT_EQ(30 * 32.0f / 1024.0f, u);
    EXPECT_FLOAT_EQ(31 * 32.0f / 1024.0f, v);
    EXPECT_EQ(1, atlas.GetPageCount());
    // The 1024th opens page 1 at row 0, column 0.
    EXPECT_EQ(1, atlas.AddTile(u, v, FilledTile(1024)));
    EXPECT_EQ(0.0f, u);
    EXPECT_EQ(0.0f, v);
    EXPECT_EQ(2, atlas.GetPageCount());

    // Earlier tiles stay where they were copied; the page's last tile position stays unused.
    const std::vector<Color>& first = *atlas.GetPage(0);
    EXPECT_EQ(1u, first[0]);
    // Column 32 in row 31 is the lower left texel of the second tile, which shows that its rows
    // were laid out 1024 texels apart.
    EXPECT_EQ(2u, first[32 + 31 * 1024]);
    EXPECT_EQ(1023u, first[(31 * 32) * 1024 + 30 * 32 + 31]);
    EXPECT_EQ(0u, first[(31 * 32) * 1024 + 31 * 32]);
    EXPECT_EQ(1024u, (*atlas.GetPage(1))[0]);
    EXPECT_EQ(nullptr, atlas.GetPage(2));
    EXPECT_EQ(nullptr, atlas.GetPage(-1));
}

TEST_F(LightmapAtlasTest, ACursorOffThePageOrLeftAfterAClearOpensANewPage) {
    float u = 0.0f;
    float v = 0.0f;
    atlas.AddTile(u, v, FilledTile(7));
    atlas.Clear();
    EXPECT_EQ(0, atlas.GetPageCount());
    // The cursor still says (0, 1), but there is no page to copy into.
    EXPECT_EQ(0, atlas.AddTile(u, v, FilledTile(8)));
    EXPECT_EQ(0.0f, u);
    atlas.SetCursorRow(40);
    // Row 40 lies below the last row, 31. The tile must go to a new page instead of being written
    // past the end of page 0.
    EXPECT_EQ(1, atlas.AddTile(u, v, FilledTile(9)));
    EXPECT_EQ(0.0f, v);
    atlas.SetCursorColumn(-3);
    EXPECT_EQ(2, atlas.AddTile(u, v, FilledTile(9)));
}

TEST_F(LightmapAtlasTest, TheCursorBelongsToItsAtlasAndANewOneStartsFull) {
    float u = 0.0f;
    float v = 0.0f;
    atlas.AddTile(u, v, FilledTile(1));
    atlas.AddTile(u, v, FilledTile(2));
    EXPECT_EQ(0, atlas.GetCursorRow());
    // The cursor names the next free place, not the last one filled.
    EXPECT_EQ(2, atlas.GetCursorColumn());
    const LightmapAtlas fresh;
    // Starting as full makes the first AddTile open a page, with no special case for an empty
    // atlas.
    EXPECT_EQ(LightmapAtlas::FULL, fresh.GetCursorRow());
    EXPECT_EQ(LightmapAtlas::FULL, fresh.GetCursorColumn());
}

}  // namespace
