#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interface/Font/FontManager.h"
#include "Interface/FrontEndFixture.h"
#include "Platform/Gfx/Font.h"
#include "Platform/Window/Window.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"

namespace {

// The smallest rectangle around the lit pixels, with right and bottom one past the last of them.
// The start values are inside out, so the first lit pixel sets all four sides; a right still below
// 0 means nothing was lit.
struct Bounds {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right < 0; }
};

// The Font Manager started as the program starts it: Graphics makes the fonts with its device
// resources, then the handler starts the Font Manager as a system of its own.
class FontManagerTest : public FrontEndFixture {
protected:
    void SetUp() override {
        FrontEndFixture::SetUp();
        fonts = Singleton<FontManager>::Get();
        fonts->Start();
    }

    void ClearFrame() { graphics->GetDevice()->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0); }

    Bounds LitBounds() const {
        uint32_t width = 0;
        uint32_t height = 0;
        const auto pixels = ReadBack(width, height);
        Bounds b;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // The pixels read back carry no alpha, so the opaque black of ClearFrame counts as
                // 0 and any other colour as lit.
                if (pixels[static_cast<size_t>(y) * width + x] != 0) {
                    b.left = std::min(b.left, static_cast<int>(x));
                    b.top = std::min(b.top, static_cast<int>(y));
                    b.right = std::max(b.right, static_cast<int>(x) + 1);
                    b.bottom = std::max(b.bottom, static_cast<int>(y) + 1);
                }
            }
        }
        return b;
    }

    Gfx::TextMetrics MetricsOf(int index) const {
        Gfx::TextMetrics metrics;
        const Font* font = fonts->GetFont(index);
        // Where there is no font or no device font the metrics stay as constructed, so a size
        // check fails instead of following a null pointer.
        if (font != nullptr && font->GetFont() != nullptr) {
            font->GetFont()->GetTextMetrics(metrics);
        }
        return metrics;
    }

    FontManager* fonts = nullptr;
    static constexpr ColorValue WHITE{1.0f, 1.0f, 1.0f, 1.0f};
};

// Sizes in pixels after scaling. Font 0 is 20 high and 10 wide in layout units: times 0.8 that
// makes 16 and 8. Font 1, at 140 and 70, becomes 112 and 56.
struct SizeCase {
    int index;
    int height;
    int width;
    int weight;
};

// At 1024 x 768 against the layout's 1280 x 960 both scales are 0.8.
const SizeCase SIZE_CASES[] = {{0, 16, 8, 400}, {1, 112, 56, 700}, {2, 40, 20, 700}, {3, 60, 20, 700}};

TEST_F(FontManagerTest, TheFourFontsAreSizedByTheLayoutScaleAndTheFirstFourDraw) {
    // Two starts made two sets, ids 0 to 3 each time.
    ASSERT_EQ(8u, fonts->GetFontCount());
    for (int i = 0; i < 8; ++i) {
        // The ids repeat in the second set: index 5 has id 1.
        EXPECT_EQ(i % 4, fonts->GetFont(i)->GetId());
        EXPECT_EQ("Arial", fonts->GetFont(i)->GetFace());
    }
    for (const SizeCase& c : SIZE_CASES) {
        const Gfx::TextMetrics metrics = MetricsOf(c.index);
        EXPECT_EQ(c.height, metrics.height) << "font " << c.index;
        EXPECT_EQ(c.width, metrics.aveCharWidth) << "font " << c.index;
        EXPECT_EQ(c.weight, metrics.weight) << "font " << c.index;
        EXPECT_FALSE(metrics.italic);
    }
    EXPECT_NE(nullptr, fonts->GetSprite());
    EXPECT_EQ("Font Manager", fonts->GetName());
}

TEST_F(FontManagerTest, DrawTextPutsTheTextsTopLeftCornerAtTheScaledLayoutPoint) {
    ClearFrame();
    // The point scales to 640 * 0.8 = 512 and 480 * 0.8 = 384. The third coordinate is not 0, yet
    // the place must follow from the first two alone.
    fonts->DrawText(FontManager::CONSOLE_FONT, "HELLO", {640.0f, 480.0f, 123.0f}, WHITE);
    const Bounds lit = LitBounds();
    ASSERT_FALSE(lit.Empty());
    const Gfx::TextMetrics metrics = MetricsOf(0);
    // The H's stem starts a pixel or two right of the pen; its top is the capital height below
    // the cell's top.
    EXPECT_GE(lit.left, 512);
    EXPECT_LE(lit.left, 514);
    EXPECT_GE(lit.top, 384);
    EXPECT_LE(lit.top, 384 + metrics.internalLeading + 3);
    // Capitals stand on the baseline, which lies the font's ascent below the top of the cell, so
    // nothing may be lit under it.
    EXPECT_LE(lit.bottom, 384 + metrics.ascent);
    const int width = fonts->GetFont(0)->GetFont()->MeasureLine("HELLO");
    EXPECT_NEAR(512 + width, lit.right, 3);
}

TEST_F(FontManagerTest, DrawTextAtCentringMovesXByHalfTheCharactersTimesTheAverageWidth) {
    ClearFrame();
    // This point is in pixels and is not scaled: the text starts at 400 - 60 = 340. The call
    // writes the moved x back, so the second half needs a fresh position.
    Vector2 position{400.0f, 250.0f};
    fonts->DrawTextAt("Credits", position, WHITE, true, FontManager::HEADING_FONT);
    // Font 2 at 0.8 has an average width of 20: 7 / 2 = 3 characters, 60 pixels.
    EXPECT_FLOAT_EQ(340.0f, position.x);
    EXPECT_FLOAT_EQ(250.0f, position.y);
    const Bounds lit = LitBounds();
    ASSERT_FALSE(lit.Empty());
    EXPECT_GE(lit.left, 340);
    EXPECT_LE(lit.left, 344);
    EXPECT_GE(lit.top, 250);

    ClearFrame();
    Vector2 unmoved{400.0f, 250.0f};
    fonts->DrawTextAt("Credits", unmoved, WHITE, false, FontManager::HEADING_FONT);
    EXPECT_FLOAT_EQ(400.0f, unmoved.x);
    // Comparing the two frames cancels the gap between the pen and the first letter's edge,
    // leaving exactly the 60 pixels of centring.
    EXPECT_EQ(lit.left + 60, LitBounds().left);
}

TEST_F(FontManagerTest, IndicesOutsideZeroToThreeAndUnknownIdsDrawNothing) {
    // Indices 4 and 7 do have fonts, from the second set, but must be refused like the others.
    // Centring is on to show that a refused call leaves the position alone.
    for (const int index : {-1, 4, 7, 100}) {
        ClearFrame();
        Vector2 position{100.0f, 100.0f};
        fonts->DrawTextAt("Nothing", position, WHITE, true, index);
        EXPECT_TRUE(LitBounds().Empty()) << index;
        EXPECT_FLOAT_EQ(100.0f, position.x) << index;
    }
    ClearFrame();
    // DrawText looks the font up by id, and no font has id 9.
    fonts->DrawText(9, "Nothing", {100.0f, 100.0f, 0.0f}, WHITE);
    EXPECT_TRUE(LitBounds().Empty());
    // The control: index 0 draws.
    Vector2 position{100.0f, 100.0f};
    fonts->DrawTextAt("Something", position, WHITE, false, 0);
    EXPECT_FALSE(LitBounds().Empty());
}

TEST_F(FontManagerTest, StopDeletesTheFontsAndTheSpriteAndTextThenDrawsNothing) {
    fonts->Stop();
    EXPECT_EQ(0u, fonts->GetFontCount());
    EXPECT_EQ(nullptr, fonts->GetSprite());
    ClearFrame();
    Vector2 position{100.0f, 100.0f};
    // Both ways of drawing must cope with an empty font list, since text may still be asked for
    // after Stop.
    fonts->DrawTextAt("Gone", position, WHITE, false, 0);
    fonts->DrawText(0, "Gone", {100.0f, 100.0f, 0.0f}, WHITE);
    EXPECT_TRUE(LitBounds().Empty());
}

// On an X server of the test's own, whose windows take the sizes asked of them.
class FontManagerOnX : public FontManagerTest {
protected:
    bool OnXDisplay() const override { return true; }
};

TEST_F(FontManagerOnX, AfterAResolutionChangeTheFontsAreSizedForTheNewResolution) {
    // The resolution command releases the device resources (the fonts go), resets the device
    // and makes them again at the new layout scale.
    const int width = PrivateXDisplay::WIDTH;
    const int height = PrivateXDisplay::HEIGHT;
    Post(ResolutionMessage(width, height), MSG_SET_RESOLUTION);
    graphics->ProcessQueue();
    ASSERT_EQ(width, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    EXPECT_EQ(4u, fonts->GetFontCount());
    const float sx = width / 1280.0f;
    const float sy = height / 960.0f;
    EXPECT_EQ(static_cast<int>(20 * sy), MetricsOf(0).height);
    EXPECT_EQ(static_cast<int>(10 * sx), MetricsOf(0).aveCharWidth);
    EXPECT_EQ(static_cast<int>(140 * sy), MetricsOf(1).height);
    EXPECT_EQ(static_cast<int>(70 * sx), MetricsOf(1).aveCharWidth);
    ClearFrame();
    fonts->DrawText(0, "HELLO", {640.0f, 480.0f, 0.0f}, WHITE);
    const Bounds lit = LitBounds();
    EXPECT_GE(lit.left, width / 2);
    EXPECT_LE(lit.left, width / 2 + 2);
}

// A window resized from outside: the fonts follow it as they follow a resolution command.
TEST_F(FontManagerOnX, AfterTheWindowIsResizedTheFontsAreSizedForItsNewSize) {
    graphics->Update();
    Platform::PlaceWindow(graphics->GetWindow()->GetHandle(), 0, 0, 640, 480, false);
    ASSERT_EQ(Gfx::OK, graphics->GetDevice()->SettleWindow());
    graphics->Update();
    ASSERT_EQ(640, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    EXPECT_EQ(4u, fonts->GetFontCount());
    EXPECT_EQ(10, MetricsOf(0).height);
    EXPECT_EQ(70, MetricsOf(1).height);
}

}  // namespace
