#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Mesh/Hierarchy.h"

// A frame of an animated model: the loader's frame and its matrix combined with its parents'.
struct ModelFrame : Gfx::Frame {
    Matrix combinedTransformationMatrix;
};

// A mesh of an animated model, prepared for the model effects, with per material the three
// texture keys of "texture0" to "texture2", and for a skinned mesh the mesh that skinning
// writes each pose into, the bones' offset matrices and where each bone's frame matrix is.
struct ModelMeshContainer : Gfx::MeshContainer {
    // The names of a material without a texture file; such a material is not drawn.
    static constexpr const char* UNUSED = "Unused";

    std::vector<std::array<std::string, 3>> textureNames;
    std::unique_ptr<Gfx::Mesh> skinnedMesh;
    std::vector<Matrix> boneOffsets;
    std::vector<const Matrix*> boneMatrixPointers;
};

// Builds the hierarchy of an animated model as the loader reads it: every mesh goes into the
// model vertex layout, gets tangent frames, its faces sorted by material and, when skinned, its
// vertices welded (the skin following each renumbering); its textures are registered. Keeps no
// state: one is made for each load and each destruction.
class FrameHierarchyAllocator : public Gfx::AllocateHierarchy {
public:
    Gfx::Result CreateFrame(const std::string& name, Gfx::Frame** newFrame) override;
    Gfx::Result CreateMeshContainer(const std::string& name, std::unique_ptr<Gfx::Mesh> meshData,
                                    const std::vector<Gfx::ExtendedMaterial>& materials,
                                    const std::vector<uint32_t>& adjacency, std::shared_ptr<Gfx::SkinInfo> skinInfo,
                                    Gfx::MeshContainer** newMeshContainer) override;
    Gfx::Result DestroyFrame(Gfx::Frame* frame) override;
    Gfx::Result DestroyMeshContainer(Gfx::MeshContainer* meshContainer) override;
};
