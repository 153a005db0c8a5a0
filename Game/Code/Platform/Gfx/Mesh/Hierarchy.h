#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Gfx/Mesh/SkinInfo.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

// A material of a mesh: its colours and power, and the texture file it names, if any.
struct ExtendedMaterial {
    ColorValue diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0.0f;
    std::optional<std::string> textureFilename;
};

struct MeshContainer;

// One frame of a hierarchy: its name (empty for none), its local matrix, the meshes it carries,
// its next sibling and first child. The allocator of a hierarchy may make larger records.
struct Frame {
    virtual ~Frame() = default;

    std::string name;
    Matrix transformationMatrix;
    MeshContainer* meshContainer = nullptr;
    Frame* frameSibling = nullptr;
    Frame* frameFirstChild = nullptr;
};

// One mesh of a frame, as the allocator builds it from what the loader read.
struct MeshContainer {
    virtual ~MeshContainer() = default;

    std::string name;
    std::unique_ptr<Mesh> mesh;
    std::vector<ExtendedMaterial> materials;
    uint32_t numMaterials = 0;
    std::vector<uint32_t> adjacency;  // three entries per face of the mesh
    std::shared_ptr<SkinInfo> skinInfo;
    MeshContainer* nextMeshContainer = nullptr;
};

// The loader's calls to build and take down a hierarchy (the D3DX allocation interface). Every
// record a Create hands out is given back to the matching Destroy.
class AllocateHierarchy {
public:
    virtual ~AllocateHierarchy() = default;
    virtual Result CreateFrame(const std::string& name, Frame** newFrame) = 0;
    // The mesh is handed over; the materials and adjacency (three entries per face) are the
    // loader's, to copy; the skin info is shared (null for a mesh without bones).
    virtual Result CreateMeshContainer(const std::string& name, std::unique_ptr<Mesh> meshData,
                                       const std::vector<ExtendedMaterial>& materials,
                                       const std::vector<uint32_t>& adjacency, std::shared_ptr<SkinInfo> skinInfo,
                                       MeshContainer** newMeshContainer) = 0;
    virtual Result DestroyFrame(Frame* frame) = 0;
    virtual Result DestroyMeshContainer(MeshContainer* meshContainer) = 0;
};

// The first frame of that name in the tree under root (the root, then its children, then its
// siblings, depth first); null when there is none.
Frame* FrameFind(Frame* root, const std::string& name);
// Gives every frame of the tree (the root's siblings included) and every mesh container to the
// allocator's Destroy operations.
Result FrameDestroy(Frame* root, AllocateHierarchy& allocator);

}  // namespace Gfx
