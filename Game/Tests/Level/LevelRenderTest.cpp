// The level drawn as the game draws it, on Mesa's software GL: the shipped levels against the
// reference pictures per display mode and render path, the lava's flow, the batches, the light
// slots, four shots' lights on a brick wall, the fall to the fixed-function path, and a
// screenshot of a drawn frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "LevelRenderFixture.h"
#include "Platform/Gfx/Image.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Timer.h"

namespace {

namespace fs = std::filesystem;

// A named camera placement. The name goes into the test names and the picture file names, so
// renaming a view also means renaming its reference pictures.
struct View {
    const char* name;
    Vector3 eye;     // level-file units
    Vector3 target;  // level-file units
};

// The intro level's lava hall, its pit of lava and the way on; the default level's atrium seen
// from its north corridor.
const View LAVA_HALL{"LavaHall", {-1624, -7092, 1174}, {-724, -6592, 974}};
const View ATRIUM{"Atrium", {0, 1100, 140}, {0, -300, 90}};

// One frame to compare. The display mode and the render path serve as indices into the two name
// tables below, so a value outside those tables reads past their end.
struct ReferenceCase {
    const char* level;
    View view;
    int displayMode;
    int renderPath;
};

// Indexed directly by display mode, and the next table by render path, so the order of the strings
// has to follow the values of the modes and paths.
const char* const DISPLAY_MODE_NAMES[] = {"RawData", "BackToFront", "FrontToBack"};
const char* const RENDER_PATH_NAMES[] = {"Effects", "FixedFunction"};

// Drops the extension, since a dot is not allowed in a GoogleTest case name: "vask2.qmp" gives
// "vask2". For a name without a dot, find returns npos and substr keeps the whole string.
std::string LevelStem(const ReferenceCase& c) {
    const std::string level = c.level;
    return level.substr(0, level.find('.'));
}

// Joins all four fields, because GoogleTest requires distinct names within a suite. The atrium of
// vask2.qmp in mode 2 starts with "vask2_Atrium_FrontToBack_" and ends with the path's name.
std::string CaseName(const ReferenceCase& c) {
    return LevelStem(c) + "_" + c.view.name + "_" + DISPLAY_MODE_NAMES[c.displayMode] + "_" +
           RENDER_PATH_NAMES[c.renderPath];
}

// Frames that must come out the same share their picture: both walks of the tree draw the same
// faces (the depth buffer orders them), and the raw faces are drawn alike on both paths.
std::string ReferenceName(const ReferenceCase& c) {
    // For vask2.qmp and the atrium, mode 0 gives "Level_vask2_Atrium_RawData" on either path,
    // while modes 1 and 2 both give "Level_vask2_Atrium_Walk_" and the path's name. The six cases
    // of a level therefore share three pictures.
    const std::string stem = "Level_" + LevelStem(c) + "_" + c.view.name;
    return c.displayMode == 0 ? stem + "_RawData" : stem + "_Walk_" + RENDER_PATH_NAMES[c.renderPath];
}

// Two levels, each in three display modes on two render paths: twelve cases against six pictures.
const ReferenceCase REFERENCE_CASES[] = {
    {"quelmarvik.qmp", LAVA_HALL, 0, Graphics::SHADER_PATH}, {"quelmarvik.qmp", LAVA_HALL, 1, Graphics::SHADER_PATH},
    {"quelmarvik.qmp", LAVA_HALL, 2, Graphics::SHADER_PATH}, {"quelmarvik.qmp", LAVA_HALL, 0, Graphics::FIXED_PATH},
    {"quelmarvik.qmp", LAVA_HALL, 1, Graphics::FIXED_PATH},  {"quelmarvik.qmp", LAVA_HALL, 2, Graphics::FIXED_PATH},
    {"vask2.qmp", ATRIUM, 0, Graphics::SHADER_PATH},         {"vask2.qmp", ATRIUM, 1, Graphics::SHADER_PATH},
    {"vask2.qmp", ATRIUM, 2, Graphics::SHADER_PATH},         {"vask2.qmp", ATRIUM, 0, Graphics::FIXED_PATH},
    {"vask2.qmp", ATRIUM, 1, Graphics::FIXED_PATH},          {"vask2.qmp", ATRIUM, 2, Graphics::FIXED_PATH},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReferenceCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << CaseName(c);
}

class LevelReference : public LevelRenderFixture, public ::testing::WithParamInterface<ReferenceCase> {};

// Mode, path and camera are set after the level is loaded and before the one frame is drawn, so
// the picture and the triangle count belong to the same settings.
TEST_P(LevelReference, TheFrameMatchesItsReferencePicture) {
    const ReferenceCase& c = GetParam();
    ASSERT_TRUE(LoadShipped(c.level));
    map->SetDisplayMode(c.displayMode);
    graphics->SetRenderPath(c.renderPath);
    LookFrom(c.view.eye, c.view.target);
    const Gfx::Image frame = DrawFrame();
    // Drawing can itself change the path: a map effect without a valid technique falls back to the
    // fixed-function one. This check tells such a fallback apart from a plain picture difference.
    EXPECT_EQ(c.renderPath, graphics->GetRenderPath());
    EXPECT_GT(graphics->GetTriangleCount(), 0u);
    const ReferenceComparison comparison = CompareWithReference(ReferenceName(c), frame);
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelReference, ::testing::ValuesIn(REFERENCE_CASES),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) { return CaseName(info.param); });

// Fixture for the tests that compare frames with each other or with counts instead of with stored
// pictures.
class LevelRenderTest : public LevelRenderFixture {
protected:
    // Pixels that differ between two frames of one size.
    static size_t DifferingPixels(const Gfx::Image& a, const Gfx::Image& b, size_t firstRow, size_t rows) {
        // Compares red, green and blue and ignores alpha. Offsets come from the first image's
        // width, so the second must be at least as large or the reads run past its data.
        size_t differing = 0;
        // Rows beyond the image are skipped, so a range that is too tall is cut off at the bottom
        // edge.
        for (size_t y = firstRow; y < firstRow + rows && y < a.height; ++y) {
            for (size_t x = 0; x < a.width; ++x) {
                // Four bytes per pixel, row after row: in an image 10 wide, the pixel at x 3, y 2
                // starts at (2 * 10 + 3) * 4 = 92.
                const size_t at = (y * a.width + x) * 4;
                differing +=
                    (a.rgba[at] != b.rgba[at] || a.rgba[at + 1] != b.rgba[at + 1] || a.rgba[at + 2] != b.rgba[at + 2])
                        ? 1
                        : 0;
            }
        }
        return differing;
    }
};

TEST_F(LevelRenderTest, TheLavaFlowsWithTheTimeAndNothingElseMoves) {
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    LookFrom(LAVA_HALL.eye, LAVA_HALL.target);
    const Gfx::Image before = DrawFrame();
    Singleton<Application>::Get()->GetTimer()->TickBy(1.5);
    const Gfx::Image after = DrawFrame();
    // The lava fills the lower middle of this view; the walls and the ceiling above it do not
    // move.
    const size_t upper = FRAME_HEIGHT / 3;
    EXPECT_EQ(0u, DifferingPixels(before, after, 0, upper));
    EXPECT_GT(DifferingPixels(before, after, upper, FRAME_HEIGHT - upper), static_cast<size_t>(FRAME_WIDTH * 20));
}

TEST_F(LevelRenderTest, EachListOfATextureAndPageIsOneBatchOfItsFacesInFileOrder) {
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    LookFrom(LAVA_HALL.eye, LAVA_HALL.target);
    // The face lists and batches read below are those of the last pass, so a frame has to be drawn
    // first.
    DrawFrame();
    const auto& lists = map->GetFaceLists();
    size_t nonEmpty = 0;
    uint32_t triangles = 0;
    std::set<std::pair<int, int>> seen;
    for (const Map::FaceBatch& batch : map->GetBatches()) {
        // The outer index is the texture's name index, the inner one the page; a batch carries
        // both, which leads back to the list it was made from.
        const std::vector<int>& list = lists[static_cast<size_t>(batch.nameIndex)][static_cast<size_t>(batch.page)];
        EXPECT_EQ(list.size(), batch.faceCount);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        // The second member of insert's result is false for a pair already present, so this fails
        // when two batches share a texture and page.
        EXPECT_TRUE(seen.insert({batch.nameIndex, batch.page}).second);
        // The batch's one draw: its faces' fans as triangles, in list order.
        std::vector<uint32_t> fans;
        for (const int face : list) {
            const FaceRecord& record = map->GetFaces()[static_cast<size_t>(face)];
            const uint32_t first = static_cast<uint32_t>(record.firstVertex);
            // A face of n corners makes n - 2 triangles around its first vertex. With first 10 and
            // five corners these are 10 11 12, 10 12 13 and 10 13 14. Testing i + 1 against the
            // size avoids an unsigned wrap when a face has no corners.
            for (uint32_t i = 1; i + 1 < record.vertexIndices.size(); ++i) {
                fans.insert(fans.end(), {first, first + i, first + i + 1});
            }
        }
        // Has to stop the test on failure, because the comparison after it reads that many indices
        // from the batch's start.
        ASSERT_LE(batch.firstIndex + fans.size(), map->GetBatchIndices().size());
        EXPECT_TRUE(std::equal(fans.begin(), fans.end(), map->GetBatchIndices().begin() + batch.firstIndex));
        EXPECT_EQ(fans.size(), 3u * batch.triangleCount);
        triangles += batch.triangleCount;
    }
    for (const auto& pages : lists) {
        for (const auto& list : pages) {
            nonEmpty += list.empty() ? 0 : 1;
        }
    }
    // No two batches name the same list, so equal counts mean that no filled list went without its
    // batch, given that a batch has faces.
    EXPECT_EQ(nonEmpty, map->GetBatches().size());
    ASSERT_FALSE(map->GetLavaBatches().empty());
    for (const Map::FaceBatch& batch : map->GetLavaBatches()) {
        // Lava batches have no texture index, so they must not be used to look up a face list as
        // in the loop above.
        EXPECT_EQ(-1, batch.nameIndex);
        EXPECT_GT(batch.faceCount, 0u);
    }
    size_t lavaFaces = 0;
    for (const Map::FaceBatch& batch : map->GetLavaBatches()) {
        lavaFaces += batch.faceCount;
    }
    EXPECT_EQ(map->GetLavaFaces().size(), lavaFaces);
    for (const int face : map->GetLavaFaces()) {
        // Lava triangles are worked out from the corners of the faces, not taken from the batches'
        // own counts, which keeps the total below independent of them.
        triangles += static_cast<uint32_t>(map->GetFaces()[static_cast<size_t>(face)].vertexIndices.size()) - 2;
    }
    // Every triangle drawn is counted once.
    EXPECT_EQ(triangles, graphics->GetTriangleCount());
}

TEST_F(LevelRenderTest, DisplayModeZeroDrawsEveryFaceOfTheFileUnculled) {
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    map->SetDisplayMode(0);
    LookFrom(LAVA_HALL.eye, LAVA_HALL.target);
    DrawFrame();
    uint32_t every = 0;
    for (const FaceRecord& face : map->GetFaces()) {
        // Each polygon counts as its corners less two, as a fan does: a square face adds 2.
        every += static_cast<uint32_t>(face.vertexIndices.size()) - 2;
    }
    EXPECT_EQ(every, graphics->GetTriangleCount());
    // Raw drawing goes past the walk that fills these, so the frame leaves both empty.
    EXPECT_TRUE(map->GetBatches().empty());
    EXPECT_TRUE(map->GetLavaFaces().empty());
}

TEST_F(LevelRenderTest, WithNoLevelLoadedNothingIsDrawn) {
    // No level is loaded before this frame, so it shows what the renderer does with an empty map.
    const Gfx::Image frame = DrawFrame();
    EXPECT_EQ(0u, graphics->GetTriangleCount());
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        // The OR of the three channels is zero only when each of them is; alpha is left out.
        // Asserting stops at the first lit pixel instead of reporting thousands.
        ASSERT_EQ(0, frame.rgba[i] | frame.rgba[i + 1] | frame.rgba[i + 2]);
    }
}

// The light slots of the map effect, read back through a probe in its place: the intensities
// of slots 0 to 3 as red, green, blue and alpha of one frame, and the colours of slots 2 and 3.
const char* const LIGHT_PROBE = R"(
parameter float4x4 ModelViewProj
parameter int show 0
parameter float lightIntensity0
parameter float lightIntensity1
parameter float lightIntensity2
parameter float lightIntensity3
parameter float4 lightColor0
parameter float4 lightColor2
parameter float4 lightColor3
vertex V
void main() { gl_Position = vec4(inPosition.xyz, 1.0) * ModelViewProj; }
end
fragment F
out vec4 color;
void main() {
    if (show == 0) {
        color = vec4(lightIntensity0, lightIntensity1, lightIntensity2 + lightIntensity3, 1.0);
    } else {
        color = vec4(lightColor0.rgb * 0.5 + lightColor2.rgb + lightColor3.rgb, 1.0);
    }
}
end
technique Probe
pass Only
state CullMode None
programs V F
)";

TEST_F(LevelRenderTest, TheLightSlotsTakeTheNearestDynamicLightsAndEmptySlotsGoDark) {
    fs::create_directory("probe");
    WriteTextFile("probe/LightProbe.fx", LIGHT_PROBE);
    // Registered under the current map effect's own key, the probe takes its place, and the level
    // is then drawn with the slot values as flat colours.
    shaders->Register(shaders->GetCurrentMapEffect(), "probe/LightProbe.fx", std::make_unique<MapShader>());
    ASSERT_NE(nullptr, shaders->GetMapShader()->GetEffect());
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    LookFrom(LAVA_HALL.eye, LAVA_HALL.target);
    LightManager* lights = Singleton<LightManager>::Get();
    // Two dynamic lights at 40 and 80 units from the eye, enough for slots 0 and 1 and none for
    // slots 2 and 3.
    for (const float distance : {40.0f, 80.0f}) {
        auto light = std::make_unique<Light>();
        light->SetPosition(*graphics->GetCamera()->GetViewParameters().GetEye() + Vector3(distance, 0, 0));
        light->SetColor(0xFF00FF00);
        lights->AddLight(std::move(light), LightManager::DYNAMIC_LIGHTS);
    }
    // A map light never reaches the level's slots.
    lights->AddLight(std::make_unique<Light>(), LightManager::MAP_LIGHTS);
    Gfx::Image frame = DrawFrame();
    // Captures the frame by reference, so after the second DrawFrame it reads the new picture. The
    // result is packed as 0xRRGGBB.
    const auto middle = [&frame] {
        const size_t at = (static_cast<size_t>(FRAME_HEIGHT / 2) * FRAME_WIDTH + FRAME_WIDTH / 2) * 4;
        return (uint32_t(frame.rgba[at]) << 16) | (uint32_t(frame.rgba[at + 1]) << 8) | frame.rgba[at + 2];
    };
    // Red and green are the intensities of slots 0 and 1, both full; blue is the sum of slots 2
    // and 3, which is zero.
    EXPECT_EQ(0xFFFF00u, middle());
    // Switches the probe to colours. Slots 2 and 3 are added at full strength, so a colour left
    // over in them would show even though their intensity is zero.
    shaders->GetMapShader()->GetEffect()->SetInt("show", 1);
    frame = DrawFrame();
    EXPECT_EQ(0x008000u, middle());  // slot 0's green at half; slots 2 and 3 black
}

// Four shots' lights just in front of the south wall of the intro level's cell, where the player
// starts: added up without bound they washed the bricks and the floor out to flat yellow.
TEST_F(LevelRenderTest, FourShotLightsCloseToABrickWallStillShowTheBricks) {
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    LookFrom({-1024, -8232, 1134}, {-1024, -8448, 1064});
    constexpr Color SHOT_AT_PITCH_0_2 = 0xFFFFFF00;  // yellow
    const Vector3 shots[] = {{-1054, -8422, 1144}, {-1009, -8422, 1159}, {-989, -8422, 1124}, {-1034, -8422, 1119}};
    for (const Vector3& shot : shots) {
        auto light = std::make_unique<Light>();
        light->SetPosition(FileToEngine(shot.x, shot.y, shot.z));
        light->SetColor(SHOT_AT_PITCH_0_2);
        Singleton<LightManager>::Get()->AddLight(std::move(light), LightManager::DYNAMIC_LIGHTS);
    }
    const Gfx::Image frame = DrawFrame();
    // Washed out: red and green both at full, flat yellow or white.
    size_t washed = 0;
    for (size_t at = 0; at < frame.rgba.size(); at += 4) {
        washed += frame.rgba[at] >= 250 && frame.rgba[at + 1] >= 250 ? 1 : 0;
    }
    const size_t pixels = frame.rgba.size() / 4;
    EXPECT_LT(washed, pixels / 8) << washed << " of " << pixels << " pixels washed out";
    const ReferenceComparison comparison = CompareWithReference("Level_quelmarvik_CellWall_FourShotLights", frame);
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
}

TEST_F(LevelRenderTest, AMapEffectWithoutAValidTechniqueSwitchesToTheFixedFunctionPathForGood) {
    fs::create_directory("probe");
    // Links badly: the fragment program reads what the vertex program does not write.
    WriteTextFile("probe/Broken.fx",
                  "parameter float4x4 ModelViewProj\nvertex V\nout vec3 a;\nvoid main() { a = vec3(1.0); "
                  "gl_Position = vec4(0.0); }\nend\nfragment F\nin vec2 a;\nout vec4 color;\nvoid main() { color = "
                  "vec4(a, 0.0, 1.0); }\nend\ntechnique T\npass P\nprograms V F\n");
    shaders->Register(shaders->GetCurrentMapEffect(), "probe/Broken.fx", std::make_unique<MapShader>());
    // The effect file itself is read, and the failure comes at the technique. Both checks are
    // needed to be sure that the test reaches the fallback and not a missing file.
    ASSERT_NE(nullptr, shaders->GetMapShader()->GetEffect());
    ASSERT_EQ(nullptr, shaders->GetMapShader()->GetTechnique());
    ASSERT_TRUE(LoadShipped("quelmarvik.qmp"));
    LookFrom(LAVA_HALL.eye, LAVA_HALL.target);
    // Neither registering the effect nor loading the level changes the path; the switch happens
    // while drawing.
    ASSERT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
    DrawFrame();
    EXPECT_EQ(Graphics::FIXED_PATH, graphics->GetRenderPath());
    // The next frame draws the level through the fixed-function stages.
    const Gfx::Image fixed = DrawFrame();
    // Choosing the path explicitly must give the same picture as the fallback did.
    graphics->SetRenderPath(Graphics::FIXED_PATH);
    EXPECT_EQ(0u, DifferingPixels(fixed, DrawFrame(), 0, FRAME_HEIGHT));
    // Counts the triangles of the frame drawn inside the comparison above. Without it, two black
    // frames would pass as equal.
    EXPECT_GT(graphics->GetTriangleCount(), 0u);
}

TEST_F(LevelRenderTest, AfterTheFixedFunctionLevelTheScreenRectanglesKeepTheirColour) {
    ASSERT_TRUE(LoadShipped("vask2.qmp"));
    LookFrom(ATRIUM.eye, ATRIUM.target);
    // Both paths are tried with raw drawing and with a walk of the tree, since each may leave
    // different device states behind.
    for (const int path : {Graphics::FIXED_PATH, Graphics::SHADER_PATH}) {
        graphics->SetRenderPath(path);
        for (const int mode : {0, 2}) {
            map->SetDisplayMode(mode);
            DrawFrame();
            Gfx::Device* device = graphics->GetDevice();
            // A scene put together by hand, so that the rectangle directly follows the level with
            // just the 2D states set in between.
            device->BeginScene();
            map->Render();
            graphics->SetTextured2DStates();
            // Plain red without a texture: lighting, a texture or a tint left over from the level
            // would alter the pixel read back.
            graphics->DrawTexturedRect({0, 0}, {1280, 960}, 0xFFFF0000, nullptr);
            device->EndScene();
            uint32_t width = 0;
            uint32_t height = 0;
            const std::vector<uint32_t> pixels = ReadBack(width, height);
            // Half the pixel count lands halfway down the frame: for an even height it is the
            // first pixel of the middle row, as index 8 is in a 4 by 4 picture.
            EXPECT_EQ(0xFF0000u, pixels[pixels.size() / 2]) << "path " << path << ", mode " << mode;
        }
    }
}

TEST_F(LevelRenderTest, PrintScreenSavesTheFrameThePlayerSees) {
    ASSERT_TRUE(LoadShipped("vask2.qmp"));
    LookFrom(ATRIUM.eye, ATRIUM.target);
    const Gfx::Image shown = DrawFrame();
    // The key goes in as a message between two frames. The timer and camera are not touched here,
    // so the saved picture has to equal the frame before and the one after.
    Post(KeyMessage(Graphics::PRINT_SCREEN_SCAN_CODE, 0), MSG_KEY_DOWN);
    const Gfx::Image next = DrawFrame();
    Gfx::Image saved;
    std::string error;
    ASSERT_TRUE(Gfx::LoadImageFile("Screenshots/ScreenShot - 0.png", saved, error)) << error;
    // The sizes must agree before the pixels are compared, because DifferingPixels indexes both
    // images by the first one's width.
    ASSERT_EQ(shown.width, saved.width);
    ASSERT_EQ(shown.height, saved.height);
    EXPECT_EQ(0u, DifferingPixels(shown, saved, 0, FRAME_HEIGHT));
    EXPECT_EQ(0u, DifferingPixels(next, saved, 0, FRAME_HEIGHT));
}

}  // namespace
