#include "Graphics/ModelEffects.h"

#include <iterator>

#include "Graphics/Shader.h"
#include "Graphics/ShaderManager.h"
#include "Utility/Singleton.h"

std::vector<Gfx::VertexElement> ModelVertexDeclaration() {
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    const Shader* shader = shaders != nullptr ? shaders->GetModelShader() : nullptr;
    if (shader != nullptr && shader->GetDeclaration() != nullptr) {
        std::vector<Gfx::VertexElement> elements(Gfx::VertexDeclaration::MAX_ELEMENTS);
        uint32_t count = 0;
        if (shader->GetDeclaration()->GetDeclaration(elements.data(), count) == Gfx::OK && count > 0) {
            elements.resize(count);
            return elements;
        }
    }
    return std::vector<Gfx::VertexElement>(std::begin(MODEL_VERTEX_ELEMENTS), std::end(MODEL_VERTEX_ELEMENTS));
}

Gfx::Effect* ModelEffect(const std::string& effectKey) {
    if (Singleton<ShaderManager>::Find() == nullptr) {
        return nullptr;
    }
    const Shader* shader = Singleton<ShaderManager>::Get()->GetShaderForModel(effectKey);
    return shader != nullptr ? shader->GetEffect() : nullptr;
}
