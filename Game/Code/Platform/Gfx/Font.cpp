/*
 * Makes bitmap fonts from the system's Liberation outlines with FreeType and draws text with them
 * as textured quads. Create picks the file, turns the asked cell size into an em size, renders
 * printable ASCII and packs it into a square atlas. Later text goes through Advance and GlyphOf,
 * which has PlaceGlyph render a missing Latin-1 character into the same atlas. DrawText splits the
 * text into lines, measures them and hands the visible glyphs to a sprite batch. These helpers
 * take no lock themselves, so MeasureLine and DrawText hold the font's mutex around them.
 */
#include "Platform/Gfx/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/DeviceCore.h"
#include "Platform/Gfx/Sprite.h"
#include "Platform/Gfx/Texture.h"

namespace Gfx {

namespace {

// Where Debian puts the Liberation fonts (fonts-liberation2, and the older fonts-liberation).
const char* const FONT_DIRECTORIES[] = {"/usr/share/fonts/truetype/liberation2/",
                                        "/usr/share/fonts/truetype/liberation/"};

// Faces the game may ask for, and the metric-compatible family that draws each.
struct FaceFamily {
    const char* face;
    const char* family;
};
const FaceFamily FACE_FAMILIES[] = {
    {"Arial", "LiberationSans"},
    {"Times New Roman", "LiberationSerif"},
    {"Courier New", "LiberationMono"},
};
const char* const FALLBACK_FAMILY = "LiberationSans";

constexpr uint32_t BOLD_FROM_WEIGHT = 600;
constexpr int32_t DEFAULT_CELL_HEIGHT = 16;
constexpr unsigned char FIRST_PRINTABLE = 32;
constexpr unsigned char LAST_PRINTABLE = 126;
// The codes 127 to 159 between the two printable ranges are control characters; IsDrawable leaves
// them out.
constexpr unsigned char FIRST_LATIN1_PRINTABLE = 160;
// One empty column and row after each bitmap, so that a filtered sample at a glyph's edge does not
// pick up its neighbour.
constexpr int GLYPH_PADDING = 1;
constexpr int SMALLEST_ATLAS = 128;
constexpr int LARGEST_ATLAS = 2048;
constexpr int TAB_STOP_CHARACTERS = 8;
constexpr int FIXED_POINT_ONE = 64;  // FreeType's 26.6 sizes and advances

// Compares without regard to case. The equal lengths checked first let the loop index b by a's
// size; the casts keep bytes above 127 from reaching tolower as negative values, which is
// undefined.
bool SameFace(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The first part of the font's file name, to which StyleOf adds the rest: "arial" in bold gives
// LiberationSans-Bold.ttf. An empty or unknown face gets the fallback family.
std::string FamilyOf(const std::string& faceName) {
    for (const FaceFamily& entry : FACE_FAMILIES) {
        if (SameFace(faceName, entry.face)) {
            return entry.family;
        }
    }
    return FALLBACK_FAMILY;
}

const char* StyleOf(bool bold, bool italic) {
    if (bold) {
        return italic ? "-BoldItalic.ttf" : "-Bold.ttf";
    }
    return italic ? "-Italic.ttf" : "-Regular.ttf";
}

bool IsDrawable(unsigned char c) {
    return (c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) || c >= FIRST_LATIN1_PRINTABLE;
}

}  // namespace

// Owns the FreeType handles. The face goes first, because closing the library also frees the faces
// made from it. Either may still be null when Create gives up halfway.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// Tried without present is a lasting state: the character moves the pen by its advance but has no
// quad.
struct Font::Glyph {
    bool tried = false;    // rendered (or found not to fit) once; never again
    bool present = false;  // has a place in the atlas
    Rect source;           // its pixels in the atlas
    int left = 0;          // from the pen to the bitmap's left edge
    int top = 0;           // from the baseline up to the bitmap's top edge
    int advance = 0;
};

// Packs bitmaps left to right on shelves, each as high as its tallest bitmap with padding. With a
// side of 128, bitmaps of 10 x 12 take 11 x 13 each: eleven fill 121 columns, and the twelfth
// would reach 132, so it opens a shelf at y = 13. Places are never given back.
struct Font::Atlas {
    std::unique_ptr<Texture> texture;
    int side = 0;
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    std::array<Glyph, 256> glyphs{};

    // A free place for a bitmap of the size, on the current shelf or a new one; false when full.
    bool Reserve(int width, int height, int& x, int& y) {
        const int w = width + GLYPH_PADDING;
        const int h = height + GLYPH_PADDING;
        if (w > side || h > side) {
            return false;
        }
        if (shelfX + w > side) {
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        if (shelfY + h > side) {
            return false;
        }
        x = shelfX;
        y = shelfY;
        shelfX += w;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }
};

Font::Font() = default;

// The lock is local to the body, so it is released before the mutex itself is destroyed with the
// other members.
Font::~Font() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ownSprite.reset();
    atlas.reset();
    face.reset();
}

Texture* Font::GetAtlas() const {
    return atlas ? atlas->texture.get() : nullptr;
}

// The new font is handed over only at the very end, so after any failure the caller's pointer is
// null and the half-made one frees what it had opened. The unnamed parameters have no effect.
Result Font::Create(Device& device, int32_t height, uint32_t width, uint32_t weight, uint32_t, bool italic, uint32_t,
                    uint32_t, uint32_t, uint32_t, const std::string& faceName, std::unique_ptr<Font>& font) {
    font.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(device.core->mutex);
        if (!device.core->alive) {
            return ERR_INVALIDCALL;
        }
    }
    if (height < -MAX_FONT_PIXELS || height > MAX_FONT_PIXELS || width > static_cast<uint32_t>(MAX_FONT_PIXELS)) {
        return ERR_INVALIDCALL;
    }
    std::unique_ptr<Font> made(new Font());
    made->device = &device;
    made->core = device.core;
    made->face = std::make_unique<Face>();
    Face& f = *made->face;
    if (FT_Init_FreeType(&f.library) != 0) {
        return ERR_NOTAVAILABLE;
    }
    const bool bold = weight >= BOLD_FROM_WEIGHT;
    const std::string file = FamilyOf(faceName) + StyleOf(bold, italic);
    for (const char* directory : FONT_DIRECTORIES) {
        const std::string path = std::string(directory) + file;
        // The first directory that holds the file wins, so the order of FONT_DIRECTORIES is the
        // order of preference.
        if (FT_New_Face(f.library, path.c_str(), 0, &f.face) == 0) {
            made->fontFile = path;
            break;
        }
        // Null marks that nothing opened, for the test after the loop and for the Face destructor.
        f.face = nullptr;
    }
    if (f.face == nullptr || !FT_IS_SCALABLE(f.face)) {
        return ERR_NOTFOUND;
    }

    // The cell is the face's Windows ascent plus descent; the em square sits at its bottom.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2));
    const double unitsPerEm = f.face->units_per_EM > 0 ? f.face->units_per_EM : 2048.0;
    const double winAscent = os2 != nullptr ? os2->usWinAscent : f.face->ascender;
    // Without an OS/2 table the face's own ascender and descender serve. FreeType gives the
    // descender as a negative number below the baseline, hence the sign.
    const double winDescent = os2 != nullptr ? os2->usWinDescent : -f.face->descender;
    // At least 1, because the em height is found by dividing by it.
    const double cellUnits = std::max(1.0, winAscent + winDescent);
    const double averageUnits = os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2.0;
    double emHeight = 0.0;
    int32_t cellHeight = 0;
    if (height > 0) {
        cellHeight = height;
        // With 2048 units per em and a cell of 2304 units, a height of 18 gives an em of 18 * 2048
        // / 2304 = 16 pixels.
        emHeight = height * unitsPerEm / cellUnits;
    } else {
        // A negative height is the em itself, and the cell follows from it: -16 with the same face
        // gives a cell of 18. Zero takes the default as a cell height, so it is scaled like a
        // positive one.
        emHeight = height < 0 ? -height : DEFAULT_CELL_HEIGHT * unitsPerEm / cellUnits;
        cellHeight = static_cast<int32_t>(std::lround(emHeight * cellUnits / unitsPerEm));
    }
    const double naturalAverage = averageUnits * emHeight / unitsPerEm;
    // Only the horizontal size is stretched. If the natural average is 8 pixels at an em of 16, a
    // width of 12 gives an em width of 24.
    const double emWidth = width > 0 ? emHeight * (width / naturalAverage) : emHeight;
    // Never below 1, since FreeType reads a zero size as "same as the other dimension".
    const auto fixed = [](double pixels) { return static_cast<FT_F26Dot6>(std::max(1.0, pixels * FIXED_POINT_ONE)); };
    // At 72 dots per inch one point is one pixel, so the sizes can be passed as pixels. They stay
    // set on the face, and PlaceGlyph later renders at the same size.
    if (FT_Set_Char_Size(f.face, fixed(emWidth), fixed(emHeight), 72, 72) != 0) {
        return ERR_FAIL;
    }
    TextMetrics& m = made->metrics;
    m.height = std::max(1, cellHeight);
    m.ascent = static_cast<int32_t>(std::lround(winAscent * emHeight / unitsPerEm));
    // Taken as the remainder rather than rounded by itself, so that ascent and descent add up to
    // the height exactly.
    m.descent = m.height - m.ascent;
    m.internalLeading = m.height - static_cast<int32_t>(std::lround(emHeight));
    m.externalLeading = 0;
    m.aveCharWidth = width > 0 ? static_cast<int32_t>(width) : static_cast<int32_t>(std::lround(naturalAverage));
    m.maxCharWidth = static_cast<int32_t>(std::lround(f.face->max_advance_width * emWidth / unitsPerEm));
    m.weight = static_cast<int32_t>(weight);
    m.italic = italic;

    // The printable ASCII glyphs, rendered now into an atlas just large enough for them.
    struct Rendered {
        unsigned char c;
        int width, height, left, top, advance;
        // A copy, because FreeType reuses the glyph slot for the next character loaded.
        std::vector<uint8_t> coverage;
    };
    std::vector<Rendered> rendered;
    for (int c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; ++c) {
        // A character that fails here is not marked as tried, so GlyphOf will ask for it once more
        // on first use.
        if (FT_Load_Char(f.face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = f.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Rendered glyph{static_cast<unsigned char>(c),
                       static_cast<int>(bitmap.width),
                       static_cast<int>(bitmap.rows),
                       slot->bitmap_left,
                       slot->bitmap_top,
                       static_cast<int>((slot->advance.x + FIXED_POINT_ONE / 2) / FIXED_POINT_ONE),
                       {}};
        // Only top-down grey bitmaps can be copied by the loop below. Others are given no area but
        // keep their advance, so the spacing of the text holds.
        if (bitmap.pitch < 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            glyph.width = glyph.height = 0;
        }
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
        for (int row = 0; row < glyph.height; ++row) {
            std::memcpy(glyph.coverage.data() + static_cast<size_t>(row) * glyph.width,
                        bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch, static_cast<size_t>(glyph.width));
        }
        rendered.push_back(std::move(glyph));
    }
    auto atlas = std::make_unique<Atlas>();
    // Tries each side with a throwaway atlas until all the bitmaps fit. The real packing below
    // repeats the same calls in the same order, so it ends with the same result. If even the
    // largest side fails, that side is kept.
    for (int side = SMALLEST_ATLAS; side <= LARGEST_ATLAS; side *= 2) {
        Atlas trial;
        trial.side = side;
        bool fits = true;
        int x = 0;
        int y = 0;
        for (const Rendered& glyph : rendered) {
            fits = fits && trial.Reserve(glyph.width, glyph.height, x, y);
        }
        atlas->side = side;
        if (fits) {
            break;
        }
    }
    if (device.CreateTexture(static_cast<uint32_t>(atlas->side), static_cast<uint32_t>(atlas->side), 1, 0, FMT_A8R8G8B8,
                             POOL_MANAGED, atlas->texture) != OK) {
        return ERR_OUTOFVIDEOMEMORY;
    }
    LockedRect locked;
    if (atlas->texture->LockRect(0, locked, 0) != OK) {
        return ERR_FAIL;
    }
    for (const Rendered& source : rendered) {
        Glyph& glyph = atlas->glyphs[source.c];
        glyph.tried = true;
        glyph.left = source.left;
        glyph.top = source.top;
        glyph.advance = source.advance;
        int x = 0;
        int y = 0;
        // With the largest atlas still too small, the glyphs that do not fit draw nothing.
        if (!atlas->Reserve(source.width, source.height, x, y)) {
            continue;
        }
        glyph.present = true;
        glyph.source = {x, y, x + source.width, y + source.height};
        for (int row = 0; row < source.height; ++row) {
            // The pitch is in bytes and may exceed the row's texels, so the row is found in bytes
            // and only then is x added in texels.
            auto* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                       static_cast<size_t>(y + row) * locked.pitch) +
                           x;
            for (int column = 0; column < source.width; ++column) {
                const uint32_t alpha = source.coverage[static_cast<size_t>(row) * source.width + column];
                // White with the coverage as alpha: a coverage of 128 gives 0x80FFFFFF.
                texels[column] = (alpha << 24) | 0x00FFFFFFu;
            }
        }
    }
    atlas->texture->UnlockRect(0);
    made->atlas = std::move(atlas);
    font = std::move(made);
    return OK;
}

Result Font::GetTextMetrics(TextMetrics& result) const {
    result = metrics;
    return OK;
}

// Renders one character into the atlas after the font was made; GlyphOf calls it. The glyph is
// marked as tried before anything can fail, so a failure is not repeated on every draw. False only
// when FreeType cannot load the character.
bool Font::PlaceGlyph(unsigned char c) {
    Glyph& glyph = atlas->glyphs[c];
    glyph.tried = true;
    if (FT_Load_Char(face->face, c, FT_LOAD_RENDER) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Rounds 26.6 fixed point to whole pixels: an advance of 480, or 7.5 pixels, gives (480 + 32)
    // / 64 = 8.
    glyph.advance = static_cast<int>((slot->advance.x + FIXED_POINT_ONE / 2) / FIXED_POINT_ONE);
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    // A character without ink, such as a no-break space, needs no place in the atlas; its advance
    // is already stored.
    if (bitmap.pitch < 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || width == 0 || height == 0) {
        return true;
    }
    int x = 0;
    int y = 0;
    if (!atlas->Reserve(width, height, x, y)) {
        return true;  // the atlas is full: the character keeps its advance and draws nothing
    }
    LockedRect locked;
    if (atlas->texture->LockRect(0, locked, 0) != OK) {
        return true;
    }
    for (int row = 0; row < height; ++row) {
        auto* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                   static_cast<size_t>(y + row) * locked.pitch) +
                       x;
        const uint8_t* coverage = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
        for (int column = 0; column < width; ++column) {
            texels[column] = (static_cast<uint32_t>(coverage[column]) << 24) | 0x00FFFFFFu;
        }
    }
    atlas->texture->UnlockRect(0);
    // Set only once the texels are written, as DrawText takes it as leave to use the source
    // rectangle.
    glyph.present = true;
    glyph.source = {x, y, x + width, y + height};
    return true;
}

// Characters that cannot be drawn share one empty glyph with no advance, so they take no room. The
// others are rendered here on first use, which is why even measuring can change the atlas.
const Font::Glyph& Font::GlyphOf(unsigned char c) {
    static const Glyph none;
    if (!IsDrawable(c)) {
        return none;
    }
    Glyph& glyph = atlas->glyphs[c];
    if (!glyph.tried) {
        PlaceGlyph(c);
    }
    return glyph;
}

// The distance from pen to the next position; pen counts from the start of the line because tabs
// depend on it. With an average width of 7 the stops are 56 apart: from 60 a tab moves 52, to 112,
// and from exactly 56 it moves a full 56.
int Font::Advance(unsigned char c, int pen) {
    if (c == '\t') {
        const int stop = std::max(1, metrics.aveCharWidth * TAB_STOP_CHARACTERS);
        return (pen / stop + 1) * stop - pen;
    }
    return GlyphOf(c).advance;
}

int Font::MeasureLine(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    int pen = 0;
    for (size_t i = 0; i < text.size() && i < MAX_TEXT_LENGTH; ++i) {
        pen += Advance(static_cast<unsigned char>(text[i]), pen);
    }
    return pen;
}

// Splits and measures first, and needs the device only to draw. The font's lock is taken before
// the device's; code that took them in the opposite order could deadlock with this.
int Font::DrawText(Sprite* sprite, const char* text, int count, Rect* rect, uint32_t format, Color color) {
    if (text == nullptr || rect == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The terminating zero ends the text even when count is larger, so count is an upper bound on
    // the bytes read.
    const size_t length = count < 0 ? strnlen(text, MAX_TEXT_LENGTH) : strnlen(text, static_cast<size_t>(count));
    const std::string whole(text, std::min(length, MAX_TEXT_LENGTH));

    // Lines: at line feeds (unless single-line), and between words when they must fit the width.
    std::vector<std::string> lines;
    const int boxWidth = rect->right - rect->left;
    std::string line;
    const auto lineWidth = [this](const std::string& s) {
        int pen = 0;
        for (const char c : s) {
            pen += Advance(static_cast<unsigned char>(c), pen);
        }
        return pen;
    };
    // Runs one step past the last byte to store the line still open. An empty text therefore has
    // one empty line, and "a\n" has two lines.
    for (size_t i = 0; i <= whole.size(); ++i) {
        const bool end = i == whole.size();
        const char c = end ? '\0' : whole[i];
        if (!end && c == '\r') {
            continue;
        }
        if (end || (c == '\n' && (format & DT_SINGLELINE) == 0)) {
            lines.push_back(line);
            line.clear();
            continue;
        }
        if (c == '\n') {
            continue;
        }
        line += c;
        // Spaces do not trigger a break, so those at the end of a line may hang over the side. The
        // whole line is measured again each time, since a tab's width depends on what precedes it.
        if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0 && c != ' ' && lineWidth(line) > boxWidth) {
            const size_t space = line.rfind(' ');
            // When "one tw" grows too wide, "one" is stored and "tw" goes on as the next line. A
            // word without a space before it stays whole and runs over; a space at the very start
            // is no break point, as it would store an empty line.
            if (space != std::string::npos && space > 0) {
                lines.push_back(line.substr(0, space));
                line = line.substr(space + 1);
            }
        }
    }
    const int lineHeight = metrics.height;
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const std::string& l : lines) {
        widest = std::max(widest, lineWidth(l));
    }
    // Returns before the sprite and the device's lock are touched; left and top stay as they were.
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int top = rect->top;
    if ((format & DT_VCENTER) != 0) {
        // Text taller than the rectangle starts above it: a height of 36 in a box of 20 moves the
        // top by -8.
        top = rect->top + (rect->bottom - rect->top - textHeight) / 2;
    } else if ((format & DT_BOTTOM) != 0) {
        top = rect->bottom - textHeight;
    }
    std::lock_guard<std::recursive_mutex> deviceLock(core->mutex);
    if (!core->alive) {
        return 0;
    }
    Sprite* batch = sprite;
    // A batch the caller has already begun is only added to, and the caller ends it. In the other
    // cases this call both begins and ends the batch.
    const bool ownBatch = sprite == nullptr || !sprite->IsBegun();
    if (sprite == nullptr) {
        if (!ownSprite && Sprite::Create(*device, ownSprite) != OK) {
            return 0;
        }
        batch = ownSprite.get();
    }
    if (ownBatch) {
        batch->Begin(SPRITE_ALPHABLEND);
    }
    const Rect* clip = (format & DT_NOCLIP) != 0 ? nullptr : rect;
    Texture* texture = atlas->texture.get();
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string& l = lines[index];
        int pen = rect->left;
        if ((format & DT_CENTER) != 0) {
            pen = rect->left + (boxWidth - lineWidth(l)) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            pen = rect->right - lineWidth(l);
        }
        // Glyph tops are measured upwards from this line. With top 100, height 18 and ascent 14,
        // the second line's baseline is at 132.
        const int baseline = top + static_cast<int>(index) * lineHeight + metrics.ascent;
        for (const char c : l) {
            const auto byte = static_cast<unsigned char>(c);
            const Glyph& glyph = GlyphOf(byte);
            if (glyph.present) {
                const int x = pen + glyph.left;
                const int y = baseline - glyph.top;
                const Rect destination{x, y, x + (glyph.source.right - glyph.source.left),
                                       y + (glyph.source.bottom - glyph.source.top)};
                batch->DrawStretched(texture, glyph.source, destination, color, clip);
            }
            pen += Advance(byte, pen - rect->left);
        }
    }
    if (ownBatch) {
        batch->End();
    }
    return textHeight;
}

}  // namespace Gfx
