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
// Without a Shader Manager or a model effect (tools and tests that load models alone) the model
// effects' own layout.
std::vector<Gfx::VertexElement> ModelVertexDeclaration();

// The effect a model draws with for the effect key; null without a Shader Manager or an effect.
Gfx::Effect* ModelEffect(const std::string& effectKey);
