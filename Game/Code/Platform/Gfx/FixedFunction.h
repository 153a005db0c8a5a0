#pragma once

#include <epoxy/gl.h>

#include <string>

namespace Gfx {

struct DeviceState;
struct VertexLayout;

// The built-in program that stands in for the fixed-function pipeline, one per GL context.
struct FixedFunctionProgram {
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
    GLint stageCount = -1;
    GLint colorOp = -1;
    GLint colorArg1 = -1;
    GLint colorArg2 = -1;
    GLint alphaOp = -1;
    GLint alphaArg1 = -1;
    GLint alphaArg2 = -1;
    GLint hasTexture = -1;
    GLint textures = -1;
    GLint textureFactor = -1;
    GLint alphaTest = -1;
    GLint alphaFunction = -1;
    GLint alphaReference = -1;
    GLint pointSprite = -1;

    // Compiles and links in the current context; false (with the log) when it does not build.
    bool Build(std::string& log);
    void Release();
    // Sends the states to the program's uniforms; the program must be in use.
    void Apply(const DeviceState& state, const VertexLayout& layout, bool points) const;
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
