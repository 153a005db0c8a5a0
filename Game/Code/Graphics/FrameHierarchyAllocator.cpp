/*
 * Builds the frames and mesh containers of a model hierarchy and frees them again. A source mesh
 * is cloned into the model's vertex layout, given a tangent frame and optimised; a skinned one is
 * then welded as well. Each reordering of vertices yields a remap that the skin info must follow
 * before the next step overwrites it. Finished objects leave as raw pointers that the receiver
 * owns until it passes them to the matching destroy method.
 */
#include "Graphics/FrameHierarchyAllocator.h"

#include "Graphics/ModelEffects.h"
#include "Graphics/ModelTextureNames.h"
#include "Platform/Gfx/Mesh/MeshProcessing.h"

namespace {

constexpr uint32_t CORNERS = 3;
constexpr uint32_t OPTIMIZE_FLAGS =
    Gfx::MESHOPT_COMPACT | Gfx::MESHOPT_ATTRSORT | Gfx::MESHOPT_IGNOREVERTS | Gfx::MESHOPT_DONOTSPLIT;

}  // namespace

Gfx::Result FrameHierarchyAllocator::CreateFrame(const std::string& name, Gfx::Frame** newFrame) {
    if (newFrame == nullptr) {
        return Gfx::ERR_INVALIDCALL;
    }
    auto frame = std::make_unique<ModelFrame>();
    frame->name = name;
    *newFrame = frame.release();
    return Gfx::OK;
}

Gfx::Result FrameHierarchyAllocator::CreateMeshContainer(const std::string& name, std::unique_ptr<Gfx::Mesh> meshData,
                                                         const std::vector<Gfx::ExtendedMaterial>& materials,
                                                         const std::vector<uint32_t>& adjacency,
                                                         std::shared_ptr<Gfx::SkinInfo> skinInfo,
                                                         Gfx::MeshContainer** newMeshContainer) {
    if (newMeshContainer == nullptr || !meshData) {
        return Gfx::ERR_INVALIDCALL;
    }
    *newMeshContainer = nullptr;
    auto container = std::make_unique<ModelMeshContainer>();
    container->name = name;
    container->numMaterials = static_cast<uint32_t>(materials.size());
    container->adjacency = adjacency;
    // Adjacency needs one entry per face edge, so 200 faces take 600 entries. A list of any other
    // size, an empty one included, is rebuilt from the mesh.
    if (container->adjacency.size() != static_cast<size_t>(meshData->GetNumFaces()) * CORNERS) {
        meshData->GenerateAdjacency(0.0f, container->adjacency);
    }

    const std::vector<Gfx::VertexElement> declaration = ModelVertexDeclaration();
    std::unique_ptr<Gfx::Mesh> clone;
    std::unique_ptr<Gfx::Mesh> framed;
    std::unique_ptr<Gfx::Mesh> optimized;
    std::vector<uint32_t> adjacencyOut;
    std::vector<uint32_t> faceRemap;
    std::vector<uint32_t> vertexRemap;
    Gfx::Result result = meshData->CloneMesh(Gfx::MESH_MANAGED, declaration.data(), meshData->GetDevice(), clone);
    if (result == Gfx::OK) {
        result = Gfx::ComputeTangentFrame(*clone, container->adjacency, framed);
    }
    if (result == Gfx::OK) {
        result =
            framed->Optimize(OPTIMIZE_FLAGS, container->adjacency, adjacencyOut, faceRemap, vertexRemap, optimized);
    }
    // On an early return the local owners free the partial work, and the caller's pointer stays
    // null.
    if (result != Gfx::OK) {
        return result;
    }
    container->mesh = std::move(optimized);

    if (skinInfo) {
        result = skinInfo->SetDeclaration(declaration.data());
        if (result == Gfx::OK) {
            // Bone influences refer to vertices by number, so they must follow the optimiser's new
            // order before the weld reuses vertexRemap.
            result = skinInfo->Remap(container->mesh->GetNumVertices(), vertexRemap);
        }
        if (result == Gfx::OK) {
            result = Gfx::WeldVertices(*container->mesh, Gfx::WELDEPSILONS_WELDPARTIALMATCHES, nullptr, adjacencyOut,
                                       faceRemap, vertexRemap);
        }
        if (result == Gfx::OK) {
            // The weld can merge vertices and renumber them, hence a second remap against the new
            // vertex count.
            result = skinInfo->Remap(container->mesh->GetNumVertices(), vertexRemap);
        }
        if (result != Gfx::OK) {
            return result;
        }
        for (uint32_t bone = 0; bone < skinInfo->GetNumBones(); ++bone) {
            container->boneOffsets.push_back(*skinInfo->GetBoneOffsetMatrix(bone));
        }
        // One empty slot per bone, matching boneOffsets by index; no matrix is linked here.
        container->boneMatrixPointers.assign(skinInfo->GetNumBones(), nullptr);
        container->skinInfo = std::move(skinInfo);
    }
    // Waits until after the weld, which rewrites adjacencyOut, so that the stored list fits the
    // final mesh.
    container->adjacency = std::move(adjacencyOut);

    // Untextured materials also get an entry, keeping textureNames in step with the material
    // indices.
    for (const Gfx::ExtendedMaterial& material : materials) {
        if (!material.textureFilename.has_value() || material.textureFilename->empty()) {
            container->textureNames.push_back({ModelMeshContainer::UNUSED, ModelMeshContainer::UNUSED, ""});
        } else {
            container->textureNames.push_back(RegisterModelTextures(*material.textureFilename));
        }
    }
    *newMeshContainer = container.release();
    return Gfx::OK;
}

Gfx::Result FrameHierarchyAllocator::DestroyFrame(Gfx::Frame* frame) {
    // Deletion goes through the base type, so Gfx::Frame needs a virtual destructor for the
    // ModelFrame made above; null is harmless.
    delete frame;
    return Gfx::OK;
}

Gfx::Result FrameHierarchyAllocator::DestroyMeshContainer(Gfx::MeshContainer* meshContainer) {
    delete meshContainer;
    return Gfx::OK;
}
