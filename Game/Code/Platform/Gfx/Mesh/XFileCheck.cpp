/*
 * Walks the text of a model file token by token and accepts or refuses it, building no model from
 * it. CheckXFile bounds the size and starts a Checker, whose methods call each other as the file's
 * objects nest: an object's method is entered after its keyword has been read, opens its own brace
 * and succeeds once the closing brace is consumed. They share one XFileText cursor, which also
 * keeps the reason of a failure, so a false result is passed up through the callers unchanged.
 * Totals that span the file live in the Checker, so one Checker serves one file.
 */
#include "Platform/Gfx/Mesh/XFileCheck.h"

#include <iterator>
#include <set>
#include <vector>

#include "Platform/Gfx/Mesh/XFileText.h"

namespace Gfx {

namespace {

constexpr uint32_t VECTOR_VALUES = 3;
constexpr uint32_t COORDINATE_VALUES = 2;
constexpr uint32_t COLOR_RGBA_VALUES = 4;
constexpr uint32_t COLOR_RGB_VALUES = 3;
constexpr uint32_t SKIN_HEADER_VALUES = 3;
constexpr uint32_t FILE_HEADER_VALUES = 3;
constexpr uint32_t OPTION_VALUES = 2;
constexpr uint32_t MIN_FACE_CORNERS = 3;

// The keys of each type: rotation (a quaternion), scale, position, and the two matrix types,
// which the importer keeps in one list. A vector's values may be followed by one more
// separator; the others' by exactly one semicolon.
struct KeyType {
    // How many numbers one key carries; AnimationKey also holds the count the file claims for each
    // key against it.
    uint32_t values;
    bool vector;
    // Index into KeyTimes. Types that share a list share one running time, so a type 4 key may not
    // be earlier than a type 3 key read before it in the same animation.
    uint32_t list;
};
// Indexed by the type number as the file writes it, so the order of the entries is part of the
// format. AnimationKey derives the highest accepted type from the length of this table.
constexpr KeyType KEY_TYPES[] = {{4, false, 0}, {3, true, 1}, {3, true, 2}, {16, false, 3}, {16, false, 3}};
// One more than the highest list number in KEY_TYPES. An entry with a new list needs this raised
// as well, or KeyTimes would be indexed past its end.
constexpr size_t KEY_LISTS = 4;

// The time of the last key read into each of an animation's key lists.
struct KeyTimes {
    bool seen[KEY_LISTS] = {};
    uint32_t last[KEY_LISTS] = {};
};

// The bones a mesh's skin names, and the weights they claim.
struct Skin {
    // Views, not copies: the text they point to must stay in place while the mesh is checked.
    std::vector<std::string_view> bones;
    // Running sums over the mesh's bones of their weight counts and of the squares of those
    // counts: bones of 100 and 200 weights give 300 and 50,000. The squares need 64 bits, as a
    // single count of 1,048,576 already squares to 2^40.
    uint64_t weights = 0;
    uint64_t squares = 0;
};

// The objects of a file, read out of its text.
class Checker {
public:
    explicit Checker(std::string_view bytes) : in(bytes) {}

    bool File();
    const std::string& Reason() const { return in.Reason(); }

private:
    bool Template();
    bool Values(uint32_t count);
    bool Frame(uint32_t depth);
    bool Mesh();
    bool Faces(uint32_t vertexCount, uint32_t faceCount, std::vector<uint8_t>& faceCorners);
    bool SkinWeights(uint32_t vertexCount, Skin& skin);
    bool Material();
    bool AnimationSet();
    bool Animation();
    bool AnimationKey(KeyTimes& times);

    XFileText in;
    // Raised as each object is entered and not lowered when it closes, so the limits hold for the
    // whole file and not for one branch of its tree.
    uint32_t frames = 0;
    uint32_t meshes = 0;
    // Corners of the faces of all meshes so far, kept beside the sum for one mesh in Faces.
    uint64_t fileCorners = 0;
    // Distinct names over all meshes: a bone that two meshes share counts once here, though it
    // stands in the Skin of both.
    std::set<std::string_view> fileBones;
};

// The importer takes the token after the brace as the template's identifier whatever it is, so
// a template must have one.
bool Checker::Template() {
    if (!XFileText::IsName(in.Next())) {
        return in.Fail("a template name expected");
    }
    if (!in.Expect("{")) {
        return false;
    }
    // Next gives an empty token at the end of the text. A brace in this place means there is no
    // identifier, and the importer would swallow that brace as one.
    const std::string_view identifier = in.Next();
    if (identifier.empty() || identifier == "{" || identifier == "}") {
        return in.Fail("a template without its identifier");
    }
    // The members are skipped unread. The test for the empty token is what ends the loop on a text
    // that is cut off.
    for (;;) {
        const std::string_view t = in.Next();
        if (t.empty()) {
            return in.Fail("the file ends inside a template");
        }
        if (t == "}") {
            return true;
        }
        // With inner braces refused, the first closing brace is the template's own, so no depth
        // has to be counted.
        if (t == "{") {
            return in.Fail("a brace inside a template");
        }
    }
}

// Reads whole numbers and drops them: only their form and range matter, since nothing in the check
// is sized or indexed by them.
bool Checker::Values(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Whole(value, XFileLimits::MAX_WHOLE_NUMBER, "a value")) {
            return false;
        }
    }
    return true;
}

// Reads objects until the text ends. The end is accepted only between top-level objects and only
// once a mesh was counted; that mesh may lie inside a frame, as Mesh raises the count wherever it
// is called from.
bool Checker::File() {
    if (!in.Header()) {
        return false;
    }
    for (;;) {
        if (in.AtEnd()) {
            return meshes > 0 || in.Fail("a file without a mesh");
        }
        const std::string_view t = in.Next();
        bool good = false;
        if (t == "template") {
            good = Template();
        } else if (t == "Header") {
            // The order of such a chain is the order of the text: each call moves the cursor on,
            // and the first to fail keeps the rest from running.
            good = in.Open() && Values(FILE_HEADER_VALUES) && in.Close();
        } else if (t == "Frame") {
            good = Frame(0);
        } else if (t == "Mesh") {
            good = Mesh();
        } else if (t == "Material") {
            good = Material();
        } else if (t == "AnimTicksPerSecond") {
            good = in.Open() && Values(1) && in.Close();
        } else if (t == "AnimationSet") {
            good = AnimationSet();
        } else {
            good = in.Fail("an object the game does not read: '" + XFileText::Shown(t) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

// Calls itself for a frame within a frame, so the depth limit also bounds the recursion and the
// stack it uses.
bool Checker::Frame(uint32_t depth) {
    if (++frames > XFileLimits::MAX_FRAMES) {
        return in.Fail("too many frames");
    }
    // A top-level frame has depth 0: with a limit of 32, depths 0 to 31 pass and a 33rd level is
    // refused before its brace is read.
    if (depth >= XFileLimits::MAX_FRAME_DEPTH) {
        return in.Fail("frames nested too deeply");
    }
    if (!in.Open()) {
        return false;
    }
    // At the end of the text the token is empty and falls through to the last branch, so a frame
    // left open is refused and the loop cannot run on.
    for (;;) {
        const std::string_view t = in.Next();
        bool good = false;
        if (t == "}") {
            return true;
        }
        if (t == "FrameTransformMatrix") {
            good = in.Open() && in.Matrix() && in.Close();
        } else if (t == "Frame") {
            good = Frame(depth + 1);
        } else if (t == "Mesh") {
            good = Mesh();
        } else {
            good = in.Fail("an object a frame does not hold: '" + XFileText::Shown(t) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

// A mesh's faces: each its corner count, its vertex indices and perhaps one more separator.
bool Checker::Faces(uint32_t vertexCount, uint32_t faceCount, std::vector<uint8_t>& faceCorners) {
    // Mesh later holds the face normals against these corner counts. faceCount was limited before
    // this call, so the list takes at most 1,048,576 bytes although no face has been read yet.
    faceCorners.resize(faceCount);
    uint64_t meshCorners = 0;
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t corners = 0;
        if (!in.Whole(corners, XFileLimits::MAX_FACE_CORNERS, "a face's corner count")) {
            return false;
        }
        if (corners < MIN_FACE_CORNERS) {
            return in.Fail("a face with fewer than three corners");
        }
        // Added before the face's indices are read, so an excess is refused at once. For triangles
        // this limit is tighter than the one on faces: 349,525 of them use 1,048,575 of a mesh's
        // 1,048,576 corners.
        meshCorners += corners;
        fileCorners += corners;
        if (meshCorners > XFileLimits::MAX_MESH_CORNERS || fileCorners > XFileLimits::MAX_FILE_CORNERS) {
            return in.Fail("faces with more corners than a model may have");
        }
        // Fits a byte, since corners is at most 64 here.
        faceCorners[f] = static_cast<uint8_t>(corners);
        uint32_t index = 0;
        for (uint32_t c = 0; c < corners; ++c) {
            // The bound is the highest index allowed: 7 for a mesh of 8 vertices. Mesh has already
            // refused a count of 0, for which the subtraction would wrap to the largest uint32_t.
            if (!in.Whole(index, vertexCount - 1, "a face's vertex index")) {
                return false;
            }
        }
        in.OptionalSeparator();
    }
    return true;
}

// Reads the fixed part first, vertices and then faces, because the face indices need the vertex
// count. The objects after it may come in any order and are held against these two counts and the
// recorded face corners.
bool Checker::Mesh() {
    if (++meshes > XFileLimits::MAX_MESHES) {
        return in.Fail("too many meshes");
    }
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    if (!in.Open() || !in.Whole(vertexCount, XFileLimits::MAX_VERTICES, "the vertex count")) {
        return false;
    }
    if (vertexCount == 0) {
        return in.Fail("a mesh without vertices");
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        if (!in.Vector(VECTOR_VALUES)) {
            return false;
        }
    }
    if (!in.Whole(faceCount, XFileLimits::MAX_FACES, "the face count")) {
        return false;
    }
    if (faceCount == 0) {
        return in.Fail("a mesh without faces");
    }
    std::vector<uint8_t> faceCorners;
    if (!Faces(vertexCount, faceCount, faceCorners)) {
        return false;
    }
    bool seenNormals = false;
    bool seenCoordinates = false;
    bool seenMaterials = false;
    bool seenSkinHeader = false;
    bool seenDuplicates = false;
    // One Skin for the whole mesh: SkinWeights objects repeat, one for each bone, and add to it,
    // while the kinds guarded by once may appear a single time.
    Skin skin;
    // Marks a kind of object as seen, or fails if it already was. It stands first in each chain,
    // so a second object is refused before its contents are read.
    const auto once = [this](bool& seen, std::string_view what) {
        if (seen) {
            return in.Fail("a mesh with two " + std::string(what) + " objects");
        }
        seen = true;
        return true;
    };
    for (;;) {
        const std::string_view t = in.Next();
        bool good = false;
        if (t == "}") {
            return true;
        }
        if (t == "MeshNormals") {
            uint32_t normalCount = 0;
            good = once(seenNormals, t) && in.Open() &&
                   in.Whole(normalCount, XFileLimits::MAX_VERTICES, "the normal count");
            // Has to come before the face normals, whose index bound normalCount - 1 would wrap
            // for a count of 0.
            if (good && normalCount == 0) {
                return in.Fail("mesh normals without normals");
            }
            // With good in the loop conditions, the first bad item ends its loop and skips the
            // later ones, down to the common test at the end of the outer loop.
            for (uint32_t n = 0; good && n < normalCount; ++n) {
                good = in.Vector(VECTOR_VALUES);
            }
            good = good && in.WholeEqual(faceCount, "the face normal count");
            for (uint32_t f = 0; good && f < faceCount; ++f) {
                uint32_t index = 0;
                // The face normals mirror the faces: a face recorded with 4 corners needs a count
                // of 4 here and then 4 indices, each below normalCount.
                good = in.WholeEqual(faceCorners[f], "a face normal's corner count");
                for (uint32_t c = 0; good && c < faceCorners[f]; ++c) {
                    good = in.Whole(index, normalCount - 1, "a face normal index");
                }
                in.OptionalSeparator();
            }
            good = good && in.Close();
        } else if (t == "MeshTextureCoords") {
            good = once(seenCoordinates, t) && in.Open() && in.WholeEqual(vertexCount, "the texture coordinate count");
            for (uint32_t v = 0; good && v < vertexCount; ++v) {
                good = in.Vector(COORDINATE_VALUES);
            }
            good = good && in.Close();
        } else if (t == "MeshMaterialList") {
            good = once(seenMaterials, t);
            uint32_t materialCount = 0;
            uint32_t indexCount = 0;
            good = good && in.Open() && in.Whole(materialCount, XFileLimits::MAX_MATERIALS, "the material count") &&
                   in.Whole(indexCount, faceCount, "the material index count");
            // With 12 faces, index counts of 1 and 12 pass and 5 is refused. A material count of 0
            // must stop here too, as the index bound below subtracts 1 from it.
            if (good && (materialCount == 0 || (indexCount != faceCount && indexCount != 1))) {
                return in.Fail("a material list needs materials and one index per face");
            }
            uint32_t index = 0;
            for (uint32_t i = 0; good && i < indexCount; ++i) {
                good = in.Whole(index, materialCount - 1, "a material index");
            }
            uint32_t materials = 0;
            // This loop consumes the list's closing brace itself, which is why this branch has no
            // Close.
            while (good) {
                const std::string_view m = in.Next();
                if (m == "}") {
                    break;
                }
                if (m == ";") {
                    continue;  // the importer passes over semicolons here
                }
                if (m == "Material") {
                    good = Material();
                    ++materials;
                } else if (m == "{") {
                    return in.Fail("a material named by reference (materials must be written inside the mesh)");
                } else {
                    return in.Fail("an object a material list does not hold: '" + XFileText::Shown(m) + "'");
                }
            }
            // Compared only when good still holds, so that the reason given by a failed Material
            // is not replaced by this one.
            if (good && materials != materialCount) {
                return in.Fail("a material list holds " + std::to_string(materials) + " materials, not " +
                               std::to_string(materialCount));
            }
        } else if (t == "XSkinMeshHeader") {
            // Checked for form only: the bone limits rest on the SkinWeights objects that are
            // read, not on what this header claims.
            good = once(seenSkinHeader, t) && in.Open() && Values(SKIN_HEADER_VALUES) && in.Close();
        } else if (t == "SkinWeights") {
            good = SkinWeights(vertexCount, skin);
        } else if (t == "VertexDuplicationIndices") {
            uint32_t originals = 0;
            good = once(seenDuplicates, t) && in.Open() && in.WholeEqual(vertexCount, "the duplication index count") &&
                   in.Whole(originals, vertexCount, "the original vertex count");
            uint32_t index = 0;
            for (uint32_t i = 0; good && i < vertexCount; ++i) {
                good = in.Whole(index, vertexCount - 1, "a duplication index");
            }
            good = good && in.Close();
        } else {
            good = in.Fail("an object a mesh does not hold: '" + XFileText::Shown(t) + "'");
        }
        if (!good) {
            return false;
        }
    }
}

// One bone's weights. The importer refuses a mesh that names a bone twice; the loader, a file
// whose skins name more bones than a skin may have. The weight counts are checked against the
// limits before any weight is read, so a file far past them is refused as soon as it says so.
bool Checker::SkinWeights(uint32_t vertexCount, Skin& skin) {
    // Tested before the bone is added: 256 bones fill a mesh, and the next object is refused
    // before its brace is read.
    if (skin.bones.size() >= XFileLimits::MAX_BONES) {
        return in.Fail("too many bones in a mesh");
    }
    std::string_view bone;
    uint32_t weightCount = 0;
    if (!in.Open() || !in.Quoted(&bone)) {
        return false;
    }
    for (const std::string_view known : skin.bones) {
        if (known == bone) {
            return in.Fail("a mesh names the bone '" + std::string(bone) + "' twice");
        }
    }
    skin.bones.push_back(bone);
    // The set passes over a name another mesh has added, so two meshes on the same 40 bones count
    // 40 and not 80.
    fileBones.insert(bone);
    if (fileBones.size() > XFileLimits::MAX_BONES) {
        return in.Fail("too many bones in a file");
    }
    if (!in.Whole(weightCount, XFileLimits::MAX_VERTICES, "the weight count")) {
        return false;
    }
    skin.weights += weightCount;
    skin.squares += uint64_t{weightCount} * weightCount;
    // The limit is an average: 1,000 vertices allow 8,000 weights over all bones, and a single
    // vertex may carry more than 8 as long as the sum holds.
    if (skin.weights > uint64_t{XFileLimits::MAX_WEIGHTS_PER_VERTEX} * vertexCount) {
        return in.Fail("more skin weights than " + std::to_string(XFileLimits::MAX_WEIGHTS_PER_VERTEX) + " a vertex");
    }
    // Weights spread over many bones go further than weights in one: 16 bones of 4,096 weights
    // reach the same sum of squares as one bone of 16,384, with four times the weights.
    if (skin.squares > XFileLimits::MAX_WEIGHT_SQUARES) {
        return in.Fail("bones with more skin weights than a mesh may have");
    }
    uint32_t index = 0;
    for (uint32_t i = 0; i < weightCount; ++i) {
        if (!in.Whole(index, vertexCount - 1, "a skin weight's vertex index")) {
            return false;
        }
    }
    // The weights follow the indices as a separate run of the same length, and the bone's matrix
    // closes the object.
    return in.Decimals(weightCount) && in.Matrix() && in.Close();
}

// The fixed part is a colour of four values, one number and two colours of three values; after it
// come texture names, if any, up to the closing brace. File and the material list of Mesh both
// call this.
bool Checker::Material() {
    if (!in.Open() || !in.Vector(COLOR_RGBA_VALUES) || !in.Decimal() || !in.Vector(COLOR_RGB_VALUES) ||
        !in.Vector(COLOR_RGB_VALUES)) {
        return false;
    }
    for (;;) {
        const std::string_view t = in.Next();
        if (t == "}") {
            return true;
        }
        if (t != "TextureFilename" && t != "TextureFileName") {
            return in.Fail("an object a material does not hold: '" + XFileText::Shown(t) + "'");
        }
        if (!in.Open() || !in.Quoted() || !in.Close()) {
            return false;
        }
    }
}

// A set without animations passes; an animation within it must be complete by the rules of
// Animation.
bool Checker::AnimationSet() {
    if (!in.Open()) {
        return false;
    }
    for (;;) {
        const std::string_view t = in.Next();
        if (t == "}") {
            return true;
        }
        if (t != "Animation") {
            return in.Fail("an object an animation set does not hold: '" + XFileText::Shown(t) + "'");
        }
        if (!Animation()) {
            return false;
        }
    }
}

// The importer refuses an animation without keys.
bool Checker::Animation() {
    if (!in.Open()) {
        return false;
    }
    uint32_t references = 0;
    uint32_t keys = 0;
    // Shared by all key objects of this animation and made anew for the next, so times are
    // compared within one animation only.
    KeyTimes times;
    for (;;) {
        const std::string_view t = in.Next();
        bool good = false;
        if (t == "}") {
            break;
        }
        // A brace without a keyword before it is the reference to the frame: the name follows, and
        // Close consumes the brace that ends it.
        if (t == "{") {
            ++references;
            good = XFileText::IsName(in.Next()) ? in.Close() : in.Fail("an animation names its frame by a plain name");
        } else if (t == "AnimationKey") {
            ++keys;
            good = AnimationKey(times);
        } else if (t == "AnimationOptions") {
            good = in.Open() && Values(OPTION_VALUES) && in.Close();
        } else {
            good = in.Fail("an object an animation does not hold: '" + XFileText::Shown(t) + "'");
        }
        if (!good) {
            return false;
        }
    }
    // Counted and tested after the closing brace, because the reference may stand before, between
    // or after the keys.
    if (references != 1) {
        return in.Fail("an animation must name exactly one frame");
    }
    if (keys == 0) {
        return in.Fail("an animation without keys");
    }
    return true;
}

// The importer takes a set's length from the last key of each list, and refuses a key later
// than that: the keys of a list must come in the order of their times.
bool Checker::AnimationKey(KeyTimes& times) {
    uint32_t type = 0;
    uint32_t keyCount = 0;
    // Five table entries make 4 the highest type; this bound keeps KEY_TYPES[type] inside the
    // table.
    constexpr uint32_t LAST_KEY_TYPE = static_cast<uint32_t>(std::size(KEY_TYPES)) - 1;
    if (!in.Open() || !in.Whole(type, LAST_KEY_TYPE, "the key type") ||
        !in.Whole(keyCount, XFileLimits::MAX_KEYS, "the key count")) {
        return false;
    }
    if (keyCount == 0) {
        return in.Fail("an animation key without keys");
    }
    const KeyType& keyType = KEY_TYPES[type];
    uint32_t time = 0;
    for (uint32_t k = 0; k < keyCount; ++k) {
        if (!in.Whole(time, XFileLimits::MAX_WHOLE_NUMBER, "a key's time")) {
            return false;
        }
        // Equal times pass. The comparison runs on from one key object to the next of the same
        // list: after scale keys ending at time 100, another scale object may start at 100 but not
        // at 99.
        if (times.seen[keyType.list] && time < times.last[keyType.list]) {
            return in.Fail("a key earlier than the key before it");
        }
        times.seen[keyType.list] = true;
        times.last[keyType.list] = time;
        if (!in.WholeEqual(keyType.values, "a key's value count")) {
            return false;
        }
        // Decimals and Semicolon together form the second choice, since && binds more tightly than
        // the conditional: a vector key does not go through Semicolon here.
        const bool values = keyType.vector ? in.Vector(keyType.values) : in.Decimals(keyType.values) && in.Semicolon();
        if (!values || !in.Separator()) {
            return false;
        }
    }
    return in.Close();
}

}  // namespace

// Clears reason first, so it is empty after a success, and refuses an oversized file before a
// single token is read.
bool CheckXFile(std::string_view bytes, std::string& reason) {
    reason.clear();
    if (bytes.size() > XFileLimits::MAX_FILE_SIZE) {
        reason = "the file is larger than a model may be";
        return false;
    }
    Checker checker(bytes);
    const bool good = checker.File();
    if (!good) {
        // A refusal carries a text even when the failing step recorded none.
        reason = checker.Reason().empty() ? "the file is not well formed" : checker.Reason();
    }
    return good;
}

}  // namespace Gfx
