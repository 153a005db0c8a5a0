/*
 * Draws with the effects the game ships and checks the pixels that come back. The first part loads
 * each effect through the shader class of its layout, gives it a fixed set of parameters, draws a
 * quad in the matching vertex format, and looks for colour in the middle and none near the corner.
 * The second part compiles a small probe that includes the shipped lighting code and compares its
 * output with the same rule worked out here in C++. In both, parameters are set before the effect
 * begins its passes, and the frame is read back after the scene has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Graphics/Shader.h"
#include "GraphicsFixture.h"
#include "LightSlotParameters.h"

namespace {

// The pixel in the middle of a back buffer read back.
uint32_t MiddleOf(const std::vector<uint32_t>& pixels, uint32_t width) {
    // Guards against a width of 0 and an empty buffer. The 0 returned then equals an undrawn
    // pixel, so a check for colour fails. For 1024 by 768 the index is 384 * 1024 + 512.
    const size_t rows = width > 0 ? pixels.size() / width : 0;
    return rows > 0 ? pixels[rows / 2 * width + width / 2] : 0u;
}

namespace fs = std::filesystem;

// Decides two things that must agree: the shader class that loads the effect and the vertex type
// the quad is built from.
enum class Layout { MAP, MODEL, POST_PROCESS };

struct ShippedEffect {
    const char* name;
    const char* file;
    Layout layout;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const ShippedEffect& c, std::ostream* out) {
    *out << c.name;
}

const ShippedEffect SHIPPED_EFFECTS[] = {
    {"Map0", "MapShader0.fx", Layout::MAP},
    {"Map1", "MapShader1.fx", Layout::MAP},
    {"Map2", "MapShader2.fx", Layout::MAP},
    {"LavaShader", "LavaShader.fx", Layout::MAP},
    {"Model0", "ModelShader0.fx", Layout::MODEL},
    {"Model1", "ModelShader1.fx", Layout::MODEL},
    {"Model2", "ModelShader2.fx", Layout::MODEL},
    {"Model3", "ModelShader3.fx", Layout::MODEL},
    {"ColorDependenceShader", "ColorDependenceShader.fx", Layout::MODEL},
    {"EnemyWithFreqShader", "EnemyWithFreqShader.fx", Layout::MODEL},
    {"BulletShader", "BulletShader.fx", Layout::MODEL},
    {"ExplosionShellShader", "ExplosionShellShader.fx", Layout::MODEL},
    {"PostProcess", "PostProcessShader.fx", Layout::POST_PROCESS},
};

// The game's effects as the build ships them, loaded by the Shader Manager on a real device.
class ShippedEffectTest : public GraphicsFixture, public ::testing::WithParamInterface<ShippedEffect> {
protected:
    void PrepareDirectory() override {
        GraphicsFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        // A link to the shipped directory, so the effects are read with the files they include.
        // Nothing here may write below Code/Shaders, as it would change the shipped files.
        fs::create_directory_symlink(GameDirectory() / "Code" / "Shaders", "Code/Shaders");
    }

    // The effect alone, loaded by the shader class of its layout as the Shader Manager does.
    std::unique_ptr<Shader> LoadShipped() const {
        std::unique_ptr<Shader> shader;
        // Each layout must have a case, because shader is used right after the switch and would
        // otherwise be null.
        switch (GetParam().layout) {
            case Layout::MAP:
                shader = std::make_unique<MapShader>();
                break;
            case Layout::MODEL:
                shader = std::make_unique<ModelShader>();
                break;
            case Layout::POST_PROCESS:
                shader = std::make_unique<PostProcessShader>();
                break;
        }
        shader->SetFilename(std::string("Code/Shaders/") + GetParam().file);
        shader->Load();
        return shader;
    }

    // Sets the parameters the drawing code gives the effects: a white light in front of the
    // quad, white textures with a flat normal map, a pitch colour and times.
    void SetParameters(Gfx::Effect& effect, Gfx::Texture* white, Gfx::Texture* flatNormals) const {
        // What the frame gives every effect: the camera's view times projection, and the
        // identity to the post-process effect, whose quad is in clip space already.
        const ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        Matrix viewMatrix;
        Matrix projection;
        view.GetViewMatrix(viewMatrix);
        view.GetProjectionMatrix(projection);
        effect.SetMatrix("ModelViewProj", GetParam().layout == Layout::POST_PROCESS
                                              ? MatrixIdentity()
                                              : MatrixMultiply(viewMatrix, projection));
        // The quad's corners are given in world coordinates already.
        effect.SetMatrix("ModelWorld", MatrixIdentity());
        effect.SetVector("viewVector", {0.0f, 0.0f, 1.0f, 0.0f});
        effect.SetFloat("lightIntensityMap0", 1.0f);
        // Between the eye at z = -200 and the quad at z = 0, so the light falls on the side the
        // camera sees.
        effect.SetVector("lightPos0", {0.0f, 200.0f, -100.0f, 0.0f});
        effect.SetFloat("lightIntensity0", 1.0f);
        effect.SetVector("lightColor0", {1.0f, 1.0f, 1.0f, 1.0f});
        // Turned off explicitly, so that the first light is the only one of the four that counts.
        for (const char* slot : {"1", "2", "3"}) {
            effect.SetFloat(std::string("lightIntensity") + slot, 0.0f);
            effect.SetVector(std::string("lightColor") + slot, {});
        }
        effect.SetVector("colorMask", {1.0f, 0.6f, 0.2f, 1.0f});
        effect.SetFloat("systemTime", 2.0f);
        effect.SetFloat("sinTime", 0.5f);
        effect.SetFloat("radius", 60.0f);
        effect.SetVector("center", {0.0f, 200.0f, 30.0f, 0.0f});
        effect.SetFloat("hurtColor", 0.0f);
        effect.SetTexture("texture0", white);
        effect.SetTexture("texture1", flatNormals);
        effect.SetTexture("texture2", white);
    }
};

// A quad facing the camera at its start (eye (0, 200, -200) looking along +z) round the middle
// of the frame, in the vertex layout of each shader class, clockwise as the device draws.
constexpr float LEFT = -50.0f;
constexpr float RIGHT = 50.0f;
// Top and bottom average 200, the height of the eye, and left and right average 0, so the quad
// lies round the middle pixel.
constexpr float TOP = 250.0f;
constexpr float BOTTOM = 150.0f;

TEST_P(ShippedEffectTest, CompilesAndDrawsAKnownQuad) {
    ::testing::internal::CaptureStderr();
    const std::unique_ptr<Shader> shader = LoadShipped();
    const std::string output = ::testing::internal::GetCapturedStderr();
    // Loading reports a failure as a message box on stderr, so the captured text must not mention
    // one.
    EXPECT_EQ(std::string::npos, output.find("Shader Problem")) << output;
    EXPECT_EQ(Graphics::SHADER_PATH, graphics->GetRenderPath());
    ASSERT_NE(nullptr, shader->GetEffect());
    ASSERT_NE(nullptr, shader->GetTechnique());
    Gfx::Effect& effect = *shader->GetEffect();

    Gfx::Device* device = graphics->GetDevice();
    SetParameters(effect, textures->GetTexture("whiteTexture"), textures->GetTexture("noTextureNM"));
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(shader->GetDeclaration());
    ASSERT_EQ(Gfx::OK, effect.SetTechnique(shader->GetTechnique()));
    uint32_t passes = 0;
    ASSERT_EQ(Gfx::OK, effect.Begin(passes, 0));
    // Without a pass the loop below would draw nothing, and the failure would look like a wrong
    // pixel.
    ASSERT_GE(passes, 1u);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        ASSERT_EQ(Gfx::OK, effect.BeginPass(pass));
        // The corners run from top left to top right, bottom right and bottom left, which makes
        // the two triangles of the fan clockwise.
        const float x[4] = {LEFT, RIGHT, RIGHT, LEFT};
        const float y[4] = {TOP, TOP, BOTTOM, BOTTOM};
        const float u[4] = {0, 1, 1, 0};
        const float v[4] = {0, 0, 1, 1};
        switch (GetParam().layout) {
            case Layout::MAP: {
                LevelVertex quad[4];
                for (int i = 0; i < 4; ++i) {
                    quad[i].position = {x[i], y[i], 0.0f};
                    // Points along -z, back at the camera and the light; turned away, the quad
                    // could be drawn unlit.
                    quad[i].normal = {0, 0, -1};
                    quad[i].u = quad[i].lightmapU = u[i];
                    quad[i].v = quad[i].lightmapV = v[i];
                    quad[i].tangent = {1, 0, 0};
                    // The texture's v grows from TOP to BOTTOM, so the direction of growing v is
                    // -y.
                    quad[i].binormal = {0, -1, 0};
                }
                ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(LevelVertex)));
                break;
            }
            case Layout::MODEL: {
                ModelVertex quad[4];
                for (int i = 0; i < 4; ++i) {
                    quad[i] = {{x[i], y[i], 0.0f}, {0, 0, -1}, u[i], v[i], {1, 0, 0}, {0, -1, 0}};
                }
                ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(ModelVertex)));
                break;
            }
            case Layout::POST_PROCESS: {
                // Already in clip space with w = 1. It reaches a tenth of the way from the middle
                // to the edges, which leaves the corner pixel checked below uncovered.
                const PostProcessVertex quad[4] = {{-0.1f, 0.1f, 0.5f, 1, 0, 0},
                                                   {0.1f, 0.1f, 0.5f, 1, 1, 0},
                                                   {0.1f, -0.1f, 0.5f, 1, 1, 1},
                                                   {-0.1f, -0.1f, 0.5f, 1, 0, 1}};
                ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(PostProcessVertex)));
                break;
            }
        }
        effect.EndPass();
    }
    effect.End();
    device->EndScene();

    uint32_t width = 0;
    uint32_t height = 0;
    const auto pixels = ReadBack(width, height);
    const uint32_t middle = MiddleOf(pixels, width);
    // Pixel (10, 10), outside the quad in all three layouts.
    const uint32_t corner = pixels[10 * static_cast<size_t>(width) + 10];
    // Any colour but black passes; the test doesn't judge how the effect looks.
    EXPECT_NE(0u, middle) << GetParam().name << " drew nothing where the quad is";
    EXPECT_EQ(0u, corner) << GetParam().name << " drew outside the quad";
}

INSTANTIATE_TEST_SUITE_P(Effects, ShippedEffectTest, ::testing::ValuesIn(SHIPPED_EFFECTS),
                         [](const ::testing::TestParamInfo<ShippedEffect>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(info.param.name);
                         });

// The point lights' sum at a surface point, through a probe that includes the shipped lighting:
// the diffuse light of the four slots at the origin, which faces them, halved into the colour.
const std::string LIGHT_SUM_PROBE = R"(
parameter float4x4 ModelViewProj
parameter float4 viewVector
)" + LIGHT_SLOT_PARAMETERS + R"(include Lighting.fxh
vertex V
void main() { gl_Position = inPosition; }
end
fragment F
out vec4 color;
void main() {
    vec3 diffuse;
    vec3 specular;
    PointLights(vec3(0.0), vec3(0.0, 0.0, -1.0), 0.0, diffuse, specular);
    color = vec4(diffuse * 0.5, 1.0);
}
end
technique Probe
pass Only
state ZEnable false
state CullMode None
programs V F
)";

// The rule the lighting keeps: each light falls off to nothing at 520 units from 1.6 times its
// colour, and a sum brighter than 1 in its brightest channel is scaled as a whole so that
// channel rolls off towards 1.6.
float Attenuation(float distance) {
    // The clamp matters beyond 520 units, where squaring a negative reach would make the light
    // come back. At 200 units the reach is 0.615 and the result 0.606.
    const float reach = std::clamp(1.0f - distance / 520.0f, 0.0f, 1.0f);
    return reach * reach * 1.6f;
}

float RolledOff(float light) {
    // Both branches give 1 at a light of 1, so there is no jump. Above it the added part
    // approaches 0.6 without reaching it: 1.62 becomes about 1.305, and 6.16 about 1.54.
    return light <= 1.0f ? light : 1.0f + (light - 1.0f) / (1.0f + (light - 1.0f) / 0.6f);
}

struct LightSumCase {
    const char* name;
    int lights;
    // Must stay below 520, or the sum is 0 and the test would divide by a peak of 0.
    float distance;  // of each light, straight in front of the point
    Vector3 color;
};

// The first two rows peak at about 0.61 and 0.92 and pass unchanged. The others go above 1, and
// the coloured ones among them show that the channels keep their proportions.
const LightSumCase LIGHT_SUMS[] = {
    {"OneLightFromAfarAsItIs", 1, 200.0f, {1.0f, 1.0f, 1.0f}},
    {"OneColouredLightCloseByAsItIs", 1, 10.0f, {0.6f, 0.3f, 0.0f}},
    {"TwoLightsPastTheKneeRolledOff", 2, 150.0f, {1.0f, 1.0f, 1.0f}},
    {"FourLightsCloseByUnderTheCeiling", 4, 10.0f, {1.0f, 1.0f, 1.0f}},
    {"FourYellowLightsCloseByStayYellow", 4, 10.0f, {1.0f, 1.0f, 0.0f}},
    {"FourOrangeLightsCloseByStayOrange", 4, 20.0f, {1.0f, 0.5f, 0.0f}},
};

class ShippedLighting : public GraphicsFixture {
protected:
    void PrepareDirectory() override {
        GraphicsFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        fs::create_directory("probe");
        // Put next to the probe, whose include line names the file without a directory.
        fs::copy_file(GameDirectory() / "Code" / "Shaders" / "Lighting.fxh", "probe/Lighting.fxh");
    }
};

TEST_F(ShippedLighting, TheSumOfThePointLightsIsRolledOffAboveTheKneeAndKeepsItsColour) {
    WriteTextFile("probe/LightSum.fx", LIGHT_SUM_PROBE);
    // This class brings the vertex declaration for the clip-space quad below, which the probe
    // passes on untransformed.
    PostProcessShader shader;
    shader.SetFilename("probe/LightSum.fx");
    shader.Load();
    ASSERT_NE(nullptr, shader.GetEffect());
    ASSERT_NE(nullptr, shader.GetTechnique());
    Gfx::Effect& effect = *shader.GetEffect();
    Gfx::Device* device = graphics->GetDevice();
    for (const LightSumCase& c : LIGHT_SUMS) {
        // The same effect serves all the rows, so the four slots are set each time. A slot left
        // alone would keep the light of the row before.
        for (int slot = 0; slot < 4; ++slot) {
            const std::string digit = std::to_string(slot);
            // In front of the point at the origin, whose normal is (0, 0, -1), so the light
            // strikes it head on and no angle dims it.
            effect.SetVector("lightPos" + digit, {0.0f, 0.0f, -c.distance, 0.0f});
            effect.SetFloat("lightIntensity" + digit, slot < c.lights ? 1.0f : 0.0f);
            effect.SetVector("lightColor" + digit, {c.color.x, c.color.y, c.color.z, 1.0f});
        }
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetVertexDeclaration(shader.GetDeclaration());
        ASSERT_EQ(Gfx::OK, effect.SetTechnique(shader.GetTechnique()));
        uint32_t passes = 0;
        ASSERT_EQ(Gfx::OK, effect.Begin(passes, 0));
        ASSERT_EQ(Gfx::OK, effect.BeginPass(0));
        // Covers the whole frame. The probe lights a fixed point, not the pixel's own place, so
        // the middle pixel stands for all of them.
        const PostProcessVertex screen[4] = {
            {-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {1, -1, 0.5f, 1, 1, 1}, {-1, -1, 0.5f, 1, 0, 1}};
        ASSERT_EQ(Gfx::OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, screen, sizeof(PostProcessVertex)));
        effect.EndPass();
        effect.End();
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        const auto pixels = ReadBack(width, height);
        const uint32_t middle = MiddleOf(pixels, width);

        // The lights of a row share distance and colour, so their sum is one light times their
        // number.
        const float sum = static_cast<float>(c.lights) * Attenuation(c.distance);
        const float peak = sum * std::max(c.color.x, std::max(c.color.y, c.color.z));
        // One factor, taken from the brightest channel, is applied to all three. Four orange
        // lights at 20 units peak at 5.92 and are scaled to about 1.54 red and 0.77 green, still
        // two to one.
        const float scale = RolledOff(peak) / peak;
        const float expected[3] = {sum * c.color.x * scale, sum * c.color.y * scale, sum * c.color.z * scale};
        const float drawn[3] = {static_cast<float>((middle >> 16) & 0xFF), static_cast<float>((middle >> 8) & 0xFF),
                                static_cast<float>(middle & 0xFF)};
        // The byte is doubled to undo the probe's halving, which doubles its rounding error too.
        // The tolerance is one and a half byte steps, about 0.012 after doubling.
        for (int channel = 0; channel < 3; ++channel) {
            // Halved into a byte.
            EXPECT_NEAR(expected[channel], drawn[channel] / 255.0f * 2.0f, 1.5f / 255.0f * 2.0f)
                << c.name << ", channel " << channel;
            // Checks the ceiling by itself, without the expected value worked out above; the
            // margin is half a byte step after doubling.
            EXPECT_LE(drawn[channel] / 255.0f * 2.0f, 1.6f + 1.0f / 255.0f) << c.name;
        }
    }
}

}  // namespace
