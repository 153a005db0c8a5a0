/*
 * Walks a text .x model from its 16-byte header to its end and accepts it only if its objects,
 * counts and indices fit together. CheckXFile limits the size and runs a Checker, a recursive
 * descent over one shared read position: the object methods call each other for nested objects and
 * draw their tokens through Next, Whole, Decimals and Quoted. Counts read early bound the indices
 * read later, so the order of reads is part of the check. The first failure records its reason and
 * line, then travels up as false. No model data is handed on; the result is a verdict.
 */
#include "Platform/Gfx/Mesh/XFileCheck.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Gfx {

namespace {

using Limits = XFileLimits;

// Four fields of four characters: the signature, the version digits, the form and the float size.
constexpr size_t HEADER_SIZE = 16;
// Also the most characters of an unexpected token that an error message quotes.
constexpr size_t LONGEST_NUMBER = 64;
constexpr uint32_t MATRIX_VALUES = 16;
constexpr uint32_t VECTOR_VALUES = 3;
constexpr uint32_t COORDINATE_VALUES = 2;
constexpr uint32_t COLOR_RGBA_VALUES = 4;
constexpr uint32_t COLOR_RGB_VALUES = 3;
constexpr uint32_t SKIN_HEADER_VALUES = 3;
constexpr uint32_t FILE_HEADER_VALUES = 3;
constexpr uint32_t OPTION_VALUES = 2;
constexpr uint32_t MIN_FACE_CORNERS = 3;

// The values a key of each type carries: rotation (a quaternion), scale, position, and the two
// matrix types.
constexpr uint32_t KEY_VALUES[] = {4, 3, 3, 16, 16};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDelimiter(char c) {
    return c == ';' || c == ',' || c == '{' || c == '}';
}

bool IsSeparator(char c) {
    return c == ';' || c == ',';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Quotes, delimiters and blanks are not among these, so a name is always a single token.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-' || c == '.' ||
           c == ':' || c == '$';
}

// A decimal as the format writes it: sign, digits with an optional fraction (or only a
// fraction), an optional exponent.
bool IsDecimalText(std::string_view t) {
    // Accepts "-1.5e3", ".5" and "5."; refuses ".", "1e", "nan" and "0x10". The last two are forms
    // that strtod would take, so this test has to come before the conversion.
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        ++i;
    }
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
            ++i;
        }
        size_t exponentDigits = 0;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Anything left over, as in "1.5f", makes the token no number.
    return i == t.size();
}

class Checker {
public:
    // Reading starts behind the header, which File examines by fixed offsets before it takes a
    // token. The view is not a copy, so the bytes must outlive the checker.
    explicit Checker(std::string_view bytes) : text(bytes), pos(HEADER_SIZE) {}

    bool File();
    std::string reason;

private:
    // Keeps the first reason only, so a caller that fails in turn cannot hide the precise cause.
    // The line is the one reading has reached; since Separators also skips blanks, it can lie past
    // the value at fault. Returning false lets callers write "return Fail(...)".
    bool Fail(const std::string& why) {
        if (reason.empty()) {
            reason = (badCharacter ? std::string("a character that is not printable") : why) + " (line " +
                     std::to_string(line) + ")";
        }
        return false;
    }

    void SkipBlank();
    std::string_view Next();
    bool Expect(std::string_view expected);
    bool Separators();
    bool Whole(uint32_t& value, uint32_t maximum, const char* what);
    bool WholeEqual(uint32_t expected, const char* what);
    bool Decimals(uint32_t count);
    bool Quoted();
    bool IsName(std::string_view t) const;
    bool Open();
    bool Close() { return Expect("}"); }

    bool Template();
    bool Values(uint32_t count);
    bool Frame(uint32_t depth);
    bool Mesh();
    bool Material();
    bool AnimationSet();
    bool Animation();
    bool AnimationKey();

    std::string_view text;
    size_t pos;
    int line = 1;
    // Set by Next when it gives up on a character. Callers then see an empty token and report what
    // they missed, and Fail puts the true cause in place of their message.
    bool badCharacter = false;
    // Both totals run over the whole file, whereas bones are counted anew in each mesh.
    uint32_t frames = 0;
    uint32_t meshes = 0;
};

// The one place where lines are counted. That suffices because neither a token nor a quoted string
// can contain a newline.
void Checker::SkipBlank() {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
        } else if (IsBlank(c)) {
            // A comment is recognized only where a token could begin; inside a run such as "a//b"
            // the slashes belong to the token.
            ++pos;
        } else if (c == '#' || (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/')) {
            // Stops at the newline instead of passing it, so that the next turn of the loop counts
            // it.
            while (pos < text.size() && text[pos] != '\n') {
                ++pos;
            }
        } else {
            break;
        }
    }
}

// The next token: a delimiter alone, or a run of characters up to a blank or a delimiter (the
// importer splits tokens the same way). A character outside printable ASCII ends the check.
std::string_view Checker::Next() {
    // An empty result means the end of the text or a refused character, and callers must treat it
    // as a failure wherever they need a token. The result is a view into the text, so even a very
    // long token costs no copy.
    SkipBlank();
    if (pos >= text.size()) {
        return {};
    }
    const size_t start = pos;
    if (IsDelimiter(text[pos])) {
        ++pos;
        return text.substr(start, 1);
    }
    while (pos < text.size() && !IsBlank(text[pos]) && !IsDelimiter(text[pos])) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x21 || c > 0x7E) {
            badCharacter = true;
            return {};
        }
        ++pos;
    }
    return text.substr(start, pos - start);
}

bool Checker::Expect(std::string_view expected) {
    const std::string_view t = Next();
    if (t != expected) {
        return Fail("'" + std::string(expected) + "' expected, found '" + std::string(t.substr(0, LONGEST_NUMBER)) +
                    "'");
    }
    return true;
}

// At least one separator after a value; any more are passed over.
bool Checker::Separators() {
    // The last value of a list needs its separator too: "1;}" passes and "1}" does not. Mixed runs
    // such as ";;," count as one, which is how the doubled marks after nested lists are absorbed.
    SkipBlank();
    if (pos >= text.size() || !IsSeparator(text[pos])) {
        return Fail("separator expected after a value");
    }
    while (pos < text.size() && IsSeparator(text[pos])) {
        ++pos;
        SkipBlank();
    }
    return true;
}

// Reads digits only, so a sign or a fraction is refused. On success the value is at most maximum
// and the separators behind it are consumed; on a failure before that point value is left
// untouched.
bool Checker::Whole(uint32_t& value, uint32_t maximum, const char* what) {
    const std::string_view t = Next();
    // Ten digits are enough for 2147483647, and the largest ten-digit number, 9999999999, still
    // fits the 64-bit sum below, so the range test sees the true value.
    if (t.empty() || t.size() > 10) {
        return Fail(std::string(what) + ": a whole number expected");
    }
    uint64_t number = 0;
    for (const char c : t) {
        if (!IsDigit(c)) {
            return Fail(std::string(what) + ": a whole number expected, found '" + std::string(t) + "'");
        }
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > Limits::MAX_WHOLE_NUMBER || number > maximum) {
        return Fail(std::string(what) + " " + std::string(t) + " is out of range");
    }
    value = static_cast<uint32_t>(number);
    return Separators();
}

// For counts that repeat one already known, such as texture coordinates per vertex.
bool Checker::WholeEqual(uint32_t expected, const char* what) {
    uint32_t value = 0;
    if (!Whole(value, Limits::MAX_WHOLE_NUMBER, what)) {
        return false;
    }
    if (value != expected) {
        return Fail(std::string(what) + " is " + std::to_string(value) + " where " + std::to_string(expected) +
                    " is needed");
    }
    return true;
}

bool Checker::Decimals(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view t = Next();
        // The length is tested first, so only a short token is copied for strtod.
        if (t.size() > LONGEST_NUMBER || !IsDecimalText(t)) {
            return Fail("a number expected, found '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        const double value = std::strtod(std::string(t).c_str(), nullptr);
        // An exponent too large, as in "1e999", becomes infinity in strtod. The other bound lies a
        // little under the largest float, so an accepted value also fits single precision.
        if (!std::isfinite(value) || std::fabs(value) > 3.0e38) {
            return Fail("a number out of range");
        }
        if (!Separators()) {
            return false;
        }
    }
    return true;
}

// A string: a quote, printable characters, a quote and straight after it a semicolon.
bool Checker::Quoted() {
    // Reads the characters directly instead of through Next, because a string may hold blanks and
    // delimiters.
    SkipBlank();
    if (pos >= text.size() || text[pos] != '"') {
        return Fail("a quoted string expected");
    }
    size_t end = pos + 1;
    while (end < text.size() && text[end] != '"') {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c < 0x20 || c > 0x7E) {
            return Fail("a string holds a character that is not printable");
        }
        ++end;
    }
    // No escapes are known: the first quote ends the string. Both the quote and the semicolon must
    // lie within the text before they are read.
    if (end >= text.size() || end + 1 >= text.size() || text[end + 1] != ';') {
        return Fail("a string must end with a quote and a semicolon");
    }
    // For "abc"; starting at position 0, end is 4, the length 4 - 0 - 1 = 3, and reading goes on
    // at 6, behind the semicolon.
    if (end - pos - 1 > Limits::MAX_NAME_LENGTH) {
        return Fail("a string is too long");
    }
    pos = end + 2;
    return true;
}

bool Checker::IsName(std::string_view t) const {
    if (t.empty() || t.size() > Limits::MAX_NAME_LENGTH) {
        return false;
    }
    for (const char c : t) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

// What follows an object's identifier: an optional name, then the opening brace.
bool Checker::Open() {
    // Used after the identifier has been taken, so "Frame Root {" and "Frame {" both end up just
    // inside the brace.
    const std::string_view t = Next();
    if (t == "{") {
        return true;
    }
    if (!IsName(t)) {
        return Fail("an object name or '{' expected, found '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
    }
    return Expect("{");
}

// The body is passed over token by token without being interpreted. Since braces cannot nest here,
// the first closing brace is the end of the template.
bool Checker::Template() {
    if (!IsName(Next())) {
        return Fail("a template name expected");
    }
    if (!Expect("{")) {
        return false;
    }
    for (;;) {
        const std::string_view t = Next();
        if (t.empty()) {
            return Fail("the file ends inside a template");
        }
        if (t == "}") {
            return true;
        }
        if (t == "{") {
            return Fail("a brace inside a template");
        }
    }
}

// For whole numbers whose meaning is not examined; each must still be in range and followed by a
// separator.
bool Checker::Values(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Whole(value, Limits::MAX_WHOLE_NUMBER, "a value")) {
            return false;
        }
    }
    return true;
}

bool Checker::File() {
    // The length test comes first because the indexing and the substr calls after it rely on 16
    // bytes being there.
    if (text.size() < HEADER_SIZE || text.substr(0, 4) != "xof " || !IsDigit(text[4]) || !IsDigit(text[5]) ||
        !IsDigit(text[6]) || !IsDigit(text[7])) {
        reason = "not a .x file";
        return false;
    }
    if (text.substr(8, 4) != "txt ") {
        reason = "not a .x file in text form (binary and compressed files are not read)";
        return false;
    }
    if (text.substr(12, 4) != "0032" && text.substr(12, 4) != "0064") {
        reason = "an unknown float size in the .x header";
        return false;
    }
    for (;;) {
        // Blanks and comments are skipped before the end test, so trailing ones do not look like a
        // missing object. A file with nothing after its header passes.
        SkipBlank();
        if (pos >= text.size()) {
            return true;
        }
        const std::string_view t = Next();
        bool good = false;
        if (t == "template") {
            good = Template();
        } else if (t == "Header") {
            good = Open() && Values(FILE_HEADER_VALUES) && Close();
        } else if (t == "Frame") {
            good = Frame(0);
        } else if (t == "Mesh") {
            good = Mesh();
        } else if (t == "Material") {
            good = Material();
        } else if (t == "AnimTicksPerSecond") {
            good = Open() && Values(1) && Close();
        } else if (t == "AnimationSet") {
            good = AnimationSet();
        } else {
            good = Fail("an object the game does not read: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

// The depth limit bounds the recursion and so the stack. Top-level frames have depth 0, and with a
// limit of 32 the deepest accepted one has depth 31. The total is limited separately, since many
// shallow frames would never reach the depth limit.
bool Checker::Frame(uint32_t depth) {
    if (++frames > Limits::MAX_FRAMES) {
        return Fail("too many frames");
    }
    if (depth >= Limits::MAX_FRAME_DEPTH) {
        return Fail("frames nested too deeply");
    }
    if (!Open()) {
        return false;
    }
    // Child objects may come in any order. At the end of the text Next gives an empty token, which
    // lands in the last branch and fails, so an unclosed frame cannot loop forever.
    for (;;) {
        const std::string_view t = Next();
        bool good = false;
        if (t == "}") {
            return true;
        }
        if (t == "FrameTransformMatrix") {
            good = Open() && Decimals(MATRIX_VALUES) && Close();
        } else if (t == "Frame") {
            good = Frame(depth + 1);
        } else if (t == "Mesh") {
            good = Mesh();
        } else {
            good = Fail("an object a frame does not hold: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

// Reads the fixed part first, vertices and then faces, because the optional objects after it are
// measured against both counts.
bool Checker::Mesh() {
    if (++meshes > Limits::MAX_MESHES) {
        return Fail("too many meshes");
    }
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    if (!Open() || !Whole(vertexCount, Limits::MAX_VERTICES, "the vertex count")) {
        return false;
    }
    // Zero has to be refused here: vertexCount - 1 is the index limit below and would wrap to the
    // largest unsigned value.
    if (vertexCount == 0) {
        return Fail("a mesh without vertices");
    }
    // At the limit of 1048576 vertices this is 3145728 numbers, far from overflowing 32 bits.
    if (!Decimals(vertexCount * VECTOR_VALUES) || !Whole(faceCount, Limits::MAX_FACES, "the face count")) {
        return false;
    }
    if (faceCount == 0) {
        return Fail("a mesh without faces");
    }
    // Kept for MeshNormals, whose faces must have the same corner counts. The face count is
    // already limited, so this takes at most 1 MiB, and a corner count of at most 64 fits a byte.
    std::vector<uint8_t> faceCorners(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t corners = 0;
        if (!Whole(corners, Limits::MAX_FACE_CORNERS, "a face's corner count")) {
            return false;
        }
        if (corners < MIN_FACE_CORNERS) {
            return Fail("a face with fewer than three corners");
        }
        faceCorners[f] = static_cast<uint8_t>(corners);
        uint32_t index = 0;
        for (uint32_t c = 0; c < corners; ++c) {
            // With 4 vertices the accepted indices are 0 to 3.
            if (!Whole(index, vertexCount - 1, "a face's vertex index")) {
                return false;
            }
        }
    }
    bool seenNormals = false;
    bool seenCoordinates = false;
    bool seenMaterials = false;
    bool seenSkinHeader = false;
    bool seenDuplicates = false;
    uint32_t bones = 0;
    // Guards the objects that may appear once per mesh. It is called before Open, so a second one
    // is refused before its contents are read.
    const auto once = [this](bool& seen, std::string_view what) {
        if (seen) {
            return Fail("a mesh with two " + std::string(what) + " objects");
        }
        seen = true;
        return true;
    };
    for (;;) {
        const std::string_view t = Next();
        bool good = false;
        if (t == "}") {
            return true;
        }
        if (t == "MeshNormals") {
            uint32_t normalCount = 0;
            good = once(seenNormals, t) && Open() && Whole(normalCount, Limits::MAX_VERTICES, "the normal count");
            // Tested before normalCount - 1 serves as the index limit, for the same reason as the
            // vertex count.
            if (good && normalCount == 0) {
                return Fail("mesh normals without normals");
            }
            good = good && Decimals(normalCount * VECTOR_VALUES) && WholeEqual(faceCount, "the face normal count");
            // Each face is compared with its counterpart in the mesh: if face 0 has 4 corners, its
            // normals must begin with 4 and list 4 indices. Once good is false, the loops and the
            // final Close are skipped.
            for (uint32_t f = 0; good && f < faceCount; ++f) {
                uint32_t index = 0;
                good = WholeEqual(faceCorners[f], "a face normal's corner count");
                for (uint32_t c = 0; good && c < faceCorners[f]; ++c) {
                    good = Whole(index, normalCount - 1, "a face normal index");
                }
            }
            good = good && Close();
        } else if (t == "MeshTextureCoords") {
            good = once(seenCoordinates, t) && Open() && WholeEqual(vertexCount, "the texture coordinate count") &&
                   Decimals(vertexCount * COORDINATE_VALUES) && Close();
        } else if (t == "MeshMaterialList") {
            good = once(seenMaterials, t);
            uint32_t materialCount = 0;
            uint32_t indexCount = 0;
            good = good && Open() && Whole(materialCount, Limits::MAX_MATERIALS, "the material count") &&
                   Whole(indexCount, faceCount, "the material index count");
            // A single index is accepted whatever the number of faces; otherwise there must be one
            // for each face. With 12 faces, 1 and 12 pass and 5 does not. The test for zero
            // materials protects the materialCount - 1 below.
            if (good && (materialCount == 0 || (indexCount != faceCount && indexCount != 1))) {
                return Fail("a material list needs materials and one index per face");
            }
            uint32_t index = 0;
            for (uint32_t i = 0; good && i < indexCount; ++i) {
                good = Whole(index, materialCount - 1, "a material index");
            }
            uint32_t materials = 0;
            // Materials are counted as they come and compared with the claimed count only after
            // the closing brace, so both too few and too many are caught.
            while (good) {
                const std::string_view m = Next();
                if (m == "}") {
                    break;
                }
                if (m == "Material") {
                    good = Material();
                    ++materials;
                } else if (m == "{") {
                    return Fail("a material named by reference (materials must be written inside the mesh)");
                } else {
                    return Fail("an object a material list does not hold: '" +
                                std::string(m.substr(0, LONGEST_NUMBER)) + "'");
                }
            }
            if (good && materials != materialCount) {
                return Fail("a material list holds " + std::to_string(materials) + " materials, not " +
                            std::to_string(materialCount));
            }
        } else if (t == "XSkinMeshHeader") {
            good = once(seenSkinHeader, t) && Open() && Values(SKIN_HEADER_VALUES) && Close();
        } else if (t == "SkinWeights") {
            // SkinWeights may repeat, one object per bone, so it is limited by number where the
            // other objects use once.
            if (++bones > Limits::MAX_BONES) {
                return Fail("too many bones in a mesh");
            }
            uint32_t weightCount = 0;
            // The order is the bone's name, the count, all the indices, all the weights, then the
            // 16 matrix values. A count of zero is accepted and leaves just the name and the
            // matrix.
            good = Open() && Quoted() && Whole(weightCount, Limits::MAX_VERTICES, "the weight count");
            uint32_t index = 0;
            for (uint32_t i = 0; good && i < weightCount; ++i) {
                good = Whole(index, vertexCount - 1, "a skin weight's vertex index");
            }
            good = good && Decimals(weightCount) && Decimals(MATRIX_VALUES) && Close();
        } else if (t == "VertexDuplicationIndices") {
            uint32_t originals = 0;
            // There must be an entry for each vertex, and the number of originals cannot exceed
            // the number of vertices.
            good = once(seenDuplicates, t) && Open() && WholeEqual(vertexCount, "the duplication index count") &&
                   Whole(originals, vertexCount, "the original vertex count");
            uint32_t index = 0;
            for (uint32_t i = 0; good && i < vertexCount; ++i) {
                good = Whole(index, vertexCount - 1, "a duplication index");
            }
            good = good && Close();
        } else {
            good = Fail("an object a mesh does not hold: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

bool Checker::Material() {
    // Eleven decimals in a row: 4 for a color with alpha, 1 single value, then two colors of 3.
    if (!Open() || !Decimals(COLOR_RGBA_VALUES) || !Decimals(1) || !Decimals(COLOR_RGB_VALUES) ||
        !Decimals(COLOR_RGB_VALUES)) {
        return false;
    }
    for (;;) {
        const std::string_view t = Next();
        if (t == "}") {
            return true;
        }
        // Two spellings of the identifier are accepted. The object is optional and may repeat.
        if (t != "TextureFilename" && t != "TextureFileName") {
            return Fail("an object a material does not hold: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!Open() || !Quoted() || !Close()) {
            return false;
        }
    }
}

bool Checker::AnimationSet() {
    if (!Open()) {
        return false;
    }
    for (;;) {
        const std::string_view t = Next();
        if (t == "}") {
            return true;
        }
        if (t != "Animation") {
            return Fail("an object an animation set does not hold: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!Animation()) {
            return false;
        }
    }
}

// Keys, options and the frame reference may come in any order, so the number of references can be
// judged only at the closing brace.
bool Checker::Animation() {
    if (!Open()) {
        return false;
    }
    uint32_t references = 0;
    for (;;) {
        const std::string_view t = Next();
        bool good = false;
        if (t == "}") {
            break;
        }
        // An opening brace without an identifier starts a reference, as in "{ Root }": one plain
        // name, then the closing brace.
        if (t == "{") {
            ++references;
            good = IsName(Next()) ? Close() : Fail("an animation names its frame by a plain name");
        } else if (t == "AnimationKey") {
            good = AnimationKey();
        } else if (t == "AnimationOptions") {
            good = Open() && Values(OPTION_VALUES) && Close();
        } else {
            good = Fail("an object an animation does not hold: '" + std::string(t.substr(0, LONGEST_NUMBER)) + "'");
        }
        if (!good) {
            return false;
        }
    }
    if (references != 1) {
        return Fail("an animation must name exactly one frame");
    }
    return true;
}

bool Checker::AnimationKey() {
    uint32_t type = 0;
    uint32_t keyCount = 0;
    // The key type indexes KEY_VALUES, so its limit follows the table's size: five entries allow
    // types 0 to 4. Adding an entry there widens the accepted range here.
    constexpr uint32_t LAST_KEY_TYPE = static_cast<uint32_t>(std::size(KEY_VALUES)) - 1;
    if (!Open() || !Whole(type, LAST_KEY_TYPE, "the key type") || !Whole(keyCount, Limits::MAX_KEYS, "the key count")) {
        return false;
    }
    if (keyCount == 0) {
        return Fail("an animation key without keys");
    }
    uint32_t time = 0;
    for (uint32_t k = 0; k < keyCount; ++k) {
        // Each key repeats its own value count, which must match its type. A rotation key at time
        // 10 reads "10;4;1.0,0.0,0.0,0.0;;", and the same key with a count of 3 is refused.
        if (!Whole(time, Limits::MAX_WHOLE_NUMBER, "a key's time") ||
            !WholeEqual(KEY_VALUES[type], "a key's value count") || !Decimals(KEY_VALUES[type])) {
            return false;
        }
    }
    return Close();
}

}  // namespace

bool CheckXFile(std::string_view bytes, std::string& reason) {
    // Cleared first, so that after a success no text from an earlier call remains.
    reason.clear();
    // Tested before any parsing, which bounds the work of the single pass that follows.
    if (bytes.size() > XFileLimits::MAX_FILE_SIZE) {
        reason = "the file is larger than a model may be";
        return false;
    }
    Checker checker(bytes);
    const bool good = checker.File();
    if (!good) {
        reason = checker.reason.empty() ? "the file is not well formed" : checker.reason;
    }
    return good;
}

}  // namespace Gfx
