// The lightmaps: for every face a grid of samples, each the ambient light plus the light of
// every "light" entity that reaches it in a straight line through open space, stored as red,
// green, blue and a shared power-of-two exponent.

#include <algorithm>
#include <cmath>
#include <sstream>

#include "LevelCompiler.h"

namespace LevelBuild {

namespace {

// A light's reach in units per point of its brightness, and its strength at the source.
constexpr double LIGHT_REACH = 2.5;
constexpr double LIGHT_STRENGTH = 1.6;
// Samples are lit from just in front of their face.
constexpr double SAMPLE_LIFT = 1.0;

struct PointLight {
    Point position;
    double color[3] = {0.0, 0.0, 0.0};
    double reach = 0.0;
};

std::vector<PointLight> FindLights(const LevelDescription& level) {
    std::vector<PointLight> lights;
    for (const EntityDefinition& entity : level.entities) {
        const std::string* origin = entity.Find("origin");
        const std::string* light = entity.Find("_light");
        if (entity.classname != "light" || origin == nullptr || light == nullptr) {
            continue;
        }
        PointLight made;
        std::istringstream position(*origin);
        position >> made.position.x >> made.position.y >> made.position.z;
        std::istringstream values(*light);
        double brightness = 0.0;
        values >> made.color[0] >> made.color[1] >> made.color[2] >> brightness;
        made.reach = brightness * LIGHT_REACH;
        lights.push_back(made);
    }
    return lights;
}

// Appends one sample: each channel is mantissa x 2^exponent with the mantissas in 0 to 255.
void AppendSample(const double (&color)[3], std::vector<uint8_t>& lighting) {
    const double brightest = std::max({color[0], color[1], color[2]});
    int exponent = 0;
    if (brightest > 0.0) {
        exponent = std::clamp(static_cast<int>(std::ceil(std::log2(brightest / 255.0))), -4, 7);
    }
    for (const double channel : color) {
        const double mantissa = std::round(std::ldexp(channel, -exponent));
        lighting.push_back(static_cast<uint8_t>(std::clamp(mantissa, 0.0, 255.0)));
    }
    lighting.push_back(static_cast<uint8_t>(static_cast<int8_t>(exponent)));
}

}  // namespace

void LevelCompiler::BuildLighting(CompiledLevel& out) const {
    const std::vector<PointLight> lights = FindLights(level);
    out.lighting.clear();
    for (size_t f = 0; f < out.faces.size(); ++f) {
        FaceRecord& face = out.faces[f];
        const Rectangle& r = rectangles[f];
        const TextureInfoRecord& info = out.textureInfo[static_cast<size_t>(face.textureInfo)];
        Point normal;
        normal[r.axis] = r.sign;
        Point u;
        Point v;
        FaceAxes(r.axis, r.sign, u, v);
        // Sample (x, y) lies where the lightmap vectors give luxel coordinates (x, y).
        const double luxelU =
            1.0 / Length(Point{info.lightmapVectors[0][0], info.lightmapVectors[0][1], info.lightmapVectors[0][2]});
        const double luxelV =
            1.0 / Length(Point{info.lightmapVectors[1][0], info.lightmapVectors[1][1], info.lightmapVectors[1][2]});
        const double startU = -info.lightmapVectors[0][3] * luxelU;
        const double startV = -info.lightmapVectors[1][3] * luxelV;
        Point onPlane;
        onPlane[r.axis] = r.coordinate;

        face.lightingOffset = static_cast<int32_t>(out.lighting.size());
        for (int y = 0; y <= face.lightmapSize[1]; ++y) {
            for (int x = 0; x <= face.lightmapSize[0]; ++x) {
                const Point sample =
                    onPlane + u * (startU + x * luxelU) + v * (startV + y * luxelV) + normal * SAMPLE_LIFT;
                double color[3] = {level.ambient[0], level.ambient[1], level.ambient[2]};
                for (const PointLight& light : lights) {
                    const Point toLight = light.position - sample;
                    const double distance = Length(toLight);
                    if (distance >= light.reach || distance <= 0.0) {
                        continue;
                    }
                    const double facing = Dot(normal, toLight) / distance;
                    if (facing <= 0.0 || !grid.SegmentInAir(sample, light.position)) {
                        continue;
                    }
                    const double falloff = (1.0 - distance / light.reach) * (1.0 - distance / light.reach);
                    for (int c = 0; c < 3; ++c) {
                        color[c] += light.color[c] * falloff * facing * LIGHT_STRENGTH;
                    }
                }
                AppendSample(color, out.lighting);
            }
        }
    }
}

}  // namespace LevelBuild
