#pragma once

#include "Platform/Math/Math.h"

// The colour of a pitch, the spectrum the whole game paints pitches in (the ammunition curve,
// shots, enemies and their effects): red, yellow, green, cyan, blue, magenta at 0, 0.2, 0.4,
// 0.6, 0.8, 1.0, for a value held to 0 to 1 (not a number counts as 0). Opaque ARGB.
Color PitchColor(float value);
