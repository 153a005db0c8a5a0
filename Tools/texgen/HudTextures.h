#pragma once

#include <filesystem>

namespace texgen {

// Draws the in-game overlay's pictures (the health bar's fill, the frame round the health bar
// and the ammunition box, the scoreboard's panel, the selection marker and the ammunition
// graph's panel) and writes them under root; false when a file cannot be written.
bool WriteHudTextures(const std::filesystem::path& root);

}  // namespace texgen
