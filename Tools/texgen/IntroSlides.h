#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "SlidePainter.h"

namespace texgen {

constexpr int INTRO_SLIDE_COUNT = 13;
constexpr int INTRO_PANEL_WIDTH = 640;
constexpr int INTRO_PANEL_HEIGHT = 512;

// Paints the thirteen story panels of the intro, each a scene with its caption, and writes them
// under root as "Intro/Intro Screen <n>.png"; false when a file cannot be written. The captions
// are lettered in the TrueType face of captionFont (the built-in blocky font without it).
bool WriteIntroSlides(const std::filesystem::path& root, const std::string& captionFont);

// Where panel `number` (1 to 13) has letters: the box of each line lettered on it (its caption,
// and the title on the first), shadow included, in the panel's pixels from its top-left corner.
// Empty for any other number.
std::vector<TextBox> IntroSlideLettering(int number, const std::string& captionFont);

// The face the captions are lettered in, as the build found it.
std::string IntroCaptionFont();

}  // namespace texgen
