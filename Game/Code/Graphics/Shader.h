#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Graphics/LevelGeometry.h"
#include "Platform/Gfx/Effect.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "Platform/Math/Math.h"

// One vertex of the model layout, which every model is converted to once so that any model
// effect can draw it.
struct ModelVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
    Vector3 tangent;
    Vector3 binormal;
};
static_assert(sizeof(ModelVertex) == 56);

constexpr Gfx::VertexElement MODEL_VERTEX_ELEMENTS[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
    {0, 32, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TANGENT, 0},
    {0, 44, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_BINORMAL, 0},
    Gfx::DECL_END,
};

// One vertex of a screen quad for the post-process effect: a clip-space position and a texture
// coordinate.
struct PostProcessVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(PostProcessVertex) == 24);

constexpr Gfx::VertexElement POST_PROCESS_VERTEX_ELEMENTS[] = {
    {0, 0, Gfx::DECLTYPE_FLOAT4, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
    {0, 16, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
    Gfx::DECL_END,
};

// An effect file with the vertex declaration that the geometry drawn with it must have. Load
// compiles the file on the Graphics device; an effect that fails leaves the effect null, writes
// the compiler's text to the "shader" log, shows the "Shader Problem" box and switches Graphics
// to the fixed-function path for the rest of the run. A null effect counts as a technique that
// cannot be set: callers test GetEffect before any effect call.
class Shader {
public:
    static constexpr const char* LOG_CHANNEL = "shader";
    static constexpr const char* LOG_FILE = "shader.txt";
    static constexpr const char* PROBLEM_TEXT = "Shader Problem";

    // Opens the "shader" log channel.
    Shader();
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Makes the declaration and the effect; does nothing in the base.
    virtual void Load() {}

    void SetFilename(const std::string& name) { fileName = name; }
    const std::string& GetFilename() const { return fileName; }
    Gfx::VertexDeclaration* GetDeclaration() const { return declaration.get(); }
    // Null when the effect did not load.
    Gfx::Effect* GetEffect() const { return effect.get(); }
    // The effect's first valid technique; null when it has none or did not load.
    Gfx::TechniqueHandle GetTechnique() const { return technique; }

protected:
    // Load with the layout of the class.
    void LoadWithLayout(const Gfx::VertexElement* elements);

private:
    std::unique_ptr<Gfx::VertexDeclaration> declaration;
    std::unique_ptr<Gfx::Effect> effect;
    Gfx::TechniqueHandle technique = nullptr;
    std::string fileName;
};

// The level's effects: the 100-byte level vertex.
class MapShader : public Shader {
public:
    void Load() override { LoadWithLayout(LEVEL_VERTEX_ELEMENTS); }
};

// The models' effects: the 56-byte model vertex.
class ModelShader : public Shader {
public:
    void Load() override { LoadWithLayout(MODEL_VERTEX_ELEMENTS); }
};

// The screen quad's effect: the 24-byte post-process vertex.
class PostProcessShader : public Shader {
public:
    void Load() override { LoadWithLayout(POST_PROCESS_VERTEX_ELEMENTS); }
};
