#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LevelData.h"

namespace LevelBuild {

// Lays a compiled level out as a ".qmp" file: the 4-byte offset of the appended section, the
// VBSP header with its 64-entry lump directory (offsets counted from the header), the lumps,
// then the appended section.
std::vector<uint8_t> WriteLevelFile(const CompiledLevel& level);

// Writes the bytes to the path; false when the file cannot be written.
bool SaveLevelFile(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace LevelBuild
