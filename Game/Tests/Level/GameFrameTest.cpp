// The whole program in this process, hosting the default level as the start-up script asks: the
// frames it draws show the level from the player's eyes, and Print Screen keeps what they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Camera.h"
#include "Graphics/ClientEntity.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Harness/InProcessGameFixture.h"
#include "Network/Client.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/Texture.h"
#include "Support/TestSupport.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

namespace {

class GameFrame : public HostedGameFixture {
protected:
    void SetUp() override {
        NewRun();
        StartHosting("vask2");
    }

    // In the game, with the camera at the eyes of the own player, which stands still: the view
    // of the first frame drawn from here on is the player's.
    static bool SeenFromTheOwnPlayer() {
        Client* client = Singleton<Client>::Get();
        const ClientEntity* own = Singleton<ClientEntityManager>::Get()->GetOwnPlayer();
        const Camera* camera = Singleton<Graphics>::Get()->GetCamera();
        if (!client->IsInGame() || own == nullptr || !camera->IsFollowing()) {
            return false;
        }
        const Vector3 eyes = own->GetPosition() + Vector3(0.0f, Camera::EYE_HEIGHT, 0.0f);
        return Vec3Length(*camera->GetViewParameters().GetEye() - eyes) < EYE_TOLERANCE;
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

    static constexpr float EYE_TOLERANCE = 0.01f;
};

TEST_F(GameFrame, TheHostedLevelIsDrawnLitFromThePlayersEyesAndPrintScreenKeepsIt) {
    ASSERT_TRUE(FramesUntil(&GameFrame::SeenFromTheOwnPlayer, 30.0));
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
