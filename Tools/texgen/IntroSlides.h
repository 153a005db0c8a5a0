#pragma once

#include <filesystem>
#include <string>

namespace texgen {

constexpr int INTRO_SLIDE_COUNT = 13;

// Paints the thirteen story panels of the intro, each a scene with its caption, and writes them
// under root as "Intro/Intro Screen <n>.png"; false when a file cannot be written. The captions
// are lettered in the TrueType face of captionFont (the built-in blocky font without it).
bool WriteIntroSlides(const std::filesystem::path& root, const std::string& captionFont);

}  // namespace texgen
