// The lightmap conversion: each lit face's samples become a 32 x 32 tile of the lightmap atlas,
// and the face's lightmap coordinates move into that tile.

#include <algorithm>
#include <cmath>

#include "Graphics/LightmapAtlas.h"
#include "Graphics/Map.h"
#include "Utility/Singleton.h"

using namespace MapFormat;

namespace {

// One unit of a face's lightmap coordinates spans 29.952 of the tile's 32 texels, starting
// about one texel in from its corner.
constexpr float TILE_SPAN = 0.02925f;
constexpr float TILE_INSET = 0.001f;

uint32_t ConvertChannel(uint8_t channel, int8_t exponent) {
    const double value = std::ldexp(static_cast<double>(channel), exponent);
    return static_cast<uint32_t>(std::min(255.0, std::trunc(value)));
}

// The sample nearest a tile texel: the face's grid stretched or shrunk to the tile.
int SampleIndex(int texel, int samples) {
    const double position = (static_cast<double>(texel) + 0.5) / LIGHTMAP_TILE_SIZE * samples;
    return std::min(samples - 1, static_cast<int>(position));
}

}  // namespace

void Map::LoadLightmaps() {
    LightmapAtlas* atlas = Singleton<LightmapAtlas>::Get();
    for (FaceRecord& record : faces) {
        const BspFace& face = record.face;
        if (face.lightingOffset == -1) {
            continue;
        }
        const int width = face.lightmapSize[0] + 1;
        const int height = face.lightmapSize[1] + 1;
        LightmapTile tile;
        for (int ty = 0; ty < LIGHTMAP_TILE_SIZE; ++ty) {
            const int row = SampleIndex(ty, height);
            for (int tx = 0; tx < LIGHTMAP_TILE_SIZE; ++tx) {
                const int column = SampleIndex(tx, width);
                const size_t at = static_cast<size_t>(face.lightingOffset) +
                                  LIGHTING_SAMPLE_SIZE * (static_cast<size_t>(row) * static_cast<size_t>(width) +
                                                          static_cast<size_t>(column));
                const int8_t exponent = static_cast<int8_t>(lighting[at + 3]);
                tile[static_cast<size_t>(ty * LIGHTMAP_TILE_SIZE + tx)] =
                    ColorArgb(255, ConvertChannel(lighting[at], exponent), ConvertChannel(lighting[at + 1], exponent),
                              ConvertChannel(lighting[at + 2], exponent));
            }
        }
        float tileU = 0.0f;
        float tileV = 0.0f;
        record.atlasPage = atlas->AddTile(tileU, tileV, tile);
        for (float& u : record.lightmapU) {
            u = tileU + TILE_INSET + u * TILE_SPAN;
        }
        for (float& v : record.lightmapV) {
            v = tileV + TILE_INSET + v * TILE_SPAN;
        }
    }
}
