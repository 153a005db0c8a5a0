#include "Graphics/ModelEffects.h"

const Gfx::VertexElement MODEL_VERTEX_ELEMENTS[6] = {
    {0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
    {0, 12, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_NORMAL, 0},
    {0, 24, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
    {0, 32, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TANGENT, 0},
    {0, 44, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_BINORMAL, 0},
    Gfx::DECL_END,
};

std::vector<Gfx::VertexElement> ModelVertexDeclaration() {
    return std::vector<Gfx::VertexElement>(std::begin(MODEL_VERTEX_ELEMENTS), std::end(MODEL_VERTEX_ELEMENTS));
}

Gfx::Effect* ModelEffect(const std::string&) {
    return nullptr;
}
