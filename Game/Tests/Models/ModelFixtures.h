#pragma once

#include <optional>
#include <string>

// Small ".x" files written out in full, so a test knows every number in them.

// A skinned arm: frames Root, Upper (moved up 1) and Lower (moved up 2 from Upper), a quad of four
// vertices (0, 1, 0), (1, 1, 0) on Upper and (0, 3, 0), (1, 3, 0) on Lower, one material with
// the texture "C:\Art\arm.tga", and the clip "Bend" at 100 ticks a second: Lower turns from 0
// to 90 degrees about z over one second (rotation keys stored as the format stores them).
std::string ArmModelText();

// A unit quad with two materials, each naming the texture file given (none when empty).
std::string PropModelText(const std::optional<std::string>& firstTexture,
                          const std::optional<std::string>& secondTexture);
// The same quad, (0, 0, 0) to (2, 2, 0), with both triangles on its one material, which names no
// texture.
std::string PanelModelText();

// The arm with its skin naming a frame that does not exist instead of Lower.
std::string ArmWithUnboundBoneText();
// The arm with a material that names no texture file.
std::string ArmWithoutTexturesText();
