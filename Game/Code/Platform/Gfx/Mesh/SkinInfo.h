#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

// The bones of a skinned mesh: for each bone its name (the frame that moves it), its offset
// matrix (from the mesh's space into the bone's) and the vertices it moves with their weights.
// Skinning reads the vertices of one layout (SetDeclaration) and writes the same layout.
class SkinInfo {
public:
    static constexpr uint32_t MAX_BONES = 256;

    struct Bone {
        std::string name;
        Matrix offset;
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
    };

    // ERR_INVALIDCALL when there are more than MAX_BONES bones, a bone's vertex and weight
    // lists differ in length, a vertex is not below vertexCount or a weight is not finite.
    static Result Create(uint32_t vertexCount, std::vector<Bone> bones, const VertexElement* declaration,
                         std::shared_ptr<SkinInfo>& skinInfo);

    uint32_t GetNumBones() const { return static_cast<uint32_t>(bones.size()); }
    uint32_t GetNumVertices() const { return vertexCount; }
    // Null outside the bones.
    const char* GetBoneName(uint32_t bone) const;
    const Matrix* GetBoneOffsetMatrix(uint32_t bone) const;
    const Bone* GetBone(uint32_t bone) const;
    // The most bones that move one vertex.
    uint32_t GetMaxVertexInfluences() const;

    // The layout skinning reads and writes; it must hold POSITION 0 as FLOAT3. NORMAL 0,
    // TANGENT 0 and BINORMAL 0, when present as FLOAT3, are turned with the bones.
    Result SetDeclaration(const VertexElement* declaration);
    // The vertices were renumbered: vertexRemap[new vertex] is the vertex it was, and there are
    // now newVertexCount vertices. A vertex that was split follows its original's bones; the
    // weights of vertices merged away are dropped.
    Result Remap(uint32_t newVertexCount, const std::vector<uint32_t>& vertexRemap);

    // Writes every vertex of destination as the weighted sum of its source vertex moved by its
    // bones (boneTransforms[i] for bone i: offset x the frame's combined matrix); a vertex no
    // bone moves is copied. Directions turn by the same matrices without their translation.
    // Both spans must hold the skin's vertex count of the layout's vertices, and there must be a
    // transform for every bone.
    Result UpdateSkinnedMesh(std::span<const Matrix> boneTransforms, std::span<const uint8_t> source,
                             std::span<uint8_t> destination) const;

private:
    struct Influence {
        uint32_t bone;
        float weight;
    };
    SkinInfo() = default;
    void BuildInfluences();

    uint32_t vertexCount = 0;
    std::vector<Bone> bones;
    uint32_t stride = 0;
    int positionOffset = -1;
    int normalOffset = -1;
    int tangentOffset = -1;
    int binormalOffset = -1;
    // The bones of each vertex: vertex v's influences from influenceStart[v] to
    // influenceStart[v + 1].
    std::vector<uint32_t> influenceStart;
    std::vector<Influence> influences;
};

}  // namespace Gfx
