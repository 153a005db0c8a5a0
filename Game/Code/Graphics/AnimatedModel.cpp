/*
 * Loads a frame hierarchy and poses it by skinning on the CPU. Load binds each bone to the matrix
 * of the frame it names, sizes the shared bone buffer and then picks the container to skin, in
 * that order, since each step uses the result of the one before. Animate moves the controller,
 * which changes the frames' local matrices, composes these down the tree, and multiplies them with
 * the bone offsets to rewrite the skinned mesh. The bone pointers aim into the frames, so the
 * hierarchy must stay in place as long as the model is used.
 */
#include "Graphics/AnimatedModel.h"

#include <utility>

#include "Graphics/ModelEffects.h"
#include "Platform/Gfx/Mesh/MeshProcessing.h"
#include "Platform/Gfx/Mesh/XFileLoader.h"
#include "Platform/Window/Window.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

const Matrix ZERO_MATRIX{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};

}  // namespace

AnimatedModel::AnimatedModel(Gfx::Device* modelDevice, bool looping) : device(modelDevice), loop(looping) {}

AnimatedModel::~AnimatedModel() {
    // The controller goes before the frames it animates.
    controller.reset();
    if (root != nullptr) {
        FrameHierarchyAllocator allocator;
        Gfx::FrameDestroy(root, allocator);
        root = nullptr;
    }
    device = nullptr;
}

void AnimatedModel::Load(const std::string& path) {
    FrameHierarchyAllocator allocator;
    Gfx::Frame* loaded = nullptr;
    Gfx::LoadReport report;
    if (Gfx::LoadMeshHierarchyFromX(path, Gfx::MESH_MANAGED, device, allocator, &loaded, controller, &report) !=
        Gfx::OK) {
        Platform::ShowMessageBox(path, LOAD_ERROR_CAPTION, nullptr);
        if (DebugOutput* debugOutput = Singleton<DebugOutput>::Find()) {
            debugOutput->ConsolePrint("Model not loaded: %s", report.reason.c_str());
        }
    }
    root = static_cast<ModelFrame*>(loaded);
    // After a failed load this is still null, and the model stays without frames, bone matrices or
    // bounds.
    if (root == nullptr) {
        return;
    }
    SetupBoneMatrixPointers(root);
    // Sized only now, because the binding walk above is what finds the largest bone count.
    boneMatrices.assign(maxBoneCount, ZERO_MATRIX);
    ComputeBounds();
}

void AnimatedModel::SetupBoneMatrixPointers(Gfx::Frame* start) {
    // The frame, then its sibling's subtree, then its child's: an explicit stack, the child
    // pushed first so the sibling comes off first.
    std::vector<Gfx::Frame*> pending{start};
    const std::vector<Gfx::VertexElement> declaration = ModelVertexDeclaration();
    while (!pending.empty()) {
        Gfx::Frame* frame = pending.back();
        pending.pop_back();
        if (frame->frameFirstChild != nullptr) {
            pending.push_back(frame->frameFirstChild);
        }
        if (frame->frameSibling != nullptr) {
            pending.push_back(frame->frameSibling);
        }
        auto* container = static_cast<ModelMeshContainer*>(frame->meshContainer);
        if (container == nullptr) {
            continue;
        }
        if (firstSkinnedContainer == nullptr) {
            firstSkinnedContainer = container;
        }
        if (!container->skinInfo) {
            continue;
        }
        // The original mesh keeps the bind pose and the clone receives the skinned vertices, so
        // each pose is computed from the bind pose and errors do not build up from frame to frame.
        container->mesh->CloneMesh(Gfx::MESH_MANAGED, declaration.data(), device, container->skinnedMesh);
        const uint32_t bones = container->skinInfo->GetNumBones();
        // One buffer serves whichever container is skinned: skins of 20 and 35 bones give 35
        // entries, and Animate fills only the first 20 for the smaller skin.
        maxBoneCount = std::max(maxBoneCount, bones);
        for (uint32_t bone = 0; bone < bones; ++bone) {
            // The search starts at the root, not at the current frame, because a bone may sit
            // anywhere in the hierarchy.
            auto* boneFrame = static_cast<ModelFrame*>(Gfx::FrameFind(root, container->skinInfo->GetBoneName(bone)));
            if (boneFrame != nullptr) {
                // Only the address is kept. UpdateFrameMatrices rewrites the matrix behind it at
                // each pose, so the binding is made once.
                container->boneMatrixPointers[bone] = &boneFrame->combinedTransformationMatrix;
            } else {
                // The inverse of its offset: the bone's vertices stay where the bind pose has them.
                auto stay = std::make_unique<Matrix>();
                MatrixInverse(container->boneOffsets[bone], *stay);
                container->boneMatrixPointers[bone] = stay.get();
                // Each matrix has its own allocation, so the raw pointer stored above stays valid
                // when this vector grows.
                unboundBones.push_back(std::move(stay));
            }
        }
    }
}

void AnimatedModel::ComputeBounds() {
    // Down the first children, across to siblings only where a frame has no child.
    ModelMeshContainer* found = nullptr;
    for (Gfx::Frame* frame = root; frame != nullptr && found == nullptr;) {
        auto* container = static_cast<ModelMeshContainer*>(frame->meshContainer);
        if (container != nullptr && container->skinnedMesh) {
            found = container;
        } else if (frame->frameFirstChild != nullptr) {
            frame = frame->frameFirstChild;
        } else {
            frame = frame->frameSibling;
        }
    }
    // Replaces the container noted during binding with one that has a skinned mesh. If the walk
    // met none this becomes null, and Animate then stops after composing the frames.
    firstSkinnedContainer = found;
    if (found == nullptr) {
        return;
    }
    const Gfx::Mesh& skinned = *found->skinnedMesh;
    if (Gfx::ComputeBoundingSphere(skinned.GetVertices(), skinned.GetNumVertices(), skinned.GetNumBytesPerVertex(),
                                   centre, radius) == Gfx::OK) {
        // Centre and radius are scaled together, so the sphere still encloses the scaled model.
        centre *= scale;
        radius *= scale;
    }
    faceCount = skinned.GetNumFaces();
}

double AnimatedModel::GetPeriod() const {
    const Gfx::AnimationSet* set = controller ? controller->GetAnimationSet(0) : nullptr;
    return set != nullptr ? set->GetPeriod() : 0.0;
}

// The given time is absolute, not a step: the controller is rewound first, so Animate(1.5f) lands
// at 1.5 seconds whatever was posed before.
void AnimatedModel::Animate(float time) {
    if (!controller) {
        return;
    }
    controller->ResetTime();
    controller->SetTrackPosition(0, 0.0);
    const Gfx::AnimationSet* set = controller->GetAnimationSet(0);
    // For a clip of 2.0 seconds that does not loop, 1.9 advances but 2.0 does not, as the test is
    // strict. The frames then keep their local matrices and the skinning below repeats the last
    // pose.
    if (set != nullptr && (loop || set->GetPeriod() > time)) {
        controller->AdvanceTime(time);
    }
    if (root == nullptr) {
        return;
    }
    // Must come before the bone loop, which reads the combined matrices through the bone pointers.
    UpdateFrameMatrices(root, nullptr);
    ModelMeshContainer* container = firstSkinnedContainer;
    if (container == nullptr || !container->skinInfo || !container->skinnedMesh) {
        return;
    }
    const uint32_t bones = container->skinInfo->GetNumBones();
    for (uint32_t bone = 0; bone < bones; ++bone) {
        // The offset comes first: it takes a vertex from the mesh's bind space into the bone's
        // space, and the combined matrix carries it on into the model's space. For an unbound bone
        // the two cancel out, leaving the identity.
        boneMatrices[bone] = MatrixMultiply(container->boneOffsets[bone], *container->boneMatrixPointers[bone]);
    }
    // A skin the mesh does not fit (an invalid call) leaves the skinned mesh as it was.
    container->skinInfo->UpdateSkinnedMesh(std::span<const Matrix>(boneMatrices.data(), bones),
                                           container->mesh->GetVertices(), container->skinnedMesh->LockVertexBuffer(0));
    container->skinnedMesh->UnlockVertexBuffer();
}

// Composes parents before children using an explicit stack, so a deep hierarchy cannot exhaust the
// call stack. A null parent marks the top level, where the local matrix is used as it is.
void AnimatedModel::UpdateFrameMatrices(Gfx::Frame* start, const Matrix* parentMatrix) {
    std::vector<std::pair<Gfx::Frame*, const Matrix*>> pending{{start, parentMatrix}};
    while (!pending.empty()) {
        auto [frame, parent] = pending.back();
        pending.pop_back();
        auto* modelFrame = static_cast<ModelFrame*>(frame);
        modelFrame->combinedTransformationMatrix =
            parent != nullptr ? MatrixMultiply(frame->transformationMatrix, *parent) : frame->transformationMatrix;
        if (frame->frameSibling != nullptr) {
            // A sibling shares this frame's parent, while a child below gets this frame's own
            // combined matrix, which is already final when its address is pushed.
            pending.emplace_back(frame->frameSibling, parent);
        }
        if (frame->frameFirstChild != nullptr) {
            pending.emplace_back(frame->frameFirstChild, &modelFrame->combinedTransformationMatrix);
        }
    }
}
