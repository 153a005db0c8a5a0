/*
 * Draws with a pair of built-in GLSL programs that reproduce fixed texture stages, alpha test and
 * point sizes from the device's states. Use reduces the states to a FragmentVariantKey, and
 * Variant finds the program for that key or builds it, writing the key into the fragment source as
 * constants. The remaining states travel as uniforms on each Use. All variants of one
 * FixedFunctionProgram share a single vertex shader, so Build must succeed before Use.
 * CompileShader, LinkProgram and the two shared GLSL texts are visible outside this file too.
 */
#include "Platform/Gfx/FixedFunction.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

namespace {

// Needs the version line, the input declarations and EngineToGlClip in front of it, as Build puts
// them. For screen vertices in a 640 by 480 viewport at (0, 0), pixel (160, 120) becomes (-0.5,
// 0.5). That result is multiplied by w because GL divides by it again, which leaves the position
// unchanged while colours and texture coordinates still interpolate with perspective.
const char* const FIXED_VERTEX_PROGRAM = R"(
uniform mat4 uWorldViewProjection;
uniform mat4 uWorldView;
uniform bool uPreTransformed;
uniform vec4 uViewport;
uniform bool uLighting;
uniform bool uVertexAlphaLit;
uniform float uPointSize;
uniform vec2 uPointSizeRange;
uniform bool uPointScale;
uniform vec3 uPointScaleFactors;
uniform bool uVertexPointSize;
uniform int uTexCoordIndex[2];

out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTexCoord0;
out vec2 vTexCoord1;

vec2 TexCoordSet(int index) {
    if (index == 1) return inTexCoord1.xy;
    if (index == 2) return inTexCoord2.xy;
    if (index == 3) return inTexCoord3.xy;
    if (index == 4) return inTexCoord4.xy;
    if (index == 5) return inTexCoord5.xy;
    return inTexCoord0.xy;
}

void main() {
    vec4 clip;
    if (uPreTransformed) {
        // Screen pixels from the top-left corner of the target, with 1/w.
        float w = inPosition.w > 0.0 ? 1.0 / inPosition.w : 1.0;
        vec2 ndc = vec2((inPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (inPosition.y - uViewport.y) / uViewport.w * 2.0);
        clip = vec4(ndc, inPosition.z, 1.0) * w;
    } else {
        clip = vec4(inPosition.xyz, 1.0) * uWorldViewProjection;
    }
    gl_Position = EngineToGlClip(clip);

    vDiffuse = inColor0;
    vSpecular = inColor1;
    if (uLighting && !uPreTransformed) {
        // No light is ever enabled and no material set: the default material is black, and a
        // vertex colour stands in for its diffuse alpha.
        vDiffuse = vec4(0.0, 0.0, 0.0, uVertexAlphaLit ? inColor0.a : 0.0);
        vSpecular = vec4(0.0);
    }
    vTexCoord0 = TexCoordSet(uTexCoordIndex[0]);
    vTexCoord1 = TexCoordSet(uTexCoordIndex[1]);

    // Scaled, a size is in view-space units and shrinks with the distance from the eye; screen
    // vertices keep theirs in pixels.
    float size = uVertexPointSize ? inPSize : uPointSize;
    if (uPointScale && !uPreTransformed) {
        float d = length((vec4(inPosition.xyz, 1.0) * uWorldView).xyz);
        float scale = uPointScaleFactors.x + uPointScaleFactors.y * d + uPointScaleFactors.z * d * d;
        if (scale > 0.0) {
            size = uViewport.w * size * sqrt(1.0 / scale);
        }
    }
    // The largest size wins over the smallest when they cross.
    gl_PointSize = size > uPointSizeRange.y ? uPointSizeRange.y : max(size, uPointSizeRange.x);
}
)";

// The fragment stages as the device's states set them. The states that choose what a stage does
// are constants of each variant (see FragmentVariantKey), so the compiler folds every choice away
// and each pixel runs only the arithmetic its draw asks for.
const char* const FIXED_FRAGMENT_PROGRAM = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord0;
in vec2 vTexCoord1;

uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec4 uTextureFactor;
uniform float uAlphaReference;

layout(location = 0) out vec4 fragColor;

vec4 Argument(int argument, vec4 current, vec4 texel) {
    int which = argument & 15;
    vec4 value = current;
    if (which == 0) value = vDiffuse;
    else if (which == 2) value = texel;
    else if (which == 3) value = uTextureFactor;
    else if (which == 4) value = vSpecular;
    if ((argument & 16) != 0) value = vec4(1.0) - value;
    if ((argument & 32) != 0) value = vec4(value.a);
    return value;
}

vec4 Combine(int op, vec4 a1, vec4 a2, vec4 current, vec4 texel) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return a1 * a2 * 2.0;
    if (op == 6) return a1 * a2 * 4.0;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 9) return (a1 + a2 - 0.5) * 2.0;
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, vDiffuse.a);
    if (op == 13) return mix(a2, a1, texel.a);
    if (op == 14) return mix(a2, a1, uTextureFactor.a);
    if (op == 15) return a1 + a2 * (1.0 - texel.a);
    if (op == 16) return mix(a2, a1, current.a);
    return current;
}

vec4 Stage(int colorOp, int colorArg1, int colorArg2, int alphaOp, int alphaArg1, int alphaArg2,
           vec4 current, vec4 texel) {
    vec4 color = Combine(colorOp, Argument(colorArg1, current, texel), Argument(colorArg2, current, texel),
                         current, texel);
    float alpha = current.a;
    if (alphaOp != 1) {
        alpha = Combine(alphaOp, Argument(alphaArg1, current, texel), Argument(alphaArg2, current, texel),
                        current, texel).a;
    }
    return clamp(vec4(color.rgb, alpha), 0.0, 1.0);
}

// A stage without a texture reads white.
vec4 Texel(bool textured, sampler2D map, vec2 uv) {
    return textured ? texture(map, uv) : vec4(1.0);
}

bool PassesAlphaTest(int function, float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    float r = uAlphaReference;
    if (function == 1) return false;
    if (function == 2) return a < r;
    if (function == 3) return a == r;
    if (function == 4) return a <= r;
    if (function == 5) return a > r;
    if (function == 6) return a != r;
    if (function == 7) return a >= r;
    return true;
}

void main() {
#if POINT_SPRITE
    vec2 uv0 = gl_PointCoord;
    vec2 uv1 = gl_PointCoord;
#else
    vec2 uv0 = vTexCoord0;
    vec2 uv1 = vTexCoord1;
#endif
    vec4 current = vDiffuse;
    if (COLOR_OP_0 != 1) {
        current = Stage(COLOR_OP_0, COLOR_ARG1_0, COLOR_ARG2_0, ALPHA_OP_0, ALPHA_ARG1_0, ALPHA_ARG2_0, current,
                        Texel(HAS_TEXTURE_0 != 0, uTexture0, uv0));
        if (COLOR_OP_1 != 1) {
            current = Stage(COLOR_OP_1, COLOR_ARG1_1, COLOR_ARG2_1, ALPHA_OP_1, ALPHA_ARG1_1, ALPHA_ARG2_1, current,
                            Texel(HAS_TEXTURE_1 != 0, uTexture1, uv1));
        }
    }
#if ALPHA_FUNCTION != 0
    if (!PassesAlphaTest(ALPHA_FUNCTION, current.a)) {
        discard;
    }
#endif
    fragColor = current;
}
)";

GLint Uniform(GLuint program, const char* name) {
    // A uniform the linker dropped as unused gives -1, and GL ignores values sent to location -1.
    // That is why Use can send the full set to a variant that, say, never reads uTextureFactor.
    return glGetUniformLocation(program, name);
}

void SetMatrix(GLint location, const Matrix& matrix) {
    // Row-major storage uploaded as it is reads, in GLSL, as the transpose; asking GL to
    // transpose gives the same matrix, so programs multiply row vectors on the left: v * M.
    glUniformMatrix4fv(location, 1, GL_TRUE, &matrix.m[0][0]);
}

// The packed order is alpha, red, green, blue from the top byte down, while GLSL wants red first:
// 0x80FF0000 becomes (1, 0, 0, 0.502).
void SetColor(GLint location, uint32_t argb) {
    glUniform4f(location, ((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                ((argb >> 24) & 0xFF) / 255.0f);
}

}  // namespace

// Fixed locations let SetUpVertices prepare the inputs without asking which program will draw.
// Moving an input here means changing the locations the vertex layouts carry, and the two colour
// locations that SetMissingAttribute tests.
const char* const VERTEX_INPUT_DECLARATIONS = R"(
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inBlendWeight;
layout(location = 2) in vec4 inBlendIndices;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in float inPSize;
layout(location = 5) in vec4 inColor0;
layout(location = 6) in vec4 inColor1;
layout(location = 7) in vec3 inTangent;
layout(location = 8) in vec3 inBinormal;
layout(location = 9) in float inFog;
layout(location = 10) in vec4 inTexCoord0;
layout(location = 11) in vec4 inTexCoord1;
layout(location = 12) in vec4 inTexCoord2;
layout(location = 13) in vec4 inTexCoord3;
layout(location = 14) in vec4 inTexCoord4;
layout(location = 15) in vec4 inTexCoord5;
)";

// Depth from 0 to w becomes GL's -w to w: with w = 1, z = 0 gives -1, 0.5 gives 0 and 1 gives 1.
// The negated y turns the picture over, so its top row lands at the bottom of GL's window space,
// which is row 0 of the target.
const char* const CLIP_SPACE_CONVERSION = R"(
vec4 EngineToGlClip(vec4 p) {
    return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
}
)";

// Returns 0 on failure, with the driver's text in log and no shader left behind. On success log is
// untouched and the caller owns the shader. A context must be current.
GLuint CompileShader(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the closing zero. If the driver reports 0, a single zero character
        // still makes a valid empty string for log.
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log = text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Neither shader is deleted here, so the caller can link the same vertex shader into further
// programs. As with CompileShader, 0 means failure with the text in log.
GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string& log) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // A linked program no longer needs its shaders. Detaching them lets a later glDeleteShader
    // free one at once, where an attached shader would stay until the program goes.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log = text.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The largest stage operation and argument values that mean something; anything above reads as
// an unknown operation (the stage keeps the current color) or as the argument's low bits.
constexpr int32_t LARGEST_OPERATION = 255;
// The low four bits choose the source, 16 inverts it and 32 spreads its alpha over all components.
// So 18 is 16 + 2, the inverted texel.
constexpr uint32_t ARGUMENT_BITS = 0x3F;

// Only states that change the generated code enter the key. Values such as the texture factor or
// the alpha reference stay out, since each new value would otherwise compile another program.
FragmentVariantKey FragmentVariantKey::Of(const DeviceState& state, bool points) {
    FragmentVariantKey key;
    // Large values are clamped, not masked: 260 masked to eight bits would read as 4, a
    // multiplication, while 255 matches no case in Combine and keeps the current colour. Clamping
    // also gives all such values one key.
    const auto operation = [](uint32_t value) {
        return static_cast<int32_t>(value > static_cast<uint32_t>(LARGEST_OPERATION) ? LARGEST_OPERATION : value);
    };
    const auto argument = [](uint32_t value) { return static_cast<int32_t>(value & ARGUMENT_BITS); };
    for (int stage = 0; stage < STAGES; ++stage) {
        const uint32_t* s = state.stageStates[stage];
        // Each stage owns a run of seven values, so stage 1 starts at index 7. The order within
        // the run must match STAGE_NAMES in VariantDefinitions, which reads it back by position.
        int32_t* v = &key.values[static_cast<size_t>(stage * STAGE_VALUES)];
        // A colour operation of 1 ends the chain in the fragment program: that stage and those
        // after it do not run, and their alpha operations are skipped with them.
        v[0] = operation(s[TSS_COLOROP]);
        v[1] = argument(s[TSS_COLORARG1]);
        v[2] = argument(s[TSS_COLORARG2]);
        v[3] = operation(s[TSS_ALPHAOP]);
        v[4] = argument(s[TSS_ALPHAARG1]);
        v[5] = argument(s[TSS_ALPHAARG2]);
        // Only the presence of a texture counts, so changing from one texture to another keeps the
        // variant. Without one the stage reads white.
        v[6] = state.textures[stage] != nullptr ? 1 : 0;
    }
    const auto& rs = state.renderStates;
    const uint32_t function = rs[RS_ALPHAFUNC];
    // Functions outside NEVER..GREATEREQUAL pass every pixel, as no test does.
    key.values[STAGES * STAGE_VALUES] = (rs[RS_ALPHATESTENABLE] != 0 && function >= CMP_NEVER && function < CMP_ALWAYS)
                                            ? static_cast<int32_t>(function)
                                            : 0;
    // gl_PointCoord has a defined value only when points are drawn, so triangles drawn while the
    // sprite state is on must keep their own texture coordinates.
    key.values[STAGES * STAGE_VALUES + 1] = (points && rs[RS_POINTSPRITEENABLE] != 0) ? 1 : 0;
    return key;
}

namespace {

// The key's values as the fragment program's constants.
std::string VariantDefinitions(const FragmentVariantKey& key) {
    static const char* const STAGE_NAMES[FragmentVariantKey::STAGE_VALUES] = {
        "COLOR_OP", "COLOR_ARG1", "COLOR_ARG2", "ALPHA_OP", "ALPHA_ARG1", "ALPHA_ARG2", "HAS_TEXTURE"};
    std::string text;
    for (int stage = 0; stage < FragmentVariantKey::STAGES; ++stage) {
        for (int i = 0; i < FragmentVariantKey::STAGE_VALUES; ++i) {
            // A multiplying first stage, for example, yields the line "#define COLOR_OP_0 4".
            text += "#define " + std::string(STAGE_NAMES[i]) + "_" + std::to_string(stage) + " " +
                    std::to_string(key.values[static_cast<size_t>(stage * FragmentVariantKey::STAGE_VALUES + i)]) +
                    "\n";
        }
    }
    const size_t rest = FragmentVariantKey::STAGES * FragmentVariantKey::STAGE_VALUES;
    text += "#define ALPHA_FUNCTION " + std::to_string(key.values[rest]) + "\n";
    text += "#define POINT_SPRITE " + std::to_string(key.values[rest + 1]) + "\n";
    return text;
}

// GLSL accepts #version only ahead of all other code, so this goes first in both shader sources.
constexpr const char* GLSL_VERSION = "#version 330 core\n";

}  // namespace

// Needs the owning context to be current. When it returns false no GL object is left, and calling
// it again starts afresh.
bool FixedFunctionProgram::Build(std::string& log) {
    Release();
    vertexShader = CompileShader(
        GL_VERTEX_SHADER,
        std::string(GLSL_VERSION) + VERTEX_INPUT_DECLARATIONS + CLIP_SPACE_CONVERSION + FIXED_VERTEX_PROGRAM, log);
    if (vertexShader == 0) {
        return false;
    }
    // A first variant shows that the fragment stage builds; draws fall back to it.
    if (Variant(FragmentVariantKey::Of(DeviceState{}, false), log) == nullptr) {
        // By now the vertex shader exists and the failed variant is in the list; Release clears
        // both.
        Release();
        return false;
    }
    return true;
}

// Searches the list and builds on a miss, which makes the first draw with a new combination of
// states slower. The pointer returned leads into the variants vector, so a later call that adds a
// variant can invalidate it; use it before asking for another.
const FixedFunctionVariant* FixedFunctionProgram::Variant(const FragmentVariantKey& key, std::string& log) {
    for (const FixedFunctionVariant& variant : variants) {
        if (variant.key == key) {
            // A failure found again leaves log empty, which is how Use reports it only on the
            // first attempt.
            return variant.program != 0 ? &variant : nullptr;
        }
    }
    FixedFunctionVariant variant;
    variant.key = key;
    const GLuint fragment =
        CompileShader(GL_FRAGMENT_SHADER, GLSL_VERSION + VariantDefinitions(key) + FIXED_FRAGMENT_PROGRAM, log);
    if (fragment != 0) {
        variant.program = LinkProgram(vertexShader, fragment, log);
        // The program keeps its linked code, so the fragment shader can go whether or not linking
        // worked. The vertex shader stays for the next variant.
        glDeleteShader(fragment);
    }
    // A variant that does not build is kept too, so that it is tried once.
    variants.push_back(variant);
    const GLuint program = variant.program;
    if (program == 0) {
        return nullptr;
    }
    // Taken after push_back, so that it refers to the stored element and not to the local copy,
    // and the locations below are kept with it.
    FixedFunctionVariant& made = variants.back();
    made.worldViewProjection = Uniform(program, "uWorldViewProjection");
    made.worldView = Uniform(program, "uWorldView");
    made.preTransformed = Uniform(program, "uPreTransformed");
    made.viewport = Uniform(program, "uViewport");
    made.lighting = Uniform(program, "uLighting");
    made.vertexAlphaLit = Uniform(program, "uVertexAlphaLit");
    made.pointSize = Uniform(program, "uPointSize");
    made.pointSizeRange = Uniform(program, "uPointSizeRange");
    made.pointScale = Uniform(program, "uPointScale");
    made.pointScaleFactors = Uniform(program, "uPointScaleFactors");
    made.vertexPointSize = Uniform(program, "uVertexPointSize");
    made.texCoordIndex = Uniform(program, "uTexCoordIndex");
    made.textureFactor = Uniform(program, "uTextureFactor");
    made.alphaReference = Uniform(program, "uAlphaReference");
    // glUniform1i writes to the program in use, so this must come before the sampler units are
    // set. Those units stay with the program, so once is enough.
    glUseProgram(program);
    glUniform1i(Uniform(program, "uTexture0"), 0);
    glUniform1i(Uniform(program, "uTexture1"), 1);
    return &made;
}

// Must run with the context that owns the programs current. Failed variants hold program 0 and are
// skipped, and clearing the names makes a second call harmless.
void FixedFunctionProgram::Release() {
    for (const FixedFunctionVariant& variant : variants) {
        if (variant.program != 0) {
            glDeleteProgram(variant.program);
        }
    }
    variants.clear();
    if (vertexShader != 0) {
        glDeleteShader(vertexShader);
        vertexShader = 0;
    }
}

// Uniform values belong to each program, and the variant chosen may last have drawn with older
// states. For that reason the whole set is sent each time and not just what changed.
void FixedFunctionProgram::Use(const DeviceState& state, const VertexLayout& layout, bool points,
                               float largestPointSize) {
    std::string log;
    const FixedFunctionVariant* variant = Variant(FragmentVariantKey::Of(state, points), log);
    if (variant == nullptr) {
        if (!log.empty()) {
            std::fprintf(stderr, "Built-in program: %s\n", log.c_str());
        }
        // The first variant built, or there would be no device.
        variant = &variants.front();
    }
    glUseProgram(variant->program);
    const auto& rs = state.renderStates;
    // Vectors multiply from the left, so world comes first, then view, then projection. The
    // world-view product is also sent alone, because point scaling measures the distance from the
    // eye in view space.
    const Matrix worldView = MatrixMultiply(state.transforms[TS_WORLD], state.transforms[TS_VIEW]);
    SetMatrix(variant->worldView, worldView);
    SetMatrix(variant->worldViewProjection, MatrixMultiply(worldView, state.transforms[TS_PROJECTION]));
    glUniform1i(variant->preTransformed, layout.preTransformed ? 1 : 0);
    // The vertex program divides by width and height, so an empty viewport counts as 1 pixel.
    glUniform4f(variant->viewport, static_cast<float>(state.viewport.x), static_cast<float>(state.viewport.y),
                static_cast<float>(state.viewport.width > 0 ? state.viewport.width : 1),
                static_cast<float>(state.viewport.height > 0 ? state.viewport.height : 1));
    glUniform1i(variant->lighting, rs[RS_LIGHTING] != 0 ? 1 : 0);
    // The layout must really have a diffuse colour. Without one the input reads as white, and lit
    // vertices would get alpha 1 where the default material gives 0.
    glUniform1i(variant->vertexAlphaLit, (rs[RS_COLORVERTEX] != 0 && layout.hasDiffuse) ? 1 : 0);
    glUniform1f(variant->pointSize, BitsFloat(rs[RS_POINTSIZE]));
    // No point grows past what the driver draws, whatever largest size the states ask for (a
    // largest size that is no number asks for nothing).
    const float askedLargest = BitsFloat(rs[RS_POINTSIZE_MAX]);
    // A comparison with NaN is false, so written this way round it falls to the driver's limit.
    // With a limit of 256, an asked 64 gives 64 and an asked 1000 gives 256.
    glUniform2f(variant->pointSizeRange, BitsFloat(rs[RS_POINTSIZE_MIN]),
                askedLargest < largestPointSize ? askedLargest : largestPointSize);
    glUniform1i(variant->pointScale, (points && rs[RS_POINTSCALEENABLE] != 0) ? 1 : 0);
    glUniform3f(variant->pointScaleFactors, BitsFloat(rs[RS_POINTSCALE_A]), BitsFloat(rs[RS_POINTSCALE_B]),
                BitsFloat(rs[RS_POINTSCALE_C]));
    glUniform1i(variant->vertexPointSize, layout.hasPointSize ? 1 : 0);
    GLint coordIndex[FragmentVariantKey::STAGES];
    for (int stage = 0; stage < FragmentVariantKey::STAGES; ++stage) {
        // Only the low 16 bits number the coordinate set, so 0x00010001 selects set 1. The vertex
        // program falls back to set 0 for numbers above 5.
        coordIndex[stage] = static_cast<GLint>(state.stageStates[stage][TSS_TEXCOORDINDEX] & 0xFFFF);
    }
    glUniform1iv(variant->texCoordIndex, FragmentVariantKey::STAGES, coordIndex);
    SetColor(variant->textureFactor, rs[RS_TEXTUREFACTOR]);
    // The reference stays on the 0 to 255 scale because the fragment program rounds alpha to it
    // before comparing: alpha 0.5 becomes floor(127.5 + 0.5) = 128 and equals a reference of 128.
    glUniform1f(variant->alphaReference, static_cast<float>(rs[RS_ALPHAREF] & 0xFF));
}

}  // namespace Gfx
