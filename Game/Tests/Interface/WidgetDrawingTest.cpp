#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Interface/Font/FontManager.h"
#include "Interface/FrontEndFixture.h"
#include "Interface/Widgets/Widgets.h"
#include "Platform/Gfx/Image.h"
#include "Support/ReferenceImage.h"

namespace {

// A solid colour, and the texture key that shows it.
struct Paint {
    const char* key;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

const Paint PAINTS[] = {{"red", 220, 30, 30}, {"green", 30, 200, 60}, {"blue", 40, 60, 230}};

// Widgets drawn on a real device at 320 x 240 (a quarter of the layout), with textures of solid
// colours written into the working directory's interface folder.
class WidgetDrawing : public FrontEndFixture {
protected:
    void PrepareDirectory() override {
        const std::filesystem::path textures = "Art Assets/Textures";
        std::filesystem::create_directories(textures / "Interface");
        std::filesystem::create_symlink(GameDirectory() / textures / "whiteTexture.png", textures / "whiteTexture.png");
        for (const Paint& paint : PAINTS) {
            Gfx::Image image;
            image.width = 8;
            image.height = 8;
            for (int i = 0; i < 64; ++i) {
                image.rgba.insert(image.rgba.end(), {paint.red, paint.green, paint.blue, 255});
            }
            ASSERT_TRUE(Gfx::SaveRgbPng((textures / "Interface" / (std::string(paint.key) + ".png")).string(), image));
        }
    }
    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, 320);
        app.SetSetting(Application::HEIGHTSAVED, 240);
    }
    void SetUp() override {
        FrontEndFixture::SetUp();
        Singleton<FontManager>::Get()->Start();
        Singleton<WidgetManager>::Create();
    }
    void TearDown() override {
        Singleton<WidgetManager>::Destroy();
        FrontEndFixture::TearDown();
    }

    // Pixels of a layout rectangle as bright as white text.
    static int WhitePixels(const std::vector<uint32_t>& pixels, uint32_t width, float left, float top, float right,
                           float bottom) {
        int count = 0;
        for (int y = static_cast<int>(top / 4); y < static_cast<int>(bottom / 4); ++y) {
            for (int x = static_cast<int>(left / 4); x < static_cast<int>(right / 4); ++x) {
                const uint32_t pixel = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
                count += ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 200 ? 1 : 0;
            }
        }
        return count;
    }

    Widget* Make(const std::string& name) { return Singleton<WidgetManager>::Get()->Create<Widget>(name); }

    // One frame of the widgets alone, read back.
    std::vector<uint32_t> Draw(uint32_t& width, uint32_t& height) {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        Singleton<WidgetManager>::Get()->Render();
        device->EndScene();
        return ReadBack(width, height);
    }
};

// Four quarters of the screen, each with a box of widget A and one of widget B that overlap:
// the colour where they overlap tells which was drawn last.
TEST_F(WidgetDrawing, LayersDrawInOrderAndWidgetsInNameOrderWithinALayer) {
    Widget* a = Make("A");
    Widget* b = Make("B");
    // A's layer 1 lies over B's layer 0.
    a->AddTextureBox("Higher", "red", 60, 60, 360, 360, 1);
    b->AddTextureBox("Lower", "green", 220, 140, 520, 440, 0);
    // In one layer B, after A in name order, lies over A.
    a->AddTextureBox("Same", "red", 700, 60, 1000, 360, 2);
    b->AddTextureBox("Same", "green", 860, 140, 1160, 440, 2);
    // A layer below 0 draws with layer 0: after A's layer 0 box, in name order.
    a->AddTextureBox("Zero", "blue", 60, 540, 360, 840, 0);
    b->AddTextureBox("Below", "red", 220, 620, 520, 920, -3);
    // A layer above 5 draws with layer 5.
    a->AddTextureBox("Above", "blue", 700, 540, 1000, 840, 9);
    b->AddTextureBox("Five", "green", 860, 620, 1160, 920, 5);
    // In the middle: C's text lies over C's own box of its layer, and D's box of that layer,
    // after C in name order, over the text's end.
    Widget* c = Make("C");
    Widget* d = Make("D");
    c->AddTextureBox("Box", "blue", 540, 450, 760, 530, 1);
    c->AddText("Word", FontManager::HEADING_FONT, "WWWWWWW", 550, 462, 1, 1, 1, 1, 1);
    d->AddTextureBox("Box", "red", 660, 450, 760, 530, 1);

    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = Draw(width, height);
    ASSERT_EQ(320u, width);
    ASSERT_EQ(240u, height);
    struct Probe {
        const char* where;
        float x;  // layout units
        float y;
        const char* paint;
    };
    const std::vector<Probe> probes = {
        {"layer 1 over layer 0", 290, 250, "red"},       {"B over A in one layer", 930, 250, "green"},
        {"-3 drawn as layer 0", 290, 730, "red"},        {"9 drawn as layer 5", 930, 730, "green"},
        {"a box of layer 9 is drawn", 780, 600, "blue"}, {"nothing outside the boxes", 600, 600, nullptr},
    };
    for (const Probe& probe : probes) {
        const uint32_t pixel = pixels[static_cast<size_t>(probe.y / 4) * width + static_cast<size_t>(probe.x / 4)];
        uint32_t expected = 0;
        for (const Paint& paint : PAINTS) {
            if (probe.paint != nullptr && std::string(probe.paint) == paint.key) {
                expected = (uint32_t(paint.red) << 16) | (uint32_t(paint.green) << 8) | paint.blue;
            }
        }
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(int((expected >> shift) & 0xFF), int((pixel >> shift) & 0xFF), 8) << probe.where;
        }
    }
    EXPECT_GT(WhitePixels(pixels, width, 550, 462, 660, 512), 0) << "the text over its own box";
    EXPECT_EQ(0, WhitePixels(pixels, width, 664, 454, 756, 526)) << "the next widget's box over the text";
    const ReferenceComparison comparison =
        CompareWithReference("WidgetLayers", ImageFromPixels(pixels.data(), width, height));
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
}

}  // namespace
