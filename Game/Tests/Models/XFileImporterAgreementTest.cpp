// The check reads separators and numbers as the importer does: a file the check passes is one
// the importer reads and the loaders load, and where both have a rule (runs of separators, a
// whole number followed by a comma where a decimal stands) they say the same.

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Models/ModelFixtures.h"
#include "Platform/Gfx/Mesh/XFileCheck.h"
#include "Platform/Gfx/Mesh/XFileLoader.h"
#include "Support/TestSupport.h"

namespace {

// The importer on its own, with the flags and the weight limit the loader gives it
// (XFileLoader.cpp). A file it refuses leaves behind the memory it read it into: that is the
// importer's, the reason the loaders never hand it an unchecked file, so the leak checker looks
// away here.
bool ImporterReads(const std::string& text) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler importerLeaks;
#endif
    constexpr unsigned FLAGS = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                               aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure;
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    return importer.ReadFileFromMemory(text.data(), text.size(), FLAGS, "x") != nullptr;
}

// Frames and mesh containers of the plain kind.
class PlainHierarchy : public Gfx::AllocateHierarchy {
public:
    Gfx::Result CreateFrame(const std::string& name, Gfx::Frame** newFrame) override {
        *newFrame = new Gfx::Frame();
        (*newFrame)->name = name;
        return Gfx::OK;
    }
    Gfx::Result CreateMeshContainer(const std::string& name, std::unique_ptr<Gfx::Mesh> meshData,
                                    const std::vector<Gfx::ExtendedMaterial>& materials,
                                    const std::vector<uint32_t>& adjacency, std::shared_ptr<Gfx::SkinInfo> skinInfo,
                                    Gfx::MeshContainer** newMeshContainer) override {
        auto* container = new Gfx::MeshContainer();
        container->name = name;
        container->mesh = std::move(meshData);
        container->materials = materials;
        container->adjacency = adjacency;
        container->skinInfo = std::move(skinInfo);
        *newMeshContainer = container;
        return Gfx::OK;
    }
    Gfx::Result DestroyFrame(Gfx::Frame* frame) override {
        delete frame;
        return Gfx::OK;
    }
    Gfx::Result DestroyMeshContainer(Gfx::MeshContainer* meshContainer) override {
        delete meshContainer;
        return Gfx::OK;
    }
};

// Both loaders, from a file in the working directory.
bool LoadersLoad(const std::string& text, std::string& reason) {
    WriteTextFile("model.x", text);
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    Gfx::LoadReport report;
    if (Gfx::LoadMeshFromX("model.x", 0, nullptr, adjacency, materials, mesh, &report) != Gfx::OK) {
        reason = report.reason;
        return false;
    }
    PlainHierarchy allocator;
    Gfx::Frame* root = nullptr;
    std::unique_ptr<Gfx::AnimationController> controller;
    if (Gfx::LoadMeshHierarchyFromX("model.x", 0, nullptr, allocator, &root, controller, &report) != Gfx::OK) {
        reason = report.reason;
        return false;
    }
    Gfx::FrameDestroy(root, allocator);
    return true;
}

struct Reading {
    const char* name;
    const char* find;     // the text to change in the arm model
    const char* replace;  // what it becomes
    bool loads;           // what the check and the importer both say
};

void PrintTo(const Reading& r, std::ostream* out) {
    *out << r.name;
}

const Reading READINGS[] = {
    // Runs of separators where the importer takes one.
    {"SeparatorRunInAFace", "3;0,2,3;,", "3;0,,2,3;,", false},
    {"SeparatorRunAfterADecimal", "0.0;3.0;0.0;,", "0.0;;3.0;0.0;,", false},
    {"SeparatorRunBetweenVertices", "  0.0;1.0;0.0;,\n", "  0.0;1.0;0.0;,,\n", false},
    {"SeparatorRunAfterACount", "  4;\n  0.0;1.0;0.0;,", "  4;;\n  0.0;1.0;0.0;,", false},
    {"SeparatorRunAfterAMatrix", "0.0,2.0,0.0,1.0;;\n   }", "0.0,2.0,0.0,1.0;;;\n   }", false},
    {"SeparatorRunAfterAKey", "100;3;0.0,2.0,0.0;;;", "100;3;0.0,2.0,0.0;;;;", false},
    {"SeparatorRunAfterAString", "\"Upper\";", "\"Upper\";;", false},
    {"KeyWithoutItsSeparator", "0;3;0.0,2.0,0.0;;,", "0;3;0.0,2.0,0.0;,", false},
    // Whole numbers followed by a comma where decimals stand: a comma and a digit go on the number.
    {"WholeNumbersWithCommasInAMatrix", "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;",
     "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;", false},
    {"WholeNumbersWithCommasInAKey", "0;4;1.0,0.0,0.0,0.0;;,", "0;4;1,0,0,0;;,", false},
    {"WholeNumbersWithCommasInAColour", "1.0;1.0;1.0;1.0;;", "1,1,1,1;;", false},
    {"DecimalCommaAsOneNumber", "20.0;", "20,5;", true},
    {"WholeNumbersFollowedByACommaAndABlank", "   1.0,\n   1.0;\n", "   1,\n   1;\n", true},
    {"FractionAfterAComma", "0.0;3.0;0.0;,", "0.0;,5;0.0;,", true},
    // The other forms the importer takes.
    {"WholeNumbersWithSemicolons", "0.0;3.0;0.0;,", "0;3;0;,", true},
    {"PointWithoutAFraction", "20.0;", "20.;", true},
    {"FractionWithoutAWholePart", "0.5;0.5;0.5;;", ".5;.5;.5;;", true},
    {"ExponentsAndSigns", "0.0;0.0;-1.0;;", "+0.0;-0E0;-1e+0;;", true},
    {"CommasBetweenAVectorsValues", "  0.0;1.0;0.0;,\n  1.0;1.0;0.0;,", "  0.0,1.0,0.0;,\n  1.0;1.0;0.0;,", true},
    {"VectorWithoutItsSecondSeparator", "  0.0;1.0;0.0;,\n", "  0.0;1.0;0.0;\n", true},
    {"FaceWithoutItsSecondSeparator", "3;0,2,3;,", "3;0,2,3;", true},
    {"ColourEndingInAComma", "1.0;1.0;1.0;1.0;;", "1.0;1.0;1.0;1.0;,", true},
    {"SemicolonsBeforeTheMaterials", "   0,\n   0;\n", "   0,\n   0;;\n   ;\n", true},
    // A comment ends at a carriage return as well as at a line feed.
    {"BlanksAndCommentsAroundSeparators", "0.0;3.0;0.0;,", "0.0 ;\t3.0 # y\r;0.0 // z\n;,", true},
    // Numbers the importer cannot follow, and files it refuses once read.
    {"NotANumberAsExportersWriteIt", "20.0;", "1.#IND00;", false},
    {"ExponentWithoutDigits", "20.0;", "20.0e;", false},
    {"BoneNamedTwice", "\"Lower\";", "\"Upper\";", false},
    {"AnimationWithoutKeys", " Animation {\n  { Lower }\n",
     " Animation {\n  { Upper }\n }\n Animation {\n  { Lower }\n", false},
    {"KeyLaterThanTheSetsLength", "   0;3;0.0,2.0,0.0;;,\n   100;3;", "   200;3;0.0,2.0,0.0;;,\n   100;3;", false},
};

std::string Change(const std::string& text, const char* find, const char* replace) {
    std::string changed = text;
    const size_t at = changed.find(find);
    EXPECT_NE(std::string::npos, at) << find;
    if (at != std::string::npos) {
        changed.replace(at, std::string(find).size(), replace);
    }
    return changed;
}

class XFileReading : public ::testing::TestWithParam<Reading> {};

TEST_P(XFileReading, TheCheckAndTheImporterSayTheSame) {
    const Reading& reading = GetParam();
    const std::string text = Change(ArmModelText(), reading.find, reading.replace);
    std::string reason;
    EXPECT_EQ(reading.loads, Gfx::CheckXFile(text, reason)) << reason;
    EXPECT_EQ(reading.loads, ImporterReads(text));
    TemporaryWorkingDirectory directory;
    std::string loadReason;
    EXPECT_EQ(reading.loads, LoadersLoad(text, loadReason)) << loadReason;
}

INSTANTIATE_TEST_SUITE_P(Cases, XFileReading, ::testing::ValuesIn(READINGS),
                         [](const ::testing::TestParamInfo<Reading>& info) { return info.param.name; });

TEST(XFileReading, ADecimalCommaIsReadAsTheImporterReadsIt) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("model.x", Change(ArmModelText(), "20.0;", "20,5;"));
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<uint32_t> adjacency;
    std::vector<Gfx::ExtendedMaterial> materials;
    ASSERT_EQ(Gfx::OK, Gfx::LoadMeshFromX("model.x", 0, nullptr, adjacency, materials, mesh));
    ASSERT_EQ(1u, materials.size());
    EXPECT_FLOAT_EQ(20.5f, materials[0].power);
}

TEST(XFileReading, FilesWithoutAMeshAreRefusedByBoth) {
    for (const char* text : {"xof 0303txt 0032\n", "xof 0303txt 0032\nFrame Lone {\n}\n"}) {
        std::string reason;
        EXPECT_FALSE(Gfx::CheckXFile(text, reason)) << text;
        EXPECT_FALSE(ImporterReads(text)) << text;
    }
}

// Every separator of the arm model doubled, dropped, turned into the other or followed by it,
// and every decimal cut to its whole part: whatever the check passes, the importer reads and
// both loaders load.
TEST(XFileReading, EverySeparatorAndDecimalMutantTheCheckPassesLoads) {
    const std::string text = ArmModelText();
    std::vector<std::string> mutants;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto mutant = [&](size_t length, const std::string& with) {
            mutants.push_back(text.substr(0, i) + with + text.substr(i + length));
        };
        if (c == ';' || c == ',') {
            const char other = c == ';' ? ',' : ';';
            mutant(1, std::string(2, c));
            mutant(1, "");
            mutant(1, std::string(1, other));
            mutant(1, std::string(1, c) + other);
        } else if (c == '.' && i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') {
            size_t end = i + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                ++end;
            }
            mutant(end - i, "");
        }
    }
    TemporaryWorkingDirectory directory;
    int passed = 0;
    int refused = 0;
    for (const std::string& mutant : mutants) {
        std::string reason;
        if (!Gfx::CheckXFile(mutant, reason)) {
            ++refused;
            continue;
        }
        ++passed;
        EXPECT_TRUE(ImporterReads(mutant)) << mutant;
        EXPECT_TRUE(LoadersLoad(mutant, reason)) << reason << "\n" << mutant;
    }
    // Both kinds occur: some mutants are forms the importer takes, most are not.
    EXPECT_GT(passed, 50);
    EXPECT_GT(refused, 200);
}

}  // namespace
