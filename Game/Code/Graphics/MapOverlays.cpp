// The level's two timed overlays: the objective text after the intro level's loading screen,
// and the credits after the Boss's death, which end by handing the player back to the menu.

#include <cmath>

#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/TextRenderer.h"
#include "Graphics/TextureManager.h"
#include "Scripting/ScriptManager.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// The objective text: opaque for its first 1.5 s, fading out over the next 1.5 s.
constexpr float OBJECTIVE_OPAQUE_UNTIL = 1.5f;
constexpr float OBJECTIVE_GONE_AT = 3.0f;
constexpr Vector2 OBJECTIVE_POSITION{100.0f, 250.0f};
constexpr float OPAQUE = 255.0f;

// The credits: the picture over the whole layout, the heading and the lines at pixel x 400.
const char* const CREDITS_PICTURE = "intro12";
constexpr Vector2 PICTURE_TOP_LEFT{0.0f, 0.0f};
constexpr Vector2 PICTURE_BOTTOM_RIGHT{1280.0f, 1024.0f};
constexpr float CREDITS_X = 400.0f;
constexpr float HEADING_Y = 250.0f;
constexpr float FIRST_LINE_Y = 350.0f;
constexpr float LINE_SPACING = 50.0f;
const char* const CREDITS_HEADING = "Credits";
const char* const CREDIT_LINES[] = {
    "Engine: The Quelmarvik Team", "Levels: levelbuild",  "Pictures: texgen", "Sounds: soundgen", "Models: modelgen",
    "Lettering: Liberation Sans",  "Thanks for playing!",
};

ColorValue White(float alpha) {
    return {1.0f, 1.0f, 1.0f, alpha / OPAQUE};
}

void DrawLine(const char* text, float y, float alpha, int font) {
    if (TextRenderer* fonts = Singleton<TextRenderer>::Find()) {
        Vector2 position{CREDITS_X, y};
        fonts->DrawTextAt(text, position, White(alpha), false, font);
    }
}

}  // namespace

// Steps the one timer that both overlays read. The objective text returns before this call while
// the credits are active, which keeps the credits from running at double speed. A frame of
// LONGEST_COUNTED_FRAME or more adds nothing, so a long stall cannot swallow an overlay.
void Map::AdvanceObjectiveTimer() {
    const double frame = Singleton<Application>::Get()->GetTimer()->GetFrameTime();
    if (frame < LONGEST_COUNTED_FRAME) {
        objectiveTimer = objectiveTimer + static_cast<float>(frame);
    }
}

void Map::DrawObjectiveText() {
    if (creditsActive) {
        return;
    }
    AdvanceObjectiveTimer();
    const float t = objectiveTimer;
    if (t >= OBJECTIVE_GONE_AT) {
        return;
    }
    // From 1.5 s the alpha falls linearly to zero at 3 s and is cut to a whole number: t = 2.25
    // gives 0.75 / 1.5 * 255 = 127.5, drawn as 127.
    const float alpha =
        t < OBJECTIVE_OPAQUE_UNTIL
            ? OPAQUE
            : std::trunc((OBJECTIVE_GONE_AT - t) / (OBJECTIVE_GONE_AT - OBJECTIVE_OPAQUE_UNTIL) * OPAQUE);
    if (TextRenderer* fonts = Singleton<TextRenderer>::Find()) {
        Vector2 position = OBJECTIVE_POSITION;
        fonts->DrawTextAt(OBJECTIVE_TEXT, position, White(alpha), false, TextRenderer::TITLE_FONT);
    }
}

void Map::DrawCredits() {
    if (!creditsActive) {
        return;
    }
    // Credits time is read from objectiveTimer, so the timer has to be at zero when creditsActive
    // is set for the fade-in to show in full.
    AdvanceObjectiveTimer();
    const float t = objectiveTimer;
    Graphics* graphics = Singleton<Graphics>::Find();
    TextureManager* textures = Singleton<TextureManager>::Find();
    // Only the text fades. The picture is drawn opaque, and before the end test below, so it still
    // covers the layout on the credits' last frame.
    if (graphics != nullptr && textures != nullptr) {
        Graphics* graphics = Singleton<Graphics>::Get();
        graphics->SetTextured2DStates();
        graphics->DrawTexturedRect(PICTURE_TOP_LEFT, PICTURE_BOTTOM_RIGHT, ColorArgb(255, 255, 255, 255),
                                   Singleton<TextureManager>::Get()->GetTexture(CREDITS_PICTURE));
    }
    const float third = CREDITS_DURATION / 3.0f;
    // The credits end even without a script manager. Clearing the flag makes the next call return
    // at the top, so the script runs once per showing.
    if (t >= CREDITS_DURATION) {
        if (ScriptManager* scriptManager = Singleton<ScriptManager>::Find()) {
            scriptManager->RunString(CREDITS_END_SCRIPT);
        }
        creditsActive = false;
        return;
    }
    // The text fades in over the first third, holds, and fades out over the last. Halfway through
    // either fade alpha is 127.5 cut to 127.
    float alpha = OPAQUE;
    if (t < third) {
        alpha = std::trunc(t / third * OPAQUE);
    } else if (t >= 2.0f * third) {
        alpha = std::trunc((CREDITS_DURATION - t) / third * OPAQUE);
    }
    DrawLine(CREDITS_HEADING, HEADING_Y, alpha, TextRenderer::HEADING_FONT);
    // The seven lines run from y = 350 to 350 + 6 * 50 = 650.
    float y = FIRST_LINE_Y;
    for (const char* line : CREDIT_LINES) {
        DrawLine(line, y, alpha, TextRenderer::HEADING_FONT);
        y += LINE_SPACING;
    }
}
