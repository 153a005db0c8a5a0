/*
 * Rasterizes antialiased shapes and text onto a Canvas, in pixel coordinates with y growing
 * downwards and pixel centres at half values. Polygons, ellipses, strokes and lit spheres all end
 * in FillPolygon, which works out how much of each pixel the outline covers and passes that to
 * Canvas::Blend as a weight; glows and TrueType glyphs compute their own weights and call Blend
 * directly. Lettering loads its face once in the constructor, and each text method then picks
 * between that face and Canvas's blocky font. Draw and Box walk the same glyph positions, so a box
 * describes the pixels that drawing touches.
 */
#include "SlidePainter.h"

#include <stb_perlin.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace texgen {

namespace {

// Each pixel row is sampled on this many lines for the coverage of polygon edges.
constexpr int SUBROWS = 4;
constexpr float TWO_PI = 6.28318531f;
// The blocky font's letters are 7 of its units tall, drawn centred on their middle, and a line
// of the pixel height spans 9 units; its tails reach at most 3 units below the baseline.
constexpr float BLOCKY_UNITS = 9.0f;
constexpr float BLOCKY_HALF_HEIGHT = 3.5f;
constexpr float BLOCKY_TAIL = 3.0f;

// A point where an outline edge crosses a sample line; winding is 1 for an edge running down the
// picture and -1 for one running up.
struct Crossing {
    float x;
    int winding;
};

// Adds `weight` times the length of [a, b) that falls in each pixel of a row.
void AddSpan(std::vector<float>& coverage, int left, float a, float b, float weight) {
    const int width = static_cast<int>(coverage.size());
    // Indexes are relative to left and clipped to the row. With left 10, a 12.25 and b 14.5, first
    // is 2 and last is 4, so pixels 12, 13 and 14 gain 0.75, 1 and 0.5 times the weight.
    const int first = std::max(0, static_cast<int>(std::floor(a)) - left);
    const int last = std::min(width - 1, static_cast<int>(std::ceil(b)) - left - 1);
    for (int i = first; i <= last; ++i) {
        const float x0 = static_cast<float>(i + left);
        const float overlap = std::min(x0 + 1.0f, b) - std::max(x0, a);
        if (overlap > 0.0f) {
            coverage[static_cast<size_t>(i)] += overlap * weight;
        }
    }
}

// Where a glyph of a line goes: its bitmap's size and top-left pixel, and the scale and the
// pen's fraction of a pixel it is rendered at.
struct GlyphPlace {
    int codepoint;
    float scale;
    float shift;
    int left;
    int top;
    int width;
    int height;
};

// Walks the line's glyphs from x along the baseline, advancing and kerning as the face says, and
// hands over every glyph that has pixels.
void ForEachGlyph(const stbtt_fontinfo& face, const std::string& text, float x, float baseline, float pixelHeight,
                  const std::function<void(const GlyphPlace&)>& visit) {
    const float scale = stbtt_ScaleForPixelHeight(&face, pixelHeight);
    float pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte is taken as one code point, so multi-byte UTF-8 is not decoded. The unsigned
        // cast keeps bytes above 127 from turning negative.
        const int codepoint = static_cast<unsigned char>(text[i]);
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&face, codepoint, &advance, &bearing);
        // The pen's whole part places the bitmap and its fraction is rendered into the glyph,
        // which keeps spacing even: a pen at 20.75 gives shift 0.75 and a left edge of 20 + x0.
        // Vertically there is no fraction, because the baseline is rounded to a whole pixel.
        const float shift = pen - std::floor(pen);
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&face, codepoint, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        // A space has an empty box, so it is not visited, but the pen still advances past it
        // below.
        if (x1 > x0 && y1 > y0) {
            visit({codepoint, scale, shift, static_cast<int>(std::floor(pen)) + x0,
                   static_cast<int>(std::lround(baseline)) + y0, x1 - x0, y1 - y0});
        }
        // Lettering::Width adds up the same advances and kerning on its own; a change here has to
        // be made there too, or centred text drifts off its middle.
        pen += static_cast<float>(advance) * scale;
        if (i + 1 < text.size()) {
            pen += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&face, codepoint,
                                                                            static_cast<unsigned char>(text[i + 1])));
        }
    }
}

}  // namespace

void FillPolygon(Canvas& canvas, const std::vector<Point>& outline, const Shade& shade) {
    if (outline.size() < 3) {
        return;
    }
    float top = outline[0].y;
    float bottom = outline[0].y;
    float leftmost = outline[0].x;
    float rightmost = outline[0].x;
    for (const Point& p : outline) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        leftmost = std::min(leftmost, p.x);
        rightmost = std::max(rightmost, p.x);
    }
    // The bounds are clipped to the canvas, so outlines may hang over its edges, and one wholly
    // outside leaves an empty range and returns below.
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(bottom)));
    const int left = std::max(0, static_cast<int>(std::floor(leftmost)));
    const int right = std::min(canvas.width - 1, static_cast<int>(std::ceil(rightmost)));
    if (y0 > y1 || left > right) {
        return;
    }
    // Entry 0 stands for column left, and the buffer is reused for each row.
    std::vector<float> coverage(static_cast<size_t>(right - left + 1));
    std::vector<Crossing> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        for (int sub = 0; sub < SUBROWS; ++sub) {
            // The sample lines lie at 0.125, 0.375, 0.625 and 0.875 of the pixel row, each worth a
            // quarter of the coverage.
            const float sy = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / SUBROWS;
            crossings.clear();
            for (size_t i = 0; i < outline.size(); ++i) {
                const Point& a = outline[i];
                const Point& b = outline[(i + 1) % outline.size()];
                // One end is inclusive and the other exclusive, so a vertex exactly on the sample
                // line is not counted twice where the outline passes through it. Horizontal edges
                // never match, which keeps the division below from dividing by zero.
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                    const float t = (sy - a.y) / (b.y - a.y);
                    crossings.push_back({a.x + (b.x - a.x) * t, b.y > a.y ? 1 : -1});
                }
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            // Nonzero winding rule: the span after a crossing is filled while the running sum is
            // not 0. Either direction of outline therefore works, and parts that overlap in the
            // same direction stay solid.
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].winding;
                if (winding != 0) {
                    AddSpan(coverage, left, crossings[i].x, crossings[i + 1].x, 1.0f / SUBROWS);
                }
            }
        }
        for (int i = 0; i < static_cast<int>(coverage.size()); ++i) {
            // Spans on one sample line do not overlap, so the sum exceeds 1 only by rounding. The
            // shade is called just for pixels with some coverage, at their centre.
            const float cover = std::min(1.0f, coverage[static_cast<size_t>(i)]);
            if (cover > 0.0f) {
                const int x = i + left;
                canvas.Blend(x, y, shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), cover);
            }
        }
    }
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& outline, const Rgba& color) {
    FillPolygon(canvas, outline, [color](float, float) { return color; });
}

std::vector<Point> EllipseOutline(float cx, float cy, float rx, float ry, float angle, int segments) {
    std::vector<Point> outline;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The first point is not repeated at the end, since FillPolygon joins the last point to the
    // first.
    for (int i = 0; i < segments; ++i) {
        const float t = TWO_PI * static_cast<float>(i) / static_cast<float>(segments);
        const float x = rx * std::cos(t);
        const float y = ry * std::sin(t);
        outline.push_back({cx + x * c - y * s, cy + x * s + y * c});
    }
    return outline;
}

void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, const Rgba& color) {
    FillPolygon(canvas, EllipseOutline(cx, cy, rx, ry), color);
}

void Stroke(Canvas& canvas, Point a, Point b, float width, const Rgba& color) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::hypot(dx, dy);
    const float half = width / 2.0f;
    // A stroke of no length has no direction to build a body from; only its round ends are drawn,
    // leaving a dot.
    if (length > 0.0f) {
        const float nx = -dy / length * half;
        const float ny = dx / length * half;
        FillPolygon(canvas, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
                    color);
    }
    // Round ends, drawn over the body only where it does not already cover.
    const int segments = std::max(8, static_cast<int>(width * 2));
    for (const Point& end : {a, b}) {
        std::vector<Point> cap;
        for (int i = 0; i < segments; ++i) {
            const float t = TWO_PI * static_cast<float>(i) / static_cast<float>(segments);
            cap.push_back({end.x + half * std::cos(t), end.y + half * std::sin(t)});
        }
        // Both caps measure from a, so along is the fraction of the way to b. For a stroke from
        // (0, 0) to (10, 0), a pixel centre at x 9.5 gives 0.95 and gets alpha 0, while one at
        // 10.5 gives 1.05 and is painted.
        const float ax = a.x;
        const float ay = a.y;
        FillPolygon(canvas, cap, [&, ax, ay](float x, float y) {
            // Inside the body the cap adds nothing: keep the stroke's alpha even.
            const float along = length > 0.0f ? ((x - ax) * dx + (y - ay) * dy) / (length * length) : -1.0f;
            Rgba c = color;
            if (along > 0.0f && along < 1.0f) {
                c.a = 0.0f;
            }
            return c;
        });
    }
}

// Each segment brings its own round ends, which fill the outer side of a bend. A path of fewer
// than two points draws nothing.
void StrokePath(Canvas& canvas, const std::vector<Point>& path, float width, const Rgba& color) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Stroke(canvas, path[i], path[i + 1], width, color);
    }
}

void Glow(Canvas& canvas, float cx, float cy, float radius, const Rgba& color) {
    // The weight is exp(-d²/radius²): about 0.37 at one radius and 0.018 at two. It drops below
    // the 0.002 cutoff near 2.5 radii, so a reach of three radii leaves no visible square edge.
    // Unlike FillPolygon, these loops are not clipped to the canvas.
    const int reach = static_cast<int>(radius * 3.0f);
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            const float d2 = (std::pow(static_cast<float>(x) + 0.5f - cx, 2.0f) +
                              std::pow(static_cast<float>(y) + 0.5f - cy, 2.0f)) /
                             (radius * radius);
            const float t = std::exp(-d2);
            if (t > 0.002f) {
                canvas.Blend(x, y, color, t);
            }
        }
    }
}

// Samples 3D Perlin noise on a plane whose depth comes from the seed, so different seeds give
// different patterns. The scale is the size in pixels of the coarsest features and must not be 0;
// the result is signed and varies around 0.
float Noise(float x, float y, float scale, int octaves, int seed) {
    return stb_perlin_fbm_noise3(x / scale, y / scale, static_cast<float>(seed) * 7.31f, 2.0f, 0.5f, octaves);
}

void LitSphere(Canvas& canvas, float cx, float cy, float radius, const Rgba& color, float lx, float ly, float roughness,
               int seed) {
    // Completes (lx, ly) to a unit vector pointing towards the viewer: 0.6 and 0 give 0.8. A pair
    // longer than 1 is not normalized and just gets 0 here. As y runs down, a negative ly lights
    // the sphere from above.
    const float lz = std::sqrt(std::max(0.0f, 1.0f - lx * lx - ly * ly));
    FillPolygon(canvas, EllipseOutline(cx, cy, radius, radius), [=](float x, float y) {
        const float nx = (x - cx) / radius;
        const float ny = (y - cy) / radius;
        // Centres of pixels on the rim can lie slightly outside the circle, where the root's
        // argument would be negative; the clamp makes their normal lie flat in the picture.
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        const float light = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        // The noise scale follows the radius, so large and small spheres are mottled in the same
        // proportion.
        const float mottle = 1.0f + roughness * Noise(x, y, radius * 0.35f, 4, seed);
        // The side away from the light keeps 0.18 of the color, and a point facing it reaches the
        // full color before mottling.
        const float shade = (0.18f + 0.82f * light) * mottle;
        return Rgba{color.r * shade, color.g * shade, color.b * shade, color.a};
    });
}

// Gives segments + 1 points with both ends included, an open path suited to StrokePath. Growing
// angles turn clockwise on screen, and a1 below a0 runs the other way. At least one segment is
// needed, as the count is a divisor.
std::vector<Point> Arc(float cx, float cy, float radius, float a0, float a1, int segments) {
    std::vector<Point> points;
    for (int i = 0; i <= segments; ++i) {
        const float t = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
    }
    return points;
}

Lettering::Lettering(const std::string& fontFile) {
    std::ifstream file(fontFile, std::ios::binary);
    if (!file) {
        return;
    }
    // stbtt_fontinfo keeps a pointer into these bytes instead of copying them, so fontData must
    // stay alive and unmoved as long as the face is used.
    fontData.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    auto parsed = std::make_shared<stbtt_fontinfo>();
    if (!fontData.empty() &&
        stbtt_InitFont(parsed.get(), fontData.data(), stbtt_GetFontOffsetForIndex(fontData.data(), 0)) != 0) {
        // Set only after a successful parse; an unreadable, empty or rejected file leaves the face
        // unset.
        face = std::move(parsed);
    }
}

float Lettering::Width(const std::string& text, float pixelHeight) const {
    if (!HasFace()) {
        return Canvas::TextWidth(text, pixelHeight / BLOCKY_UNITS);
    }
    // This is the pen's total travel, not the extent of the ink: side bearings and trailing spaces
    // count.
    const float scale = stbtt_ScaleForPixelHeight(face.get(), pixelHeight);
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(face.get(), static_cast<unsigned char>(text[i]), &advance, &bearing);
        width += static_cast<float>(advance) * scale;
        if (i + 1 < text.size()) {
            width +=
                scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                            face.get(), static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1])));
        }
    }
    return width;
}

void Lettering::Draw(Canvas& canvas, const std::string& text, float x, float baseline, float pixelHeight,
                     const Rgba& color) const {
    if (!HasFace()) {
        const float scale = pixelHeight / BLOCKY_UNITS;
        // Canvas::Text is given the middle of the text, so the left edge and baseline are
        // converted. At a pixel height of 18 a unit is 2 pixels, and the middle lies 7 pixels
        // above the baseline.
        canvas.Text(text, x + Width(text, pixelHeight) / 2.0f, baseline - BLOCKY_HALF_HEIGHT * scale, scale, color);
        return;
    }
    std::vector<unsigned char> glyph;
    ForEachGlyph(*face, text, x, baseline, pixelHeight, [&](const GlyphPlace& place) {
        // The buffer is shared by all the glyphs of the line, resized and zeroed for each; its row
        // stride is the glyph's own width.
        glyph.assign(static_cast<size_t>(place.width) * static_cast<size_t>(place.height), 0);
        stbtt_MakeCodepointBitmapSubpixel(face.get(), glyph.data(), place.width, place.height, place.width, place.scale,
                                          place.scale, place.shift, 0.0f, place.codepoint);
        for (int gy = 0; gy < place.height; ++gy) {
            for (int gx = 0; gx < place.width; ++gx) {
                const unsigned char value = glyph[static_cast<size_t>(gy) * static_cast<size_t>(place.width) + gx];
                if (value != 0) {
                    // The bitmap holds coverage from 0 to 255, which becomes the blend weight.
                    canvas.Blend(place.left + gx, place.top + gy, color, static_cast<float>(value) / 255.0f);
                }
            }
        }
    });
}

TextBox Lettering::Box(const std::string& text, float x, float baseline, float pixelHeight) const {
    if (!HasFace()) {
        // Allows for tails whether or not the text has them: at a pixel height of 18 the box runs
        // from 14 pixels above the baseline to 6 below.
        const float scale = pixelHeight / BLOCKY_UNITS;
        return {x, baseline - 2.0f * BLOCKY_HALF_HEIGHT * scale, x + Width(text, pixelHeight),
                baseline + BLOCKY_TAIL * scale};
    }
    // Starts as an empty box at the pen and grows by each glyph's bitmap, so text with no visible
    // glyph returns zero size at (x, baseline). Right and bottom are exclusive edges.
    TextBox box{x, baseline, x, baseline};
    ForEachGlyph(*face, text, x, baseline, pixelHeight, [&box](const GlyphPlace& place) {
        box.left = std::min(box.left, static_cast<float>(place.left));
        box.top = std::min(box.top, static_cast<float>(place.top));
        box.right = std::max(box.right, static_cast<float>(place.left + place.width));
        box.bottom = std::max(box.bottom, static_cast<float>(place.top + place.height));
    });
    return box;
}

// Here x is the middle of the line, and centring goes by Width's pen travel.
void Lettering::DrawCentred(Canvas& canvas, const std::string& text, float x, float baseline, float pixelHeight,
                            const Rgba& color) const {
    Draw(canvas, text, x - Width(text, pixelHeight) / 2.0f, baseline, pixelHeight, color);
}

}  // namespace texgen
