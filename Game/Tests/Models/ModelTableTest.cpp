// The Model Manager's table loaded from the game's own models, and those models measured
// against the objects they are drawn for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Graphics/AnimatedModel.h"
#include "Graphics/StaticModel.h"
#include "Models/ModelTestSupport.h"

namespace {

class ModelTable : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        models->Start();
    }
};

TEST_F(ModelTable, EveryKeyLoadsAModelOfItsKindFromItsFile) {
    EXPECT_EQ(static_cast<size_t>(ModelManager::TABLE_SIZE), models->GetEntryCount());
    std::set<const Model*> distinct;
    for (const ModelManager::Row& row : ModelManager::MODEL_TABLE) {
        const ModelEntry* entry = models->FindEntry(row.key);
        ASSERT_NE(nullptr, entry) << row.key;
        EXPECT_EQ(row.file, entry->path);
        Model* model = models->GetModel(row.key);
        distinct.insert(model);
        if (row.animated == 1) {
            auto* animated = dynamic_cast<AnimatedModel*>(model);
            ASSERT_NE(nullptr, animated) << row.key;
            EXPECT_NE(nullptr, animated->GetFirstSkinnedContainer()) << row.key;
            EXPECT_GT(animated->GetPeriod(), 0.0) << row.key;
            EXPECT_EQ(row.loop, animated->IsLooping()) << row.key;
        } else {
            auto* prop = dynamic_cast<StaticModel*>(model);
            ASSERT_NE(nullptr, prop) << row.key;
            EXPECT_NE(nullptr, prop->GetMesh()) << row.key;
        }
        EXPECT_GT(model->GetFaceCount(), 0u) << row.key;
    }
    // Keys that share a file still have a model each.
    EXPECT_EQ(static_cast<size_t>(ModelManager::TABLE_SIZE), distinct.size());
    EXPECT_EQ("Art Assets/Models/Cube.x", models->FindEntry("BoulderSpawner")->path);
}

TEST_F(ModelTable, OnlyTheDeathsHoldTheirLastPose) {
    std::set<std::string> holding;
    for (const ModelManager::Row& row : ModelManager::MODEL_TABLE) {
        if (!row.loop) {
            holding.insert(row.key);
        }
    }
    EXPECT_EQ(std::set<std::string>({"ZilpaDeath1", "ZilpaDeath2", "BansheeDeath", "BossDeath"}), holding);
}

TEST_F(ModelTable, TheWalkAndShootArmsTakeTheDrawOffsetAndTheRestNone) {
    for (const ModelManager::Row& row : ModelManager::MODEL_TABLE) {
        const Vector3 offset = models->GetModel(row.key)->GetOffset();
        const bool arm =
            std::string(row.key) == "ZilpaPerspectiveWalk" || std::string(row.key) == "ZilpaPerspectiveShoot";
        EXPECT_EQ(arm ? Vector3(2, -3, -5) : Vector3(0, 0, 0), offset) << row.key;
    }
}

TEST_F(ModelTable, AKeyOutsideTheTableGivesNullAndIsRememberedOnce) {
    EXPECT_EQ(nullptr, models->GetModel("Grenade"));
    const size_t count = models->GetEntryCount();
    EXPECT_EQ(static_cast<size_t>(ModelManager::TABLE_SIZE) + 1, count);
    EXPECT_EQ("", models->FindEntry("Grenade")->path);
    EXPECT_EQ(nullptr, models->GetModel("Grenade"));
    EXPECT_EQ(count, models->GetEntryCount());
}

TEST_F(ModelTable, StopDeletesEveryModel) {
    models->Stop();
    EXPECT_EQ(0u, models->GetEntryCount());
}

// Where a model's vertices are drawn at scale 1 around its position (the draw takes its centre
// off), for the bind pose.
std::pair<Vector3, Vector3> DrawnBox(const Model& model) {
    const Gfx::Mesh* mesh = nullptr;
    if (const auto* prop = dynamic_cast<const StaticModel*>(&model)) {
        mesh = prop->GetMesh();
    } else if (const auto* animated = dynamic_cast<const AnimatedModel*>(&model)) {
        mesh = animated->GetFirstSkinnedContainer()->skinnedMesh.get();
    }
    Vector3 low{1e9f, 1e9f, 1e9f};
    Vector3 high{-1e9f, -1e9f, -1e9f};
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        Vector3 p;
        std::memcpy(&p, mesh->GetVertices().data() + static_cast<size_t>(v) * mesh->GetNumBytesPerVertex(), sizeof(p));
        const Vector3 drawn = p * Model::MODEL_SCALE - model.GetCentre();
        low = {std::min(low.x, drawn.x), std::min(low.y, drawn.y), std::min(low.z, drawn.z)};
        high = {std::max(high.x, drawn.x), std::max(high.y, drawn.y), std::max(high.z, drawn.z)};
    }
    return {low, high};
}

struct ObjectBox {
    const char* key;
    Vector3 size;  // the object's physics box (a sphere's box for the spheres), level units
};

// The physics shapes of the objects the props stand for.
const ObjectBox PROP_BOXES[] = {
    {"Torch", {20, 35, 20}},        {"RockyCeiling", {40, 40, 40}}, {"HealingFountain", {50, 70, 50}},
    {"Stalactite1", {95, 70, 105}}, {"Stalactite2", {95, 70, 105}}, {"Vase1", {50, 90, 40}},
    {"Vase2", {50, 90, 40}},        {"Debris1", {40, 40, 40}},      {"Debris2", {40, 40, 40}},
    {"SpikyWall", {100, 300, 380}}, {"Cube", {40, 40, 40}},         {"BoulderSpawner", {40, 40, 40}},
    {"Boulder", {140, 140, 140}},   {"HealthPack", {40, 40, 40}},
};

// A prop fills its object's box: no side stands out by more than this part of the box (plus
// a few units for rounding), and its largest side reaches at least MIN_FILL of the box's.
constexpr float OVERHANG = 0.15f;
constexpr float SLACK = 3.0f;
constexpr float MIN_FILL = 0.75f;

TEST_F(ModelTable, EveryPropFillsThePhysicsBoxOfItsObject) {
    for (const ObjectBox& box : PROP_BOXES) {
        const auto [low, high] = DrawnBox(*models->GetModel(box.key));
        const Vector3 half = box.size * 0.5f;
        const Vector3 allowed = half * (1.0f + OVERHANG) + Vector3(SLACK, SLACK, SLACK);
        EXPECT_TRUE(low.x >= -allowed.x && low.y >= -allowed.y && low.z >= -allowed.z && high.x <= allowed.x &&
                    high.y <= allowed.y && high.z <= allowed.z)
            << box.key << " spans " << low.x << " " << low.y << " " << low.z << " to " << high.x << " " << high.y << " "
            << high.z;
        const float largest = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
        EXPECT_GE(largest, MIN_FILL * std::max({box.size.x, box.size.y, box.size.z})) << box.key;
    }
}

// Characters stand on the ground: their lowest point at the bottom of their physics box (its
// half height below the position), and they rise well into its upper half (the crawling
// Banshee stays lower than its box).
struct CharacterBox {
    const char* key;
    float halfHeight;
};
const CharacterBox CHARACTER_BOXES[] = {{"ZilpaWalk", 50.0f}, {"BansheeCrawl", 20.0f}, {"BossWalk", 125.0f}};
constexpr float GROUND_TOLERANCE = 0.1f;  // of the half height

TEST_F(ModelTable, EveryCharacterStandsOnTheGroundOfItsPhysicsBox) {
    for (const CharacterBox& box : CHARACTER_BOXES) {
        const auto [low, high] = DrawnBox(*models->GetModel(box.key));
        EXPECT_NEAR(-box.halfHeight, low.y, GROUND_TOLERANCE * box.halfHeight) << box.key;
        EXPECT_GT(high.y, 0.5f * box.halfHeight) << box.key;
        EXPECT_LT(high.y, (1.0f + 2 * GROUND_TOLERANCE) * box.halfHeight) << box.key;
    }
}

}  // namespace
