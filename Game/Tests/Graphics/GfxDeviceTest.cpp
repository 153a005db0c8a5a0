/*
 * Drives the graphics device through real draws and checks the outcome by the pixels that land. A
 * typical test clears the target, sets states, draws, reads the back buffer with ReadBack and
 * compares single pixels or counts; tests about the window present first and read it with
 * ReadWindow. Other tests check result codes and bookkeeping: refused draws, resets, lost devices,
 * texture memory. The device, window and parameters come from the fixture, and states set on the
 * device stay until changed or reset, so the order of calls inside a test matters. Two derived
 * fixtures rerun the helpers on an X display and with a device made for several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "GfxFixture.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Gfx/IndexBuffer.h"
#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Gfx/TextureFile.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Support/TestSupport.h"

namespace {

using Gfx::OK;

// Adds the pixel helpers the tests share. Pixels read back compare as 0xRRGGBB with a zero top
// byte, while colors handed to draws and clears carry alpha on top: a clear to 0xFF336699 is
// looked for as 0x336699.
class GfxDevice : public GfxFixture {
protected:
    // Clears depth to the farthest value along with the color, so whatever is drawn next is not
    // hidden by an earlier draw. The clear reaches only the current viewport. A failed assertion
    // leaves this helper, not the test that called it.
    void ClearTo(uint32_t color) {
        ASSERT_EQ(OK, device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, color, 1.0f, 0));
    }

    // Matches exactly, so it suits flat colors; a blended or modulated color may be off by a
    // rounding step and is compared with Near instead.
    int CountPixels(const std::vector<uint32_t>& pixels, uint32_t color) const {
        int count = 0;
        for (uint32_t pixel : pixels) {
            count += pixel == color ? 1 : 0;
        }
        return count;
    }

    // Rows lie one after another from the top, WIDTH pixels each. The index is right only for an
    // image WIDTH wide and is not checked against the size, so tests with another size compute
    // their own.
    uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)];
    }

    // Red on the left half, blue on the right, presented: the window shows both halves whole,
    // at the device's size.
    void ExpectTheWindowToShowBothHalves() {
        // Blue goes over everything and red then covers the left half; a frame that was shifted,
        // scaled or cropped on its way to the window would move the border between them or lose a
        // corner.
        ClearTo(0xFF0000FF);
        DrawScreenRect(0, 0, WIDTH / 2.0f, static_cast<float>(HEIGHT), 0xFFFF0000);
        ASSERT_EQ(OK, device->Present());
        uint32_t width = 0;
        uint32_t height = 0;
        const auto shown = ReadWindow(width, height);
        // The size has to be settled before any pixel is looked up, because At assumes rows of
        // WIDTH pixels.
        ASSERT_EQ(WIDTH, width);
        ASSERT_EQ(HEIGHT, height);
        // The four probes sit at opposite corners of each half, and two of them are neighboring
        // columns: WIDTH / 2 - 1 is the last red one, WIDTH / 2 the first blue one.
        EXPECT_EQ(0xFF0000u, At(shown, 0, 0));
        EXPECT_EQ(0xFF0000u, At(shown, WIDTH / 2 - 1, HEIGHT - 1));
        EXPECT_EQ(0x0000FFu, At(shown, WIDTH / 2, 0));
        EXPECT_EQ(0x0000FFu, At(shown, WIDTH - 1, HEIGHT - 1));
    }

    // Describes a ScreenVertex to the device: a position already in screen pixels with its
    // reciprocal w, followed by the color. No view or projection touches such vertices.
    static constexpr uint32_t TWO_QUADS_FVF = Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE;

    // A vertex buffer of two screen quads as fans of four: red over x 0-10, then green over
    // x 20-30, both y 0-10.
    void MakeTwoQuads(std::unique_ptr<Gfx::VertexBuffer>& buffer) {
        // These assertions return from this helper alone, so a caller has to check HasFatalFailure
        // before using the buffer, which may otherwise be null or unfilled.
        ASSERT_EQ(OK,
                  device->CreateVertexBuffer(8 * sizeof(ScreenVertex), 0, TWO_QUADS_FVF, Gfx::POOL_DEFAULT, buffer));
        void* data = nullptr;
        ASSERT_EQ(OK, buffer->Lock(0, 0, &data, 0));
        // Vertices 0 to 3 are the red quad and 4 to 7 the green one, so a start vertex or an index
        // tells by color which vertices were read. Both run clockwise on the screen, the side the
        // default culling keeps.
        const ScreenVertex quads[8] = {{0, 0, 0.5f, 1, 0xFFFF0000},   {10, 0, 0.5f, 1, 0xFFFF0000},
                                       {10, 10, 0.5f, 1, 0xFFFF0000}, {0, 10, 0.5f, 1, 0xFFFF0000},
                                       {20, 0, 0.5f, 1, 0xFF00FF00},  {30, 0, 0.5f, 1, 0xFF00FF00},
                                       {30, 10, 0.5f, 1, 0xFF00FF00}, {20, 10, 0.5f, 1, 0xFF00FF00}};
        std::memcpy(data, quads, sizeof(quads));
        ASSERT_EQ(OK, buffer->Unlock());
    }
};

// Compares the blue, green and red bytes one by one and ignores the top byte. The tolerance is
// inclusive and holds per channel: 0x80007F against 0x7F0080 differs by 1 in red and in blue, and
// passes.
bool Near(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(GfxDevice, ClearFillsTheViewportOfTheBackBuffer) {
    ClearTo(0xFF336699);
    uint32_t width = 0;
    uint32_t height = 0;
    const auto all = ReadBack(width, height);
    EXPECT_EQ(WIDTH, width);
    EXPECT_EQ(HEIGHT, height);
    EXPECT_EQ(static_cast<int>(WIDTH * HEIGHT), CountPixels(all, 0x336699));

    // The viewport starts at (10, 20) and is 30 wide and 40 high, so it spans columns 10 to 39 and
    // rows 20 to 59. The probes below take its first pixel, the column just left of it and row 60
    // just under it; the rest must keep the first clear's color.
    Gfx::Viewport part{10, 20, 30, 40, 0.0f, 1.0f};
    ASSERT_EQ(OK, device->SetViewport(part));
    ASSERT_EQ(OK, device->Clear(Gfx::CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    const auto pixels = ReadBack();
    EXPECT_EQ(30 * 40, CountPixels(pixels, 0xFFFFFF));
    EXPECT_EQ(0xFFFFFFu, At(pixels, 10, 20));
    EXPECT_EQ(0x336699u, At(pixels, 9, 20));
    EXPECT_EQ(0x336699u, At(pixels, 10, 60));
}

TEST_F(GfxDevice, AScreenRectangleCoversExactlyItsPixelsCountedFromTheTop) {
    ClearTo(0xFF000000);
    DrawScreenRect(10, 20, 50, 60, 0xFFFF0000);
    const auto pixels = ReadBack();
    // Left and top edges are included, right and bottom ones are not: columns 10 to 49 and rows 20
    // to 59. The assertion stops at the first wrong pixel instead of reporting thousands of them.
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 60;
            ASSERT_EQ(inside ? 0xFF0000u : 0u, At(pixels, static_cast<int>(x), static_cast<int>(y))) << x << "," << y;
        }
    }
}

TEST_F(GfxDevice, ATriangleUnderAViewAndProjectionLandsWhereTheMathSays) {
    // The eye sits at (1, 2, -10) looking along +z, which puts the triangle's centre (3, 3, 2) at
    // (2, 1, 12) in view space: right of the axis and above it, so a mirrored image cannot pass by
    // symmetry.
    const Matrix view = MatrixLookAtLH({1, 2, -10}, {1, 2, 0}, {0, 1, 0});
    const Matrix projection = MatrixPerspectiveFovLH(PI / 4, static_cast<float>(WIDTH) / HEIGHT, 1.0f, 100.0f);
    device->SetTransform(Gfx::TS_VIEW, view);
    device->SetTransform(Gfx::TS_PROJECTION, projection);
    // Lighting is on by default, and these vertices carry no normals. With it off the vertex color
    // reaches the pixels unchanged.
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    ClearTo(0xFF000000);
    const Vector3 centre{3.0f, 3.0f, 2.0f};
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    const float s = 0.3f;
    // Clockwise on the screen (left, top, right): the side the default culling keeps.
    const Vertex triangle[3] = {{centre.x - s, centre.y - s, centre.z, 0xFF00FF00},
                                {centre.x, centre.y + s, centre.z, 0xFF00FF00},
                                {centre.x + s, centre.y - s, centre.z, 0xFF00FF00}};
    device->SetFVF(Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE);
    ASSERT_EQ(OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLELIST, 1, triangle, sizeof(Vertex)));

    // The transform divides by w, giving coordinates from -1 to 1 with y upwards; pixel rows count
    // downwards, hence 1 - y. With a 160 by 120 frame the centre comes to about (0.302, 0.201),
    // which is pixel (104, 47).
    const Vector3 ndc = Vec3TransformCoord(centre, MatrixMultiply(view, projection));
    const int px = static_cast<int>(std::floor((ndc.x + 1.0f) / 2.0f * WIDTH));
    const int py = static_cast<int>(std::floor((1.0f - ndc.y) / 2.0f * HEIGHT));
    ASSERT_GT(px, WIDTH / 2 + 5);   // right of the middle
    ASSERT_LT(py, HEIGHT / 2 - 5);  // above it
    const auto pixels = ReadBack();
    EXPECT_EQ(0x00FF00u, At(pixels, px, py));
    EXPECT_EQ(0u, At(pixels, static_cast<int>(WIDTH) - 1 - px, py));   // not mirrored left and right
    EXPECT_EQ(0u, At(pixels, px, static_cast<int>(HEIGHT) - 1 - py));  // nor up and down
    // The triangle is about 7 pixels wide and high, so some 26 pixels. The loose bounds catch one
    // that is missing or badly scaled without depending on how its edges are rasterized.
    const int covered = CountPixels(pixels, 0x00FF00);
    EXPECT_GT(covered, 4);
    EXPECT_LT(covered, 200);
}

TEST_F(GfxDevice, TheDefaultCullingDropsCounterClockwiseFaces) {
    ClearTo(0xFF000000);
    // Runs down the left side, along the bottom and up the right side, which is counterclockwise
    // with y pointing down.
    const ScreenVertex counterClockwise[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF},
                                              {10, 50, 0.5f, 1, 0xFFFFFFFF},
                                              {50, 50, 0.5f, 1, 0xFFFFFFFF},
                                              {50, 10, 0.5f, 1, 0xFFFFFFFF}};
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, counterClockwise, sizeof(ScreenVertex));
    EXPECT_EQ(0, CountPixels(ReadBack(), 0xFFFFFF));
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    // The same vertices now give the full 40 by 40 square, which shows that culling alone kept the
    // first draw away.
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, counterClockwise, sizeof(ScreenVertex));
    EXPECT_EQ(40 * 40, CountPixels(ReadBack(), 0xFFFFFF));
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_CW);
    // Wipes the white square of the previous draw, which would otherwise be counted as if the
    // culled rectangle had appeared.
    ClearTo(0xFF000000);
    DrawScreenRect(10, 10, 50, 50, 0xFFFFFFFF);  // clockwise: culled now
    EXPECT_EQ(0, CountPixels(ReadBack(), 0xFFFFFF));
}

TEST_F(GfxDevice, TheNearerFaceWinsWhateverTheOrder) {
    ClearTo(0xFF000000);
    // The near rectangle (depth 0.2) is drawn first, and the far one (0.8) overlaps it from 20 to
    // 40. Pixel (30, 30) lies in the overlap and must stay red although green came later; (50, 50)
    // is covered by green alone.
    DrawScreenRect(0, 0, 40, 40, 0xFFFF0000, 0.2f);
    DrawScreenRect(20, 20, 60, 60, 0xFF00FF00, 0.8f);
    const auto pixels = ReadBack();
    EXPECT_EQ(0xFF0000u, At(pixels, 30, 30));
    EXPECT_EQ(0x00FF00u, At(pixels, 50, 50));
    // Without the depth test the last draw wins, so the same far rectangle now covers the overlap.
    device->SetRenderState(Gfx::RS_ZENABLE, 0);
    DrawScreenRect(20, 20, 60, 60, 0xFF00FF00, 0.8f);
    EXPECT_EQ(0x00FF00u, At(ReadBack(), 30, 30));
}

TEST_F(GfxDevice, AlphaBlendingMixesBySourceAlphaAndAlphaTestingDiscards) {
    // The alpha of the vertex color (stage 0 reads the texture's alpha by default).
    device->SetTextureStageState(0, Gfx::TSS_ALPHAARG1, Gfx::TA_DIFFUSE);
    ClearTo(0xFF0000FF);
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(Gfx::RS_SRCBLEND, Gfx::BLEND_SRCALPHA);
    device->SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
    DrawScreenRect(0, 0, 20, 20, 0x80FF0000);
    // Source alpha 0x80 is 128/255: red gives 255 x 128/255 = 128 (0x80), and the blue underneath
    // keeps 255 x 127/255 = 127 (0x7F). Near allows for the driver's rounding.
    EXPECT_TRUE(Near(At(ReadBack(), 5, 5), 0x80007F)) << std::hex << At(ReadBack(), 5, 5);

    // Blending goes off first, so that a pixel which passes the alpha test is written whole and
    // reads as pure white rather than as a mix with the blue.
    device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 0);
    device->SetRenderState(Gfx::RS_ALPHATESTENABLE, 1);
    device->SetRenderState(Gfx::RS_ALPHAREF, 0x80);
    device->SetRenderState(Gfx::RS_ALPHAFUNC, Gfx::CMP_GREATEREQUAL);
    // Alpha 0x40 is below the reference 0x80 and is discarded, leaving the blue clear color; 0xC0
    // passes. Both rectangles keep clear of the one blended above.
    DrawScreenRect(40, 0, 60, 20, 0x40FFFFFF);
    DrawScreenRect(60, 0, 80, 20, 0xC0FFFFFF);
    const auto pixels = ReadBack();
    EXPECT_EQ(0x0000FFu, At(pixels, 45, 5));
    EXPECT_EQ(0xFFFFFFu, At(pixels, 65, 5));
}

TEST_F(GfxDevice, ATextureStageModulatesTheTextureByTheDiffuseColor) {
    std::unique_ptr<Gfx::Texture> texture;
    ASSERT_EQ(OK, device->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture));
    Gfx::LockedRect rect;
    ASSERT_EQ(OK, texture->LockRect(0, rect, 0));
    // Every texel gets the same green, so neither filtering nor the exact texture coordinate can
    // change what a sample returns. The 16 texels are written as one run, which takes rows that
    // follow each other without a gap.
    for (int i = 0; i < 16; ++i) {
        static_cast<uint32_t*>(rect.bits)[i] = 0xFF00FF00;
    }
    ASSERT_EQ(OK, texture->UnlockRect(0));
    struct TexturedVertex {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };
    // Returns the corners in fan order, clockwise. The vector is a temporary that lives to the end
    // of the full expression, so the pointer from data() holds for the draw call it is passed to
    // and no longer.
    const auto quad = [](float x1, float x2, uint32_t color) {
        return std::vector<TexturedVertex>{{x1, 0, 0.5f, 1, color, 0, 0},
                                           {x2, 0, 0.5f, 1, color, 1, 0},
                                           {x2, 20, 0.5f, 1, color, 1, 1},
                                           {x1, 20, 0.5f, 1, color, 0, 1}};
    };
    ClearTo(0xFF000000);
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1);
    device->SetTexture(0, texture.get());
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad(0, 20, 0xFFFFFFFF).data(), sizeof(TexturedVertex));
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad(20, 40, 0xFF808080).data(), sizeof(TexturedVertex));
    device->SetTexture(0, nullptr);  // no texture reads as white: the diffuse color alone
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad(40, 60, 0xFFFF0000).data(), sizeof(TexturedVertex));
    const auto pixels = ReadBack();
    EXPECT_EQ(0x00FF00u, At(pixels, 10, 10));
    // Modulating multiplies per channel: green 0xFF by diffuse 0x80 gives 0x80, while red and blue
    // are multiplied by the texture's zero and vanish.
    EXPECT_TRUE(Near(At(pixels, 30, 10), 0x008000)) << std::hex << At(pixels, 30, 10);
    EXPECT_EQ(0xFF0000u, At(pixels, 50, 10));

    // A stage whose color operation is disabled passes the diffuse color.
    device->SetTexture(0, texture.get());
    // The green texture is bound again on purpose: modulated with this blue diffuse it would give
    // black, so blue on the screen shows that the texture was left out.
    device->SetTextureStageState(0, Gfx::TSS_COLOROP, Gfx::TOP_DISABLE);
    device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad(60, 80, 0xFF0000FF).data(), sizeof(TexturedVertex));
    EXPECT_EQ(0x0000FFu, At(ReadBack(), 70, 10));
}

TEST_F(GfxDevice, PointSpritesCoverTheirSizeAndScaleWithTheViewport) {
    ClearTo(0xFF000000);
    device->SetRenderState(Gfx::RS_POINTSPRITEENABLE, 1);
    // Render states are 32-bit integers, so a fractional state travels as the bit pattern of its
    // float; a plain conversion would pass the integer 8 instead.
    device->SetRenderState(Gfx::RS_POINTSIZE, Gfx::FloatBits(8.0f));
    const ScreenVertex point{40, 40, 0.5f, 1, 0xFFFFFFFF};
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
    device->DrawPrimitiveUP(Gfx::PT_POINTLIST, 1, &point, sizeof(point));
    auto pixels = ReadBack();
    // A size of 8 around (40, 40) reaches 4 pixels to each side: columns and rows 36 to 43, 64
    // pixels in all.
    EXPECT_EQ(64, CountPixels(pixels, 0xFFFFFF));
    EXPECT_EQ(0xFFFFFFu, At(pixels, 36, 36));
    EXPECT_EQ(0xFFFFFFu, At(pixels, 43, 43));

    // Scaled: the viewport's height times the size when only A is set.
    ClearTo(0xFF000000);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_POINTSCALEENABLE, 1);
    device->SetRenderState(Gfx::RS_POINTSIZE, Gfx::FloatBits(0.05f));
    device->SetRenderState(Gfx::RS_POINTSCALE_A, Gfx::FloatBits(1.0f));
    device->SetTransform(Gfx::TS_PROJECTION, MatrixPerspectiveFovLH(PI / 2, 1.0f, 1.0f, 100.0f));
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    // With x and y zero the point projects to the middle of the frame at any depth, so the whole
    // square stays visible.
    const Vertex world{0, 0, 10, 0xFFFFFFFF};
    device->SetFVF(Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE);
    device->DrawPrimitiveUP(Gfx::PT_POINTLIST, 1, &world, sizeof(world));
    EXPECT_EQ(36, CountPixels(ReadBack(), 0xFFFFFF));  // 120 x 0.05 = 6 pixels a side
}

// Scaled points: the viewport's height (120) times the size times the root of one over
// A + B d + C d^2, d the distance from the eye, then held between the smallest and the largest
// size, the largest winning when they cross. A white point at the frame's centre covers a
// square whose side is the nearest even number of pixels.
TEST_F(GfxDevice, ScaledPointsShrinkWithTheDistanceAndHoldToTheirRange) {
    // One row of the table: the three distance factors, the size state, how far the point lies
    // from the eye, the range it is held to and the side in pixels expected on the screen.
    struct Case {
        const char* name;
        float a, b, c;
        float size;
        float distance;
        float smallest, largest;
        int side;
    };
    // Traced for C alone: 120 x 0.5 x sqrt(1 / 100) = 6, and at distance 5 it is 120 x 0.5 x
    // sqrt(1 / 25) = 12. In the last row 11.7 lies within neither limit's reach alone: the
    // smallest, 10, would let it be, but the largest, 6, cuts it down and also beats that
    // smallest.
    const Case cases[] = {
        {"A alone keeps the size at any distance", 1, 0, 0, 0.05f, 10, 1, 64, 6},
        {"A alone, farther", 1, 0, 0, 0.05f, 40, 1, 64, 6},
        {"C alone: one over the distance", 0, 0, 1, 0.5f, 10, 1, 64, 6},
        {"C alone at half the distance: twice the side", 0, 0, 1, 0.5f, 5, 1, 64, 12},
        {"B alone: one over the root of the distance", 0, 1, 0, 0.1f, 4, 1, 64, 6},
        {"A, B and C of 1 near", 1, 1, 1, 2.0f, 20, 1, 64, 12},                  // 240 / 20.52 = 11.7
        {"A, B and C of 1 at twice the distance", 1, 1, 1, 2.0f, 40, 1, 64, 6},  // 240 / 40.51 = 5.9
        {"held to the smallest", 1, 1, 1, 2.0f, 80, 4, 64, 4},                   // 3.0
        {"held to the largest", 1, 1, 1, 2.0f, 20, 1, 8, 8},
        {"the largest wins over a larger smallest", 1, 1, 1, 2.0f, 20, 10, 6, 6},
    };
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetRenderState(Gfx::RS_POINTSPRITEENABLE, 1);
    device->SetRenderState(Gfx::RS_POINTSCALEENABLE, 1);
    device->SetTransform(Gfx::TS_PROJECTION, MatrixPerspectiveFovLH(PI / 2, 1.0f, 1.0f, 100.0f));
    device->SetFVF(Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE);
    // States outlive a draw, so each case sets every scale factor, the size and both limits anew;
    // one left out would leak in from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing depth matters here as much as color: the second case lies at distance 40,
        // behind the first at 10, and would lose the depth test against it.
        ClearTo(0xFF000000);
        device->SetRenderState(Gfx::RS_POINTSCALE_A, Gfx::FloatBits(c.a));
        device->SetRenderState(Gfx::RS_POINTSCALE_B, Gfx::FloatBits(c.b));
        device->SetRenderState(Gfx::RS_POINTSCALE_C, Gfx::FloatBits(c.c));
        device->SetRenderState(Gfx::RS_POINTSIZE, Gfx::FloatBits(c.size));
        device->SetRenderState(Gfx::RS_POINTSIZE_MIN, Gfx::FloatBits(c.smallest));
        device->SetRenderState(Gfx::RS_POINTSIZE_MAX, Gfx::FloatBits(c.largest));
        const Vertex point{0, 0, c.distance, 0xFFFFFFFF};
        ASSERT_EQ(OK, device->DrawPrimitiveUP(Gfx::PT_POINTLIST, 1, &point, sizeof(point)));
        const auto pixels = ReadBack();
        EXPECT_EQ(c.side * c.side, CountPixels(pixels, 0xFFFFFF));
        // The frame's centre is (80, 60). For a side of 12 the probes are (74, 54) and (85, 65),
        // the square's opposite corners; together with the exact count they fix both its size and
        // its place.
        EXPECT_EQ(0xFFFFFFu, At(pixels, 80 - c.side / 2, 60 - c.side / 2));
        EXPECT_EQ(0xFFFFFFu, At(pixels, 80 + c.side / 2 - 1, 60 + c.side / 2 - 1));
    }
}

// However large the states let a point grow, it stops at the largest the driver draws: a point
// near the top-left corner shows its right and lower edges.
TEST_F(GfxDevice, NoPointGrowsPastWhatTheDriverDraws) {
    const float driverLargest = device->GetMaxPointSize();
    // The table expects a point of 64 pixels to be drawn in full, which only holds if the driver
    // goes at least that far.
    ASSERT_GE(driverLargest, 64.0f);
    // The quarter pixel keeps the point's edges away from pixel centres: at size 40 the right edge
    // is at 22.25, so the column centred on 21.5 is in and the one on 22.5 is out, with no tie to
    // settle.
    const ScreenVertex corner{2.25f, 2.25f, 0.5f, 1, 0xFFFFFFFF};
    device->SetRenderState(Gfx::RS_POINTSPRITEENABLE, 1);
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
    struct Case {
        float size;
        float largest;
        float drawn;
    };
    // The first case is under both limits, the second is cut by the state's largest size, and the
    // last two raise that state above the driver's limit, so the driver's limit has to take over.
    const Case cases[] = {
        {40.0f, 64.0f, 40.0f},
        {100000.0f, 64.0f, 64.0f},
        {100000.0f, 100000.0f, driverLargest},
        {100000.0f, driverLargest + 1.0f, driverLargest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        ClearTo(0xFF000000);
        device->SetRenderState(Gfx::RS_POINTSIZE, Gfx::FloatBits(c.size));
        device->SetRenderState(Gfx::RS_POINTSIZE_MAX, Gfx::FloatBits(c.largest));
        ASSERT_EQ(OK, device->DrawPrimitiveUP(Gfx::PT_POINTLIST, 1, &corner, sizeof(corner)));
        const auto pixels = ReadBack();
        // The columns whose centres lie within half the size of the point's centre.
        const int reach =
            std::min(static_cast<int>(std::floor(2.25f + c.drawn / 2.0f - 0.5f)) + 1, static_cast<int>(WIDTH));
        // Counts along row 2, which the point covers at any of these sizes. Size 40 gives
        // floor(2.25 + 20 - 0.5) + 1 = 22 lit columns, 0 to 21; a point wider than the frame
        // lights all WIDTH of them.
        int lit = 0;
        for (uint32_t x = 0; x < WIDTH; ++x) {
            lit += At(pixels, static_cast<int>(x), 2) == 0xFFFFFFu ? 1 : 0;
        }
        EXPECT_EQ(reach, lit);
    }
}

TEST_F(GfxDevice, WireframeFillDrawsTheEdgesOnly) {
    ClearTo(0xFF000000);
    device->SetRenderState(Gfx::RS_FILLMODE, Gfx::FILL_WIREFRAME);
    // The half coordinates run the lines through pixel centres. The outline is 4 x 70 = 280
    // pixels, and the bounds leave room for a diagonal between the two triangles; a filled square
    // would light about 4900.
    DrawScreenRect(10.5f, 10.5f, 80.5f, 80.5f, 0xFFFFFFFF);
    const auto pixels = ReadBack();
    EXPECT_EQ(0u, At(pixels, 30, 50));
    const int lit = CountPixels(pixels, 0xFFFFFF);
    EXPECT_GT(lit, 200);
    EXPECT_LT(lit, 600);
}

TEST_F(GfxDevice, VertexBuffersDrawFromTheirStartVertexAndRefuseDrawsPastTheirEnd) {
    std::unique_ptr<Gfx::VertexBuffer> buffer;
    MakeTwoQuads(buffer);
    // A failed assertion in MakeTwoQuads ends only that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    void* data = nullptr;
    // The buffer holds 8 vertices of 20 bytes, 160 in all, so 1000 bytes from offset 4 run past
    // its end.
    EXPECT_NE(OK, buffer->Lock(4, 1000, &data, 0));

    ClearTo(0xFF000000);
    device->SetFVF(TWO_QUADS_FVF);
    device->SetStreamSource(0, buffer.get(), 0, sizeof(ScreenVertex));
    // A fan of two triangles reads four vertices, here 4 to 7: the green quad appears and the red
    // one does not.
    ASSERT_EQ(OK, device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, 4, 2));
    const auto pixels = ReadBack();
    EXPECT_EQ(0u, At(pixels, 5, 5));
    EXPECT_EQ(0x00FF00u, At(pixels, 25, 5));
    // Starting at 6, the fan would need vertices 6 to 9 of a buffer that ends at 7. With the
    // stream unbound below, even a start of 0 has nothing to read.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, 6, 2));
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, 0, 2));
}

TEST_F(GfxDevice, IndexedDrawsReadVerticesThroughTheirIndicesAndRefuseIndicesPastTheVertices) {
    std::unique_ptr<Gfx::VertexBuffer> vertices;
    MakeTwoQuads(vertices);
    ASSERT_FALSE(HasFatalFailure());
    void* data = nullptr;
    std::unique_ptr<Gfx::IndexBuffer> indices;
    ASSERT_EQ(OK, device->CreateIndexBuffer(9, Gfx::POOL_DEFAULT, indices));
    ASSERT_EQ(OK, indices->Lock(0, 0, &data, 0));
    // Two triangles of the green quad, then one of the red. Drawing two triangles from entry 0
    // must therefore show green only.
    const uint32_t order[9] = {4, 5, 6, 4, 6, 7, 0, 1, 2};
    std::memcpy(data, order, sizeof(order));
    ASSERT_EQ(OK, indices->Unlock());

    ClearTo(0xFF000000);
    device->SetFVF(TWO_QUADS_FVF);
    device->SetStreamSource(0, vertices.get(), 0, sizeof(ScreenVertex));
    device->SetIndices(indices.get());
    ASSERT_EQ(OK, device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, 8, 0, 2));
    auto pixels = ReadBack();
    EXPECT_EQ(0x00FF00u, At(pixels, 25, 5));
    EXPECT_EQ(0u, At(pixels, 5, 5));
    // Past the indices, or (moved by a base vertex) past the vertices: refused.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, 8, 6, 2));
    // The triangle itself would name vertices 5 to 7, which exist. What goes too far when moved by
    // one is the wider range: the 8 declared vertices, or the buffer's largest index, 7, which
    // becomes 8.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 1, 0, 8, 0, 1));
    ASSERT_EQ(OK, indices->Lock(0, 4, &data, 0));
    // Vertices run from 0 to 7, so 8 names none. The draw that follows starts at entry 6 and reads
    // 0, 1 and 2, so the refusal expected there comes from an index outside the part being drawn.
    static_cast<uint32_t*>(data)[0] = 8;
    ASSERT_EQ(OK, indices->Unlock());
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, 8, 6, 1));
    // An index buffer that goes is no longer drawn from.
    indices.reset();
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, 8, 0, 1));
}

TEST_F(GfxDevice, AMeshDrawsOneSubsetAtATimeAndNothingWhenAnIndexNamesNoVertex) {
    // Lays out the same 20 bytes as a ScreenVertex, four floats and then the color at offset 16,
    // which is what lets the corners be copied in as one block.
    const Gfx::VertexElement layout[] = {{0, 0, Gfx::DECLTYPE_FLOAT4, 0, Gfx::DECLUSAGE_POSITIONT, 0},
                                         {0, 16, Gfx::DECLTYPE_D3DCOLOR, 0, Gfx::DECLUSAGE_COLOR, 0},
                                         Gfx::DECL_END};
    std::unique_ptr<Gfx::Mesh> mesh;
    ASSERT_EQ(OK, Gfx::Mesh::Create(2, 6, layout, 0, device.get(), mesh));
    const ScreenVertex corners[6] = {{0, 0, 0.5f, 1, 0xFFFF0000},   {40, 0, 0.5f, 1, 0xFFFF0000},
                                     {0, 40, 0.5f, 1, 0xFFFF0000},  {60, 0, 0.5f, 1, 0xFF0000FF},
                                     {100, 0, 0.5f, 1, 0xFF0000FF}, {60, 40, 0.5f, 1, 0xFF0000FF}};
    std::memcpy(mesh->LockVertexBuffer(0).data(), corners, sizeof(corners));
    const uint32_t faces[6] = {0, 1, 2, 3, 4, 5};
    std::copy(std::begin(faces), std::end(faces), mesh->LockIndexBuffer(0).begin());
    // Moves the second face, the blue one, to subset 1. The first face is left in subset 0, which
    // the last draw of the test relies on.
    mesh->LockAttributeBuffer(0)[1] = 1;
    device->SetRenderState(Gfx::RS_CULLMODE, Gfx::CULL_NONE);
    ClearTo(0xFF000000);
    ASSERT_EQ(OK, mesh->DrawSubset(1));
    // No face belongs to subset 7; that counts as success and draws nothing.
    ASSERT_EQ(OK, mesh->DrawSubset(7));
    auto pixels = ReadBack();
    EXPECT_EQ(0u, At(pixels, 5, 5));
    EXPECT_EQ(0x0000FFu, At(pixels, 65, 5));
    // The mesh has vertices 0 to 5. Its first face now names a sixth that does not exist, so
    // drawing its subset must be refused rather than read past the end.
    mesh->LockIndexBuffer(0)[0] = 6;
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, mesh->DrawSubset(0));
}

TEST_F(GfxDevice, AResetMakesANewBackBufferAndReturnsTheStatesToTheirDefaults) {
    // Both states are moved off their defaults beforehand, so the checks after the reset can tell
    // restored states from untouched ones.
    device->SetRenderState(Gfx::RS_FILLMODE, Gfx::FILL_WIREFRAME);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    Gfx::PresentParameters bigger = Parameters(200, 100);
    ASSERT_EQ(OK, device->Reset(bigger));
    EXPECT_EQ(200u, device->GetBackBufferWidth());
    EXPECT_EQ(100u, device->GetBackBufferHeight());
    EXPECT_EQ(static_cast<uint32_t>(Gfx::FILL_SOLID), device->GetRenderState(Gfx::RS_FILLMODE));
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_LIGHTING));
    Gfx::Viewport viewport;
    device->GetViewport(viewport);
    EXPECT_EQ(200u, viewport.width);
    EXPECT_EQ(100u, viewport.height);
    ClearTo(0xFF000000);
    // Touches the new bottom-right corner, beyond the old width, so it can only appear in full if
    // the back buffer and the viewport both grew.
    DrawScreenRect(150, 50, 200, 100, 0xFFFFFFFF);
    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    EXPECT_EQ(200u, width);
    EXPECT_EQ(50 * 50, CountPixels(pixels, 0xFFFFFF));
    // The last pixel, indexed by hand with rows of 200 because At counts rows of WIDTH.
    EXPECT_EQ(0xFFFFFFu, pixels[99 * 200 + 199]);
}

// A headless window's surface keeps the size it was made with, whatever the window is asked to
// be; the window system reports the size asked all the same.
TEST_F(GfxDevice, AWindowWhoseSurfaceKeepsItsSizeNeedsNoResetAndShowsTheWholeFrame) {
    Platform::PlaceWindow(window, 0, 0, 300, 200, false);
    int reportedWidth = 0;
    int reportedHeight = 0;
    Platform::GetWindowSize(window, reportedWidth, reportedHeight);
    ASSERT_EQ(300, reportedWidth);
    // The device goes by the size of the surface it draws to and not by the size the window system
    // reports, so the mismatch made above does not call for a reset.
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    EXPECT_EQ(WIDTH, device->GetWindowSurfaceWidth());
    EXPECT_EQ(HEIGHT, device->GetWindowSurfaceHeight());

    // A size of zero asks for the window's own size. Reset writes the size it settled on back into
    // the parameters, here the surface's and not the reported 300 by 200.
    Gfx::PresentParameters followWindow = Parameters(0, 0);
    ASSERT_EQ(OK, device->Reset(followWindow));
    EXPECT_EQ(WIDTH, followWindow.backBufferWidth);
    EXPECT_EQ(HEIGHT, followWindow.backBufferHeight);
    EXPECT_EQ(WIDTH, device->GetBackBufferWidth());
    ExpectTheWindowToShowBothHalves();
}

TEST_F(GfxDevice, TheDeviceIsLostWhileHiddenAndWantsAResetOnceShownAgain) {
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    Platform::SetWindowVisible(window, false);
    EXPECT_EQ(Gfx::ERR_DEVICELOST, device->TestCooperativeLevel());
    // A hidden window cannot be reset out of the lost state; the attempt fails the same way as the
    // query.
    EXPECT_EQ(Gfx::ERR_DEVICELOST, device->Reset(parameters));
    Platform::SetWindowVisible(window, true);
    // Showing the window is not enough: the device stays unusable until a reset succeeds, and only
    // then reports OK.
    EXPECT_EQ(Gfx::ERR_DEVICENOTRESET, device->TestCooperativeLevel());
    ASSERT_EQ(OK, device->Reset(parameters));
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    EXPECT_EQ(OK, device->Present());
    // Two resets were tried, but the one refused while hidden does not count.
    EXPECT_EQ(1u, device->GetResetCount());
}

TEST_F(GfxDevice, AFullScreenSwitchOfAWindowThatKeepsItsSizeKeepsTheBackBufferAtThatSize) {
    Gfx::PresentParameters fullScreen = Parameters(0, 0);
    fullScreen.windowed = false;
    ASSERT_EQ(OK, device->Reset(fullScreen));
    EXPECT_TRUE(device->IsFullScreen());
    // Reset can turn this flag back to windowed when a switch does not come off, so its staying
    // false shows the switch was accepted.
    EXPECT_FALSE(fullScreen.windowed);
    EXPECT_EQ(WIDTH, device->GetBackBufferWidth());
    EXPECT_EQ(HEIGHT, device->GetBackBufferHeight());
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    Gfx::PresentParameters windowed = Parameters(0, 0);
    ASSERT_EQ(OK, device->Reset(windowed));
    EXPECT_FALSE(device->IsFullScreen());
    EXPECT_EQ(2u, device->GetResetCount());
}

// The window system reports a size for the switch that the surface never takes, as a display
// without a window manager does: the switch is undone and the device stays as it was.
TEST_F(GfxDevice, AFullScreenSwitchTheWindowsSurfaceDoesNotFollowIsUndone) {
    // Serves as a marker: a reset that goes through puts lighting back to 1, so finding 0
    // afterwards proves the failed one left the states alone.
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    Platform::PlaceWindow(window, 0, 0, 300, 200, false);
    Gfx::PresentParameters fullScreen = Parameters(0, 0);
    fullScreen.windowed = false;
    EXPECT_EQ(Gfx::ERR_NOTAVAILABLE, device->Reset(fullScreen));
    // The failed reset also corrects the caller's parameters, so they describe the window as it
    // really is.
    EXPECT_TRUE(fullScreen.windowed);
    EXPECT_FALSE(device->IsFullScreen());
    EXPECT_EQ(0u, device->GetResetCount());
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_LIGHTING));
    EXPECT_EQ(WIDTH, device->GetBackBufferWidth());
    EXPECT_EQ(HEIGHT, device->GetBackBufferHeight());
    // The window system is told the size the window kept.
    int reportedWidth = 0;
    int reportedHeight = 0;
    Platform::GetWindowSize(window, reportedWidth, reportedHeight);
    EXPECT_EQ(static_cast<int>(WIDTH), reportedWidth);
    EXPECT_EQ(static_cast<int>(HEIGHT), reportedHeight);
    EXPECT_EQ(OK, device->TestCooperativeLevel());
}

// On an X server with no window manager, as a player without one has it: windows take every
// size asked at once, and nothing carries out a switch to full screen.
class GfxDeviceOnX : public GfxDevice {
protected:
    bool OnXDisplay() const override { return true; }
};

TEST_F(GfxDeviceOnX, ANewWindowSizeWantsAResetWhoseBackBufferFollowsIt) {
    // A frame has been shown before the window changes, as in the game: Mesa's software GL
    // reads the window's size afresh only once it has swapped.
    ASSERT_EQ(OK, device->Present());
    Platform::PlaceWindow(window, 0, 0, 300, 200, false);
    ASSERT_EQ(OK, device->SettleWindow());
    EXPECT_EQ(300u, device->GetWindowSurfaceWidth());
    EXPECT_EQ(200u, device->GetWindowSurfaceHeight());
    // Here the surface does take the new size, unlike the headless window, and the back buffer no
    // longer matches it; that difference is what makes the device ask for a reset.
    EXPECT_EQ(Gfx::ERR_DEVICENOTRESET, device->TestCooperativeLevel());
    Gfx::PresentParameters followWindow = Parameters(0, 0);
    ASSERT_EQ(OK, device->Reset(followWindow));
    EXPECT_EQ(300u, device->GetBackBufferWidth());
    EXPECT_EQ(200u, device->GetBackBufferHeight());
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    ClearTo(0xFF0000FF);
    DrawScreenRect(0, 0, 150, 200, 0xFFFF0000);
    ASSERT_EQ(OK, device->Present());
    uint32_t width = 0;
    uint32_t height = 0;
    const auto shown = ReadWindow(width, height);
    ASSERT_EQ(300u, width);
    ASSERT_EQ(200u, height);
    // The window is now 300 wide, so At with its rows of WIDTH would pick the wrong pixels.
    const auto at = [&shown](int x, int y) { return shown[static_cast<size_t>(y) * 300 + static_cast<size_t>(x)]; };
    EXPECT_EQ(0xFF0000u, at(0, 0));
    EXPECT_EQ(0xFF0000u, at(149, 199));
    EXPECT_EQ(0x0000FFu, at(150, 0));
    EXPECT_EQ(0x0000FFu, at(299, 199));
}

TEST_F(GfxDeviceOnX, FullScreenIsRefusedAndTheWindowKeepsItsSizeAndItsWholeFrame) {
    Gfx::PresentParameters fullScreen = Parameters(0, 0);
    fullScreen.windowed = false;
    EXPECT_EQ(Gfx::ERR_NOTAVAILABLE, device->Reset(fullScreen));
    EXPECT_TRUE(fullScreen.windowed);
    EXPECT_FALSE(device->IsFullScreen());
    int reportedWidth = 0;
    int reportedHeight = 0;
    Platform::GetWindowSize(window, reportedWidth, reportedHeight);
    EXPECT_EQ(static_cast<int>(WIDTH), reportedWidth);
    EXPECT_EQ(static_cast<int>(HEIGHT), reportedHeight);
    EXPECT_EQ(WIDTH, device->GetWindowSurfaceWidth());
    EXPECT_EQ(OK, device->TestCooperativeLevel());
    ExpectTheWindowToShowBothHalves();

    // A device asked for full screen from the start is made in a window.
    device.reset();
    Gfx::PresentParameters startFullScreen = Parameters(0, 0);
    startFullScreen.windowed = false;
    // Creation falls back where Reset refuses: it succeeds, gives a windowed device and says so in
    // the parameters, whereas the reset above returned ERR_NOTAVAILABLE.
    ASSERT_EQ(OK, direct3D->CreateDevice(0, Gfx::DEVTYPE_HAL, window, CreateFlags(), startFullScreen, device));
    EXPECT_TRUE(startFullScreen.windowed);
    EXPECT_FALSE(device->IsFullScreen());
    EXPECT_EQ(WIDTH, device->GetBackBufferWidth());
    EXPECT_EQ(HEIGHT, device->GetBackBufferHeight());
}

TEST_F(GfxDevice, TheBackBufferSavesAsAnRgbPngWithTheTopRowFirst) {
    TemporaryWorkingDirectory directory;
    ClearTo(0xFF000000);
    // Red on top and blue at the bottom, each 10 rows high with black between: an image saved
    // upside down would swap them.
    DrawScreenRect(0, 0, static_cast<float>(WIDTH), 10, 0xFFFF0000);
    DrawScreenRect(0, HEIGHT - 10.0f, static_cast<float>(WIDTH), static_cast<float>(HEIGHT), 0xFF0000FF);
    std::unique_ptr<Gfx::Surface> surface;
    ASSERT_EQ(OK, device->GetRenderTarget(0, surface));
    ASSERT_EQ(OK, Gfx::SaveSurfaceToFile("frame.png", Gfx::IFF_PNG, *surface));
    Gfx::Image image;
    std::string error;
    ASSERT_TRUE(Gfx::LoadImageFile("frame.png", image, error)) << error;
    ASSERT_EQ(WIDTH, image.width);
    ASSERT_EQ(HEIGHT, image.height);
    // Packs the first three of a pixel's four bytes, red, green and blue, into the 0xRRGGBB form
    // the expectations use.
    const auto rgb = [&image](uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(0xFF0000u, rgb(5, 0));
    EXPECT_EQ(0x0000FFu, rgb(5, HEIGHT - 1));
    EXPECT_EQ(0u, rgb(5, HEIGHT / 2));
}

TEST_F(GfxDevice, TheAdapterListsStandardModesAtSixtyHertz) {
    const uint32_t count = direct3D->GetAdapterModeCount(0, Gfx::FMT_X8R8G8B8);
    ASSERT_GT(count, 0u);
    for (uint32_t i = 0; i < count; ++i) {
        Gfx::DisplayMode mode;
        ASSERT_EQ(OK, direct3D->EnumAdapterModes(0, Gfx::FMT_X8R8G8B8, i, mode));
        EXPECT_GE(mode.refreshRate, 60u);
        EXPECT_GT(mode.width, 0u);
    }
    Gfx::DisplayMode mode;
    // Valid indices end at count - 1, so count itself is the first to be refused. Only adapter 0
    // has modes to list.
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, direct3D->EnumAdapterModes(0, Gfx::FMT_X8R8G8B8, count, mode));
    EXPECT_EQ(0u, direct3D->GetAdapterModeCount(1, Gfx::FMT_X8R8G8B8));
}

TEST_F(GfxDevice, ATextureOutlivingItsDeviceOrDestroyedWhileBoundIsSafe) {
    std::unique_ptr<Gfx::Texture> bound;
    ASSERT_EQ(OK, device->CreateTexture(8, 8, 0, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, bound));
    // Asking for 0 levels makes the whole chain: 8, 4, 2 and 1 pixels a side.
    EXPECT_EQ(4u, bound->GetLevelCount());
    device->SetTexture(0, bound.get());
    ClearTo(0xFF000000);
    DrawScreenRect(0, 0, 10, 10, 0xFFFFFFFF);
    // Destroys the texture while stage 0 still points at it. The device must forget the pointer by
    // itself, or the next draw would use freed memory.
    bound.reset();
    EXPECT_EQ(nullptr, device->GetTexture(0));
    DrawScreenRect(0, 0, 10, 10, 0xFFFFFFFF);

    std::unique_ptr<Gfx::Texture> survivor;
    ASSERT_EQ(OK, device->CreateTexture(8, 8, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, survivor));
    device->SetTexture(0, survivor.get());
    DrawScreenRect(0, 0, 10, 10, 0xFFFFFFFF);
    device.reset();  // its GL objects go with the context
    Gfx::LockedRect rect;
    // The texture's memory copy outlives the device and can still be locked; finishing the lock
    // reports an invalid call because the device is gone. Destroying the texture last must cope
    // with that too.
    EXPECT_EQ(OK, survivor->LockRect(0, rect, 0));
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, survivor->UnlockRect(0));
    survivor.reset();
}

TEST_F(GfxDevice, DrawnTexturesTakeTextureMemoryAndEvictionGivesItBack) {
    const uint32_t before = device->GetAvailableTextureMem();
    std::unique_ptr<Gfx::Texture> texture;
    ASSERT_EQ(OK, device->CreateTexture(2048, 2048, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture));
    device->SetTexture(0, texture.get());
    DrawScreenRect(0, 0, 10, 10, 0xFFFFFFFF);
    // Read after a draw because a managed texture takes up device memory when it is used. At 2048
    // x 2048 x 4 bytes it needs 16 MiB, the 16 << 20 below; the free amount must fall by at least
    // that.
    const uint32_t loaded = device->GetAvailableTextureMem();
    EXPECT_LE(loaded + (16u << 20), before);
    ASSERT_EQ(OK, device->EvictManagedResources());
    EXPECT_EQ(before, device->GetAvailableTextureMem());
    DrawScreenRect(0, 0, 10, 10, 0xFFFFFFFF);  // comes back from its memory copy
    EXPECT_EQ(loaded, device->GetAvailableTextureMem());
}

// Makes the device with CREATE_MULTITHREADED, so that calls may come from two threads at once.
class GfxThreadedDevice : public GfxDevice {
protected:
    uint32_t CreateFlags() const override { return Gfx::CREATE_HARDWARE_VERTEXPROCESSING | Gfx::CREATE_MULTITHREADED; }
};

TEST_F(GfxThreadedDevice, ASecondThreadDrawsFramesWhileTheFirstMakesTextures) {
    // Both threads touch these two, so they are atomic. The thread holds references to them and to
    // the device, and is joined before they go.
    std::atomic<bool> drawing{true};
    std::atomic<int> frames{0};
    std::thread loadingScreen([&] {
        // Goes on until the textures are done and at least 3 frames were shown; without the second
        // condition a quick first thread could finish before anything was drawn.
        while (drawing || frames < 3) {
            device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            DrawScreenRect(10, 10, 30, 30, 0xFF00FF00);
            device->EndScene();
            device->Present();
            ++frames;
        }
    });
    std::vector<std::unique_ptr<Gfx::Texture>> made(8);
    for (auto& texture : made) {
        ASSERT_EQ(OK, device->CreateTexture(64, 64, 0, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture));
        Gfx::LockedRect rect;
        ASSERT_EQ(OK, texture->LockRect(0, rect, 0));
        ASSERT_EQ(OK, texture->UnlockRect(0));
    }
    // Has to come before the join, since the other thread's loop would otherwise never end.
    drawing = false;
    loadingScreen.join();
    EXPECT_GE(frames.load(), 3);
    // After the join no other thread draws, and the back buffer still holds the last frame: a 20
    // by 20 green square, undisturbed by the textures made meanwhile.
    const auto pixels = ReadBack();
    EXPECT_EQ(0x00FF00u, At(pixels, 20, 20));
    EXPECT_EQ(20 * 20, CountPixels(pixels, 0x00FF00));
    // The first thread takes the window back for its own frames.
    ClearTo(0xFFFF0000);
    EXPECT_EQ(OK, device->Present());
    EXPECT_EQ(0xFF0000u, At(ReadBack(), 20, 20));
}

}  // namespace
