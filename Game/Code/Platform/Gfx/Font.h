#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

class Device;
struct DeviceCore;
class Sprite;
class Texture;

// Font weights, character set, precision, quality and pitch values of the font creation call.
enum FontWeight : uint32_t { FW_NORMAL = 400, FW_BOLD = 700 };
constexpr uint32_t DEFAULT_CHARSET = 1;
constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
constexpr uint32_t DEFAULT_QUALITY = 0;
constexpr uint32_t DEFAULT_PITCH = 0;
constexpr uint32_t FF_DONTCARE = 0;

// The placement flags of Font::DrawText. Without DT_SINGLELINE a line feed starts a new line.
enum DrawTextFormat : uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,       // each line centred between the rectangle's sides
    DT_RIGHT = 0x2,        // each line against the right side
    DT_VCENTER = 0x4,      // the text centred between top and bottom
    DT_BOTTOM = 0x8,       // the text's last line against the bottom
    DT_WORDBREAK = 0x10,   // lines broken between words to fit the rectangle's width
    DT_SINGLELINE = 0x20,  // one line: line feeds draw nothing
    DT_EXPANDTABS = 0x40,  // a tab advances to the next stop of eight average characters
    DT_NOCLIP = 0x100,     // glyphs may reach outside the rectangle
    DT_CALCRECT = 0x400,   // nothing is drawn: right and bottom become the text's extent
};

// The metrics of a font in pixels, as the text-metrics call reports them.
struct TextMetrics {
    int32_t height = 0;  // a line: ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;  // the part of the height above the em square
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    bool italic = false;
};

// A bitmap font over FreeType: an outline font file of the system rendered at the asked cell
// height and average character width (a width other than the face's own stretches the glyphs),
// its glyphs cached in one texture atlas. "Arial" and faces the system does not have are drawn
// with Liberation Sans, which has Arial's metrics. The printable ASCII glyphs are rendered when
// the font is made, other Latin-1 characters on first use; a character that no longer fits the
// atlas draws nothing, as do control characters. Drawing rasterises nothing that is cached, so
// a frame's text costs only its quads. The loading-screen thread may draw while another thread
// draws: the glyph cache is locked.
class Font {
public:
    // height > 0: the cell height in pixels; < 0: the em height; 0: a default of 16 pixels.
    // width 0: the face's own average character width for that height. Weights of 600 and more
    // draw bold. ERR_NOTFOUND when no font file can be opened, ERR_INVALIDCALL without a device
    // or for sizes beyond MAX_FONT_PIXELS.
    static Result Create(Device& device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                         bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                         uint32_t pitchAndFamily, const std::string& faceName, std::unique_ptr<Font>& font);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Draws count bytes of the text (all of it for -1) in the rectangle by the format flags,
    // through the sprite's batch (its own when the sprite is null). Returns the height of the
    // text in pixels, 0 when there is nothing to draw or no device.
    int DrawText(Sprite* sprite, const char* text, int count, Rect* rect, uint32_t format, Color color);
    Result GetTextMetrics(TextMetrics& metrics) const;
    // The width in pixels of one line of the text (advances summed).
    int MeasureLine(const std::string& text);

    // The device-loss notices of the design; the atlas lives through resets.
    void OnLostDevice() {}
    void OnResetDevice() {}

    // The font file drawn with, and the atlas texture (for tests and logs).
    const std::string& GetFontFile() const { return fontFile; }
    Texture* GetAtlas() const;
    // The largest cell height and width a font may have.
    static constexpr int32_t MAX_FONT_PIXELS = 1024;
    // The longest text one call draws; the rest is cut.
    static constexpr size_t MAX_TEXT_LENGTH = 1u << 16;

private:
    struct Face;
    struct Glyph;
    struct Atlas;
    Font();
    const Glyph& GlyphOf(unsigned char c);
    bool PlaceGlyph(unsigned char c);
    int Advance(unsigned char c, int pen);

    std::unique_ptr<Face> face;
    std::unique_ptr<Atlas> atlas;
    TextMetrics metrics;
    std::string fontFile;
    Device* device = nullptr;  // used only while the device is alive, under its lock
    std::shared_ptr<DeviceCore> core;
    std::unique_ptr<Sprite> ownSprite;
    std::recursive_mutex mutex;
};

}  // namespace Gfx
