#include <gtest/gtest.h>

#include "GfxFixture.h"

namespace {

using Gfx::OK;

class GfxDevice : public GfxFixture {};

TEST_F(GfxDevice, ClearFillsTheBackBuffer) {
    ASSERT_EQ(OK, device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF336699, 1.0f, 0));
    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    EXPECT_EQ(WIDTH, width);
    EXPECT_EQ(HEIGHT, height);
    for (uint32_t pixel : pixels) {
        ASSERT_EQ(0x336699u, pixel);
    }
}

TEST_F(GfxDevice, AScreenRectangleCoversExactlyItsPixelsCountedFromTheTop) {
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    DrawScreenRect(10, 20, 50, 60, 0xFFFF0000);
    const auto pixels = ReadBack();
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 60;
            ASSERT_EQ(inside ? 0xFF0000u : 0u, pixels[y * WIDTH + x]) << x << "," << y;
        }
    }
}

}  // namespace
