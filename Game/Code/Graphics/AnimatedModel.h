#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/FrameHierarchyAllocator.h"
#include "Graphics/Model.h"
#include "Platform/Gfx/Mesh/AnimationController.h"

namespace Gfx {
class Device;
}

// A skinned, animated model from a ".x" file: its frame hierarchy, its skinned mesh and the
// animation controller whose first set is the clip. Posing runs the controller to a time,
// composes the frame matrices and skins the first skinned mesh in software. The pose lives in
// the model: each instance poses it right before it draws it.
class AnimatedModel : public Model {
public:
    static constexpr const char* LOAD_ERROR_CAPTION = "Model Load Error";

    // device may be null (loaded in memory, never drawn). loop: the clip repeats; otherwise it
    // holds its last pose.
    AnimatedModel(Gfx::Device* device, bool loop);
    ~AnimatedModel() override;

    // Loads the hierarchy; a file that does not load shows "Model Load Error" with the path and
    // leaves a model without frames, which poses and draws nothing.
    void Load(const std::string& path);
    // Poses the model at a time in seconds from the clip's start. A clip that does not loop is
    // not advanced at or past its end: the frames keep the pose they had.
    void Animate(float time);
    // The bind pose's bounding sphere (scaled) of the first skinned mesh, and its face count.
    void ComputeBounds() override;

    // Draws the first skinned container and the containers chained after it with the effect of
    // the key: the lights, the world matrix (with the draw offset), "colorMask", "systemTime",
    // "radius", "center", "sinTime" and per material its textures; materials named "Unused" are
    // left out.
    void Draw(const Vector3& position, const RotationList* rotations, const std::string& effectKey, float drawScale,
              const ColorValue& color);
    // The fixed-function draw: the world transform (without the offset) and each material's
    // first texture.
    void DrawFixed(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                   float drawScale);

    Gfx::AnimationController* GetAnimationController() const { return controller.get(); }
    ModelFrame* GetRootFrame() const { return root; }
    ModelMeshContainer* GetFirstSkinnedContainer() const { return firstSkinnedContainer; }
    uint32_t GetMaxBoneCount() const { return maxBoneCount; }
    const std::vector<Matrix>& GetBoneMatrices() const { return boneMatrices; }
    bool IsLooping() const { return loop; }
    // The period of the clip (animation set 0); 0 without one.
    double GetPeriod() const;

private:
    void SetupBoneMatrixPointers(Gfx::Frame* frame);
    void UpdateFrameMatrices(Gfx::Frame* frame, const Matrix* parentMatrix);

    std::unique_ptr<Gfx::AnimationController> controller;
    Gfx::Device* device = nullptr;
    ModelMeshContainer* firstSkinnedContainer = nullptr;
    ModelFrame* root = nullptr;
    uint32_t maxBoneCount = 0;
    std::vector<Matrix> boneMatrices;
    bool loop = true;
    // The matrices of bones that name no frame, which hold their vertices in the bind pose.
    std::vector<std::unique_ptr<Matrix>> unboundBones;
};
