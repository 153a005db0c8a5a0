// The objective text and the credits on both render paths: their timer, their fades measured
// in the drawn frame, and the script that ends the credits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Interface/Font/FontManager.h"
#include "LevelRenderFixture.h"
#include "Scripting/ScriptManager.h"
#include "Utility/Timer.h"

namespace {

// The credits stand at pixel x 400 and down to y 650: the frame must be at least that big.
class LevelOverlayTest : public LevelRenderFixture, public ::testing::WithParamInterface<int> {
protected:
    int FrameWidth() const override { return 1024; }
    int FrameHeight() const override { return 768; }

    // The texts are drawn in the Font Manager's fonts, made before the device as the program
    // makes them.
    void CreateFrontEnd() override { Singleton<FontManager>::Create(); }
    void DestroyFrontEnd() override { Singleton<FontManager>::Destroy(); }

    void SetUp() override {
        LevelRenderFixture::SetUp();
        graphics->SetRenderPath(GetParam());
        Singleton<ScriptManager>::Create();
        scripts = Singleton<ScriptManager>::Get();
        // What the menu scripts define, recording each call.
        ASSERT_TRUE(scripts->RunString(R"(
            calls = ""
            KeysEnabled = true
            function EnableKeys() calls = calls .. "EnableKeys "; KeysEnabled = true end
            function DisableKeys() KeysEnabled = false end
            function DeleteMenu() calls = calls .. "DeleteMenu " end
            function CloseLevel() calls = calls .. "CloseLevel " end
            function CreateMainMenu() calls = calls .. "CreateMainMenu " end
        )"));
    }

    void TearDown() override {
        Singleton<ScriptManager>::Destroy();
        LevelRenderFixture::TearDown();
    }

    // A frame after one of exactly the span.
    Gfx::Image FrameAfter(double seconds) {
        Singleton<Application>::Get()->GetTimer()->TickBy(seconds);
        return DrawFrame();
    }

    // The alpha of white text drawn over the background, from the frame and the background
    // alone: the solid inside of a glyph shows it whole, its edges less.
    static int TextAlpha(const Gfx::Image& frame, const Gfx::Image& background) {
        constexpr int DARK = 40;
        double alpha = 0.0;
        for (size_t i = 0; i < frame.rgba.size(); i += 4) {
            const int under = background.rgba[i + 1];
            if (under < DARK) {
                alpha = std::max(alpha, (frame.rgba[i + 1] - under) / (255.0 - under));
            }
        }
        return static_cast<int>(std::lround(alpha * 255.0));
    }

    std::string Calls() const {
        scripts->RunString("ReturnToCPP(calls)");
        const auto& values = scripts->GetReturnStack();
        return values.empty() ? std::string() : values.back().text;
    }

    bool KeysEnabled() const {
        scripts->RunString("ReturnToCPP(KeysEnabled and 1 or 0)");
        const auto& values = scripts->GetReturnStack();
        return !values.empty() && values.back().number == 1.0;
    }

    ScriptManager* scripts = nullptr;
};

struct FadeCase {
    float timer;
    int alpha;
};

// The objective text: opaque until 1.5 s, then trunc((3 - t) / 1.5 x 255), gone from 3 s.
const FadeCase OBJECTIVE_FADE[] = {{0.0f, 255}, {1.5f, 255}, {2.25f, 127}, {2.9f, 17}, {3.0f, 0}, {1000.0f, 0}};

TEST_P(LevelOverlayTest, TheObjectiveTextFadesByItsTimerOnBothPaths) {
    map->SetObjectiveTimer(2000.0f);
    const Gfx::Image background = FrameAfter(0.0);
    for (const FadeCase& c : OBJECTIVE_FADE) {
        map->SetObjectiveTimer(c.timer);
        EXPECT_NEAR(c.alpha, TextAlpha(FrameAfter(0.0), background), 1) << "at " << c.timer << " s";
    }
}

TEST_P(LevelOverlayTest, OnlyFramesShorterThanASecondAdvanceTheObjectiveTimer) {
    map->SetObjectiveTimer(0.5f);
    FrameAfter(0.25);
    EXPECT_FLOAT_EQ(0.75f, map->GetObjectiveTimer());
    FrameAfter(1.2);
    EXPECT_FLOAT_EQ(0.75f, map->GetObjectiveTimer());
    FrameAfter(1.0);
    EXPECT_FLOAT_EQ(0.75f, map->GetObjectiveTimer());
    FrameAfter(0.5);
    EXPECT_FLOAT_EQ(1.25f, map->GetObjectiveTimer());
}

TEST_P(LevelOverlayTest, WhileTheCreditsRunTheObjectiveTextIsNotDrawnAndTheTimerAdvancesOnce) {
    map->SetCreditsActive(true);
    map->SetObjectiveTimer(0.0f);
    const Gfx::Image credits = FrameAfter(0.5);
    EXPECT_FLOAT_EQ(0.5f, map->GetObjectiveTimer());
    // The credits' picture, and no objective text over it: at 0.5 s it would be opaque, the
    // credit lines are still faint.
    map->SetCreditsActive(false);
    map->SetObjectiveTimer(3000.0f);
    const Gfx::Image nothing = FrameAfter(0.0);
    EXPECT_LT(TextAlpha(credits, nothing), 255);
}

// The credit lines: fading in over the first third of 9 s, opaque, fading out over the last.
const FadeCase CREDITS_FADE[] = {{0.75f, 63}, {1.5f, 127}, {4.5f, 255}, {6.75f, 191}, {7.5f, 127}, {8.99f, 0}};

TEST_P(LevelOverlayTest, TheCreditLinesFadeInHoldAndFadeOutOverThePicture) {
    map->SetCreditsActive(true);
    map->SetObjectiveTimer(0.0f);
    // At 0 s the lines are drawn with alpha 0: the picture alone.
    const Gfx::Image picture = FrameAfter(0.0);
    for (const FadeCase& c : CREDITS_FADE) {
        map->SetObjectiveTimer(c.timer);
        EXPECT_NEAR(c.alpha, TextAlpha(FrameAfter(0.0), picture), 2) << "at " << c.timer << " s";
        ASSERT_TRUE(map->IsCreditsActive());
    }
    // The picture covers the frame.
    size_t dark = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        dark += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2] == 0 ? 1 : 0;
    }
    EXPECT_LT(dark, picture.rgba.size() / 4 / 2);
}

TEST_P(LevelOverlayTest, TheCreditsEndWithTheScriptOnceAndGiveTheKeysBack) {
    // What the Boss's death does.
    map->SetCreditsActive(true);
    map->SetObjectiveTimer(0.0f);
    scripts->RunString("DisableKeys()");
    ASSERT_FALSE(KeysEnabled());
    map->SetObjectiveTimer(8.9f);
    FrameAfter(0.05);
    EXPECT_TRUE(map->IsCreditsActive());
    EXPECT_EQ("", Calls());
    FrameAfter(0.1);
    EXPECT_FALSE(map->IsCreditsActive());
    EXPECT_EQ("EnableKeys DeleteMenu CloseLevel CreateMainMenu ", Calls());
    EXPECT_TRUE(KeysEnabled());
    for (int frame = 0; frame < 3; ++frame) {
        FrameAfter(0.1);
    }
    EXPECT_EQ("EnableKeys DeleteMenu CloseLevel CreateMainMenu ", Calls());
    // The timer went on: the objective text does not come back.
    EXPECT_GT(map->GetObjectiveTimer(), 9.0f);
}

INSTANTIATE_TEST_SUITE_P(RenderPaths, LevelOverlayTest, ::testing::Values(Graphics::SHADER_PATH, Graphics::FIXED_PATH),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == Graphics::SHADER_PATH ? "Effects" : "FixedFunction");
                         });

}  // namespace
