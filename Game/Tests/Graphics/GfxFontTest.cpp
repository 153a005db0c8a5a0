#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "GfxFixture.h"
#include "Platform/Gfx/Font.h"
#include "Platform/Gfx/Sprite.h"
#include "Support/TestSupport.h"

namespace {

using Gfx::OK;

// The smallest rectangle holding every pixel that is not black; empty when there is none.
Gfx::Rect LitBounds(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
    Gfx::Rect bounds{static_cast<int32_t>(width), static_cast<int32_t>(height), 0, 0};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y) * width + x] != 0) {
                bounds.left = std::min<int32_t>(bounds.left, static_cast<int32_t>(x));
                bounds.top = std::min<int32_t>(bounds.top, static_cast<int32_t>(y));
                bounds.right = std::max<int32_t>(bounds.right, static_cast<int32_t>(x) + 1);
                bounds.bottom = std::max<int32_t>(bounds.bottom, static_cast<int32_t>(y) + 1);
            }
        }
    }
    return bounds;
}

bool IsEmpty(const Gfx::Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

class GfxFont : public GfxFixture {
protected:
    void SetUp() override {
        GfxFixture::SetUp();
        ASSERT_EQ(OK,
                  Gfx::Font::Create(*device, 20, 10, Gfx::FW_NORMAL, 1, false, Gfx::DEFAULT_CHARSET,
                                    Gfx::OUT_DEFAULT_PRECIS, Gfx::DEFAULT_QUALITY, Gfx::DEFAULT_PITCH, "Arial", font));
        ASSERT_EQ(OK, Gfx::Sprite::Create(*device, sprite));
    }

    void TearDown() override {
        sprite.reset();
        font.reset();
        GfxFixture::TearDown();
    }

    // Draws the text white in the rectangle on black and gives the lit pixels' bounds.
    Gfx::Rect DrawAndMeasure(const std::string& text, Gfx::Rect rect, uint32_t format) {
        device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        sprite->Begin(Gfx::SPRITE_ALPHABLEND);
        font->DrawText(sprite.get(), text.c_str(), -1, &rect, format, 0xFFFFFFFF);
        sprite->End();
        return LitFrame();
    }

    // The lit pixels' bounds in the back buffer.
    Gfx::Rect LitFrame() const {
        uint32_t width = 0;
        uint32_t height = 0;
        const auto pixels = ReadBack(width, height);
        return LitBounds(pixels, width, height);
    }

    std::unique_ptr<Gfx::Font> font;
    std::unique_ptr<Gfx::Sprite> sprite;
};

TEST_F(GfxFont, MetricsFollowTheAskedCellHeightAndAverageWidth) {
    Gfx::TextMetrics metrics;
    ASSERT_EQ(OK, font->GetTextMetrics(metrics));
    EXPECT_EQ(20, metrics.height);
    EXPECT_EQ(10, metrics.aveCharWidth);
    EXPECT_EQ(metrics.height, metrics.ascent + metrics.descent);
    EXPECT_GT(metrics.ascent, metrics.descent);
    EXPECT_GT(metrics.internalLeading, 0);
    EXPECT_NE(std::string::npos, font->GetFontFile().find("LiberationSans-Regular"));
    // Ten characters of a sentence are about ten average widths wide.
    const int width = font->MeasureLine("Hello Worl");
    EXPECT_GT(width, 70);
    EXPECT_LT(width, 130);
}

TEST_F(GfxFont, BoldAndUnknownFacesAreDrawnWithLiberationSans) {
    std::unique_ptr<Gfx::Font> bold;
    ASSERT_EQ(OK, Gfx::Font::Create(*device, 30, 0, Gfx::FW_BOLD, 1, false, 0, 0, 0, 0, "NoSuchFace", bold));
    EXPECT_NE(std::string::npos, bold->GetFontFile().find("LiberationSans-Bold"));
    Gfx::TextMetrics metrics;
    bold->GetTextMetrics(metrics);
    EXPECT_EQ(30, metrics.height);
    EXPECT_EQ(700, metrics.weight);
}

struct PlacementCase {
    const char* what;
    const char* text;
    Gfx::Rect rect;
    uint32_t format;
    // Where the lit pixels must lie (each bound within the tolerance), -1 for "not checked".
    int left, top, right, bottom;
};

// A case prints as its description, so the names ctest lists stay the same from run to run.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.what;
}

// The back buffer is 160 x 120; the font's cell is 20 high.
const PlacementCase PLACEMENT_CASES[] = {
    {"left top", "Wy", {10, 10, 150, 110}, Gfx::DT_LEFT | Gfx::DT_TOP, 10, 10, -1, 30},
    {"centred", "Wy", {10, 10, 150, 110}, Gfx::DT_CENTER, 80 - 13, -1, 80 + 13, -1},
    {"right", "Wy", {10, 10, 150, 110}, Gfx::DT_RIGHT, -1, -1, 150, -1},
    {"bottom", "Wy", {10, 10, 150, 110}, Gfx::DT_BOTTOM | Gfx::DT_SINGLELINE, -1, 90, -1, 110},
    {"vertically centred", "Wy", {10, 10, 150, 110}, Gfx::DT_VCENTER | Gfx::DT_SINGLELINE, -1, 50, -1, 70},
    {"two lines", "W\nW", {10, 10, 150, 110}, Gfx::DT_LEFT, 10, 10, -1, 50},
    {"clipped to the rectangle", "WWWWWWWWWWWW", {10, 10, 40, 110}, Gfx::DT_LEFT, 10, -1, 40, -1},
};

class GfxFontPlacement : public GfxFont, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(GfxFontPlacement, TheFormatFlagsPlaceTheText) {
    const PlacementCase& c = GetParam();
    const Gfx::Rect lit = DrawAndMeasure(c.text, c.rect, c.format);
    ASSERT_FALSE(IsEmpty(lit));
    // Glyphs sit inside their cells: a few pixels of bearing and leading on each side.
    constexpr int TOLERANCE = 5;
    const auto within = [](int actual, int expected, int inside) {
        return expected < 0 || ((actual - expected) * inside >= 0 && std::abs(actual - expected) <= TOLERANCE);
    };
    EXPECT_TRUE(within(lit.left, c.left, 1)) << lit.left;
    EXPECT_TRUE(within(lit.top, c.top, 1)) << lit.top;
    EXPECT_TRUE(within(lit.right, c.right, -1)) << lit.right;
    EXPECT_TRUE(within(lit.bottom, c.bottom, -1)) << lit.bottom;
}

INSTANTIATE_TEST_SUITE_P(Cases, GfxFontPlacement, ::testing::ValuesIn(PLACEMENT_CASES), NameCaseByWhat());

TEST_F(GfxFont, CalcRectGivesTheExtentAndDrawsNothing) {
    Gfx::Rect rect{5, 7, 5, 7};
    const std::string text = "Two\nlines";
    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(40, font->DrawText(nullptr, text.c_str(), -1, &rect, Gfx::DT_CALCRECT, 0xFFFFFFFF));
    EXPECT_EQ(5 + font->MeasureLine("lines"), rect.right);
    EXPECT_EQ(7 + 40, rect.bottom);
    EXPECT_TRUE(IsEmpty(LitFrame()));
}

TEST_F(GfxFont, ControlCharactersAndACountShorterThanTheTextDrawOnlyWhatIsAsked) {
    Gfx::Rect rect{10, 10, 150, 110};
    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const char text[] = "\x01\x02\x7f";
    font->DrawText(nullptr, text, -1, &rect, Gfx::DT_NOCLIP, 0xFFFFFFFF);
    EXPECT_TRUE(IsEmpty(LitFrame()));
    // Two of the three W: the lit width of two.
    const Gfx::Rect two = DrawAndMeasure("WW", rect, Gfx::DT_NOCLIP);
    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    font->DrawText(nullptr, "WWW", 2, &rect, Gfx::DT_NOCLIP, 0xFFFFFFFF);
    const Gfx::Rect counted = LitFrame();
    EXPECT_EQ(two.right, counted.right);
}

TEST_F(GfxFont, TheGlyphsTakeTheColorWithItsAlpha) {
    std::unique_ptr<Gfx::Font> large;
    ASSERT_EQ(OK, Gfx::Font::Create(*device, 100, 0, Gfx::FW_BOLD, 1, false, 0, 0, 0, 0, "Arial", large));
    Gfx::Rect rect{20, 0, 160, 120};
    const struct {
        uint32_t color;
        uint32_t expected;  // over a blue background
    } cases[] = {{0xFFFF0000, 0xFF0000}, {0x7FFF0000, 0x7F0080}, {0x00FF0000, 0x0000FF}};
    for (const auto& c : cases) {
        device->Clear(Gfx::CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        large->DrawText(nullptr, "I", -1, &rect, Gfx::DT_NOCLIP, c.color);
        uint32_t width = 0;
        uint32_t height = 0;
        const auto pixels = ReadBack(width, height);
        // The I's stem is solid: its red is the colour's, blended by its alpha.
        uint32_t brightest = 0;
        for (uint32_t pixel : pixels) {
            brightest = std::max(brightest, pixel >> 16);
        }
        const uint32_t expectedRed = c.expected >> 16;
        EXPECT_NEAR(static_cast<int>(expectedRed), static_cast<int>(brightest), 2) << std::hex << c.color;
    }
}

TEST_F(GfxFont, TextBeyondWhatTheAtlasHoldsIsCutWithoutWritingPastIt) {
    // Draws one character centred across the frame on a line a third of an em above its
    // baseline, where '!', '|' and an E have ink; true when anything was drawn.
    const auto drawsInk = [this](Gfx::Font& font, const char* text) {
        Gfx::TextMetrics metrics;
        font.GetTextMetrics(metrics);
        const int em = metrics.height - metrics.internalLeading;
        const int baseline = HEIGHT / 2 + em / 3;
        Gfx::Rect rect{0, baseline - metrics.ascent, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
        device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        font.DrawText(nullptr, text, -1, &rect, Gfx::DT_CENTER | Gfx::DT_NOCLIP, 0xFFFFFFFF);
        return !IsEmpty(LitFrame());
    };
    std::unique_ptr<Gfx::Font> large;
    ASSERT_EQ(OK, Gfx::Font::Create(*device, 300, 0, Gfx::FW_NORMAL, 1, false, 0, 0, 0, 0, "Arial", large));
    EXPECT_TRUE(drawsInk(*large, "!"));
    EXPECT_TRUE(drawsInk(*large, "|"));
    EXPECT_TRUE(drawsInk(*large, "\xC9"));

    // So large that the printable characters cannot all fit the largest atlas: the first ones
    // are placed, a tall one that finds no room draws nothing, and every character keeps its
    // advance.
    std::unique_ptr<Gfx::Font> huge;
    ASSERT_EQ(OK, Gfx::Font::Create(*device, Gfx::Font::MAX_FONT_PIXELS, 0, Gfx::FW_NORMAL, 1, false, 0, 0, 0, 0,
                                    "Arial", huge));
    EXPECT_TRUE(drawsInk(*huge, "!"));
    EXPECT_FALSE(drawsInk(*huge, "|"));
    EXPECT_GT(huge->MeasureLine("||"), huge->MeasureLine("|"));
    // A Latin-1 character asked for later finds no room either.
    EXPECT_FALSE(drawsInk(*huge, "\xC9"));
}

TEST_F(GfxFont, SizesBeyondTheLimitAndAFontWithoutADeviceAreRefused) {
    std::unique_ptr<Gfx::Font> refused;
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, Gfx::Font::Create(*device, Gfx::Font::MAX_FONT_PIXELS + 1, 0, Gfx::FW_NORMAL, 1,
                                                      false, 0, 0, 0, 0, "Arial", refused));
    EXPECT_EQ(nullptr, refused);
    // A font that outlives its device draws nothing.
    device.reset();
    Gfx::Rect rect{0, 0, 10, 10};
    EXPECT_EQ(0, font->DrawText(nullptr, "W", -1, &rect, 0, 0xFFFFFFFF));
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, sprite->Begin(0));
}

}  // namespace
