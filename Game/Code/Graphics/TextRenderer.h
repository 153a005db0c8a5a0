#pragma once

#include <string>

#include "Platform/Math/Math.h"

// The game's text as the renderer's own screens draw it (the loading screen's prompt, the
// objective text and the credits), in the fonts that a device reset must remake. The Font
// Manager above implements it and provides itself as Singleton<TextRenderer>.
class TextRenderer {
public:
    // The fonts, by id and index: the console and interface text, and three large bold faces
    // for level messages, credits and loading screens.
    enum FontIndex : int { CONSOLE_FONT = 0, TITLE_FONT = 1, HEADING_FONT = 2, LARGE_FONT = 3, FONT_COUNT = 4 };

    // The text with the font at the index (0 to 3; any other draws nothing), its top-left corner
    // at the position in pixels. Centring moves x left by half the text's characters (rounded
    // down) times the font's average character width and writes the new x back.
    virtual void DrawTextAt(const std::string& text, Vector2& position, const ColorValue& color, bool centre,
                            int fontIndex) = 0;
    // Before a device reset: the fonts and their sprite go with the device's resources.
    virtual void ReleaseDeviceFonts() = 0;
    // After it: the fonts are made anew at the layout scale of the moment.
    virtual void CreateDeviceFonts() = 0;

protected:
    ~TextRenderer() = default;
};
