/*
 * Makes smooth, repeatable pseudo-random values over space. A point is placed in its unit cube,
 * the eight corners are hashed to values from -1 to 1, and these are blended by distance. Layers
 * of this, finer and weaker each time, add detail. No state is kept, so equal inputs give equal
 * results.
 */
#include "ModelMath.h"

#include <cstdint>

namespace modelgen {

namespace {

float Lattice(int x, int y, int z, int seed) {
    // Unsigned arithmetic wraps on overflow, so negative coordinates can be hashed too.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(z) * 2147483647u + static_cast<uint32_t>(seed) * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

float Fade(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

float Noise3(const Vec3& p, int seed) {
    // Rounds down, not towards zero: -0.25 lies in cell -1 at fraction 0.75.
    const int x0 = static_cast<int>(std::floor(p.x));
    const int y0 = static_cast<int>(std::floor(p.y));
    const int z0 = static_cast<int>(std::floor(p.z));
    const float fx = Fade(p.x - static_cast<float>(x0));
    const float fy = Fade(p.y - static_cast<float>(y0));
    const float fz = Fade(p.z - static_cast<float>(z0));
    float value = 0;
    for (int dz = 0; dz <= 1; ++dz) {
        for (int dy = 0; dy <= 1; ++dy) {
            for (int dx = 0; dx <= 1; ++dx) {
                const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
                value += w * Lattice(x0 + dx, y0 + dy, z0 + dz, seed);
            }
        }
    }
    return value;
}

float Fractal3(const Vec3& p, int octaves, int seed) {
    float sum = 0;
    float amplitude = 0.5f;
    float frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise3(p * frequency, seed + i * 17);
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    // The amplitudes add up to less than 1, so the result can pass 1 but stays within 1.6.
    return sum * 1.6f;
}

}  // namespace modelgen
