#include "Platform/Gfx/FixedFunction.h"

#include <string>
#include <vector>

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

namespace {

// The built-in program runs this many texture stages (the game uses the first).
constexpr int FIXED_STAGES = 2;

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

    float size = uVertexPointSize ? inPSize : uPointSize;
    if (uPointScale && !uPreTransformed) {
        float d = length((vec4(inPosition.xyz, 1.0) * uWorldView).xyz);
        float scale = uPointScaleFactors.x + uPointScaleFactors.y * d + uPointScaleFactors.z * d * d;
        if (scale > 0.0) {
            size = uViewport.w * size * sqrt(1.0 / scale);
        }
    }
    gl_PointSize = clamp(size, uPointSizeRange.x, uPointSizeRange.y);
}
)";

const char* const FIXED_FRAGMENT_PROGRAM = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord0;
in vec2 vTexCoord1;

uniform int uColorOp[2];
uniform int uColorArg1[2];
uniform int uColorArg2[2];
uniform int uAlphaOp[2];
uniform int uAlphaArg1[2];
uniform int uAlphaArg2[2];
uniform bool uHasTexture[2];
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec4 uTextureFactor;
uniform bool uAlphaTest;
uniform int uAlphaFunction;
uniform float uAlphaReference;
uniform bool uPointSprite;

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

vec4 Stage(int stage, vec4 current, vec4 texel) {
    vec4 color = Combine(uColorOp[stage], Argument(uColorArg1[stage], current, texel),
                         Argument(uColorArg2[stage], current, texel), current, texel);
    float alpha = current.a;
    if (uAlphaOp[stage] != 1) {
        alpha = Combine(uAlphaOp[stage], Argument(uAlphaArg1[stage], current, texel),
                        Argument(uAlphaArg2[stage], current, texel), current, texel).a;
    }
    return clamp(vec4(color.rgb, alpha), 0.0, 1.0);
}

bool PassesAlphaTest(float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    float r = uAlphaReference;
    if (uAlphaFunction == 1) return false;
    if (uAlphaFunction == 2) return a < r;
    if (uAlphaFunction == 3) return a == r;
    if (uAlphaFunction == 4) return a <= r;
    if (uAlphaFunction == 5) return a > r;
    if (uAlphaFunction == 6) return a != r;
    if (uAlphaFunction == 7) return a >= r;
    return true;
}

void main() {
    vec2 uv0 = uPointSprite ? gl_PointCoord : vTexCoord0;
    vec2 uv1 = uPointSprite ? gl_PointCoord : vTexCoord1;
    vec4 current = vDiffuse;
    if (uColorOp[0] != 1) {
        current = Stage(0, current, uHasTexture[0] ? texture(uTexture0, uv0) : vec4(1.0));
        if (uColorOp[1] != 1) {
            current = Stage(1, current, uHasTexture[1] ? texture(uTexture1, uv1) : vec4(1.0));
        }
    }
    if (uAlphaTest && !PassesAlphaTest(current.a)) {
        discard;
    }
    fragColor = current;
}
)";

GLint Uniform(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

void SetMatrix(GLint location, const Matrix& matrix) {
    // Row-major storage uploaded as it is reads, in GLSL, as the transpose; asking GL to
    // transpose gives the same matrix, so programs multiply row vectors on the left: v * M.
    glUniformMatrix4fv(location, 1, GL_TRUE, &matrix.m[0][0]);
}

void SetColor(GLint location, uint32_t argb) {
    glUniform4f(location, ((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                ((argb >> 24) & 0xFF) / 255.0f);
}

}  // namespace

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

const char* const CLIP_SPACE_CONVERSION = R"(
vec4 EngineToGlClip(vec4 p) {
    return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
}
)";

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
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log = text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string& log) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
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

bool FixedFunctionProgram::Build(std::string& log) {
    const std::string header = "#version 330 core\n";
    const GLuint vertex = CompileShader(
        GL_VERTEX_SHADER, header + VERTEX_INPUT_DECLARATIONS + CLIP_SPACE_CONVERSION + FIXED_VERTEX_PROGRAM, log);
    if (vertex == 0) {
        return false;
    }
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, header + FIXED_FRAGMENT_PROGRAM, log);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    program = LinkProgram(vertex, fragment, log);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program == 0) {
        return false;
    }
    worldViewProjection = Uniform(program, "uWorldViewProjection");
    worldView = Uniform(program, "uWorldView");
    preTransformed = Uniform(program, "uPreTransformed");
    viewport = Uniform(program, "uViewport");
    lighting = Uniform(program, "uLighting");
    vertexAlphaLit = Uniform(program, "uVertexAlphaLit");
    pointSize = Uniform(program, "uPointSize");
    pointSizeRange = Uniform(program, "uPointSizeRange");
    pointScale = Uniform(program, "uPointScale");
    pointScaleFactors = Uniform(program, "uPointScaleFactors");
    vertexPointSize = Uniform(program, "uVertexPointSize");
    texCoordIndex = Uniform(program, "uTexCoordIndex");
    colorOp = Uniform(program, "uColorOp");
    colorArg1 = Uniform(program, "uColorArg1");
    colorArg2 = Uniform(program, "uColorArg2");
    alphaOp = Uniform(program, "uAlphaOp");
    alphaArg1 = Uniform(program, "uAlphaArg1");
    alphaArg2 = Uniform(program, "uAlphaArg2");
    hasTexture = Uniform(program, "uHasTexture");
    textureFactor = Uniform(program, "uTextureFactor");
    alphaTest = Uniform(program, "uAlphaTest");
    alphaFunction = Uniform(program, "uAlphaFunction");
    alphaReference = Uniform(program, "uAlphaReference");
    pointSprite = Uniform(program, "uPointSprite");
    glUseProgram(program);
    glUniform1i(Uniform(program, "uTexture0"), 0);
    glUniform1i(Uniform(program, "uTexture1"), 1);
    return true;
}

void FixedFunctionProgram::Release() {
    if (program != 0) {
        glDeleteProgram(program);
        program = 0;
    }
}

void FixedFunctionProgram::Apply(const DeviceState& state, const VertexLayout& layout, bool points) const {
    const auto& rs = state.renderStates;
    const Matrix worldView = MatrixMultiply(state.transforms[TS_WORLD], state.transforms[TS_VIEW]);
    SetMatrix(this->worldView, worldView);
    SetMatrix(worldViewProjection, MatrixMultiply(worldView, state.transforms[TS_PROJECTION]));
    glUniform1i(preTransformed, layout.preTransformed ? 1 : 0);
    glUniform4f(viewport, static_cast<float>(state.viewport.x), static_cast<float>(state.viewport.y),
                static_cast<float>(state.viewport.width > 0 ? state.viewport.width : 1),
                static_cast<float>(state.viewport.height > 0 ? state.viewport.height : 1));
    glUniform1i(lighting, rs[RS_LIGHTING] != 0 ? 1 : 0);
    glUniform1i(vertexAlphaLit, (rs[RS_COLORVERTEX] != 0 && layout.hasDiffuse) ? 1 : 0);
    glUniform1f(pointSize, BitsFloat(rs[RS_POINTSIZE]));
    glUniform2f(pointSizeRange, BitsFloat(rs[RS_POINTSIZE_MIN]), BitsFloat(rs[RS_POINTSIZE_MAX]));
    glUniform1i(pointScale, (points && rs[RS_POINTSCALEENABLE] != 0) ? 1 : 0);
    glUniform3f(pointScaleFactors, BitsFloat(rs[RS_POINTSCALE_A]), BitsFloat(rs[RS_POINTSCALE_B]),
                BitsFloat(rs[RS_POINTSCALE_C]));
    glUniform1i(vertexPointSize, layout.hasPointSize ? 1 : 0);
    glUniform1i(pointSprite, (points && rs[RS_POINTSPRITEENABLE] != 0) ? 1 : 0);

    GLint coordIndex[FIXED_STAGES], cop[FIXED_STAGES], ca1[FIXED_STAGES], ca2[FIXED_STAGES];
    GLint aop[FIXED_STAGES], aa1[FIXED_STAGES], aa2[FIXED_STAGES], textured[FIXED_STAGES];
    for (int stage = 0; stage < FIXED_STAGES; ++stage) {
        const uint32_t* s = state.stageStates[stage];
        coordIndex[stage] = static_cast<GLint>(s[TSS_TEXCOORDINDEX] & 0xFFFF);
        cop[stage] = static_cast<GLint>(s[TSS_COLOROP]);
        ca1[stage] = static_cast<GLint>(s[TSS_COLORARG1]);
        ca2[stage] = static_cast<GLint>(s[TSS_COLORARG2]);
        aop[stage] = static_cast<GLint>(s[TSS_ALPHAOP]);
        aa1[stage] = static_cast<GLint>(s[TSS_ALPHAARG1]);
        aa2[stage] = static_cast<GLint>(s[TSS_ALPHAARG2]);
        textured[stage] = state.textures[stage] != nullptr ? 1 : 0;
    }
    glUniform1iv(texCoordIndex, FIXED_STAGES, coordIndex);
    glUniform1iv(colorOp, FIXED_STAGES, cop);
    glUniform1iv(colorArg1, FIXED_STAGES, ca1);
    glUniform1iv(colorArg2, FIXED_STAGES, ca2);
    glUniform1iv(alphaOp, FIXED_STAGES, aop);
    glUniform1iv(alphaArg1, FIXED_STAGES, aa1);
    glUniform1iv(alphaArg2, FIXED_STAGES, aa2);
    glUniform1iv(hasTexture, FIXED_STAGES, textured);
    SetColor(textureFactor, rs[RS_TEXTUREFACTOR]);
    glUniform1i(alphaTest, rs[RS_ALPHATESTENABLE] != 0 ? 1 : 0);
    glUniform1i(alphaFunction, static_cast<GLint>(rs[RS_ALPHAFUNC]));
    glUniform1f(alphaReference, static_cast<float>(rs[RS_ALPHAREF] & 0xFF));
}

}  // namespace Gfx
