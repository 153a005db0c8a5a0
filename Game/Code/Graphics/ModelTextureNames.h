#pragma once

// For the model files only: the texture keys a material's texture file names.

#include <array>
#include <string>

// Where model textures lie.
constexpr const char* MODEL_TEXTURE_DIRECTORY = "Art Assets/Textures/TOVMIR/";

// The three keys of a texture file, registered with the Texture Manager (key and path alike):
// the part of the name after its last backslash behind MODEL_TEXTURE_DIRECTORY, without its
// extension (the last four characters, or as many as it has), then that with "NM" and with "SC".
std::array<std::string, 3> RegisterModelTextures(const std::string& textureFile);
