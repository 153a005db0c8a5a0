/*
 * Drives a started Graphics object and checks the result from outside: console replies, saved
 * settings, device state and pixels read back. A test posts a message, which the fixture
 * dispatches to its listeners, and then runs either ProcessQueue for the commands alone or Update
 * for a whole frame, since a posted command has no effect before one of them. Draw2D puts known
 * rectangles into the back buffer, and ReadBack returns them without alpha for exact comparison.
 * The headless classes cover sizes and switches the window does not take, the X classes cover
 * those it does, and the last class covers a start with no video driver.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "GraphicsFixture.h"
#include "Platform/Gfx/Image.h"
#include "Platform/Window/Window.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"

namespace {

// Runs headless at the default 1024 x 768, which the pixel indices written out in its tests depend
// on. GraphicsOnX derives from it, so the helpers here serve both kinds of window.
class GraphicsSystem : public GraphicsFixture {
protected:
    // A size the adapter lists at 60 Hz or more, other than the one the game starts at.
    static std::pair<int, int> OtherListedMode() {
        // A Direct3D object of its own lets this static helper list modes without the fixture's
        // device. If none can be made, the loop is skipped and the result is 0 x 0.
        const auto direct3D = Gfx::Direct3D::Create(Gfx::Direct3D::SDK_VERSION);
        for (uint32_t i = 0; direct3D && i < direct3D->GetAdapterModeCount(0, Gfx::FMT_X8R8G8B8); ++i) {
            Gfx::DisplayMode mode;
            direct3D->EnumAdapterModes(0, Gfx::FMT_X8R8G8B8, i, mode);
            // The starting size is excluded as a pair: 1024 x 768 is passed over even at 85 Hz,
            // while 1024 x 600 at 60 Hz would be taken.
            if (mode.refreshRate >= 60 && mode.width <= 4096 && !(mode.width == 1024 && mode.height == 768)) {
                return {static_cast<int>(mode.width), static_cast<int>(mode.height)};
            }
        }
        // Zero by zero stands for "nothing found"; a caller that needs a real mode has to check
        // for it.
        return {0, 0};
    }

    // The colour has to be given as 0xRRGGBB. ReadBack clears the top byte, so a colour with
    // alpha, such as 0xFFFFFFFF, would match no pixel.
    int Count(const std::vector<uint32_t>& pixels, uint32_t color) const {
        int count = 0;
        for (uint32_t pixel : pixels) {
            count += pixel == color ? 1 : 0;
        }
        return count;
    }

    // Gives the pixel as 0xRRGGBB, the form ReadBack uses, and the image's size through the last
    // two arguments. The position is not checked against the size, so it must lie inside the
    // image.
    uint32_t PixelOfFile(const std::string& path, uint32_t x, uint32_t y, uint32_t& width, uint32_t& height) const {
        Gfx::Image image;
        std::string error;
        EXPECT_TRUE(Gfx::LoadImageFile(path, image, error)) << error;
        width = image.width;
        height = image.height;
        // A failed EXPECT does not leave the function, so an image that did not load has to be
        // caught here before its empty data is indexed.
        if (image.rgba.empty()) {
            return 0;
        }
        // Four bytes make a pixel and rows follow each other without gaps: in an image 1024 wide,
        // (10, 5) starts at byte (5 * 1024 + 10) * 4 = 20520.
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        // The bytes lie in the order red, green, blue, alpha; the fourth is left out so the result
        // compares directly with a colour without alpha.
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
};

TEST_F(GraphicsSystem, StartMakesTheDeviceAtTheSavedSizeWithItsBuffersTexturesAndView) {
    Gfx::Device* device = graphics->GetDevice();
    // An ASSERT rather than an EXPECT, because the checks that follow go through this pointer.
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(1024u, device->GetBackBufferWidth());
    EXPECT_EQ(768u, device->GetBackBufferHeight());
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
    EXPECT_NE(nullptr, graphics->GetPointBuffer());
    EXPECT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
    EXPECT_FALSE(graphics->GetCollisionDraw());
    // Start-up has to leave these keys active, while loadBar, checked after the loop, must not be
    // active by then.
    for (const char* key : {"whiteTexture", "circleTexture", "noTexture", "noTextureNM", "debugConsole", "redicule",
                            "loadingScreen", "StartGameNow"}) {
        EXPECT_TRUE(textures->IsActive(key)) << key;
    }
    EXPECT_FALSE(textures->IsActive("loadBar"));
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_POINTSPRITEENABLE));
    EXPECT_EQ(static_cast<uint32_t>(Gfx::BLEND_INVSRCALPHA), device->GetRenderState(Gfx::RS_DESTBLEND));
    // The starting camera stands at height 200 and looks level along +z; the triangle test further
    // down chooses its target by this view.
    const ViewParameters& view = graphics->GetCamera()->GetViewParameters();
    EXPECT_EQ(Vector3(0, 200, -200), *view.GetEye());
    EXPECT_EQ(Vector3(0, 200, 0), *view.GetLookAt());
    EXPECT_FLOAT_EQ(PI / 4, view.GetFov());
    EXPECT_FLOAT_EQ(1024.0f / 768.0f, view.GetAspect());
    int width = 0;
    int height = 0;
    // The size is asked of the window itself, so a window and a back buffer that disagree would
    // show here.
    Platform::GetWindowSize(graphics->GetWindow()->GetHandle(), width, height);
    EXPECT_EQ(1024, width);
    EXPECT_EQ(768, height);
    EXPECT_EQ("QWindowClass", graphics->GetWindow()->GetClassName());
}

TEST_F(GraphicsSystem, AScreenRectangleAtTheLayoutScaleCoversExactlyTheExpectedPixels) {
    // The layout is 1280 x 960 units, so the scale at the default size is 1024 / 1280 = 0.8 across
    // and 768 / 960 = 0.8 down.
    EXPECT_FLOAT_EQ(0.8f, graphics->GetLayoutScale().x);
    EXPECT_FLOAT_EQ(0.8f, graphics->GetLayoutScale().y);
    Draw2D({{{0, 0}, {1280, 960}}}, 0xFFFFFFFF);
    uint32_t width = 0;
    uint32_t height = 0;
    auto pixels = ReadBack(width, height);
    ASSERT_EQ(1024u * 768u, pixels.size());
    EXPECT_EQ(1024 * 768, Count(pixels, 0xFFFFFF));

    // The layout point (640, 480) is the pixel (512, 384).
    Draw2D({{{640, 480}, {1280, 960}}}, 0xFFFFFFFF);
    pixels = ReadBack(width, height);
    // From pixel (512, 384) to the far corner there are 1024 - 512 = 512 columns and 768 - 384 =
    // 384 rows.
    EXPECT_EQ(512 * 384, Count(pixels, 0xFFFFFF));
    // The first covered pixel is lit while its neighbours above and to the left stay black. A
    // rectangle shifted by one pixel would fail here even if its area were right.
    EXPECT_EQ(0xFFFFFFu, pixels[384 * 1024 + 512]);
    EXPECT_EQ(0u, pixels[383 * 1024 + 512]);
    EXPECT_EQ(0u, pixels[384 * 1024 + 511]);
}

TEST_F(GraphicsSystem, ATriangleUnderTheCameraLandsWhereItsViewAndProjectionSay) {
    Gfx::Device* device = graphics->GetDevice();
    // The eye is at (0, 200, -200), so this point lies 300 units ahead, 60 to the left and 50
    // above the line of sight. With the starting field of view it lands near pixel (326, 229), in
    // the upper left quarter.
    const Vector3 target{-60.0f, 250.0f, 100.0f};
    const auto [px, py] = SetUpCameraAndFindPixelOf(target);
    // The fields must follow the layout POINT_FVF describes, since the device reads raw memory and
    // takes the size of this struct as the step between vertices.
    struct Vertex {
        float x, y, z;
        Color color;
    };
    // The target is halfway up the triangle, not at a corner, so its pixel has several lit pixels
    // on each side and rounding cannot push it off the edge.
    const Vertex triangle[3] = {{target.x - 4, target.y - 4, target.z, 0xFFFF8000},
                                {target.x, target.y + 4, target.z, 0xFFFF8000},
                                {target.x + 4, target.y - 4, target.z, 0xFFFF8000}};
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Without lighting the vertex colour reaches the frame unchanged, which the exact comparison
    // below needs.
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    device->SetTransform(Gfx::TS_WORLD, MatrixIdentity());
    device->SetFVF(Graphics::POINT_FVF);
    ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLELIST, 1, triangle, sizeof(Vertex)));
    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    EXPECT_LT(px, 512);
    EXPECT_LT(py, 384);
    EXPECT_EQ(0xFF8000u, pixels[static_cast<size_t>(py) * 1024 + static_cast<size_t>(px)]);
    // The mirrored column, 1023 - 326 = 697 for this target, must be black; an image flipped left
    // to right would light it.
    EXPECT_EQ(0u, pixels[static_cast<size_t>(py) * 1024 + static_cast<size_t>(1023 - px)]);
}

TEST_F(GraphicsSystem, PrintScreenSavesTheDrawnFrameUnderTheFirstFreeNumber) {
    // The band is 96 * 0.8 = 76.8 pixels high, so row 5 of the saved file is red and row 700 is
    // black.
    Draw2D({{{0, 0}, {1280, 96}}}, 0xFFFF0000);  // a red band at the top
    KeyMessage printScreen(Graphics::PRINT_SCREEN_SCAN_CODE, 0);
    Post(printScreen, MSG_KEY_DOWN);
    // The picture is taken while the queue is processed, from the back buffer as Draw2D left it. A
    // whole Update would also clear and draw a frame.
    graphics->ProcessQueue();
    ASSERT_TRUE(std::filesystem::exists("Screenshots/ScreenShot - 0.png"));
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_EQ(0xFF0000u, PixelOfFile("Screenshots/ScreenShot - 0.png", 10, 5, width, height));
    EXPECT_EQ(1024u, width);
    EXPECT_EQ(768u, height);
    EXPECT_EQ(0u, PixelOfFile("Screenshots/ScreenShot - 0.png", 10, 700, width, height));

    // Another key sent down the same path must save nothing, which shows that the scan code is
    // what selects the screenshot.
    KeyMessage otherKey(30, 'a');
    Post(otherKey, MSG_KEY_DOWN);
    graphics->ProcessQueue();
    EXPECT_FALSE(std::filesystem::exists("Screenshots/ScreenShot - 1.png"));
    // Number 1 is now occupied by a file that is no picture. The next screenshot has to step over
    // it to 2 and leave its text alone.
    WriteTextFile("Screenshots/ScreenShot - 1.png", "taken");
    graphics->TakeScreenshot();
    EXPECT_TRUE(std::filesystem::exists("Screenshots/ScreenShot - 2.png"));
    EXPECT_EQ("taken", ReadTextFile("Screenshots/ScreenShot - 1.png"));

    // With 0 free again and 1 and 2 in use, the next picture must go to 0. The search starts from
    // the lowest number each time and does not continue from the last one used.
    std::filesystem::remove("Screenshots/ScreenShot - 0.png");
    graphics->TakeScreenshot();
    EXPECT_TRUE(std::filesystem::exists("Screenshots/ScreenShot - 0.png"));
    EXPECT_FALSE(std::filesystem::exists("Screenshots/ScreenShot - 3.png"));
}

// The headless window's surface keeps the size it was made with: a resolution it is asked for
// never comes, and the game stays as it was, at no reset.
TEST_F(GraphicsSystem, AResolutionTheWindowDoesNotTakeLeavesTheGameAsItWas) {
    // The size has to be one the adapter lists; an unlisted one would be refused with a different
    // reply before the window was asked to change.
    const auto [w, h] = OtherListedMode();
    ASSERT_GT(w, 0) << "the adapter lists no other mode";
    Post(ResolutionMessage(w, h), MSG_SET_RESOLUTION);
    graphics->Update();
    EXPECT_EQ("The display did not change to " + std::to_string(w) + " x " + std::to_string(h) +
                  ": the game stays at 1024 x 768",
              LastConsoleLine());
    EXPECT_EQ(1024, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    EXPECT_EQ(768, Singleton<Application>::Get()->GetSetting(Application::HEIGHTSAVED));
    EXPECT_EQ(1024u, graphics->GetDevice()->GetBackBufferWidth());
    EXPECT_EQ(768u, graphics->GetDevice()->GetBackBufferHeight());
    // The request is given up before any reset, so the buffers and textures on the device are left
    // untouched.
    EXPECT_EQ(0u, graphics->GetDevice()->GetResetCount());
    EXPECT_FLOAT_EQ(0.8f, graphics->GetLayoutScale().x);
    int windowWidth = 0;
    int windowHeight = 0;
    Platform::GetWindowSize(graphics->GetWindow()->GetHandle(), windowWidth, windowHeight);
    EXPECT_EQ(1024, windowWidth);
    EXPECT_EQ(768, windowHeight);
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
    EXPECT_EQ(Gfx::OK, graphics->GetDevice()->TestCooperativeLevel());
}

// What the issue met: the window system reports the display's size after a switch to full
// screen that nothing carries out, while the window keeps its own. Here the headless window
// is told a size its surface never takes, and the switch follows.
TEST_F(GraphicsSystem, AFullScreenSwitchWhoseWindowStaysAtItsSizeKeepsTheBackBufferAtTheWindowsSize) {
    Platform::PlaceWindow(graphics->GetWindow()->GetHandle(), 0, 0, 1280, 1024, true);
    Post(FlagMessage(0), MSG_SET_WINDOWED);
    graphics->Update();
    EXPECT_EQ("The display did not switch to full screen: the game stays in a window", LastConsoleLine());
    // The setting must still ask for a window, or the next start would try full screen again.
    EXPECT_EQ(1, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    EXPECT_TRUE(graphics->GetPresentParameters().windowed);
    EXPECT_FALSE(graphics->GetDevice()->IsFullScreen());
    EXPECT_EQ(1024u, graphics->GetDevice()->GetBackBufferWidth());
    EXPECT_EQ(768u, graphics->GetDevice()->GetBackBufferHeight());
    EXPECT_EQ(1024, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    EXPECT_FLOAT_EQ(0.8f, graphics->GetLayoutScale().x);
    EXPECT_FLOAT_EQ(0.8f, graphics->GetLayoutScale().y);
    EXPECT_FLOAT_EQ(1024.0f / 768.0f, graphics->GetCamera()->GetViewParameters().GetAspect());
    int windowWidth = 0;
    int windowHeight = 0;
    Platform::GetWindowSize(graphics->GetWindow()->GetHandle(), windowWidth, windowHeight);
    EXPECT_EQ(1024, windowWidth);
    EXPECT_EQ(768, windowHeight);
    // The middle of the layout, where the reticle sits, is the middle of the back buffer.
    Draw2D({{{0, 0}, {640, 480}}}, 0xFFFFFFFF);
    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    ASSERT_EQ(1024u, width);
    // Layout point (640, 480) is pixel (512, 384), so the last lit pixel is (511, 383). Had the
    // scale followed the reported width of 1280, it would be 1.0 and the edge would lie at column
    // 640.
    EXPECT_EQ(0xFFFFFFu, pixels[383 * 1024 + 511]);
    EXPECT_EQ(0u, pixels[384 * 1024 + 512]);
}

TEST_F(GraphicsSystem, AResizeTheWindowsSurfaceDoesNotTakeChangesNothing) {
    Platform::PlaceWindow(graphics->GetWindow()->GetHandle(), 0, 0, 800, 600, true);
    // Several frames are run so that a reset that comes late, or again in every frame, would show
    // in the count.
    for (int frame = 0; frame < 3; ++frame) {
        graphics->Update();
    }
    EXPECT_EQ(0u, graphics->GetDevice()->GetResetCount());
    EXPECT_EQ(1024u, graphics->GetDevice()->GetBackBufferWidth());
    EXPECT_EQ(1024, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
    EXPECT_EQ(768, Singleton<Application>::Get()->GetSetting(Application::HEIGHTSAVED));
}

// Each display request resets the device, which takes most of a second: of those of one kind
// waiting together only the newest is carried out, while every other command still runs.
TEST_F(GraphicsSystem, TwentyQueuedDisplayRequestsMakeOneReset) {
    const struct {
        const char* what;
        int requests;
        bool fovBetween;
    } cases[] = {{"twenty windowed requests", 20, false}, {"with a field of view between each", 20, true}};
    for (const auto& row : cases) {
        // Both cases run on the same Graphics object, so resets and console lines are counted from
        // where the case before left them.
        const uint32_t resetsBefore = graphics->GetDevice()->GetResetCount();
        const size_t linesBefore = ConsoleLines().size();
        for (int i = 0; i < row.requests; ++i) {
            // The flag alternates 0, 1, 0, 1 and so on; the twentieth request has i = 19 and flag
            // 1, so the newest one asks for a window.
            Post(FlagMessage(static_cast<uint8_t>(i % 2)), MSG_SET_WINDOWED);
            if (row.fovBetween) {
                // The angles run from 60 to 79 degrees, all within the accepted range, so each
                // command gives a reply of its own.
                Post(FovMessage(60.0f + static_cast<float>(i)), MSG_SET_FOV);
            }
        }
        graphics->Update();
        EXPECT_EQ(resetsBefore + 1, graphics->GetDevice()->GetResetCount()) << row.what;
        EXPECT_EQ(1, Singleton<Application>::Get()->GetSetting(Application::WINDOWED)) << row.what;  // the last asked for a window
        const auto lines = ConsoleLines();
        const auto replies = std::count(lines.begin() + static_cast<long>(linesBefore), lines.end(),
                                        std::string("Windowed mode successfully changed"));
        EXPECT_EQ(1, replies) << row.what;
        // One reply for the windowed requests together and one for each field of view: 1 line in
        // the first case, 21 in the second.
        EXPECT_EQ(linesBefore + 1 + (row.fovBetween ? 20 : 0), lines.size()) << row.what;
    }
}

TEST_F(GraphicsSystem, OnlyModesOfSixtyHertzOrMoreAreSupported) {
    // The list separates the two conditions: 800 x 600 is present but too slow, and 1024 x 768
    // appears with two rates that both qualify. The later query for 1024 x 600 matches a width but
    // no whole mode.
    const std::vector<Gfx::DisplayMode> modes = {
        {800, 600, 56, Gfx::FMT_X8R8G8B8}, {1024, 768, 60, Gfx::FMT_X8R8G8B8}, {1024, 768, 85, Gfx::FMT_X8R8G8B8}};
    EXPECT_FALSE(Graphics::ListsModeAtSixtyHertz(modes, 800, 600));
    EXPECT_TRUE(Graphics::ListsModeAtSixtyHertz(modes, 1024, 768));
    EXPECT_FALSE(Graphics::ListsModeAtSixtyHertz(modes, 1024, 600));
    EXPECT_FALSE(Graphics::ListsModeAtSixtyHertz(modes, 0, 0));
    const auto [w, h] = OtherListedMode();
    EXPECT_TRUE(graphics->IsDisplayModeSupported(w, h));
    EXPECT_FALSE(graphics->IsDisplayModeSupported(1234, 567));
}

TEST_F(GraphicsSystem, WireframeTogglesWithItsRepliesAndSurvivesAReset) {
    // The same message is posted for both switches. The value stays 1, so it is the current state
    // that decides between on and off.
    FlagMessage flag(1);
    Post(flag, MSG_TOGGLE_WIREFRAME);
    graphics->ProcessQueue();
    EXPECT_EQ("wireframe On", LastConsoleLine());
    EXPECT_EQ(static_cast<uint32_t>(Gfx::FILL_WIREFRAME), graphics->GetDevice()->GetRenderState(Gfx::RS_FILLMODE));
    // Asking for a window while already in one still resets the device, which gives the test a
    // reset with no change of size.
    Post(FlagMessage(1), MSG_SET_WINDOWED);
    graphics->ProcessQueue();
    EXPECT_EQ("Windowed mode successfully changed", LastConsoleLine());
    EXPECT_EQ(1u, graphics->GetDevice()->GetResetCount());
    // A reset puts render states back to their defaults, and the default fill is solid. Wireframe
    // is still set because Graphics applies it again afterwards.
    EXPECT_EQ(static_cast<uint32_t>(Gfx::FILL_WIREFRAME), graphics->GetDevice()->GetRenderState(Gfx::RS_FILLMODE));
    Post(flag, MSG_TOGGLE_WIREFRAME);
    graphics->ProcessQueue();
    EXPECT_EQ("wireframe Off", LastConsoleLine());
    EXPECT_EQ(static_cast<uint32_t>(Gfx::FILL_SOLID), graphics->GetDevice()->GetRenderState(Gfx::RS_FILLMODE));
}

TEST_F(GraphicsSystem, BothTogglesBelongToTheirGraphicsAndStartOffInTheNextOne) {
    Post(FlagMessage(1), MSG_TOGGLE_WIREFRAME);
    Post(ValueMessage(0), MSG_SET_COLLISION_DRAW);
    graphics->ProcessQueue();
    ASSERT_TRUE(graphics->IsWireframe());
    ASSERT_TRUE(graphics->IsCollisionDrawOn());
    Singleton<Graphics>::Destroy();
    Singleton<Graphics>::Create();
    // The fixture's pointer still refers to the destroyed object and has to be fetched again
    // before anything uses it.
    graphics = Singleton<Graphics>::Get();
    graphics->Start();
    EXPECT_FALSE(graphics->IsWireframe());
    EXPECT_FALSE(graphics->IsCollisionDrawOn());
    ASSERT_NE(nullptr, graphics->GetDevice());
    EXPECT_EQ(static_cast<uint32_t>(Gfx::FILL_SOLID), graphics->GetDevice()->GetRenderState(Gfx::RS_FILLMODE));
    // A first toggle that answers "On" confirms that the new object really began at off.
    Post(FlagMessage(1), MSG_TOGGLE_WIREFRAME);
    graphics->ProcessQueue();
    EXPECT_EQ("wireframe On", LastConsoleLine());
}

TEST_F(GraphicsSystem, TheFieldOfViewCommandTakesDegreesAndRefusesAnglesOutsideZeroToOneEighty) {
    const struct {
        float degrees;
        // The reply drops the fraction, 45.7 giving "fov 45" and 179.5 giving "fov 179", while the
        // camera keeps the exact angle in radians.
        const char* reply;
    } accepted[] = {{90.0f, "fov 90"}, {45.7f, "fov 45"}, {179.5f, "fov 179"}};
    for (const auto& row : accepted) {
        Post(FovMessage(row.degrees), MSG_SET_FOV);
        graphics->ProcessQueue();
        EXPECT_EQ(row.reply, LastConsoleLine());
        EXPECT_FLOAT_EQ(row.degrees * PI / 180.0f, graphics->GetCamera()->GetViewParameters().GetFov());
    }
    const float before = graphics->GetCamera()->GetViewParameters().GetFov();
    // Both limits are themselves refused. NaN is included because every ordered comparison with it
    // is false, so a test for "too small or too large" alone would let it through.
    for (float degrees : {0.0f, 180.0f, -10.0f, 720.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Post(FovMessage(degrees), MSG_SET_FOV);
        graphics->ProcessQueue();
        EXPECT_EQ("fov must lie between 0 and 180 degrees", LastConsoleLine()) << degrees;
        EXPECT_EQ(before, graphics->GetCamera()->GetViewParameters().GetFov());
    }
}

TEST_F(GraphicsSystem, AFieldOfViewPostedInOneFrameIsFirstDrawnTwoFramesLater) {
    Gfx::Device* device = graphics->GetDevice();
    Matrix original;
    graphics->GetCamera()->GetViewParameters().GetProjectionMatrix(original);
    Post(FovMessage(90.0f), MSG_SET_FOV);  // frame k posts; the dispatch of frame k + 1 queues it
    graphics->Update();                    // frame k + 1: matrices first, then the command
    Matrix drawn;
    device->GetTransform(Gfx::TS_PROJECTION, drawn);
    // The element is the cotangent of half the vertical angle: about 2.414 for the starting PI /
    // 4, and 1 once 90 degrees is in use. The old value here shows that the frame set its matrices
    // before it ran the command.
    EXPECT_EQ(original.m[1][1], drawn.m[1][1]);
    graphics->Update();  // frame k + 2
    device->GetTransform(Gfx::TS_PROJECTION, drawn);
    EXPECT_NEAR(1.0f, drawn.m[1][1], 1e-5f);  // cot(45 degrees)
}

TEST_F(GraphicsSystem, CollisionDrawTogglesTheFlagAndWindowedChangesTheSetting) {
    Post(ValueMessage(0), MSG_SET_COLLISION_DRAW);
    graphics->ProcessQueue();
    EXPECT_EQ("collision-draw On", LastConsoleLine());
    EXPECT_TRUE(graphics->GetCollisionDraw());
    // The value is 0 both times, so this command too is a plain toggle that ignores what it is
    // given.
    Post(ValueMessage(0), MSG_SET_COLLISION_DRAW);
    graphics->ProcessQueue();
    EXPECT_EQ("collision-draw Off", LastConsoleLine());
    EXPECT_FALSE(graphics->GetCollisionDraw());

    Post(FlagMessage(0), MSG_SET_WINDOWED);
    // The queue runs without the rest of a frame, so the checks see the state the command itself
    // leaves.
    graphics->ProcessQueue();
    EXPECT_EQ("Windowed mode successfully changed", LastConsoleLine());
    EXPECT_EQ(0, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    EXPECT_FALSE(graphics->GetPresentParameters().windowed);
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
}

TEST_F(GraphicsSystem, ALostDeviceDrawsNothingUntilItCanBeResetThenResumes) {
    Gfx::Device* device = graphics->GetDevice();
    Draw2D({{{0, 0}, {128, 96}}}, 0xFF00FF00);  // a mark a drawn frame would clear
    // A non-default value that a reset would wipe; reading 0 later is the sign that the reset took
    // place.
    device->SetRenderState(Gfx::RS_AMBIENT, 0x123456);
    const Platform::WindowHandle window = graphics->GetWindow()->GetHandle();
    // Hiding the window is how the test makes the device count as lost; showing it again lets the
    // reset go ahead.
    Platform::SetWindowVisible(window, false);
    uint32_t width = 0;
    uint32_t height = 0;
    for (int frame = 0; frame < 3; ++frame) {
        graphics->Update();
        // The green corner survives each frame, so Update neither cleared nor drew while the
        // device was lost.
        EXPECT_EQ(0x00FF00u, ReadBack(width, height)[0]) << frame;
    }
    Platform::SetWindowVisible(window, true);
    graphics->Update();  // the reset frame: nothing drawn, the states back to their defaults
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_AMBIENT));
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
    EXPECT_EQ(Gfx::OK, device->TestCooperativeLevel());
    graphics->Update();  // drawn again: cleared to black
    EXPECT_EQ(0u, ReadBack(width, height)[0]);
}

TEST_F(GraphicsSystem, BothRenderPathsClearTheFrame) {
    uint32_t width = 0;
    uint32_t height = 0;
    for (int path : {Graphics::SHADER_PATH, Graphics::FIXED_PATH}) {
        graphics->SetRenderPath(path);
        // The frame is filled with white first, so a path that failed to clear would leave white
        // pixels to count.
        Draw2D({{{0, 0}, {1280, 960}}}, 0xFFFFFFFF);
        graphics->Update();
        EXPECT_EQ(0, Count(ReadBack(width, height), 0xFFFFFF)) << path;
        EXPECT_EQ(path, graphics->GetRenderPath());
    }
}

TEST_F(GraphicsSystem, TriangleFansCountTheirTrianglesAndAFrameRestartsTheCount) {
    // A left-over count that the next frame has to set back to zero.
    graphics->SetTriangleCount(99);
    graphics->Update();
    EXPECT_EQ(0u, graphics->GetTriangleCount());
    Gfx::Device* device = graphics->GetDevice();
    device->SetFVF(Graphics::QUAD_FVF);
    // 28 is the distance in bytes from one vertex to the next and has to agree with the layout of
    // QUAD_FVF.
    device->SetStreamSource(0, graphics->GetQuadBuffer(), 0, 28);
    // A fan of n vertices holds n - 2 triangles, so four vertices add 2 to the count.
    graphics->DrawTriangleFan(0, 0, 4);
    EXPECT_EQ(2u, graphics->GetTriangleCount());
    graphics->DrawTriangleFan(0, 0, 2);  // too few vertices for a triangle
    // Zero is the harder case: subtracting 2 from an unsigned 0 would wrap round to a huge count.
    graphics->DrawTriangleFan(0, 0, 0);
    EXPECT_EQ(2u, graphics->GetTriangleCount());
}

TEST_F(GraphicsSystem, ThePresetsSetTheirStatesAndRectanglesLeaveTheZBufferOn) {
    Gfx::Device* device = graphics->GetDevice();
    Draw2D({{{0, 0}, {10, 10}}}, 0xFFFFFFFF);
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_ZENABLE));
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_LIGHTING));
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_ALPHABLENDENABLE));
    EXPECT_EQ(static_cast<uint32_t>(Gfx::TADDRESS_CLAMP), device->GetSamplerState(0, Gfx::SAMP_ADDRESSU));
    // Clamped addressing and blending are left over from the 2D preset, so finding wrapping on and
    // blending off shows that this preset sets its own states and does not rely on the ones before
    // it.
    graphics->SetMapShaderStates();
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_ALPHABLENDENABLE));
    EXPECT_EQ(static_cast<uint32_t>(Gfx::TADDRESS_WRAP), device->GetSamplerState(0, Gfx::SAMP_ADDRESSV));
    device->SetFVF(Graphics::POINT_FVF);
    graphics->Draw3DPoint({0, 200, 0}, 0xFFFFFFFF);
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_ZENABLE));
}

class GraphicsFullScreen : public GraphicsFixture {
protected:
    // The fixture calls this after the default settings and before Graphics starts, so the device
    // is made full screen from the outset and not switched to it later.
    void Configure(Application& app) override { app.SetSetting(Application::WINDOWED, 0); }
};

TEST_F(GraphicsFullScreen, WithWindowedOffTheDeviceIsMadeFullScreenAtTheSavedSize) {
    ASSERT_NE(nullptr, graphics->GetDevice());
    EXPECT_FALSE(graphics->GetPresentParameters().windowed);
    EXPECT_EQ(1024u, graphics->GetDevice()->GetBackBufferWidth());
    EXPECT_EQ(768u, graphics->GetDevice()->GetBackBufferHeight());
}

// On an X server with no window manager: the window takes every size asked of it at once, and
// nothing carries out a switch to full screen, as on the machine where the issue was met.
class GraphicsOnX : public GraphicsSystem {
protected:
    // The fixture reads this in SetUp, and skips the test when no X server can be started.
    bool OnXDisplay() const override { return true; }

    // The size is held in several places, and a change has to reach each of them: back buffer,
    // window surface, window, saved settings, layout scale and camera aspect. At 900 x 700 the
    // scales are about 0.703 and 0.729 and the aspect about 1.286, so the two scales need not be
    // equal.
    void ExpectScreen(int width, int height) const {
        EXPECT_EQ(static_cast<uint32_t>(width), graphics->GetDevice()->GetBackBufferWidth());
        EXPECT_EQ(static_cast<uint32_t>(height), graphics->GetDevice()->GetBackBufferHeight());
        EXPECT_EQ(static_cast<uint32_t>(width), graphics->GetDevice()->GetWindowSurfaceWidth());
        EXPECT_EQ(static_cast<uint32_t>(height), graphics->GetDevice()->GetWindowSurfaceHeight());
        int windowWidth = 0;
        int windowHeight = 0;
        Platform::GetWindowSize(graphics->GetWindow()->GetHandle(), windowWidth, windowHeight);
        EXPECT_EQ(width, windowWidth);
        EXPECT_EQ(height, windowHeight);
        EXPECT_EQ(width, Singleton<Application>::Get()->GetSetting(Application::WIDTHSAVED));
        EXPECT_EQ(height, Singleton<Application>::Get()->GetSetting(Application::HEIGHTSAVED));
        EXPECT_FLOAT_EQ(width / 1280.0f, graphics->GetLayoutScale().x);
        EXPECT_FLOAT_EQ(height / 960.0f, graphics->GetLayoutScale().y);
        EXPECT_FLOAT_EQ(static_cast<float>(width) / height, graphics->GetCamera()->GetViewParameters().GetAspect());
    }
};

TEST_F(GraphicsOnX, WindowedOffStaysInAWindowWindowedOnKeepsItAndTheDisplaysSizeCanGoFullScreen) {
    Post(FlagMessage(0), MSG_SET_WINDOWED);
    graphics->Update();
    EXPECT_EQ("The display did not switch to full screen: the game stays in a window", LastConsoleLine());
    EXPECT_EQ(1, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    ExpectScreen(1024, 768);

    // Asked for after the refused switch, this shows that the refusal left the game able to carry
    // out further display commands.
    Post(FlagMessage(1), MSG_SET_WINDOWED);
    graphics->Update();
    EXPECT_EQ("Windowed mode successfully changed", LastConsoleLine());
    ExpectScreen(1024, 768);

    Post(ResolutionMessage(1280, 1024), MSG_SET_RESOLUTION);
    graphics->Update();
    EXPECT_EQ("Resolution successfully changed", LastConsoleLine());
    ExpectScreen(1280, 1024);
    // A window of the display's own size is full screen as soon as it is asked to be.
    Post(FlagMessage(0), MSG_SET_WINDOWED);
    graphics->Update();
    EXPECT_EQ("Windowed mode successfully changed", LastConsoleLine());
    EXPECT_EQ(0, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    EXPECT_TRUE(graphics->GetDevice()->IsFullScreen());
    ExpectScreen(1280, 1024);
}

TEST_F(GraphicsOnX, AResolutionChangeResetsTheDeviceAndKeepsDrawingRight) {
    // The handle is kept from before the change so it can be compared afterwards.
    const Platform::WindowHandle window = graphics->GetWindow()->GetHandle();
    Post(ResolutionMessage(PrivateXDisplay::WIDTH, PrivateXDisplay::HEIGHT), MSG_SET_RESOLUTION);
    graphics->Update();
    EXPECT_EQ("Resolution successfully changed", LastConsoleLine());
    ExpectScreen(PrivateXDisplay::WIDTH, PrivateXDisplay::HEIGHT);
    EXPECT_EQ(window, graphics->GetWindow()->GetHandle());  // resized, not made again
    EXPECT_EQ(1u, graphics->GetDevice()->GetResetCount());
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
    EXPECT_NE(nullptr, graphics->GetPointBuffer());
    // The texture must be usable after the reset without the test loading it again.
    EXPECT_TRUE(textures->IsActive("whiteTexture"));
    EXPECT_NE(nullptr, textures->GetTexture("whiteTexture"));
    EXPECT_EQ(Gfx::OK, graphics->GetDevice()->TestCooperativeLevel());

    Draw2D({{{0, 0}, {640, 480}}}, 0xFFFFFFFF);  // the top-left quarter of the layout
    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    const int w = PrivateXDisplay::WIDTH;
    const int h = PrivateXDisplay::HEIGHT;
    ASSERT_EQ(static_cast<uint32_t>(w), width);
    ASSERT_EQ(static_cast<uint32_t>(h), height);
    EXPECT_EQ((w / 2) * (h / 2), Count(pixels, 0xFFFFFF));
    // The last pixel inside the quarter and the first one diagonally beyond it fix the corner
    // exactly, now at the new scale.
    EXPECT_EQ(0xFFFFFFu, pixels[static_cast<size_t>(h / 2 - 1) * w + w / 2 - 1]);
    EXPECT_EQ(0u, pixels[static_cast<size_t>(h / 2) * w + w / 2]);

    Post(ResolutionMessage(1024, 768), MSG_SET_RESOLUTION);  // the display lists no such mode
    graphics->Update();
    EXPECT_EQ("The desired mode is un-supported by your video hardware", LastConsoleLine());
    // A refused mode must leave the size from the earlier, accepted change in place.
    ExpectScreen(w, h);
}

TEST_F(GraphicsOnX, AWindowResizedFromOutsideIsFollowedAtTheNextFrame) {
    graphics->Update();
    Platform::PlaceWindow(graphics->GetWindow()->GetHandle(), 0, 0, 900, 700, false);
    // The new size has to have reached the window before the next frame, so that the reset is
    // expected in that frame and no other.
    ASSERT_EQ(Gfx::OK, graphics->GetDevice()->SettleWindow());
    graphics->Update();  // the reset frame
    EXPECT_EQ(1u, graphics->GetDevice()->GetResetCount());
    ExpectScreen(900, 700);
    EXPECT_NE(nullptr, graphics->GetQuadBuffer());
    graphics->Update();
    // The count stays at 1, since once the sizes agree again there is nothing left to follow.
    EXPECT_EQ(1u, graphics->GetDevice()->GetResetCount());
    EXPECT_EQ(Gfx::OK, graphics->GetDevice()->TestCooperativeLevel());
}

// Saved as full screen, started where the display will not switch: the game opens in a window
// and says so, and a window is what is saved.
class GraphicsFullScreenOnX : public GraphicsOnX {
protected:
    void Configure(Application& app) override { app.SetSetting(Application::WINDOWED, 0); }
};

TEST_F(GraphicsFullScreenOnX, StartsInAWindowWhenTheDisplayWillNotSwitch) {
    ASSERT_NE(nullptr, graphics->GetDevice());
    EXPECT_FALSE(graphics->GetDevice()->IsFullScreen());
    EXPECT_TRUE(graphics->GetPresentParameters().windowed);
    EXPECT_EQ(1, Singleton<Application>::Get()->GetSetting(Application::WINDOWED));
    // No frame has been run yet, so the fall-back to a window and its message belong to start-up
    // itself.
    EXPECT_EQ("The display did not switch to full screen: the game stays in a window", LastConsoleLine());
    ExpectScreen(1024, 768);
}

// With no video driver at all the window and the graphics object cannot be made: the boxes say
// so, start-up goes on, and nothing tries to draw.
class GraphicsWithoutDisplay : public GraphicsFixture {
protected:
    void SetUp() override {
        // The driver has to be named before the fixture's SetUp, which makes the window. The last
        // argument replaces a value that is already set.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        testing::internal::CaptureStderr();
        GraphicsFixture::SetUp();
        // Capturing ends here, so the text holds what start-up wrote and nothing from the test
        // body.
        errors = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        GraphicsFixture::TearDown();
        // The environment belongs to the whole process, so a later test would find no driver if
        // the bad name stayed. It is replaced after the fixture has shut everything down.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    std::string errors;
};

TEST_F(GraphicsWithoutDisplay, AFailedDeviceStartLeavesGraphicsNotDrawing) {
    EXPECT_NE(std::string::npos, errors.find("Message box: Could not initialize window.: Error")) << errors;
    EXPECT_NE(std::string::npos, errors.find("Message box: Quelmarvik: Could not create the Direct3D9 object."))
        << errors;
    EXPECT_EQ(nullptr, graphics->GetDevice());
    EXPECT_EQ(nullptr, graphics->GetWindow()->GetHandle());
    // From here each drawing call has to return quietly with no device behind it, and the
    // screenshot must leave no file.
    graphics->Update();
    graphics->SetTextured2DStates();
    graphics->DrawTexturedRect({0, 0}, {10, 10}, 0xFFFFFFFF, nullptr);
    graphics->Draw3DPoint({0, 0, 0}, 0xFFFFFFFF);
    graphics->TakeScreenshot();
    EXPECT_FALSE(std::filesystem::exists("Screenshots/ScreenShot - 0.png"));
    Post(ResolutionMessage(800, 600), MSG_SET_RESOLUTION);
    Post(FlagMessage(1), MSG_TOGGLE_WIREFRAME);
    graphics->Update();
    // The two commands reply in the order they were posted, so the answer to the resolution is the
    // last line but one, before that of the wireframe toggle.
    EXPECT_EQ("The desired mode is un-supported by your video hardware", ConsoleLines().at(ConsoleLines().size() - 2));
    EXPECT_EQ(nullptr, textures->GetTexture("whiteTexture"));
    // The camera does not depend on the device and keeps its starting angle.
    EXPECT_EQ(PI / 4, graphics->GetCamera()->GetViewParameters().GetFov());
}

}  // namespace
