#pragma once

// Painting on a Canvas for the illustrated slides: soft-edged polygons and ellipses, strokes,
// glows, lit spheres, fractal noise, and lettering in a TrueType face.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"

struct stbtt_fontinfo;

namespace texgen {

struct Point {
    float x = 0;
    float y = 0;
};

using Shade = std::function<Rgba(float x, float y)>;

// Fills the inside (non-zero winding) of the outline, each pixel by how much of it is covered.
void FillPolygon(Canvas& canvas, const std::vector<Point>& outline, const Shade& shade);
void FillPolygon(Canvas& canvas, const std::vector<Point>& outline, const Rgba& color);

// An ellipse's outline, turned by `angle` radians.
std::vector<Point> EllipseOutline(float cx, float cy, float rx, float ry, float angle = 0.0f, int segments = 64);
void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, const Rgba& color);

// A stroke of the given width between two points, with round ends.
void Stroke(Canvas& canvas, Point a, Point b, float width, const Rgba& color);
// Strokes along a polyline.
void StrokePath(Canvas& canvas, const std::vector<Point>& path, float width, const Rgba& color);

// Soft light falling off from the centre (a Gaussian of the given radius), at the colour's
// alpha in the middle.
void Glow(Canvas& canvas, float cx, float cy, float radius, const Rgba& color);

// A sphere lit from the direction (lx, ly) (towards the light, in the picture's plane, y down),
// its surface mottled by noise.
void LitSphere(Canvas& canvas, float cx, float cy, float radius, const Rgba& color, float lx, float ly, float roughness,
               int seed);

// Fractal noise, about -1 to 1.
float Noise(float x, float y, float scale, int octaves, int seed);

// A circle's arc from angle a0 to a1 (radians, 0 along +x, clockwise on the picture).
std::vector<Point> Arc(float cx, float cy, float radius, float a0, float a1, int segments = 32);

// The box a line of letters covers, in the canvas's pixels.
struct TextBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Letters in a TrueType face; without the face file, in the blocky built-in font.
class Lettering {
public:
    explicit Lettering(const std::string& fontFile);
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;
    bool HasFace() const { return face != nullptr; }
    // The width of a line at the pixel height.
    float Width(const std::string& text, float pixelHeight) const;
    // Draws a line with its left end at x and its baseline at y.
    void Draw(Canvas& canvas, const std::string& text, float x, float baseline, float pixelHeight,
              const Rgba& color) const;
    // Draws a line centred on x.
    void DrawCentred(Canvas& canvas, const std::string& text, float x, float baseline, float pixelHeight,
                     const Rgba& color) const;
    // Where Draw puts a line's letters: every pixel it may touch lies inside.
    TextBox Box(const std::string& text, float x, float baseline, float pixelHeight) const;

private:
    std::vector<unsigned char> fontData;
    std::shared_ptr<stbtt_fontinfo> face;  // reads from fontData
};

}  // namespace texgen
