#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/Graphics.h"
#include "Graphics/TextureManager.h"
#include "Input/KeyMap.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/PrivateXDisplay.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "System/Event/MessageBus.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// The App's core, the Texture Manager and Graphics started in a working directory of their own
// that sees the generated "Art Assets": a real window and device, headless.
class GraphicsFixture : public ::testing::Test {
protected:
    static constexpr float DEFAULT_WIDTH = 1024.0f;
    static constexpr float DEFAULT_HEIGHT = 768.0f;

    void SetUp() override {
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        if (OnXDisplay()) {
            display = std::make_unique<PrivateXDisplay>();
            if (!display->IsRunning()) {
                GTEST_SKIP() << "no X server (Xvfb) to start";
            }
        }
        directory = std::make_unique<TemporaryWorkingDirectory>();
        PrepareDirectory();
        core = std::make_unique<ScopedAppCore>();
        Application* app = Singleton<Application>::Get();
        app->UseDefaultSettings();
        app->SetSetting(Application::TEXTURE_DETAIL, 32);  // small loads keep the tests quick
        Configure(*app);
        Singleton<TextureManager>::Create();
        Singleton<Graphics>::Create();
        textures = Singleton<TextureManager>::Get();
        graphics = Singleton<Graphics>::Get();
        textures->Start();
        // Before Graphics starts, as in the program, so the fonts are made with the device.
        CreateFrontEnd();
        if (WithDevice()) {
            graphics->Start();
        }
    }

    void TearDown() override {
        DestroyFrontEnd();
        Singleton<Graphics>::Destroy();
        Singleton<TextureManager>::Destroy();
        Singleton<KeyMap>::Destroy();
        core.reset();
        Singleton<DebugOutput>::Destroy();
        directory.reset();
        display.reset();
    }

    // What the working directory holds: the generated "Art Assets" and a "Screenshots" folder.
    virtual void PrepareDirectory() {
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        std::filesystem::create_directory("Screenshots");
    }
    // Settings to change before the systems start.
    virtual void Configure(Application&) {}
    // Whether Graphics starts, making its window and device.
    virtual bool WithDevice() const { return true; }
    // What the front end above makes before the device (its fonts), and what of it goes first at
    // the end: nothing in the drawing layer's own tests.
    virtual void CreateFrontEnd() {}
    virtual void DestroyFrontEnd() {}
    // Whether the window is made on an X server of the test's own (no window manager: windows
    // take any size at once, full screen is never carried out) instead of headless, where the
    // window's surface keeps the size it was made with.
    virtual bool OnXDisplay() const { return false; }

    // Hands the message to the bus as a system would and lets it reach the listeners.
    void Post(const Message& message, int id) {
        std::unique_ptr<Message> copy = message.Clone();
        copy->SetId(id);
        Singleton<Application>::Get()->GetMessageBus()->Post(std::move(copy));
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
    }

    std::vector<std::string> ConsoleLines() const { return console.GetLines(); }
    std::string LastConsoleLine() const { return console.GetLastLine(); }

    std::vector<uint32_t> ReadBack(uint32_t& width, uint32_t& height) const {
        std::unique_ptr<Gfx::Surface> surface;
        std::vector<uint32_t> pixels;
        if (graphics->GetDevice()->GetRenderTarget(0, surface) == Gfx::OK) {
            surface->ReadPixels(pixels, width, height);
        }
        for (uint32_t& pixel : pixels) {
            pixel &= 0x00FFFFFF;
        }
        return pixels;
    }

    // The camera's matrices on the device, and the back-buffer pixel (of the default 1024 x 768)
    // in which the world point lands under them.
    std::pair<int, int> SetUpCameraAndFindPixelOf(const Vector3& point) const {
        const ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        graphics->SetupMatrices(view);
        Matrix viewMatrix;
        Matrix projection;
        view.GetViewMatrix(viewMatrix);
        view.GetProjectionMatrix(projection);
        const Vector3 ndc = Vec3TransformCoord(point, MatrixMultiply(viewMatrix, projection));
        return {static_cast<int>(std::floor((ndc.x + 1.0f) / 2.0f * DEFAULT_WIDTH)),
                static_cast<int>(std::floor((1.0f - ndc.y) / 2.0f * DEFAULT_HEIGHT))};
    }

    // Draws rectangles in layout units into the back buffer, as the HUD and widgets do.
    void Draw2D(const std::vector<std::pair<Vector2, Vector2>>& rectangles, Color color) {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        graphics->SetTextured2DStates();
        for (const auto& [topLeft, bottomRight] : rectangles) {
            graphics->DrawTexturedRect(topLeft, bottomRight, color, nullptr);
        }
        device->EndScene();
    }

    std::unique_ptr<PrivateXDisplay> display;
    std::unique_ptr<TemporaryWorkingDirectory> directory;
    std::unique_ptr<ScopedAppCore> core;
    ConsoleRecorder console;
    TextureManager* textures = nullptr;
    Graphics* graphics = nullptr;
};
