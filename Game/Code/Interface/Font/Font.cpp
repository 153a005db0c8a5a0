/*
 * Owns one device font and the id and face that go with it, which are stored only once
 * Gfx::Font::Create has succeeded.
 */
#include "Interface/Font/Font.h"

#include "Graphics/Graphics.h"
#include "Platform/Gfx/Font.h"
#include "Utility/Singleton.h"

Font::Font() = default;

Font::~Font() = default;

bool Font::Create(const std::string& faceName, int fontId, int height, int width, bool bold, bool italic) {
    // Dropped before the checks, so a refused call leaves GetFont null instead of a font of the
    // old size.
    font.reset();
    if (Singleton<Graphics>::Find() == nullptr || Singleton<Graphics>::Get()->GetDevice() == nullptr || height <= 0 ||
        width < 0) {
        return false;
    }
    const Gfx::Result result = Gfx::Font::Create(
        *Singleton<Graphics>::Get()->GetDevice(), height, static_cast<uint32_t>(width),
        bold ? Gfx::FW_BOLD : Gfx::FW_NORMAL, 1, italic, Gfx::DEFAULT_CHARSET, Gfx::OUT_DEFAULT_PRECIS,
        Gfx::DEFAULT_QUALITY, Gfx::DEFAULT_PITCH | Gfx::FF_DONTCARE, faceName, font);
    if (result != Gfx::OK) {
        return false;
    }
    id = fontId;
    face = faceName;
    return true;
}
