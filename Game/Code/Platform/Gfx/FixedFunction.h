#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Gfx {

struct DeviceState;
struct VertexLayout;

// The device states that decide what the fragment stages compute: per stage the color and alpha
// operations with their arguments and whether a texture is bound, then the alpha test's function
// (0 when it passes everything) and whether points are drawn as sprites.
struct FragmentVariantKey {
    static constexpr int STAGE_VALUES = 7;
    static constexpr int STAGES = 2;
    std::array<int32_t, STAGE_VALUES * STAGES + 2> values{};

    static FragmentVariantKey Of(const DeviceState& state, bool points);
    bool operator==(const FragmentVariantKey&) const = default;
};

// One linked program of the built-in pipeline, for one fragment key, and its uniforms.
struct FixedFunctionVariant {
    FragmentVariantKey key;
    GLuint program = 0;
    GLint worldViewProjection = -1;
    GLint worldView = -1;
    GLint preTransformed = -1;
    GLint viewport = -1;
    GLint lighting = -1;
    GLint vertexAlphaLit = -1;
    GLint pointSize = -1;
    GLint pointSizeRange = -1;
    GLint pointScale = -1;
    GLint pointScaleFactors = -1;
    GLint vertexPointSize = -1;
    GLint texCoordIndex = -1;
    GLint textureFactor = -1;
    GLint alphaReference = -1;
};

// The built-in program that stands in for the fixed-function pipeline, one per GL context: one
// vertex stage and a fragment variant per combination of stage states met, built on first use.
class FixedFunctionProgram {
public:
    // Compiles the vertex stage and the variant of the default states in the current context;
    // false (with the log) when they do not build.
    bool Build(std::string& log);
    bool IsBuilt() const { return !variants.empty(); }
    void Release();
    // Puts the variant for the states in use, building it if it is new, and sends it the states;
    // points are held to the largest size the driver draws.
    void Use(const DeviceState& state, const VertexLayout& layout, bool points, float largestPointSize);

private:
    // The variant for the key, built now if it is new; null when it does not build.
    const FixedFunctionVariant* Variant(const FragmentVariantKey& key, std::string& log);

    GLuint vertexShader = 0;
    std::vector<FixedFunctionVariant> variants;
};

// Compiles one stage; 0 and the info log when it fails.
GLuint CompileShader(GLenum stage, const std::string& source, std::string& log);
// Links the stages into a program, binding the vertex inputs to the declaration's locations
// first; 0 and the info log when it fails.
GLuint LinkProgram(GLuint vertexShader, GLuint fragmentShader, std::string& log);

// The vertex inputs every program of the device declares, by location.
extern const char* const VERTEX_INPUT_DECLARATIONS;
// The one place where the engine's clip space (y up, depth from 0 to w) becomes GL's, with
// rows counted from the top of the frame: a function every vertex program ends with.
extern const char* const CLIP_SPACE_CONVERSION;

}  // namespace Gfx
