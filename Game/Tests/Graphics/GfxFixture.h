/*
 * Gives graphics tests a window, a Direct3D object and a device, built in that order before a test
 * and released in reverse after it. Tests draw through the device, either directly or with
 * DrawScreenRect, and then check pixels fetched by ReadBack. Derived fixtures extend SetUp and
 * TearDown, and can change how the device is created by overriding CreateFlags.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Direct3D.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Window/Window.h"

// A window and a device on it, drawing into a back buffer of the given size: the real GL of the
// machine (Mesa's software renderer in headless runs).
class GfxFixture : public ::testing::Test {
protected:
    static constexpr uint32_t WIDTH = 160;
    static constexpr uint32_t HEIGHT = 120;

    void SetUp() override {
        // The final 0 keeps a value that is already in the environment. It is set before the
        // window is created, so that everything from there on sees it.
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        window = Platform::CreateGameWindow("Gfx test", 0, 0, WIDTH, HEIGHT, nullptr);
        ASSERT_NE(nullptr, window);
        direct3D = Gfx::Direct3D::Create(Gfx::Direct3D::SDK_VERSION);
        ASSERT_NE(nullptr, direct3D);
        parameters = Parameters(WIDTH, HEIGHT);
        ASSERT_EQ(Gfx::OK, direct3D->CreateDevice(0, Gfx::DEVTYPE_HAL, window, CreateFlags(), parameters, device));
        ASSERT_NE(nullptr, device);
    }

    void TearDown() override {
        // The device draws into the window, so it goes first and the window last. A test may
        // already have reset the device; a second reset does nothing.
        device.reset();
        direct3D.reset();
        Platform::DestroyWindow(window);
    }

    // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
    virtual uint32_t CreateFlags() const { return Gfx::CREATE_HARDWARE_VERTEXPROCESSING; }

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

    Platform::WindowHandle window = nullptr;
    std::unique_ptr<Gfx::Direct3D> direct3D;
    std::unique_ptr<Gfx::Device> device;
    Gfx::PresentParameters parameters;
};
