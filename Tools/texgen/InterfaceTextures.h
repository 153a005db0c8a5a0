#pragma once

#include <filesystem>

namespace texgen {

// Draws the menus' pictures (cursor, backdrop, buttons, check boxes, text fields, drop boxes
// and their rows, the in-level panel) and writes them under root as "Interface/<key>.png";
// false when a file cannot be written.
bool WriteInterfaceTextures(const std::filesystem::path& root);

}  // namespace texgen
