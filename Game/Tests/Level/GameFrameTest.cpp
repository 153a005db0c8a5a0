// The whole program in this process, hosting the default level as the start-up script asks: the
// frames it draws show the level from the player's eyes, and Print Screen keeps what they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkTestSupport.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/Texture.h"
#include "Support/TestSupport.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

namespace {

class GameFrame : public InProcessGameFixture {
protected:
    void SetUp() override {
        run = std::make_unique<GameRun>();
        std::string ini = ReadTextFile(GameDirectory() / NetworkConfig::FILE_NAME);
        const size_t port = ini.find("27960");
        ASSERT_NE(std::string::npos, port);
        ini.replace(port, 5, std::to_string(FreePort()));
        run->WriteFile(NetworkConfig::FILE_NAME, ini);
        run->WriteFile("Scripts/GameInitialize.lua", "LoadMap(\"vask2\")\n");
        StartGame(*run);
    }

    std::vector<uint32_t> Frame(uint32_t& width, uint32_t& height) {
        InProcessGameFixture::Frame();
        std::unique_ptr<Gfx::Surface> surface;
        std::vector<uint32_t> pixels;
        Singleton<Graphics>::Get()->GetDevice()->GetRenderTarget(0, surface);
        surface->ReadPixels(pixels, width, height);
        for (uint32_t& pixel : pixels) {
            pixel &= 0x00FFFFFF;
        }
        return pixels;
    }

    std::unique_ptr<GameRun> run;
};

TEST_F(GameFrame, TheHostedLevelIsDrawnLitFromThePlayersEyesAndPrintScreenKeepsIt) {
    ASSERT_TRUE(FramesUntil([] { return Singleton<Client>::Get()->IsConnected(); }, 30.0));
    // The player's spawn reaches the client and the camera follows it.
    for (int i = 0; i < 10; ++i) {
        InProcessGameFixture::Frame();
    }
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> shown = Frame(width, height);
    Graphics* graphics = Singleton<Graphics>::Get();
    EXPECT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
    EXPECT_GT(graphics->GetTriangleCount(), 0u);
    size_t lit = 0;
    for (const uint32_t pixel : shown) {
        const uint32_t brightest = std::max({pixel >> 16, (pixel >> 8) & 0xFF, pixel & 0xFF});
        lit += brightest > 24 ? 1 : 0;
    }
    // Walls, floor and ceiling fill the view round the first-person weapon and the HUD: a level
    // left unlit or undrawn would leave most of the frame black.
    EXPECT_GT(lit, shown.size() * 3 / 4);

    KeyMessage printScreen(Graphics::PRINT_SCREEN_SCAN_CODE, 0);
    printScreen.SetId(MSG_KEY_DOWN);
    app->GetMessageBus()->Post(printScreen.Clone());
    // Handled in the next frame, before it draws: the file holds the frame that was shown.
    InProcessGameFixture::Frame();
    Gfx::Image saved;
    std::string error;
    ASSERT_TRUE(Gfx::LoadImageFile((run->GetDirectory() / "Screenshots" / "ScreenShot - 0.png").string(), saved, error))
        << error;
    ASSERT_EQ(width, saved.width);
    ASSERT_EQ(height, saved.height);
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint32_t inFile =
            (uint32_t(saved.rgba[i * 4]) << 16) | (uint32_t(saved.rgba[i * 4 + 1]) << 8) | saved.rgba[i * 4 + 2];
        differing += inFile != shown[i] ? 1 : 0;
    }
    EXPECT_EQ(0u, differing);
}

}  // namespace
