// The level on a real graphics device (Mesa's software GL, headless): the vertex buffer, the
// lightmap atlas pages as textures, the level's textures with their normal maps and stand-ins,
// their release on unload, a device reset, and loading without a device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Graphics/Graphics.h"
#include "Graphics/GraphicsFixture.h"
#include "Graphics/LightmapAtlas.h"
#include "Graphics/Map.h"
#include "Graphics/TextureManager.h"
#include "LevelTestSupport.h"
#include "Platform/Gfx/Effect.h"
#include "Platform/Gfx/Texture.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "System/Application.h"
#include "Utility/Singleton.h"

namespace {

constexpr int BACK_BUFFER_WIDTH = 320;
constexpr int BACK_BUFFER_HEIGHT = 240;
const char* const UNKNOWN_DEACTIVATION = "Attempted de-activation of unknown texture";

// One closed room of six square faces, walled with a shipped texture.
const char* const BRICK_BOX = R"(
texture wall TOVMIR/BRICKWALL 256 256
room box 0 0 0 256 256 256 all=wall
entity light "origin" "128 128 128" "_light" "255 255 255 200"
)";

// Draws level vertices through the map declaration: in mode 0 a face shows its normal as a
// color, in mode 1 its lightmap page at its lightmap coordinates, texel for texel.
const char* const PROBE_EFFECT = R"(
parameter float4x4 ModelViewProj
parameter int mode 0
parameter texture texture2

vertex Probe
out vec3 normal;
out vec2 lightmap;
void main() {
    gl_Position = vec4(inPosition.xyz, 1.0) * ModelViewProj;
    normal = inNormal;
    lightmap = inTexCoord1.xy;
}
end

fragment Show
in vec3 normal;
in vec2 lightmap;
out vec4 color;
void main() {
    if (mode == 0) {
        color = vec4(normal * 0.5 + 0.5, 1.0);
    } else {
        color = texture(texture2, lightmap);
    }
}
end

technique Probe
pass Only
state CullMode None
state ZEnable true
sampler 0 MagFilter Point
sampler 0 MinFilter Point
sampler 0 MipFilter None
programs Probe Show
)";

// The App's core, the Texture Manager, Graphics and the Map in a working directory of their
// own: the generated textures are linked in, the levels written into its own "Art Assets/Maps".
class LevelDeviceTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        if (WithDevice()) {
            ASSERT_NE(nullptr, graphics->GetDevice());
        }
        Singleton<Map>::Create();
        map = Singleton<Map>::Get();
    }

    void TearDown() override {
        Singleton<Map>::Destroy();
        GraphicsFixture::TearDown();
    }

    void PrepareDirectory() override { PrepareLevelDirectory(); }

    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, BACK_BUFFER_WIDTH);
        app.SetSetting(Application::HEIGHTSAVED, BACK_BUFFER_HEIGHT);
    }

    // Writes the bytes as "Art Assets/Maps/" + name and loads them.
    bool Load(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteLevel(name, bytes);
        return map->LoadMap(name);
    }

    // The intro level under a name of its own, so its picture sequence does not hold the load.
    bool LoadIntro() { return Load("intro.qmp", ReadShippedLevel("quelmarvik.qmp")); }

    size_t CountConsoleLines(const std::string& line) const { return console.CountLine(line); }

    static LightmapAtlas* Atlas() { return Singleton<LightmapAtlas>::Get(); }

    Map* map = nullptr;
};

// The buffer's bytes are the level's vertex records.
void ExpectBufferHoldsTheLevelVertices(const Map& map) {
    Gfx::VertexBuffer* buffer = map.GetVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    const std::vector<LevelVertex>& vertices = map.GetVertexBufferData();
    ASSERT_FALSE(vertices.empty());
    ASSERT_EQ(vertices.size() * 100, buffer->GetLength());
    void* data = nullptr;
    ASSERT_EQ(Gfx::OK, buffer->Lock(0, 0, &data, Gfx::LOCK_READONLY));
    EXPECT_EQ(0, std::memcmp(data, vertices.data(), buffer->GetLength()));
    buffer->Unlock();
}

// Page i's texture holds the page's texels.
void ExpectPageTextureHoldsThePage(int i) {
    LightmapAtlas* atlas = Singleton<LightmapAtlas>::Get();
    Gfx::Texture* texture = atlas->GetPageTexture(i);
    const std::vector<Color>* page = atlas->GetPage(i);
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1u, texture->GetLevelCount());
    Gfx::SurfaceDesc desc;
    ASSERT_EQ(Gfx::OK, texture->GetLevelDesc(0, desc));
    EXPECT_EQ(1024u, desc.width);
    EXPECT_EQ(1024u, desc.height);
    EXPECT_EQ(Gfx::FMT_X8R8G8B8, desc.format);
    EXPECT_EQ(Gfx::POOL_MANAGED, desc.pool);
    Gfx::LockedRect rect;
    ASSERT_EQ(Gfx::OK, texture->LockRect(0, rect, Gfx::LOCK_READONLY));
    bool same = true;
    for (size_t y = 0; y < 1024 && same; ++y) {
        same = std::memcmp(static_cast<const uint8_t*>(rect.bits) + y * static_cast<size_t>(rect.pitch),
                           page->data() + y * 1024, 1024 * sizeof(Color)) == 0;
    }
    texture->UnlockRect(0);
    EXPECT_TRUE(same) << "page " << i;
}

TEST_F(LevelDeviceTest, TheVertexBufferHoldsEveryFaceVertexOfAShippedLevel) {
    ASSERT_TRUE(Load("vask2.qmp", ReadShippedLevel("vask2.qmp")));
    ExpectBufferHoldsTheLevelVertices(*map);
    EXPECT_EQ(LEVEL_VERTEX_FVF, map->GetVertexBuffer()->GetFVF());
    size_t faceVertices = 0;
    for (const FaceRecord& face : map->GetFaces()) {
        faceVertices += static_cast<size_t>(face.face.edgeCount);
    }
    EXPECT_EQ(faceVertices * 100, map->GetVertexBuffer()->GetLength());
}

TEST_F(LevelDeviceTest, TheAtlasPagesAreTexturesHoldingTheirTiles) {
    ASSERT_TRUE(LoadIntro());
    ASSERT_GT(Atlas()->GetPageCount(), 0);
    for (int i = 0; i < Atlas()->GetPageCount(); ++i) {
        ExpectPageTextureHoldsThePage(i);
    }
    // The tiles are the lit faces' lightmaps: not all black.
    const std::vector<Color>& first = *Atlas()->GetPage(0);
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](Color texel) { return (texel & 0x00FFFFFF) != 0; }));
    EXPECT_EQ(nullptr, Atlas()->GetPageTexture(Atlas()->GetPageCount()));
}

// The texel at (x, y) of page i's texture.
Color PageTextureTexel(int i, int x, int y) {
    Gfx::Texture* texture = Singleton<LightmapAtlas>::Get()->GetPageTexture(i);
    Gfx::LockedRect rect;
    if (texture == nullptr || texture->LockRect(0, rect, Gfx::LOCK_READONLY) != Gfx::OK) {
        ADD_FAILURE() << "no texture for page " << i;
        return 0;
    }
    Color texel = 0;
    std::memcpy(&texel,
                static_cast<const uint8_t*>(rect.bits) + static_cast<size_t>(y) * static_cast<size_t>(rect.pitch) +
                    static_cast<size_t>(x) * sizeof(Color),
                sizeof(Color));
    texture->UnlockRect(0);
    return texel;
}

TEST_F(LevelDeviceTest, EachNewAtlasPageGetsATextureThatItsTilesAreCopiedInto) {
    LightmapAtlas* atlas = Atlas();
    atlas->Clear();
    atlas->SetCursorRow(LightmapAtlas::FULL);
    atlas->SetCursorColumn(LightmapAtlas::FULL);
    float u = 0.0f;
    float v = 0.0f;
    for (uint32_t i = 0; i < 1024; ++i) {
        LightmapTile tile;
        tile.fill(ColorArgb(255, i & 0xFF, i >> 8, 7));
        atlas->AddTile(u, v, tile);
    }
    ASSERT_EQ(2, atlas->GetPageCount());
    // The 1023rd tile is the last of page 0, at row 31, column 30; the 1024th opens page 1.
    EXPECT_EQ(ColorArgb(255, 1022 & 0xFF, 1022 >> 8, 7), PageTextureTexel(0, 30 * 32 + 31, 31 * 32 + 31));
    EXPECT_EQ(ColorArgb(255, 0, 0, 7), PageTextureTexel(0, 0, 0));
    EXPECT_EQ(ColorArgb(255, 33, 0, 7), PageTextureTexel(0, 32, 32));  // row 1, column 1
    EXPECT_EQ(0u, PageTextureTexel(0, 31 * 32, 31 * 32));              // (31, 31) stays unused
    EXPECT_EQ(ColorArgb(255, 1023 & 0xFF, 1023 >> 8, 7), PageTextureTexel(1, 31, 31));
    EXPECT_EQ(0u, PageTextureTexel(1, 32, 0));
    ExpectPageTextureHoldsThePage(0);
    ExpectPageTextureHoldsThePage(1);
    atlas->Clear();
    EXPECT_EQ(nullptr, atlas->GetPageTexture(0));
}

TEST_F(LevelDeviceTest, EveryShippedTextureAndItsNormalMapIsRegisteredAndLoaded) {
    for (const char* level : {"quelmarvik.qmp", "vask2.qmp"}) {
        ASSERT_TRUE(Load(level == std::string("quelmarvik.qmp") ? "intro.qmp" : level, ReadShippedLevel(level)));
        const std::vector<std::string>& names = map->GetTextureNames();
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            for (const std::string& key : {name, name + "NM"}) {
                EXPECT_EQ("Art Assets/Textures/" + key, textures->GetPath(key)) << level;
                EXPECT_TRUE(textures->IsActive(key)) << key << " of " << level;
            }
            Gfx::Texture* picture = Map::GetLevelTexture(name);
            ASSERT_NE(nullptr, picture);
            EXPECT_EQ(textures->GetTexture(name), picture);
            EXPECT_NE(textures->GetTexture("noTexture"), picture);
            EXPECT_EQ(textures->GetTexture(name + "NM"), Map::GetLevelNormalMap(name));
            Gfx::SurfaceDesc desc;
            ASSERT_EQ(Gfx::OK, picture->GetLevelDesc(0, desc));
            EXPECT_EQ(32u, desc.width);  // the detail size
        }
    }
    const std::vector<std::string>& names = map->GetTextureNames();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "TOVMIR/ROCKWALL"));
}

TEST_F(LevelDeviceTest, MissingTexturesAreDrawnWithTheStandIns) {
    ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
    // No picture: the key is registered but stays unloaded, and no normal map is registered.
    EXPECT_TRUE(textures->HasKey("TOVMIR/TESTWALL"));
    EXPECT_FALSE(textures->IsActive("TOVMIR/TESTWALL"));
    EXPECT_FALSE(textures->HasKey("TOVMIR/TESTWALLNM"));
    EXPECT_EQ(textures->GetTexture("noTexture"), Map::GetLevelTexture("TOVMIR/TESTWALL"));
    EXPECT_EQ(textures->GetTexture("noTextureNM"), Map::GetLevelNormalMap("TOVMIR/TESTWALL"));
    ASSERT_NE(nullptr, Map::GetLevelTexture("TOVMIR/TESTWALL"));
    // The lava of the same level has its picture and normal map.
    EXPECT_TRUE(textures->IsActive("TOVMIR/LAVA"));
    EXPECT_TRUE(textures->IsActive("TOVMIR/LAVANM"));
    EXPECT_NE(textures->GetTexture("noTexture"), Map::GetLevelTexture("TOVMIR/LAVA"));

    // Unloading deactivates each name and its normal map; the normal maps never registered
    // are reported as the texture manager reports any unknown key.
    map->Unload();
    EXPECT_FALSE(textures->IsActive("TOVMIR/LAVA"));
    EXPECT_FALSE(textures->IsActive("TOVMIR/LAVANM"));
    EXPECT_EQ(3u, CountConsoleLines(UNKNOWN_DEACTIVATION));  // TESTWALL, TESTFLOOR and SPARE
}

TEST(LevelTextureNames, OnlyPlainRelativeNamesBecomePaths) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"TOVMIR/ROCKWALL", true},     {"STONEFLOOR", true},
        {"Some Folder/a_b-c.d", true}, {"", false},
        {"/etc/passwd", false},        {"..", false},
        {"../Maps/vask2", false},      {"TOVMIR/../../../secret", false},
        {"TOVMIR\\LAVA", false},       {"\\\\server\\share", false},
        {"TOVMIR//LAVA", false},       {"TOVMIR/", false},
        {"TOVMIR/LA\nVA", false},      {"TOVMIR/\x7F", false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.plain, IsPlainTextureName(entry.name)) << '"' << entry.name << '"';
    }
}

TEST_F(LevelDeviceTest, ALevelsTextureNamesThatAreNotPlainAreNeverLookedUpOnDisk) {
    // The test level's four names replaced: three that would reach files outside the textures
    // folder or name them in another way, and one plain name.
    std::vector<uint8_t> bytes = CompileLevel(TEST_LEVEL);
    const std::string names[] = {"../Textures/TOVMIR/LAVA", "/tmp/TOVMIR/LAVA", "TOVMIR\\LAVA", "TOVMIR/LAVA"};
    std::vector<uint8_t> lump;
    for (const std::string& name : names) {
        lump.insert(lump.end(), name.begin(), name.end());
        lump.push_back(0);
    }
    ReplaceLump(bytes, MapFormat::LUMP_TEXTURE_NAME_DATA, lump);
    ASSERT_TRUE(Load("odd.qmp", bytes));
    ASSERT_EQ(4u, map->GetTextureNames().size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(textures->HasKey(names[i])) << names[i];
        EXPECT_FALSE(textures->HasKey(names[i] + "NM")) << names[i];
        EXPECT_EQ(textures->GetTexture("noTexture"), Map::GetLevelTexture(names[i])) << names[i];
        EXPECT_EQ(textures->GetTexture("noTextureNM"), Map::GetLevelNormalMap(names[i])) << names[i];
    }
    EXPECT_TRUE(textures->IsActive("TOVMIR/LAVA"));
    map->Unload();
    EXPECT_FALSE(textures->IsActive("TOVMIR/LAVA"));
    EXPECT_EQ(0u, CountConsoleLines(UNKNOWN_DEACTIVATION));
}

TEST_F(LevelDeviceTest, UnloadReleasesTheVertexBufferPagesAndTextures) {
    ASSERT_TRUE(LoadIntro());
    const std::vector<std::string> names = map->GetTextureNames();
    ASSERT_NE(nullptr, map->GetVertexBuffer());
    map->Unload();
    EXPECT_EQ(nullptr, map->GetVertexBuffer());
    EXPECT_EQ(0, Atlas()->GetPageCount());
    EXPECT_EQ(nullptr, Atlas()->GetPageTexture(0));
    for (const std::string& name : names) {
        EXPECT_FALSE(textures->IsActive(name)) << name;
        EXPECT_FALSE(textures->IsActive(name + "NM")) << name;
        EXPECT_TRUE(textures->HasKey(name)) << name;  // records stay for the next load
    }
    map->Unload();
    EXPECT_EQ(0u, CountConsoleLines(UNKNOWN_DEACTIVATION));
    // Loaded again, the records in place load their files again.
    ASSERT_TRUE(LoadIntro());
    EXPECT_TRUE(textures->IsActive(names.front()));
}

TEST_F(LevelDeviceTest, ASecondLevelReleasesTheFirstLevelsDeviceResourcesBeforeItLoads) {
    ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
    ASSERT_TRUE(textures->IsActive("TOVMIR/LAVA"));
    ASSERT_TRUE(Load("vask2.qmp", ReadShippedLevel("vask2.qmp")));
    EXPECT_FALSE(textures->IsActive("TOVMIR/LAVA"));  // vask2 has no lava
    EXPECT_TRUE(textures->IsActive("TOVMIR/BRICKWALL"));
    ExpectBufferHoldsTheLevelVertices(*map);
    for (int i = 0; i < Atlas()->GetPageCount(); ++i) {
        ExpectPageTextureHoldsThePage(i);
    }

    // A file that fails after the unload leaves nothing on the device either.
    std::vector<uint8_t> broken = ReadShippedLevel("vask2.qmp");
    broken.resize(broken.size() - 8);
    EXPECT_FALSE(Load("broken.qmp", broken));
    EXPECT_EQ(nullptr, map->GetVertexBuffer());
    EXPECT_EQ(0, Atlas()->GetPageCount());
    EXPECT_FALSE(textures->IsActive("TOVMIR/BRICKWALL"));
}

// Draws the one-room level from its centre towards one wall through the map declaration and
// checks what the centre pixel shows.
class LevelDrawTest : public LevelDeviceTest {
protected:
    void SetUp() override {
        LevelDeviceTest::SetUp();
        ASSERT_TRUE(Load("box.qmp", CompileLevel(BRICK_BOX)));
        Gfx::Device* device = graphics->GetDevice();
        ASSERT_EQ(Gfx::OK, device->CreateVertexDeclaration(LEVEL_VERTEX_ELEMENTS, declaration));
        std::string errors;
        ASSERT_EQ(Gfx::OK, Gfx::Effect::CreateFromText(*device, PROBE_EFFECT, "probe", effect, errors)) << errors;
        Gfx::TechniqueHandle technique = nullptr;
        ASSERT_EQ(Gfx::OK, effect->FindNextValidTechnique(nullptr, technique));
        ASSERT_EQ(Gfx::OK, effect->SetTechnique(technique));
        // The room spans 0 to 256 on each file axis: its centre, looking along file +x, at the
        // wall x = 256, which lies at engine x = -256.
        eye = FileToEngine(128, 128, 128);
        const Vector3 target = FileToEngine(256, 128, 128);
        const Matrix view = MatrixLookAtLH(eye, target, {0.0f, 1.0f, 0.0f});
        const Matrix projection = MatrixPerspectiveFovLH(PI / 3.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
        effect->SetMatrix("ModelViewProj", MatrixMultiply(view, projection));
        for (size_t i = 0; i < map->GetFaces().size(); ++i) {
            if (std::fabs(map->GetFaces()[i].centre.x + 256.0f) < 1.0f) {
                wall = static_cast<int>(i);
            }
        }
        ASSERT_GE(wall, 0);
    }

    // The centre pixel after drawing every face in the mode.
    uint32_t DrawCentre(int mode) {
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(Gfx::OK, device->BeginScene());
        device->SetVertexDeclaration(declaration.get());
        device->SetStreamSource(0, map->GetVertexBuffer(), 0, sizeof(LevelVertex));
        effect->SetInt("mode", mode);
        effect->SetTexture("texture2", Atlas()->GetPageTexture(map->GetFaces()[static_cast<size_t>(wall)].atlasPage));
        uint32_t passes = 0;
        effect->Begin(passes, 0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            for (const FaceRecord& face : map->GetFaces()) {
                EXPECT_EQ(Gfx::OK, device->DrawPrimitive(Gfx::PT_TRIANGLEFAN, static_cast<uint32_t>(face.firstVertex),
                                                         static_cast<uint32_t>(face.face.edgeCount - 2)));
            }
            effect->EndPass();
        }
        effect->End();
        device->EndScene();
        std::unique_ptr<Gfx::Surface> surface;
        EXPECT_EQ(Gfx::OK, device->GetRenderTarget(0, surface));
        std::vector<uint32_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        surface->ReadPixels(pixels, width, height);
        return pixels[static_cast<size_t>(height / 2) * width + width / 2] & 0x00FFFFFF;
    }

    // The wall's normal as the probe draws it.
    uint32_t NormalColor() const {
        const Vector3& n = map->GetFaces()[static_cast<size_t>(wall)].normal;
        const auto channel = [](float value) {
            return static_cast<uint32_t>(std::lround((value * 0.5f + 0.5f) * 255.0f));
        };
        return ColorArgb(0, channel(n.x), channel(n.y), channel(n.z));
    }

    // The texels of the wall's lightmap tile.
    std::set<uint32_t> TileTexels() const {
        const FaceRecord& face = map->GetFaces()[static_cast<size_t>(wall)];
        const float u = *std::min_element(face.lightmapU.begin(), face.lightmapU.end());
        const float v = *std::min_element(face.lightmapV.begin(), face.lightmapV.end());
        const int column = static_cast<int>(u * 32.0f);
        const int row = static_cast<int>(v * 32.0f);
        const std::vector<Color>& page = *Atlas()->GetPage(face.atlasPage);
        std::set<uint32_t> texels;
        for (int y = row * 32; y < row * 32 + 32; ++y) {
            for (int x = column * 32; x < column * 32 + 32; ++x) {
                texels.insert(page[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)] & 0x00FFFFFF);
            }
        }
        return texels;
    }

    static bool Near(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<Gfx::VertexDeclaration> declaration;
    std::unique_ptr<Gfx::Effect> effect;
    Vector3 eye;
    int wall = -1;
};

TEST_F(LevelDrawTest, TheFacesDrawFromTheBufferWithTheirNormalsAndLightmapPage) {
    const uint32_t normal = DrawCentre(0);
    EXPECT_TRUE(Near(NormalColor(), normal)) << std::hex << normal << " for " << NormalColor();
    const uint32_t lit = DrawCentre(1);
    EXPECT_NE(0u, lit);
    EXPECT_EQ(1u, TileTexels().count(lit)) << std::hex << lit;
}

TEST_F(LevelDrawTest, AfterADeviceResetTheLevelStillDrawsAndItsTexturesAreLoadedAgain) {
    const uint32_t normal = DrawCentre(0);
    const uint32_t lit = DrawCentre(1);
    Gfx::VertexBuffer* buffer = map->GetVertexBuffer();
    graphics->ReleaseDeviceResources();
    graphics->ResetDevice();
    graphics->CreateDeviceResources();
    // The buffer and the pages live through the reset; the level's texture is loaded again.
    EXPECT_EQ(buffer, map->GetVertexBuffer());
    ExpectBufferHoldsTheLevelVertices(*map);
    ExpectPageTextureHoldsThePage(0);
    EXPECT_TRUE(textures->IsActive("TOVMIR/BRICKWALL"));
    EXPECT_TRUE(textures->IsActive("TOVMIR/BRICKWALLNM"));
    ASSERT_NE(nullptr, textures->GetTexture("TOVMIR/BRICKWALL"));
    EXPECT_NE(textures->GetTexture("noTexture"), Map::GetLevelTexture("TOVMIR/BRICKWALL"));
    EXPECT_EQ(normal, DrawCentre(0));
    EXPECT_EQ(lit, DrawCentre(1));
}

class LevelWithoutDeviceTest : public LevelDeviceTest {
protected:
    bool WithDevice() const override { return false; }
};

TEST_F(LevelWithoutDeviceTest, ALevelLoadsWithItsCpuSideAloneAndTheSameAsWithADevice) {
    ASSERT_EQ(nullptr, graphics->GetDevice());
    ASSERT_TRUE(LoadIntro());
    EXPECT_TRUE(map->IsLoaded());
    EXPECT_EQ(nullptr, map->GetVertexBuffer());
    ASSERT_GT(Atlas()->GetPageCount(), 0);
    EXPECT_NE(nullptr, Atlas()->GetPage(0));
    EXPECT_EQ(nullptr, Atlas()->GetPageTexture(0));
    for (const std::string& name : map->GetTextureNames()) {
        EXPECT_FALSE(textures->HasKey(name)) << name;
    }
    const std::vector<LevelVertex> vertices = map->GetVertexBufferData();
    const std::vector<int> triangles = map->GetTriangleIndices();
    const std::vector<Color> page = *Atlas()->GetPage(0);
    map->Unload();
    EXPECT_EQ(0u, CountConsoleLines(UNKNOWN_DEACTIVATION));

    // The same level with a device: the same CPU side, and the device side besides.
    graphics->Start();
    ASSERT_NE(nullptr, graphics->GetDevice());
    ASSERT_TRUE(LoadIntro());
    ASSERT_EQ(vertices.size(), map->GetVertexBufferData().size());
    EXPECT_EQ(0,
              std::memcmp(vertices.data(), map->GetVertexBufferData().data(), vertices.size() * sizeof(LevelVertex)));
    EXPECT_EQ(triangles, map->GetTriangleIndices());
    EXPECT_EQ(page, *Atlas()->GetPage(0));
    ExpectBufferHoldsTheLevelVertices(*map);
}

TEST_F(LevelDeviceTest, TheAppsDestructionOrderLeavesTheLevelsDeviceResourcesSafe) {
    ASSERT_TRUE(LoadIntro());
    // The App destroys the texture manager and Graphics before the Map: the Map's unload then
    // finds no texture manager, and its buffer and pages outlive the device.
    graphics->Stop();
    Singleton<TextureManager>::Destroy();
    Singleton<Graphics>::Destroy();
    EXPECT_NE(nullptr, map->GetVertexBuffer());
    Singleton<Map>::Destroy();
    EXPECT_EQ(0, Atlas()->GetPageCount());
}

}  // namespace
