/*
 * Checks how the texture manager registers keys, loads their files and gives them up again, partly
 * with small files written under "Mine/". Apart from the settings test, which builds its own
 * manager, the tests use the one the fixture supplies. A lookup or an explicit activation makes a
 * registered key active; deactivation or a stop undoes that but keeps the registration. The detail
 * size counts at the moment of loading, so the order of SetTextureSize and the first lookup
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GraphicsFixture.h"
#include "Platform/Gfx/Dds.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/Texture.h"

namespace {

namespace fs = std::filesystem;

// Creates the directory first, since saving needs it to exist. A failed assertion returns from
// this helper alone, so the calling test still runs on.
void WritePng(const std::string& path, uint8_t red) {
    fs::create_directories(fs::path(path).parent_path());
    Gfx::Image image;
    image.width = 4;
    image.height = 4;
    // 16 pixels of 4 bytes make 64, all 255; the loop then sets the first byte of each pixel,
    // offsets 0 to 60.
    image.rgba.assign(64, 255);
    for (int i = 0; i < 16; ++i) {
        image.rgba[i * 4] = red;
    }
    ASSERT_TRUE(Gfx::SaveRgbPng(path, image));
}

// Zero stands for no texture or no description, so a failed load shows as a wrong size instead of
// a null dereference.
uint32_t LevelZeroSize(Gfx::Texture* texture) {
    Gfx::SurfaceDesc desc;
    if (texture == nullptr || texture->GetLevelDesc(0, desc) != Gfx::OK) {
        return 0;
    }
    return desc.width;
}

class TextureManagerTest : public GraphicsFixture {};

TEST(TextureManagerSettings, AnInvalidDetailBecomes512AndIsWrittenBack) {
    ScopedAppCore core;
    // 300 has to be in the settings before the manager is constructed, because construction is
    // what corrects it.
    core->SetSetting(Application::TEXTURE_DETAIL, 300);
    {
        TextureManager manager;
        EXPECT_EQ(512, manager.GetTextureSize());
        EXPECT_EQ(512, core->GetSetting(Application::TEXTURE_DETAIL));
        // A rejected size leaves the current one standing, here 512, while an accepted one goes to
        // the setting as well.
        manager.SetTextureSize(100);
        EXPECT_EQ(512, manager.GetTextureSize());
        manager.SetTextureSize(64);
        EXPECT_EQ(64, manager.GetTextureSize());
        EXPECT_EQ(64, core->GetSetting(Application::TEXTURE_DETAIL));
    }
    // The inner scope has ended the manager's life before the debug output singleton is destroyed.
    Singleton<DebugOutput>::Destroy();
}

TEST_F(TextureManagerTest, EveryBuiltInKeyHasItsGeneratedFile) {
    const std::pair<const char*, const char*> keys[] = {
        {"whiteTexture", "Art Assets/Textures/whiteTexture"},
        {"redicule", "Art Assets/Textures/targetingRedicule"},
        {"debugConsole", "Art Assets/Textures/debugConsoleBackground"},
        {"loadingScreen", "Art Assets/Textures/Loading"},
        {"statisticImage", "Art Assets/Textures/Interface/statbox"},
        {"StartGameNow", "Art Assets/Textures/Start Game Now"},
        {"intro13", "Art Assets/Textures/Intro/Intro Screen 13"},
    };
    for (const auto& [key, path] : keys) {
        EXPECT_EQ(path, textures->GetPath(key)) << key;
    }
    for (const char* key : {"whiteTexture", "circleTexture", "redicule", "noTexture", "noTextureNM", "debugConsole",
                            "loadingScreen", "loadBarFrame", "loadBar", "statisticImage", "healthelement", "healthbar",
                            "auraSpectrum", "StartGameNow", "intro1", "intro7", "intro13"}) {
        ASSERT_TRUE(textures->HasKey(key)) << key;
        EXPECT_TRUE(fs::exists(textures->GetPath(key) + ".png")) << key;
    }
}

TEST_F(TextureManagerTest, KeysLoadOnFirstUseAtTheDetailSizeAndTheSlidesAtFullSize) {
    // A new size does not reload what is already active: whiteTexture stays at 32, while loadBar,
    // first looked up after this call, comes at 64.
    textures->SetTextureSize(64);
    EXPECT_FALSE(textures->IsActive("loadBar"));
    EXPECT_EQ(64u, LevelZeroSize(textures->GetTexture("loadBar")));
    EXPECT_TRUE(textures->IsActive("loadBar"));
    EXPECT_EQ(1024u, LevelZeroSize(textures->GetTexture("intro7")));
    EXPECT_EQ(32u, LevelZeroSize(textures->GetTexture("whiteTexture")));  // loaded at start, at 32
    EXPECT_EQ(1u, textures->GetTexture("loadBar")->GetPriority());
    EXPECT_EQ(nullptr, textures->GetTexture("no such key"));
}

TEST_F(TextureManagerTest, TheFirstRegistrationOfAKeyWinsAndTheExtensionsGoInOrder) {
    WritePng("Mine/first.png", 10);
    fs::create_directories("Mine");
    // This text cannot decode as an image, so the texture found below must come from first.png.
    WriteTextFile("Mine/second.png", "not read");
    textures->Add(TextureRecord("mine", "Mine/first"));
    textures->Add(TextureRecord("mine", "Mine/second"));
    EXPECT_EQ("Mine/first", textures->GetPath("mine"));
    EXPECT_NE(nullptr, textures->GetTexture("mine"));

    // No ".png", but a ".dds": the ".dds" loads.
    Gfx::Image image;
    image.width = 4;
    image.height = 4;
    image.rgba.assign(64, 200);
    // A DDS file opens with 4 magic bytes and a 124-byte header, 128 in all; fields not set below
    // stay zero. The values are copied in host byte order, which must be little-endian to match
    // the format.
    std::vector<uint8_t> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    const uint32_t header[] = {124, 0x1007, 4, 4};
    std::memcpy(&dds[4], header, sizeof(header));
    const uint32_t pixelFormat[] = {32, 0x4};
    // The pixel format starts at byte 76 with its own size, 32, and a flag for a four-character
    // code, which follows at 84.
    std::memcpy(&dds[76], pixelFormat, sizeof(pixelFormat));
    std::memcpy(&dds[84], "DXT5", 4);
    const auto blocks = Gfx::EncodeLevel(image, Gfx::FMT_DXT5);
    dds.insert(dds.end(), blocks.begin(), blocks.end());
    WriteTextFile("Mine/other.dds", std::string(dds.begin(), dds.end()));
    WriteTextFile("Mine/other.tga", "a broken file later in the order");
    textures->Add(TextureRecord("other", "Mine/other"));
    EXPECT_TRUE(textures->Activate("other"));
    EXPECT_EQ(32u, LevelZeroSize(textures->GetTexture("other")));
}

TEST_F(TextureManagerTest, AMissingFileIsTriedOncePerKeyUntilItIsActivatedAgain) {
    textures->Add(TextureRecord("ghost", "Mine/ghost"));
    EXPECT_EQ(nullptr, textures->GetTexture("ghost"));
    EXPECT_FALSE(textures->IsActive("ghost"));
    // The file appears after the failed lookup, so the next null shows that the failure is
    // remembered.
    WritePng("Mine/ghost.png", 50);
    EXPECT_EQ(nullptr, textures->GetTexture("ghost"));  // the lookup does not try again
    EXPECT_TRUE(textures->Activate("ghost"));           // an explicit activation does
    EXPECT_NE(nullptr, textures->GetTexture("ghost"));
}

TEST_F(TextureManagerTest, UnknownKeysAreReportedOnTheConsoleAndDeactivationReleases) {
    EXPECT_FALSE(textures->Activate("stranger"));
    EXPECT_EQ("Attempted activation of unknown texture", LastConsoleLine());
    textures->Deactivate("stranger");
    EXPECT_EQ("Attempted de-activation of unknown texture", LastConsoleLine());

    ASSERT_TRUE(textures->IsActive("noTexture"));
    textures->Deactivate("noTexture");
    EXPECT_FALSE(textures->IsActive("noTexture"));
    textures->Deactivate("noTexture");  // already inactive: nothing happens
    EXPECT_EQ("Attempted de-activation of unknown texture", LastConsoleLine());
    EXPECT_NE(nullptr, textures->GetTexture("noTexture"));  // the next lookup loads it again

    textures->Stop();
    EXPECT_FALSE(textures->IsActive("whiteTexture"));
    EXPECT_TRUE(textures->HasKey("whiteTexture"));
}

TEST_F(TextureManagerTest, AResetLoadsAgainWhatWasLoadedAndNothingElse) {
    textures->SetTextureSize(64);
    ASSERT_NE(nullptr, textures->GetTexture("healthbar"));
    // Releasing drops the textures but keeps the active marks, and the reload goes by those marks.
    // That is why healthbar comes back while healthelement, never looked up, stays inactive.
    graphics->ReleaseDeviceResources();
    EXPECT_TRUE(textures->IsActive("healthbar"));
    EXPECT_EQ(nullptr, textures->GetTexture("healthbar"));  // marked active, nothing held until the reload
    graphics->ResetDevice();
    graphics->CreateDeviceResources();
    EXPECT_EQ(64u, LevelZeroSize(textures->GetTexture("healthbar")));
    EXPECT_EQ(64u, LevelZeroSize(textures->GetTexture("whiteTexture")));  // at the size of now
    EXPECT_FALSE(textures->IsActive("healthelement"));
    EXPECT_FALSE(textures->IsActive("intro3"));
}

}  // namespace
