/*
 * Drives Gfx::Effect from creation to pixels: load from a file or from text, pick a technique that
 * links, set parameters by name, then Begin, BeginPass, draw, EndPass and End. The drawing tests
 * share a helper that draws a clip-space quad, and judge the result by reading the back buffer;
 * one test compares the device's render states instead. The failing cases check the returned code
 * and search the error string for file name, line and cause. The effect texts are embedded here,
 * and their line positions matter to the messages being checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "GfxFixture.h"
#include "Platform/Gfx/Effect.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "Support/TestSupport.h"

namespace {

using Gfx::OK;

// A vertex of the post-process layout: a clip-space position and a texture coordinate.
struct QuadVertex {
    // The position fills bytes 0 to 15, so u starts at byte 16 and a vertex is 24 bytes long. The
    // vertex declaration built in SetUp repeats these offsets, so the two must change together.
    float x, y, z, w;
    float u, v;
};

const char* const TINT_EFFECT = R"(// a flat colour
parameter float4 tint 1 1 1 1
parameter float4x4 ModelViewProj

vertex Flat
void main() {
    gl_Position = inPosition * ModelViewProj;
}
end

fragment Tinted
out vec4 color;
void main() {
    color = tint;
}
end

// links badly: the fragment reads what the vertex program does not write
vertex Mismatched
out vec3 shared;
void main() {
    shared = vec3(1.0);
    gl_Position = inPosition;
}
end

fragment Reader
in vec2 shared;
out vec4 color;
void main() {
    color = vec4(shared, 0.0, 1.0);
}
end

technique Broken
pass Only
programs Mismatched Reader

technique Good
pass Only
state ZEnable false
state CullMode None
programs Flat Tinted
)";

class GfxEffect : public GfxFixture {
protected:
    // The base SetUp has to run first, since it creates the device that the declaration is made
    // on.
    void SetUp() override {
        GfxFixture::SetUp();
        // The array is passed without a count: DECL_END marks where it stops, so it must stay
        // last.
        const Gfx::VertexElement elements[] = {
            {0, 0, Gfx::DECLTYPE_FLOAT4, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
            {0, 16, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
            Gfx::DECL_END};
        ASSERT_EQ(OK, device->CreateVertexDeclaration(elements, declaration));
    }

    // A quad of clip space from x1 to x2 across the whole height.
    void DrawClipQuad(float x1, float x2) {
        // The corners run clockwise from the top left, so a fan of 2 triangles over these 4
        // vertices fills the quad. Texture v grows downwards while clip-space y grows upwards,
        // hence v is 0 where y is 1.
        const QuadVertex quad[4] = {
            {x1, 1, 0, 1, 0, 0}, {x2, 1, 0, 1, 1, 0}, {x2, -1, 0, 1, 1, 1}, {x1, -1, 0, 1, 0, 1}};
        device->SetVertexDeclaration(declaration.get());
        // A failed ASSERT leaves this helper but not the test that called it, which carries on
        // with the failure recorded.
        ASSERT_EQ(OK, device->DrawPrimitiveUP(Gfx::PT_TRIANGLEFAN, 2, quad, sizeof(QuadVertex)));
    }

    // Rows follow one another from the top, so At(5, 60) reads element 60 * 160 + 5 = 9605. A call
    // copies the whole back buffer, so store the result if it is needed twice.
    uint32_t At(int x, int y) const { return ReadBack()[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)]; }

    std::unique_ptr<Gfx::VertexDeclaration> declaration;
};

TEST_F(GfxEffect, ThePostProcessEffectLoadsValidatesAndDrawsItsFrameTintedByTheHurtFlash) {
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    // The effect is read from the source tree, so an edit to that shader can make this test fail.
    const std::string path = (SourceDirectory() / "Game/Code/Shaders/PostProcessShader.fx").string();
    ASSERT_EQ(OK, Gfx::Effect::CreateFromFile(*device, path, effect, errors)) << errors;
    Gfx::TechniqueHandle technique = nullptr;
    ASSERT_EQ(OK, effect->FindNextValidTechnique(nullptr, technique));
    ASSERT_EQ(OK, effect->SetTechnique(technique));

    std::unique_ptr<Gfx::Texture> frame;
    // Two texels in one row and a single level: the left half of the quad samples the first texel,
    // the right half the second.
    ASSERT_EQ(OK, device->CreateTexture(2, 1, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, frame));
    Gfx::LockedRect rect;
    frame->LockRect(0, rect, 0);
    static_cast<uint32_t*>(rect.bits)[0] = 0xFF0000FF;  // left: blue
    static_cast<uint32_t*>(rect.bits)[1] = 0xFF00FF00;  // right: green
    frame->UnlockRect(0);
    // The quad's corners are already in clip space, so the identity leaves them where they are.
    EXPECT_EQ(OK, effect->SetMatrix("ModelViewProj", MatrixIdentity()));
    EXPECT_EQ(OK, effect->SetTexture("texture0", frame.get()));
    EXPECT_EQ(OK, effect->SetFloat("hurtColor", 0.0f));

    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    uint32_t passes = 0;
    ASSERT_EQ(OK, effect->Begin(passes, 0));
    ASSERT_EQ(1u, passes);
    ASSERT_EQ(OK, effect->BeginPass(0));
    DrawClipQuad(-1, 1);
    effect->EndPass();
    effect->End();
    // Pixel 5 has u = 5.5 / 160, about 0.03, and pixel 155 about 0.97, well inside the left and
    // right texels. With hurtColor at 0 both colours must come through exactly.
    EXPECT_EQ(0x0000FFu, At(5, 60));
    EXPECT_EQ(0x00FF00u, At(WIDTH - 5, 60));

    // The matrix and the texture are not set again, so this second run relies on the values the
    // effect still holds.
    effect->SetFloat("hurtColor", 1.0f);
    effect->Begin(passes, 0);
    effect->BeginPass(0);
    DrawClipQuad(-1, 1);
    effect->EndPass();
    effect->End();
    const uint32_t hurt = At(5, 60);
    // The texel here is pure blue with no red of its own, so a red above 0x90 (144 of 255) has to
    // come from the flash.
    EXPECT_GT((hurt >> 16) & 0xFF, 0x90u);  // red shows through
}

TEST_F(GfxEffect, ParseErrorsNameTheFileAndTheLine) {
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    const std::string text = "parameter float a\nparameter float b\nshininess 3\ntechnique T\n";
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromText(*device, text, "Broken.fx", effect, errors));
    EXPECT_EQ(nullptr, effect);
    EXPECT_NE(std::string::npos, errors.find("Broken.fx(3): unknown statement \"shininess\"")) << errors;
    EXPECT_NE(std::string::npos, errors.find("Broken.fx(4): technique \"T\" has no pass")) << errors;

    const std::string unclosed = "vertex V\nvoid main() {}\n";
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromText(*device, unclosed, "Open.fx", effect, errors));
    EXPECT_NE(std::string::npos, errors.find("Open.fx(1): block not closed")) << errors;
}

TEST_F(GfxEffect, CompileErrorsComeBackAsTextWithTheFileLine) {
    std::string text = TINT_EFFECT;
    const std::string marker = "    color = tint;";
    text.replace(text.find(marker), marker.size(), "    color = undefinedThing;");
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromText(*device, text, "Tint.fx", effect, errors));
    EXPECT_NE(std::string::npos, errors.find("fragment program \"Tinted\"")) << errors;
    EXPECT_NE(std::string::npos, errors.find("undefinedThing")) << errors;
    // Shader logs are worded differently from driver to driver, so the bare number is searched for
    // instead of a full message.
    EXPECT_NE(std::string::npos, errors.find("14")) << errors;  // the file line of the mistake
}

TEST_F(GfxEffect, TheNextValidTechniqueSkipsOneThatDoesNotLink) {
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    // Creation succeeds although Broken cannot link: a link failure shows up when a technique is
    // validated, not when the effect is loaded.
    ASSERT_EQ(OK, Gfx::Effect::CreateFromText(*device, TINT_EFFECT, "Tint.fx", effect, errors)) << errors;
    const Gfx::TechniqueHandle broken = effect->GetTechniqueByName("Broken");
    const Gfx::TechniqueHandle good = effect->GetTechniqueByName("Good");
    ASSERT_NE(nullptr, broken);
    EXPECT_EQ(Gfx::ERR_FAIL, effect->ValidateTechnique(broken));
    EXPECT_FALSE(effect->GetValidationLog(broken).empty());
    EXPECT_EQ(OK, effect->ValidateTechnique(good));
    Gfx::TechniqueHandle next = nullptr;
    // A null handle starts the search at the first technique, which is Broken, so getting Good
    // back proves the skip.
    ASSERT_EQ(OK, effect->FindNextValidTechnique(nullptr, next));
    EXPECT_EQ(good, next);
    // Good is the last technique, so a search that starts after it finds none and must also reset
    // the output handle to null.
    EXPECT_EQ(Gfx::ERR_NOTFOUND, effect->FindNextValidTechnique(good, next));
    EXPECT_EQ(nullptr, next);
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, effect->SetTechnique(broken));
    EXPECT_EQ(OK, effect->SetTechnique(good));
}

TEST_F(GfxEffect, ParametersReachThePassAtItsStartAndAtEachCommit) {
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    ASSERT_EQ(OK, Gfx::Effect::CreateFromText(*device, TINT_EFFECT, "Tint.fx", effect, errors)) << errors;
    ASSERT_EQ(OK, effect->SetTechnique(effect->GetTechniqueByName("Good")));
    // An unknown name and a known name of the wrong type give different codes: tint is a float4,
    // so setting it as a matrix or a texture is an invalid call.
    EXPECT_EQ(Gfx::ERR_NOTFOUND, effect->SetFloat("missing", 1.0f));
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, effect->SetMatrix("tint", MatrixIdentity()));
    EXPECT_EQ(Gfx::ERR_INVALIDCALL, effect->SetTexture("tint", nullptr));

    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // ModelViewProj is never set in this test, so the quads land where expected only if an unset
    // matrix leaves positions unchanged.
    effect->SetVector("tint", {1, 0, 0, 1});
    uint32_t passes = 0;
    effect->Begin(passes, 0);
    effect->BeginPass(0);
    // The three quads cover pixel columns 0 to 79, 80 to 119 and 120 to 159, and the checks below
    // sample columns 10, 90 and 150, one in each.
    DrawClipQuad(-1, 0);
    effect->SetVector("tint", {0, 1, 0, 1});
    DrawClipQuad(0, 0.5f);  // not committed yet: still red
    effect->CommitChanges();
    DrawClipQuad(0.5f, 1);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(0xFF0000u, At(10, 60));
    EXPECT_EQ(0xFF0000u, At(WIDTH / 2 + 10, 60));
    EXPECT_EQ(0x00FF00u, At(WIDTH - 10, 60));
}

TEST_F(GfxEffect, TheStatesAPassSetsArePutBackAtTheEndUnlessAskedNotTo) {
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    ASSERT_EQ(OK, Gfx::Effect::CreateFromText(*device, TINT_EFFECT, "Tint.fx", effect, errors)) << errors;
    effect->SetTechnique(effect->GetTechniqueByName("Good"));
    // The pass sets this state to 0, so it has to start at 1 for the restored value to be told
    // from the pass's own.
    device->SetRenderState(Gfx::RS_ZENABLE, 1);
    uint32_t passes = 0;
    effect->Begin(passes, 0);
    effect->BeginPass(0);
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_ZENABLE));
    EXPECT_EQ(static_cast<uint32_t>(Gfx::CULL_NONE), device->GetRenderState(Gfx::RS_CULLMODE));
    effect->EndPass();
    effect->End();
    EXPECT_EQ(1u, device->GetRenderState(Gfx::RS_ZENABLE));
    // The test never sets the cull mode itself, so CCW is the value the device had before the pass
    // changed it.
    EXPECT_EQ(static_cast<uint32_t>(Gfx::CULL_CCW), device->GetRenderState(Gfx::RS_CULLMODE));

    // ZENABLE is 1 again at this point. With this flag the 0 written by the pass must still be
    // there after End.
    effect->Begin(passes, Gfx::FX_DONOTSAVESTATE);
    effect->BeginPass(0);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(0u, device->GetRenderState(Gfx::RS_ZENABLE));
}

// An effect whose colour comes from a function of an included file.
const char* const INCLUDING_EFFECT = R"(parameter float4x4 ModelViewProj
include Shade.fxh

vertex Flat
void main() {
    gl_Position = inPosition * ModelViewProj;
}
end

fragment Shaded
out vec4 color;
void main() {
    color = IncludedColor();
}
end

technique Only
pass Only
state ZEnable false
state CullMode None
programs Flat Shaded
)";

TEST_F(GfxEffect, AnIncludedFileBesideTheEffectIsPutInFrontOfItsPrograms) {
    TemporaryWorkingDirectory directory;
    std::filesystem::create_directory("fx");
    // The include lies in fx, not in the working directory, so it is found only if its name is
    // resolved against the folder of the effect.
    WriteTextFile("fx/Shade.fxh", "vec4 IncludedColor() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    WriteTextFile("fx/Including.fx", INCLUDING_EFFECT);
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    ASSERT_EQ(OK, Gfx::Effect::CreateFromFile(*device, "fx/Including.fx", effect, errors)) << errors;
    Gfx::TechniqueHandle technique = nullptr;
    ASSERT_EQ(OK, effect->FindNextValidTechnique(nullptr, technique));
    effect->SetTechnique(technique);
    effect->SetMatrix("ModelViewProj", MatrixIdentity());
    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    uint32_t passes = 0;
    effect->Begin(passes, 0);
    effect->BeginPass(0);
    DrawClipQuad(-1, 1);
    effect->EndPass();
    effect->End();
    // Green can come only from IncludedColor, as the effect text itself holds no colour.
    EXPECT_EQ(0x00FF00u, At(WIDTH / 2, HEIGHT / 2));

    // An error in the included file is reported with the include's source number.
    WriteTextFile("fx/Shade.fxh", "vec4 IncludedColor() { return undefinedThing; }\n");
    // The effect file is unchanged and only the include differs, so this failure also shows that
    // the include is read afresh at each load.
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromFile(*device, "fx/Including.fx", effect, errors));
    EXPECT_NE(std::string::npos, errors.find("undefinedThing")) << errors;
    EXPECT_NE(std::string::npos, errors.find("1:1(")) << errors;
}

TEST_F(GfxEffect, AnIncludeMustNameAPlainFileThatExistsBesideAnEffectFile) {
    TemporaryWorkingDirectory directory;
    std::filesystem::create_directory("fx");
    // The first three names contain a path separator and must be rejected as bad syntax, before a
    // file is looked for. The last is a well-formed name and fails at the read. The differing
    // messages tell the two apart, since none of these files is created.
    const struct {
        const char* include;
        const char* error;
    } cases[] = {
        {"include ../Secret.fxh", "Including.fx(2): expected \"include <file name>\""},
        {"include /etc/passwd", "Including.fx(2): expected \"include <file name>\""},
        {"include sub/Shade.fxh", "Including.fx(2): expected \"include <file name>\""},
        {"include Missing.fxh", "Including.fx(2): the included file \"Missing.fxh\" cannot be read"},
    };
    for (const auto& c : cases) {
        std::string text = INCLUDING_EFFECT;
        text.replace(text.find("include Shade.fxh"), std::strlen("include Shade.fxh"), c.include);
        WriteTextFile("fx/Including.fx", text);
        // Declared inside the loop so that an effect or a message from one case cannot satisfy the
        // next.
        std::unique_ptr<Gfx::Effect> effect;
        std::string errors;
        EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromFile(*device, "fx/Including.fx", effect, errors)) << c.include;
        EXPECT_EQ(nullptr, effect);
        EXPECT_NE(std::string::npos, errors.find(c.error)) << errors;
    }
    // Text in memory has no folder to include from.
    std::unique_ptr<Gfx::Effect> effect;
    std::string errors;
    // The name passed here serves the messages; it does not make the text a file with a folder.
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::Effect::CreateFromText(*device, INCLUDING_EFFECT, "Memory.fx", effect, errors));
    EXPECT_NE(std::string::npos, errors.find("Memory.fx(2): only an effect file can include files")) << errors;
}

}  // namespace
