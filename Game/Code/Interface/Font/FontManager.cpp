/*
 * Builds the fonts and the sprite that draw the game's text, and offers two ways to draw it. Start
 * fills the list in table order and makes the sprite, Stop empties both, and CreateDeviceFonts and
 * ReleaseDeviceFonts pass straight to them. DrawText looks a font up by id and scales layout units
 * to pixels, while DrawTextAt takes a list index and pixels; both draw nothing without a font or
 * the sprite.
 */
#include "Interface/Font/FontManager.h"

#include "Graphics/Graphics.h"
#include "Platform/Gfx/Font.h"
#include "Platform/Gfx/Sprite.h"
#include "Platform/Window/Window.h"
#include "Utility/Singleton.h"

namespace {

const char* const CAPTION = "Quelmarvik";

struct FontRow {
    int id;
    const char* face;
    float height;  // in layout units: scaled by the vertical layout scale
    float width;   // scaled by the horizontal one
    bool bold;
};

// Row order matters: Start appends in this order, so a row's place is the index DrawTextAt
// expects.
const FontRow FONT_TABLE[FontManager::FONT_COUNT] = {
    {FontManager::CONSOLE_FONT, "Arial", 20.0f, 10.0f, false},
    {FontManager::TITLE_FONT, "Arial", 140.0f, 70.0f, true},
    {FontManager::HEADING_FONT, "Arial", 50.0f, 25.0f, true},
    {FontManager::LARGE_FONT, "Arial", 75.0f, 25.0f, true},
};

Vector2 LayoutScale() {
    Graphics* graphics = Singleton<Graphics>::Find();
    return graphics != nullptr ? graphics->GetLayoutScale() : Vector2{1.0f, 1.0f};
}

}  // namespace

FontManager::FontManager() {
    name = "Font Manager";
}

FontManager::~FontManager() {
    Stop();
}

void FontManager::Start() {
    const Vector2 scale = LayoutScale();
    for (const FontRow& row : FONT_TABLE) {
        auto font = std::make_unique<Font>();
        font->Create(row.face, row.id, static_cast<int>(row.height * scale.y), static_cast<int>(row.width * scale.x),
                     row.bold, false);
        // Stored even when Create failed, so the fonts after it keep their indices; the draw calls
        // test GetFont for null.
        AddFont(std::move(font));
    }
    // A second start (Graphics starts the fonts with its device, then the handler starts this
    // system) replaces the sprite: the one made last draws.
    sprite.reset();
    Gfx::Device* device = Graphics::FindDevice();
    if (device == nullptr || Gfx::Sprite::Create(*device, sprite) != Gfx::OK) {
        sprite.reset();
        Platform::ShowMessageBox(SPRITE_FAILED_TEXT, CAPTION, nullptr);
    }
    if (sprite) {
        sprite->OnResetDevice();
    }
}

void FontManager::Stop() {
    fonts.clear();
    if (sprite) {
        // The sprite hears of the lost device before it goes, matching the OnResetDevice call in
        // Start.
        sprite->OnLostDevice();
        sprite.reset();
    }
}

void FontManager::AddFont(std::unique_ptr<Font> font) {
    if (font) {
        fonts.push_back(std::move(font));
    }
}

Font* FontManager::GetFont(int index) const {
    return index >= 0 && static_cast<size_t>(index) < fonts.size() ? fonts[static_cast<size_t>(index)].get() : nullptr;
}

void FontManager::DrawText(int fontId, const std::string& text, const Vector3& position, const ColorValue& color) {
    Font* found = nullptr;
    for (const auto& font : fonts) {
        if (font->GetId() == fontId) {
            found = font.get();
            break;
        }
    }
    if (found == nullptr || found->GetFont() == nullptr || !sprite) {
        return;
    }
    const Vector2 scale = LayoutScale();
    // At a scale of 0.5, position (640, 480) becomes pixel (320, 240). Right and bottom stay
    // unscaled, which DT_NOCLIP allows since text may run past the rectangle.
    Gfx::Rect rect{static_cast<int32_t>(position.x * scale.x), static_cast<int32_t>(position.y * scale.y),
                   DRAW_TEXT_RIGHT, DRAW_TEXT_BOTTOM};
    sprite->Begin(Gfx::SPRITE_ALPHABLEND);
    found->GetFont()->DrawText(sprite.get(), text.c_str(), -1, &rect, Gfx::DT_NOCLIP, ColorValueToArgb(color));
    sprite->End();
}

void FontManager::DrawTextAt(const std::string& text, Vector2& position, const ColorValue& color, bool centre,
                             int fontIndex) {
    if (fontIndex < 0 || fontIndex >= FONT_COUNT) {
        return;
    }
    const Font* font = GetFont(fontIndex);
    if (font == nullptr || font->GetFont() == nullptr || !sprite) {
        return;
    }
    Gfx::TextMetrics metrics;
    font->GetFont()->GetTextMetrics(metrics);
    sprite->Begin(Gfx::SPRITE_ALPHABLEND);
    if (centre) {
        // The halving is integer division and comes first: 7 characters of average width 10 move x
        // by 3 * 10 = 30 pixels, not 35. The caller's vector changes, so centring again with it
        // moves the text further left.
        position.x -= static_cast<float>(static_cast<int>(text.size()) / 2 * metrics.aveCharWidth);
    }
    const int32_t left = static_cast<int32_t>(position.x);
    const int32_t top = static_cast<int32_t>(position.y);
    Gfx::Rect rect{left, top, left + DRAW_TEXT_AT_SIZE, top + DRAW_TEXT_AT_SIZE};
    font->GetFont()->DrawText(sprite.get(), text.c_str(), -1, &rect, Gfx::DT_NOCLIP, ColorValueToArgb(color));
    sprite->End();
}
