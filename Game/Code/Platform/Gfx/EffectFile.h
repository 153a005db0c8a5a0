#pragma once

// The effect file format (Code/Shaders/README.md describes it for authors), parsed. For the
// files of this layer only.

#include <cstdint>
#include <string>
#include <vector>

namespace Gfx {

enum class EffectParameterType { FLOAT, FLOAT2, FLOAT3, FLOAT4, FLOAT4X4, INT, BOOL, TEXTURE };

struct EffectParameterSource {
    std::string name;
    EffectParameterType type = EffectParameterType::FLOAT;
    float values[16] = {};
    int unit = -1;  // textures: the texture stage they are bound to
};

struct EffectProgramSource {
    std::string name;
    bool vertex = true;
    std::string code;
    int firstLine = 0;  // the file line of the code's first line
};

struct EffectStateSource {
    bool sampler = false;
    int index = 0;  // the render state, or the sampler state
    int unit = 0;   // samplers: the stage
    uint32_t value = 0;
};

struct EffectPassSource {
    std::string name;
    std::string vertexProgram;
    std::string fragmentProgram;
    std::vector<EffectStateSource> states;
    int line = 0;
};

struct EffectTechniqueSource {
    std::string name;
    std::vector<EffectPassSource> passes;
    int line = 0;
};

// A file of GLSL beside the effect, put in front of every program.
struct EffectIncludeSource {
    std::string file;
    int line = 0;
    std::string code;  // filled by the loader
};

struct EffectSource {
    std::vector<EffectParameterSource> parameters;
    std::vector<EffectIncludeSource> includes;
    std::vector<EffectProgramSource> programs;
    std::string common;
    int commonLine = 0;
    std::vector<EffectTechniqueSource> techniques;
};

// Parses the text; false with errors as "<file>(<line>): <message>" lines.
bool ParseEffect(const std::string& text, const std::string& fileName, EffectSource& source, std::string& errors);
// The GLSL type of a parameter type.
const char* GlslTypeOf(EffectParameterType type);
// How many floats a value of the type holds (0 for textures).
int FloatCountOf(EffectParameterType type);

}  // namespace Gfx
