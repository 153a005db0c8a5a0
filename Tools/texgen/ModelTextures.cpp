// The model pictures: every part of a model takes a cell of its picture, and each cell is
// painted here from a few rules of its material (cloth, leather, steel, hide, bone, stone,
// water...) as colour, height and shine. The normal map is the height's slope (x along the
// picture's columns, y along its rows, downwards; the height in alpha), the specular map the
// shine.

#include "ModelTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Canvas.h"
#include "ModelSkins.h"

namespace texgen {

namespace {

using modelskins::Paint;

// A full turn in radians. The rune in STONE_BLOCK takes sixths of it for its strokes, and GLAZE
// uses whole multiples so that its wave meets itself at both sides of the cell.
constexpr float TAU = 6.2831853f;

// What a point of a cell is: its colour, how high it stands (0 to 1) and how much it shines.
struct Surface {
    Rgba color;
    // The middle level, so that a material can both raise and cut from it. Painters add and
    // subtract without clamping; DrawSkin clamps only the copy it stores in alpha.
    float height = 0.5f;
    float shine = 0.1f;
};

// Returns 0 to 1, both ends included, in 65536 steps. The casts to unsigned make negative
// coordinates and overflowing products wrap in a defined way. Only the low 16 bits are kept, so
// the last shift folds the high bits into them first. No period is applied, so noise built on this
// does not repeat from one side of a cell to the other.
float Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(seed) * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the hashes of the four lattice corners around the point, one lattice cell per unit of x
// and y. The cubic weights sx and sy are flat at 0 and 1, which keeps creases along the lattice
// lines out of the slopes taken from heights.
float ValueNoise(float x, float y, int seed) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(ix, iy, seed);
    const float b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed);
    const float d = Hash(ix + 1, iy + 1, seed);
    // Bilinear blend multiplied out: with sx = sy = 1 the terms cancel down to d, with both 0 only
    // a is left.
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Octaves of value noise, 0 to 1.
float Fbm(float x, float y, int seed, int octaves = 4) {
    // The weights are 0.5, 0.25, 0.125 and so on. Dividing by their total (0.9375 for four
    // octaves) keeps the result within 0 to 1. At least one octave is needed, since none would
    // divide 0 by 0.
    float sum = 0;
    float amplitude = 0.5f;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + i * 31);
        total += amplitude;
        // A factor slightly off 2 keeps the lattice lines of successive octaves from falling on
        // each other, which would show as a grid.
        x *= 2.07f;
        y *= 2.07f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Scales the colour and leaves alpha alone. A factor above 1 brightens, and the result is not
// clamped here.
Rgba Shade(const Rgba& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// 1 between from and to, 0 outside, each edge fading over soft to both sides of its limit. Band(u,
// 0.48, 0.52, 0.006) rises from 0.474 to 0.486 and falls from 0.514 to 0.526. The value exactly at
// a limit is one half, so a band starting at 0 is already half strong at the border. Callers that
// pass a repeated coordinate give soft in units of that repeat.
float Band(float v, float from, float to, float soft = 0.01f) {
    return SmoothStep(from - soft, from + soft, v) * (1.0f - SmoothStep(to - soft, to + soft, v));
}

// An ellipse of radii rx, ry around (cx, cy): 1 inside, 0 outside, soft at the edge.
float Spot(float u, float v, float cx, float cy, float rx, float ry) {
    // Dividing by the radii turns the ellipse into a unit circle. The fade lies inside it, from
    // 0.85 to 1, so nothing is painted beyond rx and ry; neither may be 0.
    const float d = std::hypot((u - cx) / rx, (v - cy) / ry);
    return 1.0f - SmoothStep(0.85f, 1.0f, d);
}

// Cloth: a fine weave over a base colour.
Surface Cloth(const Rgba& base, float u, float v, int seed) {
    // Stays within 0.25 to 0.75, with about 35 waves each way across the cell (220 / TAU).
    const float weave = 0.5f + 0.25f * std::sin(u * 220.0f) * std::sin(v * 220.0f);
    const float wear = Fbm(u * 8, v * 8, seed);
    return {Shade(base, 0.8f + 0.25f * wear + 0.08f * weave), 0.45f + 0.1f * weave, 0.05f};
}

Surface Leather(const Rgba& base, float u, float v, int seed) {
    const float grain = Fbm(u * 24, v * 24, seed);
    // Thirty dashes along v, each filling the first 40% of its step, kept to a narrow strip near u
    // = 0.235. The same mask colours the thread and presses it into the leather.
    const float stitch = (std::fmod(v * 30.0f, 1.0f) < 0.4f ? 1.0f : 0.0f) * Band(u, 0.22f, 0.25f, 0.004f);
    Rgba c = Shade(base, 0.75f + 0.4f * grain);
    c = Mix(c, Rgba{0.75f, 0.68f, 0.5f, 1}, stitch);
    return {c, 0.5f + 0.2f * grain - 0.2f * stitch, 0.2f};
}

Surface Metal(const Rgba& base, float u, float v, int seed) {
    // The noise runs thirty times faster along v than along u, so it stretches into streaks along
    // u. These go into the colour only, while the broader dents go into the height only.
    const float brushed = Fbm(u * 2, v * 60, seed, 3);
    const float dents = Fbm(u * 10, v * 10, seed + 5);
    return {Shade(base, 0.8f + 0.3f * brushed), 0.5f + 0.1f * dents, 0.7f};
}

Surface Rock(const Rgba& base, float u, float v, int seed) {
    const float n = Fbm(u * 6, v * 6, seed, 5);
    // Follows the contour where the noise passes 0.5: full on the line and gone once the noise is
    // 0.03 away, which gives thin, wandering cracks.
    const float crack = 1.0f - SmoothStep(0.0f, 0.03f, std::fabs(Fbm(u * 4, v * 4, seed + 9) - 0.5f));
    Rgba c = Shade(base, 0.65f + 0.6f * n);
    c = Mix(c, Shade(base, 0.3f), crack * 0.8f);
    // May fall below 0: n = 0.2 on a full crack gives -0.15. The normal map takes its slope from
    // that value, while its alpha stores 0.
    return {c, n - 0.35f * crack, 0.08f};
}

Surface Skin(const Rgba& base, float u, float v, int seed) {
    const float n = Fbm(u * 12, v * 12, seed);
    return {Shade(base, 0.9f + 0.15f * n), 0.5f + 0.05f * n, 0.15f};
}

// Samples one material at u, v, each 0 to 1 across the cell with v running downwards. Most cases
// start from a base material and lay masks over it, later ones covering earlier ones, so the order
// of the Mix calls matters. The function shares its name with the enum: Paint(...) calls it, while
// Paint:: still finds the enum, because a name before :: is looked up among types and namespaces
// only.
Surface Paint(Paint paint, float u, float v) {
    switch (paint) {
        case Paint::SKIN_FACE: {
            Surface s = Skin({0.86f, 0.67f, 0.54f, 1}, u, v, 3);
            // Eyes, brows, nose and mouth at the front (the middle of u).
            for (const float side : {-1.0f, 1.0f}) {
                // The eyes sit at u = 0.435 and 0.565. The iris lies within the white and must be
                // mixed after it, or the white would cover it.
                const float ex = 0.5f + side * 0.065f;
                const float white = Spot(u, v, ex, 0.47f, 0.035f, 0.022f);
                const float iris = Spot(u, v, ex, 0.47f, 0.014f, 0.017f);
                s.color = Mix(s.color, Rgba{0.95f, 0.95f, 0.92f, 1}, white);
                s.color = Mix(s.color, Rgba{0.2f, 0.35f, 0.55f, 1}, iris);
                const float brow = Spot(u, v, ex, 0.425f, 0.045f, 0.008f);
                s.color = Mix(s.color, Rgba{0.25f, 0.16f, 0.1f, 1}, brow);
                s.height -= 0.2f * white;
            }
            const float nose = Spot(u, v, 0.5f, 0.53f, 0.018f, 0.04f);
            s.color = Shade(s.color, 1.0f - 0.12f * nose);
            s.height += 0.3f * nose;
            const float mouth = Spot(u, v, 0.5f, 0.6f, 0.04f, 0.008f);
            s.color = Mix(s.color, Rgba{0.55f, 0.25f, 0.22f, 1}, mouth);
            s.height -= 0.15f * mouth;
            return s;
        }
        case Paint::SKIN:
            return Skin({0.86f, 0.67f, 0.54f, 1}, u, v, 4);
        case Paint::HELMET: {
            Surface s = Metal({0.62f, 0.64f, 0.68f, 1}, u, v, 7);
            const float crest = Band(u, 0.48f, 0.52f, 0.006f);
            s.color = Mix(s.color, Rgba{0.45f, 0.47f, 0.52f, 1}, crest);
            s.height += 0.35f * crest;
            const float rim = Band(v, 0.8f, 0.9f);
            s.color = Mix(s.color, Rgba{0.5f, 0.42f, 0.25f, 1}, rim);
            // Sixteen rivets along the rim, the first centred at u = 0.5 / 16. The u radius is a
            // share of that sixteenth and the v radius a share of the whole cell. They change only
            // the height, so they show through the normal map and not in the colour.
            const float rivet = Spot(std::fmod(u * 16.0f, 1.0f), v, 0.5f, 0.85f, 0.2f, 0.02f) * rim;
            s.height += 0.3f * rivet;
            return s;
        }
        case Paint::TUNIC: {
            Surface s = Cloth({0.16f, 0.3f, 0.66f, 1}, u, v, 11);
            const float belt = Band(v, 0.82f, 0.92f);
            s.color = Mix(s.color, Rgba{0.36f, 0.22f, 0.1f, 1}, belt);
            s.height += 0.2f * belt;
            // A larger ellipse with a smaller one taken out leaves an oval frame, centred on the
            // middle of the belt (0.82 to 0.92).
            const float buckle =
                Spot(u, v, 0.5f, 0.87f, 0.03f, 0.04f) * (1.0f - Spot(u, v, 0.5f, 0.87f, 0.018f, 0.025f));
            s.color = Mix(s.color, Rgba{0.85f, 0.7f, 0.25f, 1}, buckle);
            // Taking the larger value keeps the cloth's 0.05 away from the buckle and rises to 0.8
            // on its metal.
            s.shine = std::max(s.shine, 0.8f * buckle);
            // The emblem: a gold wave across the chest.
            const float wave = 0.38f + 0.03f * std::sin((u - 0.5f) * 80.0f);
            // The strip is 0.16 wide, and 80 radians per unit of u make about two full waves in
            // it. The distance from v to the curve sets the line's thickness.
            const float emblem =
                Band(u, 0.42f, 0.58f, 0.004f) * (1.0f - SmoothStep(0.004f, 0.009f, std::fabs(v - wave)));
            s.color = Mix(s.color, Rgba{0.95f, 0.78f, 0.3f, 1}, emblem);
            s.height += 0.15f * emblem;
            // A darker collar and side seams.
            s.color = Shade(s.color, 1.0f - 0.3f * (1.0f - SmoothStep(0.0f, 0.1f, v)));
            return s;
        }
        case Paint::SLEEVE: {
            Surface s = Cloth({0.16f, 0.3f, 0.66f, 1}, u, v, 13);
            // A single step, not a Band, because the cuff runs on to the end of the cell at v = 1.
            // The boot's sole is made the same way.
            const float cuff = SmoothStep(0.82f, 0.86f, v);
            s.color = Mix(s.color, Rgba{0.1f, 0.18f, 0.42f, 1}, cuff);
            s.height += 0.15f * cuff;
            return s;
        }
        case Paint::GLOVE:
            return Leather({0.26f, 0.16f, 0.1f, 1}, u, v, 17);
        case Paint::TROUSERS: {
            Surface s = Cloth({0.34f, 0.3f, 0.25f, 1}, u, v, 19);
            // One seam down the middle and one at the u = 0 side. They lie too far apart to
            // overlap, so their sum stays within 0 to 1.
            const float seam = Band(u, 0.49f, 0.51f, 0.003f) + Band(u, 0.0f, 0.015f, 0.003f);
            s.color = Shade(s.color, 1.0f - 0.3f * seam);
            s.height -= 0.2f * seam;
            return s;
        }
        case Paint::BOOT: {
            Surface s = Leather({0.2f, 0.13f, 0.08f, 1}, u, v, 23);
            const float sole = SmoothStep(0.8f, 0.84f, v);
            s.color = Mix(s.color, Rgba{0.07f, 0.06f, 0.05f, 1}, sole);
            return s;
        }
        case Paint::PACK: {
            Surface s = Metal({0.4f, 0.45f, 0.52f, 1}, u, v, 29);
            const float window = Band(u, 0.3f, 0.7f) * Band(v, 0.25f, 0.75f);
            // Runs from 0.2 to 1. It scales red and green while blue stays at 1, so the dim
            // stripes of the window turn deep blue instead of black.
            const float glow = 0.6f + 0.4f * std::sin(v * 40.0f);
            s.color = Mix(s.color, Rgba{0.3f * glow, 0.9f * glow, 1.0f, 1}, window);
            s.height -= 0.25f * window;
            s.shine = 0.9f;
            // The outer rectangle less the window leaves the frame. The outer bands have reached 1
            // before the window begins to rise, so the difference does not go negative.
            const float rim = Band(u, 0.25f, 0.75f) * Band(v, 0.2f, 0.8f) - window;
            s.color = Shade(s.color, 1.0f - 0.3f * rim);
            return s;
        }
        case Paint::SHOULDER_PLATE: {
            Surface s = Metal({0.58f, 0.6f, 0.64f, 1}, u, v, 31);
            const float ring = Band(v, 0.55f, 0.62f);
            const float rivet = Spot(std::fmod(u * 12.0f, 1.0f), v, 0.5f, 0.585f, 0.25f, 0.02f);
            s.color = Mix(s.color, Rgba{0.75f, 0.62f, 0.3f, 1}, ring * 0.6f);
            s.height += 0.2f * ring + 0.3f * rivet;
            return s;
        }
        case Paint::BANSHEE_SKIN: {
            Surface s = Skin({0.72f, 0.76f, 0.83f, 1}, u, v, 37);
            // The same contour trick as the crack in Rock, but added to the height, so the veins
            // stand out.
            const float vein = 1.0f - SmoothStep(0.0f, 0.02f, std::fabs(Fbm(u * 5, v * 5, 41) - 0.5f));
            s.color = Mix(s.color, Rgba{0.38f, 0.42f, 0.6f, 1}, vein * 0.7f);
            s.height += 0.15f * vein;
            // Ribs: pale ridges across the body.
            const float ribs = std::pow(0.5f + 0.5f * std::sin(v * 70.0f), 6.0f);
            // The sixth power narrows each wave to a slim ridge: halfway up, 0.5 becomes about
            // 0.016. About eleven ribs fit along v.
            s.color = Shade(s.color, 0.9f + 0.15f * ribs);
            s.height += 0.2f * ribs;
            return s;
        }
        case Paint::BANSHEE_FACE: {
            Surface s = Skin({0.74f, 0.78f, 0.85f, 1}, u, v, 43);
            for (const float side : {-1.0f, 1.0f}) {
                const float ex = 0.5f + side * 0.085f;
                const float socket = Spot(u, v, ex, 0.45f, 0.055f, 0.05f);
                const float pupil = Spot(u, v, ex, 0.455f, 0.012f, 0.012f);
                s.color = Mix(s.color, Rgba{0.04f, 0.03f, 0.06f, 1}, socket);
                s.color = Mix(s.color, Rgba{0.9f, 1.0f, 1.0f, 1}, pupil);
                s.height -= 0.4f * socket;
            }
            const float mouth = Spot(u, v, 0.5f, 0.62f, 0.06f, 0.035f);
            s.color = Mix(s.color, Rgba{0.12f, 0.02f, 0.04f, 1}, mouth);
            s.height -= 0.4f * mouth;
            const float cheek = Spot(u, v, 0.5f, 0.54f, 0.16f, 0.05f);
            s.color = Shade(s.color, 1.0f - 0.15f * cheek);
            return s;
        }
        case Paint::BANSHEE_HAIR: {
            // About fourteen strands side by side, running along v. The slow noise shifts their
            // phase by up to 6 radians, almost a whole wave, so they wander instead of standing
            // straight.
            const float strand = 0.5f + 0.5f * std::sin(u * 90.0f + 6.0f * Fbm(u * 4, v * 2, 47));
            const Rgba c = Mix(Rgba{0.6f, 0.62f, 0.68f, 1}, Rgba{0.95f, 0.95f, 0.97f, 1}, strand);
            return {Shade(c, 1.0f - 0.3f * v), 0.4f + 0.3f * strand, 0.35f};
        }
        case Paint::CLAW: {
            const Rgba c = Mix(Rgba{0.92f, 0.88f, 0.75f, 1}, Rgba{0.25f, 0.18f, 0.12f, 1}, v);
            return {Shade(c, 0.9f + 0.1f * Fbm(u * 20, v * 5, 53)), 0.5f, 0.5f};
        }
        case Paint::BOSS_HIDE: {
            // Scales: the nearest of a few jittered points, darker in the cracks between them.
            const float su = u * 12.0f;
            const float sv = v * 12.0f;
            // Larger than any distance the loop can find: a point in the surrounding 3 by 3 cells
            // is less than 3 units away, so both values are replaced.
            float nearest = 9.0f;
            float second = 9.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int cx = static_cast<int>(std::floor(su)) + dx;
                    const int cy = static_cast<int>(std::floor(sv)) + dy;
                    // Separate seeds for the two axes; with one seed every point would lie on its
                    // cell's diagonal.
                    const float px = static_cast<float>(cx) + Hash(cx, cy, 59);
                    const float py = static_cast<float>(cy) + Hash(cx, cy, 61);
                    const float d = std::hypot(su - px, sv - py);
                    if (d < nearest) {
                        // The old nearest has to move to second before it is overwritten, or the
                        // gap between the two would be lost.
                        second = nearest;
                        nearest = d;
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
            // On the border between two scales both distances are equal, so a small difference
            // marks a crack. Distances 0.40 and 0.43 differ by 0.03, which gives a crack of about
            // 0.84; from 0.12 on there is none.
            const float crack = 1.0f - SmoothStep(0.0f, 0.12f, second - nearest);
            const Rgba base = Shade({0.5f, 0.12f, 0.08f, 1}, 0.75f + 0.4f * Fbm(u * 6, v * 6, 67));
            // The last term lowers a scale away from its point, which domes it: 0.6 at the point
            // when no crack is near.
            return {Mix(base, Rgba{0.12f, 0.03f, 0.02f, 1}, crack), 0.6f - 0.5f * crack - 0.2f * nearest, 0.25f};
        }
        case Paint::BOSS_FACE: {
            // Starts from the finished hide at the same u, v, so the scales run on under the
            // features. BOSS_HIDE returns without calling back, so this goes one level deep.
            Surface s = Paint(Paint::BOSS_HIDE, u, v);
            for (const float side : {-1.0f, 1.0f}) {
                const float ex = 0.5f + side * 0.11f;
                const float eye = Spot(u, v, ex, 0.42f, 0.05f, 0.025f);
                const float core = Spot(u, v, ex, 0.42f, 0.02f, 0.012f);
                s.color = Mix(s.color, Rgba{1.0f, 0.55f, 0.1f, 1}, eye);
                s.color = Mix(s.color, Rgba{1.0f, 0.95f, 0.6f, 1}, core);
                s.height -= 0.2f * eye;
            }
            const float mouth = Spot(u, v, 0.5f, 0.6f, 0.12f, 0.03f);
            // Teeth fill every other eightieth of u within the mouth and fade out between v =
            // 0.585 and 0.61, so they hang from its upper edge.
            const float fangs =
                mouth * (std::fmod(u * 40.0f, 1.0f) < 0.5f ? 1.0f : 0.0f) * (1.0f - SmoothStep(0.585f, 0.61f, v));
            s.color = Mix(s.color, Rgba{0.08f, 0.02f, 0.02f, 1}, mouth);
            s.color = Mix(s.color, Rgba{0.92f, 0.9f, 0.8f, 1}, fangs);
            // On a fang the two terms leave -0.1, so the teeth stand above the mouth's floor but
            // stay below the hide around it.
            s.height += 0.2f * fangs - 0.3f * mouth;
            return s;
        }
        case Paint::HORN: {
            const float rings = 0.5f + 0.5f * std::sin(v * 90.0f);
            const Rgba c = Mix(Rgba{0.82f, 0.76f, 0.62f, 1}, Rgba{0.55f, 0.48f, 0.36f, 1}, rings * 0.6f + 0.3f * v);
            return {c, 0.4f + 0.4f * rings, 0.35f};
        }
        case Paint::IRON: {
            Surface s = Metal({0.32f, 0.32f, 0.34f, 1}, u, v, 71);
            const float rust = SmoothStep(0.55f, 0.75f, Fbm(u * 5, v * 5, 73));
            s.color = Mix(s.color, Rgba{0.48f, 0.26f, 0.12f, 1}, rust);
            // Full rust leaves a fifth of the metal's shine, 0.7 down to 0.14.
            s.shine *= 1.0f - 0.8f * rust;
            s.height -= 0.1f * rust;
            return s;
        }
        case Paint::WEAPON_METAL: {
            Surface s = Metal({0.26f, 0.33f, 0.46f, 1}, u, v, 79);
            // Eight rings along v, each a tenth of its step wide and cut into the metal.
            const float ring = Band(std::fmod(v * 8.0f, 1.0f), 0.45f, 0.55f, 0.02f);
            s.color = Mix(s.color, Rgba{0.4f, 0.85f, 1.0f, 1}, ring * 0.8f);
            s.height -= 0.2f * ring;
            s.shine = 0.85f;
            return s;
        }
        case Paint::CRYSTAL: {
            // The absolute values fold both waves at 0, leaving sharp creases in two crossing
            // directions that read as facet edges.
            const float facet = std::fabs(std::sin(u * 18.0f + v * 7.0f)) * std::fabs(std::cos(v * 11.0f - u * 5.0f));
            const Rgba c = Mix(Rgba{0.3f, 0.85f, 1.0f, 1}, Rgba{0.9f, 1.0f, 1.0f, 1}, facet);
            return {c, 0.3f + 0.5f * facet, 1.0f};
        }
        case Paint::WOOD: {
            // The noise moves the grain by up to 0.05 in u, which is 3 radians or nearly half a
            // wave, enough to bend the lines without breaking them up.
            const float grain = 0.5f + 0.5f * std::sin((u + 0.05f * Fbm(u * 3, v * 20, 83)) * 60.0f);
            const Rgba c = Mix(Rgba{0.38f, 0.24f, 0.13f, 1}, Rgba{0.24f, 0.14f, 0.07f, 1}, grain);
            return {c, 0.4f + 0.2f * grain, 0.1f};
        }
        case Paint::FLAME: {
            const float flicker = Fbm(u * 10, v * 4, 89);
            // Heat grows with v, and the noise moves it by up to 0.15 either way. The clamp keeps
            // the blend weights below within 0 to 1: v = 1 with the strongest flicker would give
            // 1.25.
            const float heat = std::clamp(v * 1.1f + 0.3f * (flicker - 0.5f), 0.0f, 1.0f);
            // Two ramps, dark red to orange and orange to pale yellow. Both give the same orange
            // at heat 0.5, so no edge shows; heat 0.55 is a tenth of the way up the second.
            const Rgba c = heat > 0.5f
                               ? Mix(Rgba{1.0f, 0.6f, 0.1f, 1}, Rgba{1.0f, 0.97f, 0.7f, 1}, (heat - 0.5f) * 2.0f)
                               : Mix(Rgba{0.75f, 0.1f, 0.02f, 1}, Rgba{1.0f, 0.6f, 0.1f, 1}, heat * 2.0f);
            return {c, 0.5f, 0.0f};
        }
        case Paint::STONE_BLOCK: {
            Surface s = Rock({0.66f, 0.62f, 0.55f, 1}, u, v, 97);
            // Measured from the nearest of the four sides, so the block darkens and drops all
            // around its edge.
            const float bevel = 1.0f - SmoothStep(0.0f, 0.06f, std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
            s.color = Shade(s.color, 1.0f - 0.35f * bevel);
            s.height -= 0.4f * bevel;
            // The rune: a ring crossed by three strokes, cut into the face.
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            const float ring = 1.0f - SmoothStep(0.012f, 0.022f, std::fabs(d - 0.25f));
            float strokes = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // Each stroke is a whole line through the centre, so steps of a sixth of a turn
                // spread three of them evenly: 0.3, 1.35 and 2.39 radians. The distance across is
                // the point's offset from that line. The strokes end at d = 0.32, a little outside
                // the ring at 0.25.
                const float a = static_cast<float>(k) * TAU / 6.0f + 0.3f;
                const float across = std::fabs((u - 0.5f) * std::sin(a) - (v - 0.5f) * std::cos(a));
                // The maximum, not a sum, keeps the crossing at the centre no deeper than the rest
                // of the rune.
                strokes = std::max(strokes, (1.0f - SmoothStep(0.01f, 0.02f, across)) * (d < 0.32f ? 1.0f : 0.0f));
            }
            const float rune = std::max(ring, strokes);
            s.color = Mix(s.color, Rgba{0.3f, 0.55f, 0.7f, 1}, rune);
            s.height -= 0.35f * rune;
            return s;
        }
        case Paint::GRATE: {
            const float bars = std::max(Band(std::fmod(u * 6.0f, 1.0f), 0.4f, 0.6f, 0.03f),
                                        Band(std::fmod(v * 6.0f, 1.0f), 0.4f, 0.6f, 0.03f));
            Surface s = Metal({0.36f, 0.36f, 0.38f, 1}, u, v, 101);
            s.color = Mix(Rgba{0.05f, 0.04f, 0.04f, 1}, s.color, bars);
            // Replaces the metal's own height, dents included: 0.1 in the openings, 0.9 on the
            // bars.
            s.height = 0.1f + 0.8f * bars;
            return s;
        }
        case Paint::ENERGY: {
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            // The factor on the angle has to be a whole number: atan2 jumps by a full turn at the
            // left side, and five whole turns leave the sine unchanged, so the spiral closes. The
            // distance term bends its five arms.
            const float swirl = 0.5f + 0.5f * std::sin(std::atan2(v - 0.5f, u - 0.5f) * 5.0f + d * 30.0f);
            const Rgba c = Mix(Rgba{0.75f, 0.85f, 1.0f, 1}, Rgba{1, 1, 1, 1}, swirl * 0.6f + 0.4f * (1.0f - d * 2.0f));
            return {c, 0.5f, 0.9f};
        }
        case Paint::ROCK:
            return Rock({0.45f, 0.4f, 0.34f, 1}, u, v, 103);
        case Paint::WET_ROCK: {
            Surface s = Rock({0.33f, 0.31f, 0.3f, 1}, u, v, 107);
            // The phase noise changes slowly along v, so the streaks run down the rock; the fourth
            // power thins them.
            const float streak = std::pow(0.5f + 0.5f * std::sin(u * 40.0f + 3.0f * Fbm(u * 3, v * 2, 109)), 4.0f);
            s.color = Mix(s.color, Rgba{0.75f, 0.72f, 0.64f, 1}, streak * 0.5f);
            s.shine = 0.45f;
            return s;
        }
        case Paint::MARBLE: {
            // The power 0.3 lifts all but the smallest values: 0.1 becomes about 0.5. Pale stone
            // therefore fills most of the surface, and grey stays in thin lines where the sine
            // crosses 0.
            const float vein = std::pow(std::fabs(std::sin((u + v) * 12.0f + 6.0f * Fbm(u * 3, v * 3, 113))), 0.3f);
            const Rgba c = Mix(Rgba{0.55f, 0.56f, 0.6f, 1}, Rgba{0.93f, 0.92f, 0.9f, 1}, vein);
            return {c, 0.5f, 0.55f};
        }
        case Paint::WATER: {
            const float d = std::hypot(u - 0.5f, v - 0.5f);
            const float ripple = 0.5f + 0.5f * std::sin(d * 90.0f);
            const Rgba c = Mix(Rgba{0.15f, 0.38f, 0.7f, 1}, Rgba{0.55f, 0.8f, 0.95f, 1}, ripple * 0.5f);
            return {c, 0.4f + 0.2f * ripple, 1.0f};
        }
        case Paint::CLAY: {
            Surface s = Skin({0.72f, 0.38f, 0.2f, 1}, u, v, 127);
            const float bands = std::max(Band(v, 0.3f, 0.33f), Band(v, 0.62f, 0.645f));
            const bool uHalf = std::fmod(u * 24.0f, 1.0f) < 0.5f;
            const bool vHalf = std::fmod(v * 18.0f, 1.0f) < 0.5f;
            // A square is dark where both coordinates are in the same half of their step, which
            // makes a checkerboard inside the band.
            const float meander = Band(v, 0.36f, 0.58f) * (uHalf == vHalf ? 1.0f : 0.0f);
            s.color = Mix(s.color, Rgba{0.1f, 0.07f, 0.06f, 1}, std::max(bands, meander * 0.85f));
            return s;
        }
        case Paint::GLAZE: {
            // Five stripes, each waving six whole times across u so that both sides match. Close
            // to v = 0 the sum can dip just below 0; fmod then returns a small negative number,
            // which is outside the band and leaves the ground colour.
            const float wave = Band(std::fmod(v * 5.0f + 0.08f * std::sin(u * TAU * 6.0f), 1.0f), 0.4f, 0.55f, 0.02f);
            const Rgba c = Mix(Rgba{0.16f, 0.45f, 0.33f, 1}, Rgba{0.75f, 0.9f, 0.75f, 1}, wave);
            return {Shade(c, 0.9f + 0.1f * Fbm(u * 8, v * 8, 131)), 0.5f, 0.85f};
        }
        case Paint::RUBBLE: {
            Surface s = Rock({0.6f, 0.56f, 0.5f, 1}, u, v, 137);
            const float row = std::floor(v * 5.0f);
            // Odd rows move by half a brick. At v = 0.3 the row is 1, so u = 0.2 gives 0.6 + 0.5 =
            // 1.1 and lands at 0.1 of the next brick.
            const float brickU = std::fmod(u * 3.0f + (static_cast<int>(row) % 2 == 0 ? 0.0f : 0.5f), 1.0f);
            // Joints are drawn only at the start of each brick and row; the next one's start
            // closes the far side. The two widths come out nearly equal in the cell, 0.06 / 5 and
            // 0.04 / 3.
            const float mortar =
                std::max(Band(std::fmod(v * 5.0f, 1.0f), 0.0f, 0.06f, 0.01f), Band(brickU, 0.0f, 0.04f, 0.01f));
            s.color = Mix(s.color, Rgba{0.35f, 0.33f, 0.3f, 1}, mortar);
            s.height -= 0.3f * mortar;
            return s;
        }
        case Paint::SPIKE_METAL: {
            Surface s = Metal({0.28f, 0.28f, 0.31f, 1}, u, v, 139);
            const float seam = std::max(Band(std::fmod(u * 4.0f, 1.0f), 0.0f, 0.03f, 0.006f),
                                        Band(std::fmod(v * 4.0f, 1.0f), 0.0f, 0.03f, 0.006f));
            // One bolt in the corner of each of the sixteen plates, just clear of the seams.
            const float bolt = Spot(std::fmod(u * 4.0f, 1.0f), std::fmod(v * 4.0f, 1.0f), 0.1f, 0.1f, 0.04f, 0.04f);
            s.color = Shade(s.color, 1.0f - 0.5f * seam + 0.3f * bolt);
            s.height += 0.3f * bolt - 0.3f * seam;
            return s;
        }
        case Paint::STEEL_SPIKE: {
            Surface s = Metal({0.78f, 0.8f, 0.84f, 1}, u, v, 149);
            s.shine = 1.0f;
            return s;
        }
        case Paint::MEDKIT: {
            Surface s = Cloth({0.92f, 0.92f, 0.9f, 1}, u, v, 151);
            const float cross = std::max(Band(u, 0.4f, 0.6f, 0.005f) * Band(v, 0.2f, 0.8f, 0.005f),
                                         Band(v, 0.4f, 0.6f, 0.005f) * Band(u, 0.2f, 0.8f, 0.005f));
            s.color = Mix(s.color, Rgba{0.85f, 0.08f, 0.08f, 1}, cross);
            // Full within 0.03 of a side and gone at 0.05, well short of the cross, which reaches
            // only from 0.2 to 0.8.
            const float edge = 1.0f - SmoothStep(0.03f, 0.05f, std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
            s.color = Mix(s.color, Rgba{0.55f, 0.55f, 0.55f, 1}, edge);
            s.height += 0.2f * cross - 0.2f * edge;
            s.shine = 0.3f;
            return s;
        }
    }
    // Reached only by a value without a case above; it gets the default height and shine.
    return {};
}

struct Pictures {
    Canvas color;
    Canvas normals;
    Canvas shine;
};

// Samples every pixel's material first and fills the pictures afterwards, because a slope needs
// the heights of neighbouring pixels. The size must be a multiple of GRID and not 0: a smaller one
// would make cell 0 and divide by it, and a remainder would push the last columns into the next
// row's indices.
Pictures DrawSkin(const modelskins::Skin& skin) {
    const int n = skin.size;
    const int cell = n / modelskins::GRID;
    std::vector<Surface> surfaces(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int index = (y / cell) * modelskins::GRID + x / cell;
            // The half puts the sample at the pixel's centre, so u and v never reach 0 or 1. In a
            // cell of 128 pixels, column 130 is the third of cell column 1 and gets u = 2.5 / 128.
            const float u = (static_cast<float>(x % cell) + 0.5f) / static_cast<float>(cell);
            const float v = (static_cast<float>(y % cell) + 0.5f) / static_cast<float>(cell);
            // Cells that no entry claims stay plain grey, flat and without shine.
            Surface surface{{0.5f, 0.5f, 0.5f, 1}, 0.5f, 0.0f};
            // The search does not stop at a match, so the last entry for a cell wins.
            for (int c = 0; c < skin.cellCount; ++c) {
                if (skin.cells[c].cell == index) {
                    surface = Paint(skin.cells[c].paint, u, v);
                }
            }
            surfaces[static_cast<size_t>(y) * n + x] = surface;
        }
    }
    // Neighbours outside the picture repeat its edge pixel, and the clamp also catches a position
    // that rounds up to n. Inside the picture a neighbour may belong to the next cell, so a height
    // difference between two cells shows as a slope at their border.
    const auto at = [&](int x, int y) -> const Surface& {
        return surfaces[static_cast<size_t>(std::clamp(y, 0, n - 1)) * n + std::clamp(x, 0, n - 1)];
    };
    Pictures pictures{Canvas(n, n), Canvas(n, n), Canvas(n, n)};
    constexpr float BUMP = 3.0f;
    pictures.color.Fill([&](float x, float y) { return at(static_cast<int>(x * n), static_cast<int>(y * n)).color; });
    pictures.normals.Fill([&](float x, float y) {
        const int px = static_cast<int>(x * n);
        const int py = static_cast<int>(y * n);
        // Central difference over two pixels. Heights rising by 0.1 per pixel give 0.2 * 0.5 * 3 =
        // 0.3.
        const float dx = (at(px + 1, py).height - at(px - 1, py).height) * 0.5f * BUMP;
        const float dy = (at(px, py + 1).height - at(px, py - 1).height) * 0.5f * BUMP;
        const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        // The minus tilts the normal away from the rising side. That slope of 0.3 alone stores x
        // as about 0.36 and z as about 0.98; flat ground stores 0.5, 0.5, 1.
        return Rgba{0.5f - 0.5f * dx / length, 0.5f - 0.5f * dy / length, 0.5f + 0.5f / length,
                    std::clamp(at(px, py).height, 0.0f, 1.0f)};
    });
    pictures.shine.Fill([&](float x, float y) {
        const float s = std::clamp(at(static_cast<int>(x * n), static_cast<int>(y * n)).shine, 0.0f, 1.0f);
        return Rgba{s, s, s, 1};
    });
    return pictures;
}

}  // namespace

// Finishes one skin before drawing the next and stops at the first failed write; files already
// written stay in place.
bool WriteModelTextures(const std::filesystem::path& root) {
    for (const modelskins::Skin& skin : modelskins::SKINS) {
        const Pictures pictures = DrawSkin(skin);
        const std::filesystem::path base = root / "TOVMIR" / skin.name;
        // Pointers avoid copying the canvases and stay valid because pictures outlives the loop
        // over them.
        const std::pair<const Canvas*, std::string> files[] = {
            {&pictures.color, ".png"}, {&pictures.normals, "NM.png"}, {&pictures.shine, "SC.png"}};
        for (const auto& [canvas, suffix] : files) {
            // Appended as text, since joining with / would make the suffix a file name of its own
            // inside a directory.
            const std::filesystem::path path = base.string() + suffix;
            if (!canvas->Save(path)) {
                std::fprintf(stderr, "texgen: cannot write %s\n", path.string().c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace texgen
