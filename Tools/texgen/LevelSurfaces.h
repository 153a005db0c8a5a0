#pragma once

#include <filesystem>

namespace texgen {

// Draws every surface the shipped levels name and its normal map, and writes them under root
// as "<name>.png" and "<name>NM.png"; false when a file cannot be written.
bool WriteLevelSurfaces(const std::filesystem::path& root);

}  // namespace texgen
