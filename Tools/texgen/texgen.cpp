// Draws the game's built-in textures (the white and circle sprites, the stand-ins for missing
// textures, the console background, the loading pictures, the interface images and the
// thirteen illustrated intro slides), the in-game overlay's pictures, the models' pictures and
// the surfaces the shipped levels name, each with its normal map, and writes them as PNG files
// under the directory it is given.
//
//   texgen <Art Assets/Textures directory>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "HudTextures.h"
#include "InterfaceTextures.h"
#include "IntroSlides.h"
#include "LevelSurfaces.h"
#include "ModelTextures.h"

using namespace texgen;

namespace {

Canvas White() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return Rgba{1, 1, 1, 1}; });
    return c;
}

// The particle sprite: a white disc whose alpha falls off towards the rim.
Canvas Circle() {
    Canvas c(64, 64);
    c.Fill([](float x, float y) {
        const float d = std::hypot(x - 0.5f, y - 0.5f) * 2.0f;
        return Rgba{1, 1, 1, 1.0f - SmoothStep(0.55f, 1.0f, d)};
    });
    return c;
}

// What stands in for a missing texture: a grey checkerboard with a fine grid.
Canvas NoTexture() {
    Canvas c(256, 256);
    c.Fill([](float x, float y) {
        const int cx = static_cast<int>(x * 8);
        const int cy = static_cast<int>(y * 8);
        const float shade = ((cx + cy) & 1) != 0 ? 0.55f : 0.38f;
        const float gx = std::fabs(std::fmod(x * 32.0f, 1.0f) - 0.5f);
        const float gy = std::fabs(std::fmod(y * 32.0f, 1.0f) - 0.5f);
        const float grid = (gx > 0.46f || gy > 0.46f) ? 0.08f : 0.0f;
        return Rgba{shade - grid, shade - grid, shade - grid + 0.03f, 1};
    });
    return c;
}

// A flat normal map: every normal straight out of the surface.
Canvas NoTextureNormals() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return Rgba{128.0f / 255.0f, 128.0f / 255.0f, 1, 1}; });
    return c;
}

Canvas ConsoleBackground() {
    Canvas c(256, 256);
    c.Fill([](float x, float y) {
        const Rgba top{0.05f, 0.08f, 0.14f, 0.85f};
        const Rgba bottom{0.02f, 0.03f, 0.06f, 0.92f};
        Rgba p = Mix(top, bottom, y);
        const float scan = (static_cast<int>(y * 256) % 4 == 0) ? 0.03f : 0.0f;
        p.r += scan;
        p.g += scan;
        p.b += scan * 2 + 0.04f * (1.0f - std::fabs(x - 0.5f) * 2.0f);
        return p;
    });
    c.Rect(0, 0, 256, 2, Rgba{0.3f, 0.55f, 0.8f, 1});
    c.Rect(0, 254, 256, 256, Rgba{0.3f, 0.55f, 0.8f, 1});
    return c;
}

Canvas Banner(int width, int height, const std::string& text, float hue) {
    Canvas c(width, height);
    c.Fill([hue](float x, float y) {
        Rgba base = Mix(Rgba{0.02f, 0.02f, 0.05f, 1}, Hue(hue), 0.25f * (1.0f - y));
        const float glow = 0.15f * std::exp(-std::pow((x - 0.5f) * 3.0f, 2.0f) - std::pow((y - 0.5f) * 3.0f, 2.0f));
        base.r += glow;
        base.g += glow;
        base.b += glow;
        return base;
    });
    const float scale = std::min(height * 0.45f / 7.0f, width * 0.8f / (6.0f * static_cast<float>(text.size())));
    c.Text(text, width / 2.0f + scale * 0.6f, height / 2.0f + scale * 0.6f, scale, Rgba{0, 0, 0, 0.6f});
    c.Text(text, width / 2.0f, height / 2.0f, scale, Mix(Hue(hue), Rgba{1, 1, 1, 1}, 0.6f));
    return c;
}

Canvas LoadBarFrame() {
    Canvas c(256, 32);
    c.Fill([](float, float) { return Rgba{0, 0, 0, 0}; });
    const Rgba edge{0.75f, 0.8f, 0.9f, 1};
    c.Rect(0, 0, 256, 3, edge);
    c.Rect(0, 29, 256, 32, edge);
    c.Rect(0, 0, 3, 32, edge);
    c.Rect(253, 0, 256, 32, edge);
    return c;
}

Canvas LoadBar() {
    Canvas c(256, 32);
    c.Fill([](float x, float y) {
        Rgba p = Mix(Rgba{0.1f, 0.45f, 0.9f, 1}, Rgba{0.4f, 0.9f, 1.0f, 1}, x);
        const float shine = 0.25f * (1.0f - std::fabs(y - 0.35f) * 3.0f);
        p.r += std::max(0.0f, shine);
        p.g += std::max(0.0f, shine);
        p.b += std::max(0.0f, shine);
        return p;
    });
    return c;
}

// The pitch colours from 0 to 1: red, yellow, green, cyan, blue, magenta.
Canvas AuraSpectrum() {
    Canvas c(256, 16);
    c.Fill([](float x, float) { return Hue(x * 5.0f / 6.0f); });
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texgen <textures directory>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    struct Output {
        std::string file;
        std::function<Canvas()> draw;
    };
    std::vector<Output> outputs = {
        {"whiteTexture.png", White},
        {"circleTexture.png", Circle},
        {"noTexture.png", NoTexture},
        {"noTextureNM.png", NoTextureNormals},
        {"debugConsoleBackground.png", ConsoleBackground},
        {"Loading.png", [] { return Banner(512, 512, "LOADING", 0.58f); }},
        {"LoadBarFrame.png", LoadBarFrame},
        {"LoadBar.png", LoadBar},
        {"auraSpectrum.png", AuraSpectrum},
        {"Start Game Now.png", [] { return Banner(512, 128, "START GAME NOW", 0.33f); }},
    };
    for (const Output& output : outputs) {
        if (!output.draw().Save(root / output.file)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", (root / output.file).string().c_str());
            return 1;
        }
    }
    if (!WriteLevelSurfaces(root) || !WriteInterfaceTextures(root)) {
        return 1;
    }
    if (!WriteModelTextures(root)) {
        return 1;
    }
    if (!WriteHudTextures(root)) {
        return 1;
    }
    if (!WriteIntroSlides(root, IntroCaptionFont())) {
        std::fprintf(stderr, "texgen: cannot write the intro slides\n");
        return 1;
    }
    return 0;
}
