#pragma once

#include <memory>
#include <string>

namespace Gfx {
class Font;
}

// One of the Font Manager's fonts: the device font, the id DrawText finds it by, and its face.
// A font whose creation failed keeps no device font and draws nothing.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Releases the device font it holds, then makes one on the Graphics device: the cell height
    // and average character width in pixels, weight 700 when bold and 400 otherwise. True, with
    // the id and face stored, on success; false without a device or when the font cannot be made.
    bool Create(const std::string& face, int id, int height, int width, bool bold, bool italic);

    Gfx::Font* GetFont() const { return font.get(); }
    int GetId() const { return id; }
    const std::string& GetFace() const { return face; }

private:
    std::unique_ptr<Gfx::Font> font;
    int id = -1;
    std::string face;
};
