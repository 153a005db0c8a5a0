// Static and animated models, their instances and the animation callbacks, loaded without a
// device from small files the test writes and from the game's own models.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <ostream>

#include "Graphics/Actor.h"
#include "Graphics/AnimatedModel.h"
#include "Graphics/AnimationCallbacks.h"
#include "Graphics/StaticModel.h"
#include "Models/ModelFixtures.h"
#include "Models/ModelTestSupport.h"
#include "Utility/Timer.h"

namespace {

constexpr float NEAR = 1e-4f;
// The sine and cosine of 45 degrees, the turn Lower has made halfway through the arm's clip.
constexpr float HALF_SQRT2 = 0.70710678f;

// Reads the position from the first bytes of the vertex, so the vertex layout has to start with
// it. The stride comes from the mesh, and the copy avoids reading a Vector3 through a byte pointer
// that may not be aligned for it.
Vector3 PositionAt(const Gfx::Mesh& mesh, uint32_t vertex) {
    Vector3 p;
    std::memcpy(&p, mesh.GetVertices().data() + static_cast<size_t>(vertex) * mesh.GetNumBytesPerVertex(), sizeof(p));
    return p;
}

// The vertex of the bind pose at the position (the loader renumbers vertices).
uint32_t VertexAtRest(const AnimatedModel& model, const Vector3& rest) {
    // The container is used without a check, so a model passed here must have loaded with a
    // skinned mesh.
    const Gfx::Mesh& mesh = *model.GetFirstSkinnedContainer()->mesh;
    for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) {
        if (Vec3Length(PositionAt(mesh, v) - rest) < NEAR) {
            return v;
        }
    }
    // The failure is recorded but the test runs on with vertex 0, so checks that follow it may
    // fail too.
    ADD_FAILURE() << "no vertex at rest there";
    return 0;
}

// Where the posed model has the vertex that rests at the position.
Vector3 Posed(const AnimatedModel& model, const Vector3& rest) {
    // The index is looked up in the bind pose and used in the skinned mesh, which relies on both
    // meshes keeping their vertices in the same order.
    return PositionAt(*model.GetFirstSkinnedContainer()->skinnedMesh, VertexAtRest(model, rest));
}

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const Vector3& expected, const Vector3& actual) {
    EXPECT_NEAR(expected.x, actual.x, NEAR);
    EXPECT_NEAR(expected.y, actual.y, NEAR);
    EXPECT_NEAR(expected.z, actual.z, NEAR);
}

class Models : public ModelFixture {
protected:
    // Writes the text to arm.x in the fixture's working directory and loads it without a device.
    // The model comes back even when the load fails, which is how a broken file gets tested.
    std::unique_ptr<AnimatedModel> LoadArm(bool loop, const std::string& text = ArmModelText()) {
        WriteTextFile("arm.x", text);
        auto model = std::make_unique<AnimatedModel>(nullptr, loop);
        model->Load("arm.x");
        return model;
    }
};

TEST_F(Models, AnAnimatedModelLoadsItsFramesBonesClipAndTextures) {
    const auto arm = LoadArm(true);
    ASSERT_NE(nullptr, arm->GetRootFrame());
    EXPECT_EQ("Root", arm->GetRootFrame()->name);
    ASSERT_NE(nullptr, Gfx::FrameFind(arm->GetRootFrame(), "Lower"));
    const ModelMeshContainer* container = arm->GetFirstSkinnedContainer();
    ASSERT_NE(nullptr, container);
    ASSERT_NE(nullptr, container->skinInfo);
    EXPECT_EQ(2u, container->skinInfo->GetNumBones());
    EXPECT_STREQ("Upper", container->skinInfo->GetBoneName(0));
    EXPECT_EQ(2u, arm->GetMaxBoneCount());
    EXPECT_EQ(2u, arm->GetFaceCount());
    EXPECT_DOUBLE_EQ(1.0, arm->GetPeriod());
    ASSERT_EQ(1u, container->textureNames.size());
    EXPECT_EQ("Art Assets/Textures/TOVMIR/arm", container->textureNames[0][0]);
    EXPECT_EQ("Art Assets/Textures/TOVMIR/armSC", container->textureNames[0][2]);
    // Loading the model also enters its textures in the Texture Manager; this looks up the name
    // ending in NM, the one between the two checked above.
    EXPECT_TRUE(Singleton<TextureManager>::Get()->HasKey("Art Assets/Textures/TOVMIR/armNM"));
    // The bind pose's sphere, at the model scale.
    ExpectNear({0.5f * Model::MODEL_SCALE, 2.0f * Model::MODEL_SCALE, 0}, arm->GetCentre());
}

// The clip lasts 1.0, so 0.5 is its middle. The bone matrix is checked first and then the vertices
// it moves, so a failure shows whether the animation or the skinning is off.
TEST_F(Models, APoseMatchesTheBoneMatricesWorkedOutByHand) {
    const auto arm = LoadArm(true);
    arm->Animate(0.5f);
    // Lower turns 45 degrees about z: offset (0, -3, 0), the turn, then its place (0, 3, 0).
    const Matrix lower = MatrixMultiply(MatrixMultiply(MatrixTranslation(0, -3, 0), MatrixRotationZ(PI / 4)),
                                        MatrixTranslation(0, 3, 0));
    // Bone 0 is Upper, as the load test checks; index 1 is the bone that turns.
    const Matrix& skinned = arm->GetBoneMatrices()[1];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(lower.m[r][c], skinned.m[r][c], NEAR);
        }
    }
    // Traced by hand: (1, 3, 0) becomes (1, 0, 0) after the offset, (0.7071, 0.7071, 0) after the
    // turn and (0.7071, 3.7071, 0) once back in place.
    ExpectNear({HALF_SQRT2, 3 + HALF_SQRT2, 0}, Posed(*arm, {1, 3, 0}));
    // This vertex rests on the pivot of the turn, so it must not move.
    ExpectNear({0, 3, 0}, Posed(*arm, {0, 3, 0}));
    // Lower's matrix would carry this vertex away, so its staying put shows that Lower has no
    // weight on it.
    ExpectNear({1, 1, 0}, Posed(*arm, {1, 1, 0}));
}

// With a period of 1.0, time 3.25 is three whole rounds and 0.25, so both poses must agree. The
// vertex at (1, 3, 0) is used because the turn moves it.
TEST_F(Models, ALoopingClipRepeatsPastItsPeriod) {
    const auto arm = LoadArm(true);
    arm->Animate(0.25f);
    const Vector3 early = Posed(*arm, {1, 3, 0});
    arm->Animate(3.25f);
    ExpectNear(early, Posed(*arm, {1, 3, 0}));
}

// A time at or past the period leaves the pose as the last earlier call set it, so the model stops
// at 0.9 here and does not jump to the clip's end.
TEST_F(Models, AClipThatDoesNotLoopHoldsItsLastAdvancedPose) {
    const auto arm = LoadArm(false);
    arm->Animate(0.9f);
    const Vector3 held = Posed(*arm, {1, 3, 0});
    arm->Animate(1.5f);
    ExpectNear(held, Posed(*arm, {1, 3, 0}));
    // Exactly at the period the clip is not advanced either.
    arm->Animate(0.5f);
    // Going back inside the period poses the model again. The pose at 0.5 is far from the one at
    // the end, so advancing at exactly 1.0 would show.
    const Vector3 half = Posed(*arm, {1, 3, 0});
    arm->Animate(1.0f);
    ExpectNear(half, Posed(*arm, {1, 3, 0}));
}

// No earlier call has advanced the clip, so there is no animated pose to hold and the vertex stays
// where the file's own frames put it.
TEST_F(Models, AClipThatDoesNotLoopPosedFirstPastItsEndKeepsTheFilesPose) {
    const auto arm = LoadArm(false);
    arm->Animate(1.5f);
    ExpectNear({1, 3, 0}, Posed(*arm, {1, 3, 0}));
}

// At 0.5 a bound Lower would carry this vertex to (0.7071, 3.7071, 0); staying at rest shows that
// the missing frame is tolerated and the bone has no effect.
TEST_F(Models, ABoneThatNamesNoFrameKeepsItsVerticesInTheBindPose) {
    const auto arm = LoadArm(true, ArmWithUnboundBoneText());
    arm->Animate(0.5f);
    ExpectNear({1, 3, 0}, Posed(*arm, {1, 3, 0}));
}

TEST_F(Models, AFileThatDoesNotLoadLeavesAModelThatPosesAndDrawsNothing) {
    std::string text = ArmModelText();
    // Turns a face's vertex index 3 into 9, outside the arm's four vertices. If the fixture's text
    // no longer held this face, replace would throw at npos, so the test cannot pass on an
    // unbroken file.
    text.replace(text.find("3;0,3,1;;"), 9, "3;0,9,1;;");
    const auto broken = LoadArm(true, text);
    EXPECT_EQ(nullptr, broken->GetRootFrame());
    EXPECT_EQ(nullptr, broken->GetAnimationController());
    // Posing and drawing a model without frames must simply return; the test passes here by not
    // crashing.
    broken->Animate(0.5f);
    broken->Draw({0, 0, 0}, nullptr, "Torch", 1.0f, {1, 1, 1, 1});
    broken->DrawFixed({0, 0, 0}, nullptr, "Torch", 1.0f);
    EXPECT_EQ(0u, broken->GetFaceCount());
}

// One prop with two materials. first and second are the materials' texture files, nullopt for a
// material without one, and expected holds the three names the model derives. The name becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct TextureNameCase {
    const char* name;
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::array<std::string, 3> expected;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const TextureNameCase& c, std::ostream* out) {
    *out << c.name;
}

// Has to stand above the table: both are built at run time, in the order of their definitions, and
// the table's entries append to this string.
const std::string PREFIX = "Art Assets/Textures/TOVMIR/";

// The name is what follows the last backslash, less its last four characters:
// C:\Art\Stone\wall.tga gives wall.tga and then wall. In the last case a.b has three characters,
// so nothing is left and the expected names are the bare prefix and its suffixes. Without a
// texture the fallback names carry no prefix, and the third is whiteTexture.
const TextureNameCase TEXTURE_NAME_CASES[] = {
    {"AfterTheLastBackslash",
     "C:\\Art\\Stone\\wall.tga",
     std::nullopt,
     {PREFIX + "wall", PREFIX + "wallNM", PREFIX + "wallSC"}},
    {"ForwardSlashesStay",
     "Stone/wall.tga",
     std::nullopt,
     {PREFIX + "Stone/wall", PREFIX + "Stone/wallNM", PREFIX + "Stone/wallSC"}},
    {"NoTextureOnTheFirstMaterial", std::nullopt, "rock.tga", {"noTexture", "noTextureNM", "whiteTexture"}},
    {"OnlyTheFirstMaterialCounts", "rock.png", "other.png", {PREFIX + "rock", PREFIX + "rockNM", PREFIX + "rockSC"}},
    {"ANameShorterThanAnExtensionLosesOnlyItself", "C:\\a.b", std::nullopt, {PREFIX, PREFIX + "NM", PREFIX + "SC"}},
};

// Takes WithParamInterface and not TestWithParam, since ModelFixture already derives from Test and
// a second Test base would make the class ambiguous.
class StaticModelTextures : public ModelFixture, public ::testing::WithParamInterface<TextureNameCase> {};

TEST_P(StaticModelTextures, FollowTheFirstMaterialsTextureFile) {
    const TextureNameCase& item = GetParam();
    WriteTextFile("prop.x", PropModelText(item.first, item.second));
    StaticModel prop;
    prop.Load("prop.x", nullptr);
    ASSERT_NE(nullptr, prop.GetMesh());
    // Both materials count, even when one has no texture or its texture goes unused.
    EXPECT_EQ(2u, prop.GetMaterialCount());
    EXPECT_EQ(item.expected, prop.GetTextureNames());
}

INSTANTIATE_TEST_SUITE_P(Cases, StaticModelTextures, ::testing::ValuesIn(TEXTURE_NAME_CASES),
                         [](const ::testing::TestParamInfo<TextureNameCase>& info) { return info.param.name; });

// The box runs from (0, 0, 0) to (2, 2, 0), so its middle is (1, 1, 0) and its half diagonal the
// square root of 2. The sphere has six times both, while the box stays in the file's units.
TEST_F(Models, AStaticModelsSphereIsScaledAndItsBoxIsNot) {
    WriteTextFile("prop.x", PropModelText("rock.tga", std::nullopt));
    StaticModel prop;
    prop.Load("prop.x", nullptr);
    ExpectNear({6, 6, 0}, prop.GetCentre());
    EXPECT_NEAR(6 * std::sqrt(2.0f), prop.GetRadius(), NEAR);
    ExpectNear({0, 0, 0}, prop.GetBoxMinimum());
    ExpectNear({2, 2, 0}, prop.GetBoxMaximum());
    EXPECT_EQ(2u, prop.GetFaceCount());
}

TEST_F(Models, AStaticModelThatDoesNotLoadHasNoMeshToDraw) {
    // The mesh claims one vertex and the file ends there, without the vertex or the closing brace.
    WriteTextFile("prop.x", "xof 0303txt 0032\nMesh {\n 1;\n");
    StaticModel prop;
    prop.Load("prop.x", nullptr);
    EXPECT_EQ(nullptr, prop.GetMesh());
    prop.Draw({0, 0, 0}, nullptr, "Torch", 1.0f, {1, 1, 1, 1});
    prop.DrawFixed({0, 0, 0}, nullptr, "Torch", 1.0f, {1, 1, 1, 1});
    EXPECT_EQ(0u, prop.GetFaceCount());
}

// Registers one animated file under two keys, so tests can switch between clips, and a static
// model beside them. The base SetUp has to run first: it makes the working directory that receives
// the files and sets models.
class Instances : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        WriteTextFile("arm.x", ArmModelText());
        WriteTextFile("prop.x", PropModelText("rock.tga", std::nullopt));
        models->Load("Arm", "arm.x", 1, true);
        models->Load("OtherArm", "arm.x", 1, true);
        models->Load("Prop", "prop.x", 0, true);
    }

    // One frame of the App's clock.
    float Tick() {
        Singleton<Application>::Get()->GetTimer()->Tick();
        return static_cast<float>(Singleton<Application>::Get()->GetTimer()->GetFrameTime());
    }
};

TEST_F(Instances, NothingKeepsTheModelAndTakesTheScale) {
    AnimatedModelInstance instance;
    instance.Load("Arm", 1.0f);
    instance.Load(AnimatedModelInstance::KEEP_MODEL, 2.0f);
    EXPECT_EQ(models->GetModel("Arm"), instance.GetModel());
    EXPECT_FLOAT_EQ(2.0f, instance.GetScale());
}

// SetAnimation puts the time back to 0 and the scale back to 1, dropping the 3 given to Load.
// Update then adds the timer's last frame time, the value Tick returned.
TEST_F(Instances, SettingAnAnimationRestartsItAndUpdatesAdvanceByTheFrameTime) {
    AnimatedModelInstance instance;
    instance.Load("Arm", 3.0f);
    instance.SetTime(0.7f);
    instance.SetAnimation("OtherArm");
    EXPECT_EQ(models->GetModel("OtherArm"), instance.GetModel());
    EXPECT_FLOAT_EQ(0.0f, instance.GetTime());
    EXPECT_FLOAT_EQ(1.0f, instance.GetScale());
    const float frame = Tick();
    instance.Update();
    EXPECT_FLOAT_EQ(frame, instance.GetTime());
    instance.SetPaused(true);
    // The clock moves on while the instance is paused, so the unchanged time comes from the pause
    // and not from a clock that stood still.
    Tick();
    instance.Update();
    instance.Update();
    EXPECT_FLOAT_EQ(frame, instance.GetTime());
}

// The end is exclusive: a time equal to the period of 1.0 still counts as running.
TEST_F(Instances, AClipIsFinishedOnlyPastItsPeriod) {
    AnimatedModelInstance instance;
    instance.SetAnimation("Arm");
    instance.SetTime(1.0f);
    EXPECT_FALSE(instance.IsFinished());
    instance.SetTime(1.0001f);
    EXPECT_TRUE(instance.IsFinished());
}

TEST_F(Instances, AStaticModelsKeyKeepsTheClipAndRestartsIt) {
    AnimatedModelInstance instance;
    instance.SetAnimation("Arm");
    for (const char* key : {"Prop", AnimatedModelInstance::KEEP_MODEL}) {
        // Set again for each key, so that the zero checked below comes from this call and not from
        // the pass before.
        instance.SetTime(0.7f);
        instance.SetAnimation(key);
        EXPECT_EQ(models->GetModel("Arm"), instance.GetModel()) << key;
        EXPECT_FLOAT_EQ(0.0f, instance.GetTime()) << key;
    }
}

TEST_F(Instances, AKeyOutsideTheTableLeavesAnAnimatedInstanceWithoutAModel) {
    AnimatedModelInstance instance;
    instance.Load("Arm", 2.0f);
    // An unknown key clears the model, yet the scale that came with it is still taken.
    instance.Load("NoSuchModel", 3.0f);
    EXPECT_EQ(nullptr, instance.GetModel());
    EXPECT_FLOAT_EQ(3.0f, instance.GetScale());
    // Without a model the clip calls do nothing harmful, and a later key of the table brings
    // one back.
    instance.SetAnimation("NoSuchModel");
    EXPECT_EQ(nullptr, instance.GetModel());
    Tick();
    instance.Update();
    instance.Render({0, 0, 0}, nullptr, "Arm", 1.0f, {1, 1, 1, 1});
    // The time is well past the arm's period, but without a clip there is no end to pass, so the
    // instance never counts as finished.
    instance.SetTime(5.0f);
    EXPECT_FALSE(instance.IsFinished());
    instance.SetAnimation("OtherArm");
    EXPECT_EQ(models->GetModel("OtherArm"), instance.GetModel());
    // The same from a clip that was set up and running.
    instance.SetTime(0.4f);
    instance.SetAnimation("");
    EXPECT_EQ(nullptr, instance.GetModel());
}

// Arm is in the table but is an animated model, so the static instance ends up with none.
TEST_F(Instances, AStaticInstanceTakesOnlyAStaticModel) {
    StaticModelInstance prop;
    prop.Load("Arm", 1.0f);
    EXPECT_EQ(nullptr, prop.GetModel());
    prop.Load("Prop", 1.0f);
    EXPECT_EQ(models->GetModel("Prop"), prop.GetModel());
}

// Both instances point at one model, which holds only the pose of the last update. Each pose is
// therefore checked right after its own update, before the other instance overwrites it.
TEST_F(Instances, TwoInstancesOfOneModelEachShowTheirOwnPoseWhenPosedBeforeTheirDraw) {
    AnimatedModelInstance early;
    AnimatedModelInstance late;
    early.SetAnimation("Arm");
    late.SetAnimation("Arm");
    const auto* arm = static_cast<AnimatedModel*>(models->GetModel("Arm"));
    // Each update adds the frame time and poses the shared model at the instance's time.
    const float frame = Tick();
    // Taking the frame time off first makes Update land on 0.5, the middle of the clip.
    late.SetTime(0.5f - frame);
    late.Update();
    ExpectNear({HALF_SQRT2, 3 + HALF_SQRT2, 0}, Posed(*arm, {1, 3, 0}));
    // Starts below zero so that the update lands on time 0, where the arm is at rest.
    early.SetTime(-frame);
    early.Update();
    ExpectNear({1, 3, 0}, Posed(*arm, {1, 3, 0}));
}

// Each callback adds one to the scale of its instance, so the test can count the calls.
void CountCall(AnimatedModelInstance* instance) {
    instance->Load(AnimatedModelInstance::KEEP_MODEL, instance->GetScale() + 1.0f);
}

// Adds ten where CountCall adds one, so the scale also tells which callback ran.
void CallTen(AnimatedModelInstance* instance) {
    instance->Load(AnimatedModelInstance::KEEP_MODEL, instance->GetScale() + 10.0f);
}

class Callbacks : public Instances {
protected:
    void SetUp() override {
        Instances::SetUp();
        Singleton<AnimationCallbacks>::Create();
        callbacks = Singleton<AnimationCallbacks>::Get();
        callbacks->Start();
    }
    // Undoes SetUp in reverse: the callbacks go while the models and the App's core still stand.
    void TearDown() override {
        Singleton<AnimationCallbacks>::Destroy();
        Instances::TearDown();
    }
    AnimationCallbacks* callbacks = nullptr;
};

// The scale starts at 1 after SetAnimation. The first update finds the clip unfinished and calls
// nothing; past the end CountCall brings the scale to 2, where CallTen would have added ten. The
// next update adds nothing, as the callback was dropped once it had run.
TEST_F(Callbacks, ACallbackRunsOnceWhenTheClipEndsAndTheFirstRegistrationStays) {
    AnimatedModelInstance instance;
    instance.SetAnimation("Arm");
    callbacks->Register(&instance, CountCall);
    callbacks->Register(&instance, CallTen);
    callbacks->Update();
    EXPECT_FLOAT_EQ(1.0f, instance.GetScale());
    instance.SetTime(1.5f);
    callbacks->Update();
    callbacks->Update();
    EXPECT_FLOAT_EQ(2.0f, instance.GetScale());
    EXPECT_FALSE(callbacks->IsPending(&instance));
    // The instance is still at 1.5, past its end, so a new registration runs at the very next
    // update and takes the scale from 2 to 12.
    callbacks->Register(&instance, CallTen);
    callbacks->Update();
    EXPECT_FLOAT_EQ(12.0f, instance.GetScale());
}

// Registering after the restart must not add a second entry: two pending callbacks would bring the
// scale to 3 at the end, not 2.
TEST_F(Callbacks, ARestartedClipKeepsTheOnePendingCallback) {
    AnimatedModelInstance instance;
    instance.SetAnimation("Arm");
    callbacks->Register(&instance, CountCall);
    instance.SetTime(0.5f);
    instance.SetAnimation("Arm");
    callbacks->Register(&instance, CountCall);
    callbacks->Update();
    EXPECT_FLOAT_EQ(1.0f, instance.GetScale());
    instance.SetTime(1.01f);
    callbacks->Update();
    EXPECT_FLOAT_EQ(2.0f, instance.GetScale());
}

// Counts its call and registers itself again, from inside the walk.
void RegisterAgain(AnimatedModelInstance* instance) {
    CountCall(instance);
    Singleton<AnimationCallbacks>::Get()->Register(instance, RegisterAgain);
}

// The first callback changes the registrations while Update walks them. The walk must still reach
// the second instance, and the entry made from inside must not survive, or the pending count would
// be 1.
TEST_F(Callbacks, FinishedInstancesAllRunInOneUpdateAndARegistrationFromTheCallbackIsIgnored) {
    AnimatedModelInstance first;
    AnimatedModelInstance second;
    first.SetAnimation("Arm");
    second.SetAnimation("OtherArm");
    callbacks->Register(&first, RegisterAgain);
    callbacks->Register(&second, CountCall);
    first.SetTime(2.0f);
    second.SetTime(2.0f);
    callbacks->Update();
    EXPECT_FLOAT_EQ(2.0f, first.GetScale());
    EXPECT_FLOAT_EQ(2.0f, second.GetScale());
    EXPECT_EQ(0u, callbacks->GetPendingCount());
}

TEST_F(Callbacks, AForgottenInstanceIsNeverCalled) {
    AnimatedModelInstance instance;
    instance.SetAnimation("Arm");
    callbacks->Register(&instance, CountCall);
    // Forgetting comes before the clip passes its end, so the update finds nothing to call and the
    // scale stays at 1.
    callbacks->Forget(&instance);
    instance.SetTime(2.0f);
    callbacks->Update();
    EXPECT_FLOAT_EQ(1.0f, instance.GetScale());
}

}  // namespace
