// The console drawn on a real device (Mesa, headless): its box over the top of the screen with
// the typed line at its foot and the printed lines above, and the box part-way through a slide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/Font/FontManager.h"
#include "Interface/FrontEndFixture.h"
#include "Interface/Interface.h"
#include "Support/ReferenceImage.h"
#include "System/Event/MessageIds.h"

namespace {

constexpr int FRAME_WIDTH = 512;
constexpr int FRAME_HEIGHT = 384;

class ConsoleDrawing : public FrontEndFixture {
protected:
    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, FRAME_WIDTH);
        app.SetSetting(Application::HEIGHTSAVED, FRAME_HEIGHT);
    }

    void SetUp() override {
        FrontEndFixture::SetUp();
        ASSERT_NE(nullptr, graphics->GetDevice());
        Singleton<Interface>::Create();
        Singleton<Interface>::Get()->Start();
        console = Singleton<Interface>::Get()->GetConsole();
    }

    void TearDown() override {
        Singleton<Interface>::Destroy();
        FrontEndFixture::TearDown();
    }

    void Type(const std::string& text) {
        for (const char c : text) {
            console->OnCharacter(static_cast<unsigned char>(c));
        }
    }

    // One frame holding only the console, over a mid-grey ground.
    std::vector<uint32_t> Draw() {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
        device->BeginScene();
        console->Render();
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
        return frame[static_cast<size_t>(y) * FRAME_WIDTH + static_cast<size_t>(x)];
    }

    Console* console = nullptr;
};

TEST_F(ConsoleDrawing, TheOpenBoxShowsTheInputLineAndThePrintedLinesAboveIt) {
    console->Toggle();
    console->Advance(1.0f);
    ASSERT_EQ(ConsoleOutputBox::OPEN, console->GetState());
    Type("help\n");
    Type("res 1024x768");
    const std::vector<uint32_t> frame = Draw();
    const ReferenceComparison comparison =
        CompareWithReference("ConsoleOpen", ImageFromPixels(frame.data(), FRAME_WIDTH, FRAME_HEIGHT));
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
    // The box covers the top 400 of the 960 layout units; below it the ground shows.
    EXPECT_EQ(0x404040u, At(frame, 256, 170));
    EXPECT_NE(0x404040u, At(frame, 256, 150));
}

TEST_F(ConsoleDrawing, HalfWayThroughItsSlideTheBoxReachesHalfAsFar) {
    console->Toggle();
    console->Advance(0.5f);
    ASSERT_EQ(ConsoleOutputBox::OPENING, console->GetState());
    const std::vector<uint32_t> frame = Draw();
    // 199.5 layout units: 80 of the frame's 384 rows.
    EXPECT_NE(0x404040u, At(frame, 256, 76));
    EXPECT_EQ(0x404040u, At(frame, 256, 83));
    // Closed, it draws nothing at all.
    console->Toggle();
    console->Advance(1.0f);
    ASSERT_EQ(ConsoleOutputBox::CLOSED, console->GetState());
    const std::vector<uint32_t> closed = Draw();
    EXPECT_EQ(std::vector<uint32_t>(closed.size(), 0x404040u), closed);
}

}  // namespace
