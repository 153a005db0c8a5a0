#pragma once

// For the Hud's files only: drawing in screen pixels (not layout units).

#include "Platform/Math/Math.h"

namespace Gfx {
class Device;
class Texture;
}  // namespace Gfx

// A pre-transformed two-triangle fan from the top-left to the bottom-right pixel, texture
// coordinates 0 to 1 across it, drawn with culling off (back to counter-clockwise afterwards)
// and over whatever the scene drew, from a four-vertex buffer made for the draw and released
// after it.
void DrawScreenQuad(const Vector2& topLeft, const Vector2& bottomRight, Gfx::Texture* texture);

// The screen pixel of a point under the device's world, view and projection transforms and
// its viewport, as D3DXVec3Project finds it; false for a point at or behind the eye, which has
// no place on the screen (its projection would divide by zero or mirror it onto the screen).
bool ProjectToScreen(const Gfx::Device& device, const Vector3& point, Vector2& screen);
