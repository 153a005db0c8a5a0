#pragma once

#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Gfx {
class Effect;
}

// What models take from the model effects of the Shader Manager.

// The vertex layout models are prepared in: the declaration of the current model effect
// (position, normal, texture coordinate, tangent and binormal; 56 bytes), with its end marker.
// Without a Shader Manager (tools and tests that load models alone) the model effects' fixed
// layout.
std::vector<Gfx::VertexElement> ModelVertexDeclaration();

// The effect a model draws with for the effect key; null without a Shader Manager or an effect.
Gfx::Effect* ModelEffect(const std::string& effectKey);

// The model effects' fixed layout.
extern const Gfx::VertexElement MODEL_VERTEX_ELEMENTS[6];
constexpr uint32_t MODEL_VERTEX_SIZE = 56;
