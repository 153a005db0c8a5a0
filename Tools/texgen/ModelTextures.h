#pragma once

#include <filesystem>

namespace texgen {

// Draws the pictures the models are painted with (the cells ModelSkins.h lays out), each with
// its normal map (its height in the alpha channel) and its specular map, and writes them under
// root as "TOVMIR/<name>.png", "TOVMIR/<name>NM.png" and "TOVMIR/<name>SC.png"; false when a
// file cannot be written.
bool WriteModelTextures(const std::filesystem::path& root);

}  // namespace texgen
