#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/TextRenderer.h"
#include "Interface/Font/Font.h"
#include "Platform/Math/Math.h"
#include "System/System.h"
#include "Utility/Singleton.h"

namespace Gfx {
class Sprite;
}

// The "Font Manager": the four fonts of the game's text, sized for the current resolution, and
// the sprite that batches each text's glyphs. Graphics starts it with its device resources and
// stops it around every device reset, so the fonts always match the resolution in force. It is
// the renderer's text.
class FontManager : public ClientSystem, public TextRenderer {
public:
    using SingletonInterfaces = SingletonInterfaceList<TextRenderer>;

    static constexpr const char* SPRITE_FAILED_TEXT = "Text Initialization failed creating sprite";
    // DrawText's rectangle reaches the reference layout's corner; DrawTextAt's is this big.
    static constexpr int DRAW_TEXT_RIGHT = 1280;
    static constexpr int DRAW_TEXT_BOTTOM = 960;
    static constexpr int DRAW_TEXT_AT_SIZE = 256;

    FontManager();
    ~FontManager() override;

    // Appends the four fonts at the current layout scale (whether or not each could be made),
    // then makes the sprite; a sprite that cannot be made shows a box, and text then draws
    // nothing.
    void Start() override;
    // Deletes every font and releases the sprite.
    void Stop() override;

    void AddFont(std::unique_ptr<Font> font);
    // The text with the first font of the id, its top-left corner at the position in layout
    // units (z unused); nothing for an id no font has.
    void DrawText(int fontId, const std::string& text, const Vector3& position, const ColorValue& color);
    // The text with the font at the index (0 to 3; any other draws nothing), its top-left corner
    // at the position in pixels. Centring moves x left by half the text's characters (rounded
    // down) times the font's average character width and writes the new x back.
    void DrawTextAt(const std::string& text, Vector2& position, const ColorValue& color, bool centre,
                    int fontIndex) override;
    // Stop and Start around a device reset.
    void ReleaseDeviceFonts() override { Stop(); }
    void CreateDeviceFonts() override { Start(); }

    // The font at the index of the list; null outside it.
    Font* GetFont(int index) const;
    size_t GetFontCount() const { return fonts.size(); }
    Gfx::Sprite* GetSprite() const { return sprite.get(); }

private:
    std::unique_ptr<Gfx::Sprite> sprite;
    std::vector<std::unique_ptr<Font>> fonts;
};
