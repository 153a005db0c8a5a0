#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Graphics/GraphicsFixture.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/ShaderManager.h"
#include "LevelTestSupport.h"
#include "Support/ReferenceImage.h"

// Graphics with the shipped effects, the Light Manager and the Map, in a working
// directory of their own holding the shipped levels and textures: a frame drawn as the game
// draws it, at a small size.
class LevelRenderFixture : public GraphicsFixture {
protected:
    static constexpr int FRAME_WIDTH = 320;
    static constexpr int FRAME_HEIGHT = 240;

    void PrepareDirectory() override {
        namespace fs = std::filesystem;
        PrepareLevelDirectory();
        fs::create_directories("Code/Debug Output");
        fs::create_directory("Screenshots");
        fs::create_directory_symlink(GameDirectory() / "Code" / "Shaders", "Code/Shaders");
    }

    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, FrameWidth());
        app.SetSetting(Application::HEIGHTSAVED, FrameHeight());
        app.SetSetting(Application::PARALLAX_MAPPING, 1);
        app.SetSetting(Application::SPECULAR_MAPPING, 1);
        app.SetSetting(Application::NORMAL_MAPPING, 1);
        app.SetSetting(Application::TEXTURE_DETAIL, TextureDetail());
        ConfigureQuality(app);
    }

    // The quality settings the effects are chosen by; all on unless a test says otherwise.
    virtual void ConfigureQuality(Application&) {}
    virtual int FrameWidth() const { return FRAME_WIDTH; }
    virtual int FrameHeight() const { return FRAME_HEIGHT; }
    // Level textures at this size read as what they show even in a small frame.
    virtual int TextureDetail() const { return 128; }

    void SetUp() override {
        GraphicsFixture::SetUp();
        ASSERT_NE(nullptr, graphics->GetDevice());
        Singleton<ShaderManager>::Create();
        Singleton<LightManager>::Create();
        Singleton<Map>::Create();
        shaders = Singleton<ShaderManager>::Get();
        map = Singleton<Map>::Get();
        shaders->Start();
    }

    void TearDown() override {
        Singleton<Map>::Destroy();
        Singleton<LightManager>::Destroy();
        Singleton<ShaderManager>::Destroy();
        GraphicsFixture::TearDown();
    }

    // A shipped level under a name of its own, so the intro level's picture sequence does not
    // hold the load.
    bool LoadShipped(const std::string& level) {
        const std::string name = "shipped-" + level;
        WriteLevel(name, ReadShippedLevel(level));
        return map->LoadMap(name);
    }

    // The camera at a point of the level file looking at another.
    void LookFrom(const Vector3& fileEye, const Vector3& fileTarget) {
        ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        view.SetEye(FileToEngine(fileEye.x, fileEye.y, fileEye.z));
        view.SetLookAt(FileToEngine(fileTarget.x, fileTarget.y, fileTarget.z));
        view.ComputeFrustumPlanes();
    }

    // One frame as the game draws it, read back.
    Gfx::Image DrawFrame() {
        graphics->Update();
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> pixels = ReadBack(width, height);
        return ImageFromPixels(pixels.data(), width, height);
    }

    ShaderManager* shaders = nullptr;
    Map* map = nullptr;
};
