// Model files are outside input: the check refuses every file whose counts, indices or numbers
// do not hold before the importer reads it, and the loaders refuse such files cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Models/ModelFixtures.h"
#include "Platform/Gfx/Mesh/XFileCheck.h"
#include "Platform/Gfx/Mesh/XFileLoader.h"
#include "Support/TestSupport.h"

namespace {

// One edit to the arm model and the refusal it must cause. The edit hits the first place where the
// text is found, so a new case needs enough surrounding text to make the intended spot come first.
struct Corruption {
    const char* name;
    const char* find;     // the text to change in the arm model
    const char* replace;  // what it becomes
    // Compared as a substring, so the check may word the rest of its message freely, such as
    // adding a position or a value.
    const char* reason;   // a part of the reason the check gives
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.name;
}

// Each case changes one spot of a sound file.
const Corruption CORRUPTIONS[] = {
    {"FaceIndexEqualToTheVertexCount", "3;0,3,1;;", "3;0,4,1;;", "vertex index"},
    {"NormalIndexEqualToTheNormalCount", "3;0,0,0;,", "3;0,1,0;,", "face normal index"},
    {"SkinWeightVertexOutsideTheMesh", "   2,\n   3;\n", "   2,\n   7;\n", "skin weight's vertex index"},
    {"ClaimedVerticesBeyondTheFile", "  4;\n  0.0;1.0;0.0;,", "  100000000;\n  0.0;1.0;0.0;,", "vertex count"},
    {"ClaimedVerticesTheFileDoesNotHold", "  4;\n  0.0;1.0;0.0;,", "  40000;\n  0.0;1.0;0.0;,", "expected"},
    {"NegativeIndex", "3;0,3,1;;", "3;0,-3,1;;", "whole number"},
    {"DecimalWhereAnIndexStands", "3;0,3,1;;", "3;0,3.5,1;;", "whole number"},
    {"NumberThatIsNotANumber", "0.0;3.0;0.0;,", "nan;3.0;0.0;,", "number expected"},
    {"HugeNumber", "0.0;3.0;0.0;,", "1e39;3.0;0.0;,", "out of range"},
    {"ValueWithoutSeparator", "0.0;3.0;0.0;,", "0.0 3.0;0.0;,", "separator"},
    {"FaceWithTwoCorners", "3;0,3,1;;", "2;0,3;;", "fewer than three"},
    {"TextureCoordinatesForOtherVertices", "   4;\n   0.0;1.0;,", "   3;\n   0.0;1.0;,", "texture coordinate count"},
    {"FaceNormalsForOtherFaces", "   1;\n   0.0;0.0;-1.0;;\n   2;", "   1;\n   0.0;0.0;-1.0;;\n   1;",
     "face normal count"},
    {"MaterialIndexOutsideTheMaterials", "   0,\n   0;\n", "   0,\n   1;\n", "material index"},
    {"MoreMaterialsClaimedThanWritten", "   1;\n   2;\n   0,", "   2;\n   2;\n   0,", "materials, not"},
    {"MaterialNamedByReference", "Material {\n 1.0;1.0;1.0;1.0;;", "{ Stone }\nMaterial {\n 1.0;1.0;1.0;1.0;;",
     "reference"},
    {"RotationKeyWithThreeValues", "0;4;1.0,0.0,0.0,0.0;;", "0;3;1.0,0.0,0.0;;", "value count"},
    {"UnknownKeyType", "   0;\n   2;\n   0;4;", "   5;\n   2;\n   0;4;", "key type"},
    {"AnimationWithoutItsFrame", "  { Lower }\n", "", "exactly one frame"},
    {"ObjectTheGameDoesNotRead", "AnimTicksPerSecond {", "MeshVertexColors {\n 0;\n}\nAnimTicksPerSecond {",
     "does not read"},
    {"StringWithoutItsSemicolon", "\"Upper\";", "\"Upper\"", "quote and a semicolon"},
    {"UnprintableCharacter", "Frame Upper", "Frame Up\x01per", "not printable"},
    {"BinaryFile", "xof 0303txt 0032", "xof 0303bin 0032", "text form"},
    {"NotAnXFile", "xof 0303txt 0032", "abc 0303txt 0032", "not a .x file"},
    {"UnclosedFrame", "AnimTicksPerSecond {", "Frame Open {\nAnimTicksPerSecond {", "does not hold"},
    // Past the last material index the importer takes a comma for an object of its own, passes
    // over the material in its place and then crashes on the faces that use it.
    {"MaterialIndicesEndingInAComma", "   0,\n   0;\n", "   0,\n   0;,\n", "material list does not hold: ','"},
    // The importer reads these as numbers other than the file's, or not as numbers.
    {"NotANumberAsExportersWriteIt", "20.0;", "-1.#IND00;", "number expected"},
    {"WholePartLongerThanTheImporterReads", "20.0;", "123456789012345678901.0;", "out of range"},
    {"ZeroTimesAPowerPastAFloat", "0.0;3.0;0.0;,", "0.0e39;3.0;0.0;,", "out of range"},
    // The importer passes over the rest of the header's line, and takes what follows a
    // template's brace for its identifier, whatever it is.
    {"TextAfterTheHeaderOnItsLine", "xof 0303txt 0032\n", "xof 0303txt 0032 Frame Extra {}\n", "after the header"},
    {"TemplateWithoutItsIdentifier", "AnimTicksPerSecond {", "template Empty {\n}\nAnimTicksPerSecond {", "identifier"},
};

// A mesh of as many vertices as given (on a grid, so no two are alike) in a strip of
// triangles, with one material and bones of which the b-th weights the first weightCounts[b]
// vertices.
std::string SkinnedGridText(uint32_t vertices, const std::vector<uint32_t>& weightCounts) {
    constexpr uint32_t ROW = 64;
    const auto after = [](uint32_t i, uint32_t count) { return i + 1 < count ? ",\n" : ";\n"; };
    std::string text = "xof 0303txt 0032\nFrame Root {\n Mesh Grid {\n  " + std::to_string(vertices) + ";\n";
    for (uint32_t v = 0; v < vertices; ++v) {
        text += "  " + std::to_string(v % ROW) + ".0;" + std::to_string(v / ROW) + ".0;0.0;" + after(v, vertices);
    }
    const uint32_t faces = vertices - 2;
    text += "  " + std::to_string(faces) + ";\n";
    for (uint32_t f = 0; f < faces; ++f) {
        text += "  3;" + std::to_string(f) + "," + std::to_string(f + 1) + "," + std::to_string(f + 2) + ";" +
                after(f, faces);
    }
    text +=
        "  MeshMaterialList {\n   1;\n   1;\n   0;\n"
        "   Material {\n    1.0;1.0;1.0;1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n   }\n  }\n";
    for (size_t b = 0; b < weightCounts.size(); ++b) {
        const uint32_t count = weightCounts[b];
        text += "  SkinWeights {\n   \"Bone" + std::to_string(b) + "\";\n   " + std::to_string(count) + ";\n";
        for (uint32_t w = 0; w < count; ++w) {
            text += std::to_string(w) + after(w, count);
        }
        for (uint32_t w = 0; w < count; ++w) {
            text += std::string("0.5") + after(w, count);
        }
        text += "   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n";
    }
    return text + " }\n}\n";
}

// Builds the damaged model by one replacement in a fresh copy of the arm model. If the fixture
// changes and the text to find is gone, the expectation names the case, and the unchanged text
// goes back to the caller, where the refusal is then expected in vain.
std::string Apply(const Corruption& corruption) {
    std::string text = ArmModelText();
    const size_t at = text.find(corruption.find);
    EXPECT_NE(std::string::npos, at) << corruption.name;
    if (at != std::string::npos) {
        // The two texts may differ in length: the case without a frame reference takes 12
        // characters out and puts none in.
        text.replace(at, std::string(corruption.find).size(), corruption.replace);
    }
    return text;
}

// Holds no state of its own: the parameter is the whole case, and each case builds its own text
// and directory.
class XFileCheckCorruption : public ::testing::TestWithParam<Corruption> {};

// The same text goes first to the check in memory and then through a file to the mesh loader. This
// shows both that the check finds the fault for the expected reason and that the loader turns it
// into a failure.
TEST_P(XFileCheckCorruption, IsRefusedWithItsReasonAndTheLoadersLoadNothing) {
    const Corruption& corruption = GetParam();
    const std::string text = Apply(corruption);
    std::string reason;
    EXPECT_FALSE(Gfx::CheckXFile(text, reason));
    EXPECT_NE(std::string::npos, reason.find(corruption.reason)) << reason;

    // The loader takes a file name, so the text is written to a working directory that belongs to
    // this case alone.
    TemporaryWorkingDirectory directory;
    WriteTextFile("model.x", text);
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    // A damaged file must give the general failure code and not the one for a missing file, and
    // the mesh pointer must still be null afterwards.
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::LoadMeshFromX("model.x", 0, nullptr, adjacency, materials, mesh));
    EXPECT_EQ(nullptr, mesh);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, XFileCheckCorruption, ::testing::ValuesIn(CORRUPTIONS),
                         [](const ::testing::TestParamInfo<Corruption>& info) { return info.param.name; });

// The counterpart to the corruption cases: if the check refused the untouched fixtures too, a
// refusal of a changed one would prove nothing.
TEST(XFileCheck, TheSoundFixturePasses) {
    std::string reason;
    EXPECT_TRUE(Gfx::CheckXFile(ArmModelText(), reason)) << reason;
    EXPECT_TRUE(Gfx::CheckXFile(PropModelText("a.tga", std::nullopt), reason)) << reason;
}

TEST(XFileCheck, EveryCutOfASoundFileIsRefusedUnlessItEndsBetweenWholeObjects) {
    const std::string text = ArmModelText();
    std::string reason;
    int wholeCuts = 0;
    for (size_t length = 0; length < text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        const size_t last = cut.find_last_not_of(" \n");
        const bool balanced = std::count(cut.begin(), cut.end(), '{') == std::count(cut.begin(), cut.end(), '}');
        // The first whole object is the frame that holds the mesh: a cut without it holds no mesh.
        const bool betweenObjects = balanced && last != std::string::npos && cut[last] == '}';
        EXPECT_EQ(betweenObjects, Gfx::CheckXFile(cut, reason)) << "cut at " << length << ": " << reason;
        wholeCuts += betweenObjects ? 1 : 0;
    }
    // After the frames and after the ticks per second (each with the blanks that follow).
    EXPECT_GT(wholeCuts, 0);
}

// The importer's weld takes time that grows with the square of a mesh's vertices when every
// bone weights every vertex (seconds for a few thousand vertices): the check refuses such a skin
// as soon as its weight counts say so, before the importer sees it.
TEST(XFileCheck, SkinWhoseBonesEachWeightEveryVertexIsRefusedBeforeTheImporterSeesIt) {
    constexpr uint32_t VERTICES = 4096;
    const std::string text = SkinnedGridText(VERTICES, std::vector<uint32_t>(Gfx::XFileLimits::MAX_BONES, VERTICES));
    std::string reason;
    EXPECT_FALSE(Gfx::CheckXFile(text, reason));
    EXPECT_NE(std::string::npos, reason.find("skin weights than 8 a vertex")) << reason;

    TemporaryWorkingDirectory directory;
    WriteTextFile("skin.x", text);
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    Gfx::LoadReport report;
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::LoadMeshFromX("skin.x", 0, nullptr, adjacency, materials, mesh, &report));
    EXPECT_NE(std::string::npos, report.reason.find("skin weights")) << report.reason;
    EXPECT_EQ(nullptr, mesh);
}

// Few weights a vertex do not make a skin quick: the weld's time grows with the square of each
// bone's weight count, so a single bone weighting a large mesh is as slow.
TEST(XFileCheck, OneBoneWeightingEveryVertexOfALargeMeshIsRefused) {
    constexpr uint32_t VERTICES = 65536;
    std::string reason;
    EXPECT_FALSE(Gfx::CheckXFile(SkinnedGridText(VERTICES, {VERTICES}), reason));
    EXPECT_NE(std::string::npos, reason.find("bones with more skin weights")) << reason;
}

struct SkinCase {
    const char* name;
    uint32_t vertices;
    std::vector<uint32_t> weightCounts;
    bool passes;
};

void PrintTo(const SkinCase& c, std::ostream* out) {
    *out << c.name;
}

// The limits on the weights' average and on their squares, just at them and one weight past.
const SkinCase SKIN_CASES[] = {
    {"EightWeightsAVertex", 64, std::vector<uint32_t>(8, 64), true},
    {"EightWeightsAVertexAndOneMore", 64, {64, 64, 64, 64, 64, 64, 64, 64, 1}, false},
    {"OneBoneAtTheSquaresLimit", 16384, {16384}, true},
    {"OneBoneAtTheSquaresLimitAndAnotherWeight", 16384, {16384, 1}, false},
};

class XFileCheckSkin : public ::testing::TestWithParam<SkinCase> {};

TEST_P(XFileCheckSkin, PassesUpToTheLimitsOfItsWeights) {
    const SkinCase& skin = GetParam();
    std::string reason;
    EXPECT_EQ(skin.passes, Gfx::CheckXFile(SkinnedGridText(skin.vertices, skin.weightCounts), reason)) << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, XFileCheckSkin, ::testing::ValuesIn(SKIN_CASES),
                         [](const ::testing::TestParamInfo<SkinCase>& info) { return info.param.name; });

// A skin with as many weights as a mesh may have still loads whole.
TEST(XFileCheck, SkinAtTheWeightLimitLoads) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("skin.x", SkinnedGridText(64, std::vector<uint32_t>(8, 64)));
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    Gfx::LoadReport report;
    ASSERT_EQ(Gfx::OK, Gfx::LoadMeshFromX("skin.x", 0, nullptr, adjacency, materials, mesh, &report)) << report.reason;
    EXPECT_EQ(64u, mesh->GetNumVertices());
}

// The importer makes a vertex of every face corner before it welds them: a mesh may have no
// more corners than a mesh may have vertices, and a file no more than the whole-file mesh holds.
TEST(XFileCheck, FacesWithMoreCornersThanTheLoadedMeshesHoldAreRefused) {
    constexpr uint32_t CORNERS = Gfx::XFileLimits::MAX_FACE_CORNERS;
    const auto meshText = [](uint32_t faces) {
        std::string face = std::to_string(CORNERS) + ";";
        for (uint32_t c = 0; c < CORNERS; ++c) {
            face += c % 2 == 0 ? "0" : "1";
            face += c + 1 < CORNERS ? "," : ";,\n";
        }
        std::string text = "Mesh {\n 2;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;;\n " + std::to_string(faces) + ";\n";
        text.reserve(text.size() + face.size() * faces);
        for (uint32_t f = 0; f < faces; ++f) {
            text += face;
        }
        return text + "}\n";
    };
    const std::string header = "xof 0303txt 0032\n";
    const uint32_t fullMesh = Gfx::XFileLimits::MAX_MESH_CORNERS / CORNERS;
    std::string reason;
    EXPECT_TRUE(Gfx::CheckXFile(header + meshText(fullMesh), reason)) << reason;
    EXPECT_FALSE(Gfx::CheckXFile(header + meshText(fullMesh + 1), reason));
    EXPECT_NE(std::string::npos, reason.find("more corners")) << reason;

    const uint32_t fullMeshes = Gfx::XFileLimits::MAX_FILE_CORNERS / Gfx::XFileLimits::MAX_MESH_CORNERS;
    std::string file = header;
    for (uint32_t m = 0; m < fullMeshes; ++m) {
        file += meshText(fullMesh);
    }
    EXPECT_TRUE(Gfx::CheckXFile(file, reason)) << reason;
    EXPECT_FALSE(Gfx::CheckXFile(file + meshText(1), reason));
    EXPECT_NE(std::string::npos, reason.find("more corners")) << reason;
}

TEST(XFileCheck, FramesNestedPastTheLimitAreRefused) {
    std::string nested = "xof 0303txt 0032\n";
    // One level more than the limit, taken from the constant so that the test follows when the
    // limit changes.
    const uint32_t depth = Gfx::XFileLimits::MAX_FRAME_DEPTH + 1;
    for (uint32_t i = 0; i < depth; ++i) {
        nested += "Frame F" + std::to_string(i) + " {\n";
    }
    // Closes as many frames as were opened, so the depth is what is wrong with the text and not a
    // missing brace.
    nested += std::string(depth, '}');
    std::string reason;
    EXPECT_FALSE(Gfx::CheckXFile(nested, reason));
    EXPECT_NE(std::string::npos, reason.find("nested too deeply")) << reason;
}

TEST(XFileCheck, EmptyAndMissingFilesLoadNothing) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("empty.x", "");
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    Gfx::LoadReport report;
    EXPECT_EQ(Gfx::ERR_FAIL, Gfx::LoadMeshFromX("empty.x", 0, nullptr, adjacency, materials, mesh, &report));
    EXPECT_NE(std::string::npos, report.reason.find("empty"));
    EXPECT_EQ(Gfx::ERR_NOTFOUND, Gfx::LoadMeshFromX("missing.x", 0, nullptr, adjacency, materials, mesh));
    // A file without a mesh holds nothing to load: the check refuses it before the importer
    // does.
    for (const char* text : {"xof 0303txt 0032\n", "xof 0303txt 0032\nFrame Lone {\n}\n"}) {
        std::string reason;
        EXPECT_FALSE(Gfx::CheckXFile(text, reason));
        EXPECT_NE(std::string::npos, reason.find("without a mesh")) << reason;
        WriteTextFile("header.x", text);
        EXPECT_EQ(Gfx::ERR_FAIL, Gfx::LoadMeshFromX("header.x", 0, nullptr, adjacency, materials, mesh, &report));
        EXPECT_NE(std::string::npos, report.reason.find("without a mesh")) << report.reason;
        EXPECT_EQ(nullptr, mesh);
    }
}

// Walks the real model folder, so a rule that is too strict for the game's own art shows up here
// with the path and the reason.
TEST(XFileCheck, EveryShippedModelPasses) {
    const std::filesystem::path models = GameDirectory() / "Art Assets" / "Models";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(models)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string reason;
        EXPECT_TRUE(Gfx::CheckXFile(ReadTextFile(entry.path()), reason)) << entry.path() << ": " << reason;
        ++files;
    }
    // The table's 39 keys share 36 files.
    EXPECT_EQ(36, files);
}

}  // namespace
