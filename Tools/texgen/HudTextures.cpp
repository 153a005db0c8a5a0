// The overlay's pictures, laid out for where the Hud draws them: the frame spans the health bar
// (its top quarter) and the ammunition box below it; the scoreboard's panel takes rows 32
// pixels apart from its first row at a fifth of its height, with the kills and deaths columns
// at three quarters and nine tenths of its width.

#include "HudTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "Canvas.h"

namespace texgen {

namespace {

const Rgba CLEAR{0, 0, 0, 0};
const Rgba STEEL_LIGHT{0.78f, 0.82f, 0.88f, 1};
const Rgba STEEL_DARK{0.28f, 0.31f, 0.36f, 1};
const Rgba TEXT{0.91f, 0.91f, 0.0f, 1};

// The health bar's fill, stretched to the health left: deep red to bright red, glossy on top.
Canvas HealthFill() {
    Canvas c(512, 64);
    c.Fill([](float x, float y) {
        const Rgba base = Mix(Rgba{0.45f, 0.02f, 0.03f, 1}, Rgba{0.95f, 0.12f, 0.1f, 1}, x);
        const float gloss = 0.35f * std::max(0.0f, 1.0f - std::fabs(y - 0.28f) * 5.0f);
        const float shade = 1.0f - 0.45f * SmoothStep(0.55f, 1.0f, y);
        const float pulse = 0.06f * std::sin(x * 60.0f);
        return Rgba{std::min(1.0f, base.r * shade + gloss + pulse), std::min(1.0f, base.g * shade + gloss),
                    std::min(1.0f, base.b * shade + gloss), 1};
    });
    return c;
}

// Where, across the frame, the ammunition box lies, and where the bar ends below it.
constexpr float FRAME_DIVIDER = 0.246f;
constexpr float BOX_LEFT = 0.0077f;
constexpr float BOX_RIGHT = 0.9923f;

// The frame over the health bar and the ammunition box: a bevelled steel border with a divider
// between the two, clear inside, and ticks under the box at the five selectable pitches.
Canvas HealthFrame() {
    Canvas c(512, 256);
    c.Fill([](float, float) { return CLEAR; });
    const float w = static_cast<float>(c.width);
    const float h = static_cast<float>(c.height);
    const float border = 6.0f;
    const auto bevel = [&](float x0, float y0, float x1, float y1) {
        c.Rect(x0, y0, x1, y0 + border, STEEL_LIGHT);
        c.Rect(x0, y1 - border, x1, y1, STEEL_DARK);
        c.Rect(x0, y0, x0 + border, y1, Mix(STEEL_LIGHT, STEEL_DARK, 0.3f));
        c.Rect(x1 - border, y0, x1, y1, Mix(STEEL_LIGHT, STEEL_DARK, 0.7f));
    };
    bevel(0, 0, w, h);
    const float divider = FRAME_DIVIDER * h;
    c.Rect(border, divider - 2.0f, w - border, divider + 2.0f, STEEL_DARK);
    c.Rect(border, divider - 2.0f, w - border, divider - 1.0f, STEEL_LIGHT);
    // A faint glass tint over the box, darker towards its bottom so the curve stands out.
    for (int y = static_cast<int>(divider + 2.0f); y < static_cast<int>(h - border); ++y) {
        const float t = (static_cast<float>(y) - divider) / (h - divider);
        c.Rect(border, static_cast<float>(y), w - border, static_cast<float>(y) + 1.0f,
               Rgba{0.02f, 0.05f, 0.1f, 0.12f + 0.2f * t});
    }
    for (int tick = 0; tick <= 4; ++tick) {
        const float u = BOX_LEFT + (BOX_RIGHT - BOX_LEFT) * static_cast<float>(tick) / 4.0f;
        const float x = u * w;
        c.Rect(x - 1.5f, h - border - 12.0f, x + 1.5f, h - border, Hue(static_cast<float>(tick) / 4.0f * 5.0f / 6.0f));
    }
    // Rivets at the corners.
    for (const float x : {border * 1.5f, w - border * 1.5f}) {
        for (const float y : {border * 1.5f, h - border * 1.5f}) {
            c.Ring(x, y, 0, 3.0f, Rgba{0.9f, 0.92f, 0.95f, 1});
        }
    }
    return c;
}

// The scoreboard's panel: dark glass with a title, column heads and faint row stripes.
Canvas ScorePanel() {
    Canvas c(512, 512);
    c.Fill([](float, float y) { return Mix(Rgba{0.05f, 0.07f, 0.12f, 0.82f}, Rgba{0.02f, 0.03f, 0.06f, 0.88f}, y); });
    const float scale = static_cast<float>(c.width) / 320.0f;  // the panel is drawn 320 pixels wide
    constexpr float FIRST_ROW = 80.0f - 10.0f;
    constexpr float ROW = 32.0f;
    for (int row = 0; row < 8; ++row) {
        if (row % 2 == 0) {
            const float top = (FIRST_ROW + ROW * static_cast<float>(row) - 4.0f) * scale;
            c.Rect(4.0f * scale, top, c.width - 4.0f * scale, top + ROW * scale, Rgba{0.3f, 0.45f, 0.7f, 0.12f});
        }
    }
    c.Text("SCORES", c.width / 2.0f, 18.0f * scale, 3.0f * scale, TEXT);
    // Each head centred over where its column starts (the panel's left edge is at pixel 10).
    const float heads = 50.0f * scale;
    const Rgba head{0.75f, 0.8f, 0.9f, 1};
    c.Text("NAME", 22.0f * scale, heads, 1.2f * scale, head);
    c.Text("KILLS", 255.0f * scale, heads, 1.0f * scale, head);
    c.Text("DTHS", 302.0f * scale, heads, 1.0f * scale, head);
    c.Rect(8.0f * scale, 60.0f * scale, c.width - 8.0f * scale, 61.5f * scale, Rgba{0.55f, 0.7f, 0.9f, 0.9f});
    const Rgba edge{0.55f, 0.7f, 0.9f, 0.9f};
    c.Rect(0, 0, c.width, 3, edge);
    c.Rect(0, c.height - 3.0f, c.width, c.height, edge);
    c.Rect(0, 0, 3, c.height, edge);
    c.Rect(c.width - 3.0f, 0, c.width, c.height, edge);
    return c;
}

// The reticle: a ring with four ticks and a dot, white (the Hud tints it green), thick enough
// to read at the twenty-fifth of the screen it is drawn at.
Canvas Reticle() {
    Canvas c(64, 64);
    c.Fill([](float, float) { return CLEAR; });
    const Rgba line{1, 1, 1, 0.95f};
    c.Ring(32, 32, 15, 20, line);
    c.Rect(29, 2, 35, 14, line);
    c.Rect(29, 50, 35, 62, line);
    c.Rect(2, 29, 14, 35, line);
    c.Rect(50, 29, 62, 35, line);
    c.Ring(32, 32, 0, 4, line);
    return c;
}

// The selection marker: a bright needle, a dark edge either side so it shows over any pitch's
// colour, and a notch at each end. It is drawn a hundredth of the screen wide.
Canvas SelectionMarker() {
    Canvas c(32, 128);
    c.Fill([](float, float) { return CLEAR; });
    c.Rect(0, 10, 32, 118, Rgba{0.1f, 0.1f, 0.12f, 0.9f});
    c.Rect(6, 10, 26, 118, Rgba{1, 1, 1, 1});
    for (int i = 0; i < 10; ++i) {
        const float half = 12.0f - static_cast<float>(i) * 1.2f;
        c.Rect(16.0f - half, static_cast<float>(i), 16.0f + half, static_cast<float>(i) + 1.0f, Rgba{1, 1, 1, 1});
        c.Rect(16.0f - half, 127.0f - static_cast<float>(i), 16.0f + half, 128.0f - static_cast<float>(i),
               Rgba{1, 1, 1, 1});
    }
    return c;
}

// The ammunition graph's panel: a grid over dark glass with the spectrum along its foot.
Canvas GraphPanel() {
    Canvas c(512, 128);
    c.Fill([](float x, float y) {
        const bool line = std::fmod(x * 16.0f, 1.0f) < 0.03f || std::fmod(y * 4.0f, 1.0f) < 0.04f;
        Rgba base{0.03f, 0.05f, 0.09f, 0.7f};
        if (line) {
            base = Rgba{0.2f, 0.3f, 0.45f, 0.8f};
        }
        if (y > 0.9f) {
            base = Hue(x * 5.0f / 6.0f, 0.9f);
        }
        return base;
    });
    return c;
}

}  // namespace

bool WriteHudTextures(const std::filesystem::path& root) {
    const struct {
        const char* file;
        std::function<Canvas()> draw;
    } outputs[] = {
        {"Interface/healthbar.png", HealthFill}, {"Interface/healthelement.png", HealthFrame},
        {"Interface/statbox.png", ScorePanel},   {"AmmoSelection.png", SelectionMarker},
        {"AmmoGraph.png", GraphPanel},           {"targetingRedicule.png", Reticle},
    };
    for (const auto& output : outputs) {
        if (!output.draw().Save(root / output.file)) {
            std::fprintf(stderr, "texgen: cannot write %s\n", (root / output.file).string().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace texgen
