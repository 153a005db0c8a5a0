#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Direct3D.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Window/Window.h"
#include "Support/PrivateXDisplay.h"

// The X window behind a window made on an X display; 0 for any other.
unsigned long X11WindowOf(Platform::WindowHandle window);
// Waits until the X server has handled every request sent for the window so far.
void SyncX11(Platform::WindowHandle window);

// A window and a device on it, drawing into a back buffer of the given size: the real GL of the
// machine (Mesa's software renderer in headless runs).
class GfxFixture : public ::testing::Test {
protected:
    static constexpr uint32_t WIDTH = 160;
    static constexpr uint32_t HEIGHT = 120;

    void SetUp() override {
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        if (OnXDisplay()) {
            display = std::make_unique<PrivateXDisplay>();
            if (!display->IsRunning()) {
                GTEST_SKIP() << "no X server (Xvfb) to start";
            }
        }
        window = Platform::CreateGameWindow("Gfx test", 0, 0, WIDTH, HEIGHT, nullptr);
        ASSERT_NE(nullptr, window);
        direct3D = Gfx::Direct3D::Create(Gfx::Direct3D::SDK_VERSION);
        ASSERT_NE(nullptr, direct3D);
        parameters = Parameters(WIDTH, HEIGHT);
        ASSERT_EQ(Gfx::OK, direct3D->CreateDevice(0, Gfx::DEVTYPE_HAL, window, CreateFlags(), parameters, device));
        ASSERT_NE(nullptr, device);
    }

    void TearDown() override {
        device.reset();
        direct3D.reset();
        Platform::DestroyWindow(window);
        display.reset();
    }

    virtual uint32_t CreateFlags() const { return Gfx::CREATE_HARDWARE_VERTEXPROCESSING; }
    // Whether the window is made on an X server of the test's own instead of headless.
    virtual bool OnXDisplay() const { return false; }

    static Gfx::PresentParameters Parameters(uint32_t width, uint32_t height) {
        Gfx::PresentParameters p;
        p.backBufferWidth = width;
        p.backBufferHeight = height;
        p.backBufferFormat = Gfx::FMT_X8R8G8B8;
        p.swapEffect = Gfx::SWAPEFFECT_COPY;
        p.windowed = true;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Gfx::FMT_D24S8;
        // Presenting does not wait for the display's refresh, which would slow the tests down.
        p.presentationInterval = Gfx::PRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    // The back buffer as ARGB with the alpha cleared, rows from the top.
    std::vector<uint32_t> ReadBack(uint32_t& width, uint32_t& height) const {
        std::unique_ptr<Gfx::Surface> surface;
        // ASSERT needs a function returning void, so failures here are recorded with EXPECT and
        // the function goes on.
        EXPECT_EQ(Gfx::OK, device->GetRenderTarget(0, surface));
        std::vector<uint32_t> pixels;
        EXPECT_EQ(Gfx::OK, surface->ReadPixels(pixels, width, height));
        for (uint32_t& pixel : pixels) {
            // The back buffer format has no alpha channel, so its top byte carries no meaning and
            // would upset exact comparisons.
            pixel &= 0x00FFFFFF;
        }
        return pixels;
    }

    std::vector<uint32_t> ReadBack() const {
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    // What the window shows after Present, as ARGB with the alpha cleared, rows from the top:
    // on X what the server holds of the window, headless GL's own default frame buffer (the
    // headless surface has just the one buffer).
    std::vector<uint32_t> ReadWindow(uint32_t& width, uint32_t& height) const {
        if (display != nullptr) {
            // The frame reaches the server through the GL's own connection; this one reads it
            // once that connection has been heard to the end.
            glFinish();
            SyncX11(window);
            return display->ReadWindow(X11WindowOf(window), width, height);
        }
        width = device->GetWindowSurfaceWidth();
        height = device->GetWindowSurfaceHeight();
        GLint readFrameBuffer = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFrameBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFrameBuffer));
        std::vector<uint32_t> pixels(rows.size());
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(&pixels[static_cast<size_t>(y) * width], &rows[static_cast<size_t>(height - 1 - y) * width],
                        width * sizeof(uint32_t));
        }
        for (uint32_t& pixel : pixels) {
            pixel &= 0x00FFFFFF;
        }
        return pixels;
    }

    // A screen-space vertex: pixels, depth, 1/w, colour.
    struct ScreenVertex {
        // The order must match the FVF flags in DrawScreenRect: 16 bytes of position, then 4 of
        // colour, 20 in all.
        float x, y, z, rhw;
        uint32_t color;
    };

    void DrawScreenRect(float x1, float y1, float x2, float y2, uint32_t color, float z = 0.5f) {
        const ScreenVertex quad[4] = {
            {x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x2, y2, z, 1, color}, {x1, y2, z, 1, color}};
        device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
        ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)));
    }

    std::unique_ptr<PrivateXDisplay> display;
    Platform::WindowHandle window = nullptr;
    std::unique_ptr<Gfx::Direct3D> direct3D;
    std::unique_ptr<Gfx::Device> device;
    Gfx::PresentParameters parameters;
};
