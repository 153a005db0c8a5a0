/*
 * Skins vertices on the CPU by moving each one with the weighted sum of its bones' matrices. Bones
 * arrive as lists of vertices and weights per bone; Create checks them and BuildInfluences turns
 * them into a table ordered by vertex, so that UpdateSkinnedMesh finds a vertex's bones side by
 * side. Remap rewrites the bone lists for a new numbering and builds the table again, because the
 * two must agree. SetDeclaration fixes where position and directions lie within a vertex.
 */
#include "Platform/Gfx/Mesh/SkinInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Mesh/Mesh.h"

namespace Gfx {

namespace {

// The upper three columns of a row-vector matrix: a blend of bone matrices.
struct Affine {
    // Row 3 is the translation. The zero start matters because Accumulate only adds.
    float m[4][3] = {};
};

void Accumulate(Affine& sum, const Matrix& matrix, float weight) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            sum.m[row][column] += matrix.m[row][column] * weight;
        }
    }
}

void TransformPoint(const Affine& a, const float* in, float* out) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x * a.m[0][0] + y * a.m[1][0] + z * a.m[2][0] + a.m[3][0];
    out[1] = x * a.m[0][1] + y * a.m[1][1] + z * a.m[2][1] + a.m[3][1];
    out[2] = x * a.m[0][2] + y * a.m[1][2] + z * a.m[2][2] + a.m[3][2];
}

// Row 3 is left out, so a bone's translation does not affect a direction. The result is not
// normalized.
void TransformDirection(const Affine& a, const float* in, float* out) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x * a.m[0][0] + y * a.m[1][0] + z * a.m[2][0];
    out[1] = x * a.m[0][1] + y * a.m[1][1] + z * a.m[2][1];
    out[2] = x * a.m[0][2] + y * a.m[1][2] + z * a.m[2][2];
}

// The first element with this usage and index 0 decides; -1 stands for both a missing element and
// one of another type.
int Float3Offset(const VertexElement* declaration, uint8_t usage) {
    for (uint32_t i = 0; !IsDeclEnd(declaration[i]); ++i) {
        if (declaration[i].usage == usage && declaration[i].usageIndex == 0) {
            return declaration[i].type == DECLTYPE_FLOAT3 ? declaration[i].offset : -1;
        }
    }
    return -1;
}

}  // namespace

Result SkinInfo::Create(uint32_t vertexCount, std::vector<Bone> bones, const VertexElement* declaration,
                        std::shared_ptr<SkinInfo>& skinInfo) {
    if (bones.size() > MAX_BONES || vertexCount == 0 || vertexCount > Mesh::MAX_VERTICES) {
        return ERR_INVALIDCALL;
    }
    for (const Bone& bone : bones) {
        if (bone.vertices.size() != bone.weights.size()) {
            return ERR_INVALIDCALL;
        }
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            // BuildInfluences and Remap index by these vertices without a check of their own, and
            // one non-finite weight would spoil the whole blend of its vertex.
            if (bone.vertices[i] >= vertexCount || !std::isfinite(bone.weights[i])) {
                return ERR_INVALIDCALL;
            }
        }
    }
    std::shared_ptr<SkinInfo> made(new SkinInfo());
    made->vertexCount = vertexCount;
    made->bones = std::move(bones);
    const Result declared = made->SetDeclaration(declaration);
    if (declared != OK) {
        return declared;
    }
    made->BuildInfluences();
    // Assigned last, so a failed call leaves the caller's pointer as it was.
    skinInfo = std::move(made);
    return OK;
}

const SkinInfo::Bone* SkinInfo::GetBone(uint32_t bone) const {
    return bone < bones.size() ? &bones[bone] : nullptr;
}

// The text belongs to the bone, and Remap replaces it; do not keep the pointer across that call.
const char* SkinInfo::GetBoneName(uint32_t bone) const {
    return bone < bones.size() ? bones[bone].name.c_str() : nullptr;
}

const Matrix* SkinInfo::GetBoneOffsetMatrix(uint32_t bone) const {
    return bone < bones.size() ? &bones[bone].offset : nullptr;
}

uint32_t SkinInfo::GetMaxVertexInfluences() const {
    uint32_t most = 0;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        most = std::max(most, influenceStart[v + 1] - influenceStart[v]);
    }
    return most;
}

// The position is checked before any field is written, so a refused layout leaves the previous one
// in force.
Result SkinInfo::SetDeclaration(const VertexElement* declaration) {
    const uint32_t size = DeclarationVertexSize(declaration);
    const int position = size != 0 ? Float3Offset(declaration, DECLUSAGE_POSITION) : -1;
    if (position < 0) {
        return ERR_INVALIDCALL;
    }
    stride = size;
    positionOffset = position;
    normalOffset = Float3Offset(declaration, DECLUSAGE_NORMAL);
    tangentOffset = Float3Offset(declaration, DECLUSAGE_TANGENT);
    binormalOffset = Float3Offset(declaration, DECLUSAGE_BINORMAL);
    return OK;
}

Result SkinInfo::Remap(uint32_t newVertexCount, const std::vector<uint32_t>& vertexRemap) {
    if (newVertexCount == 0 || newVertexCount > Mesh::MAX_VERTICES || vertexRemap.size() != newVertexCount) {
        return ERR_INVALIDCALL;
    }
    // The new vertices of each old vertex.
    std::vector<std::vector<uint32_t>> newOfOld(vertexCount);
    // With vertexRemap {0, 1, 1}, old vertex 1 gets the new vertices 1 and 2, and both inherit its
    // weights. The whole map is checked before a bone changes, so a failure leaves the skin
    // intact.
    for (uint32_t v = 0; v < newVertexCount; ++v) {
        if (vertexRemap[v] >= vertexCount) {
            return ERR_INVALIDCALL;
        }
        newOfOld[vertexRemap[v]].push_back(v);
    }
    for (Bone& bone : bones) {
        Bone remapped{bone.name, bone.offset, {}, {}};
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            for (const uint32_t v : newOfOld[bone.vertices[i]]) {
                remapped.vertices.push_back(v);
                remapped.weights.push_back(bone.weights[i]);
            }
        }
        bone = std::move(remapped);
    }
    vertexCount = newVertexCount;
    BuildInfluences();
    return OK;
}

// A counting sort by vertex. With two vertices, bone 0 moving {0, 1} and bone 1 moving {1}, the
// counts are {0, 1, 2} and their running sum {0, 1, 3}: vertex 0 owns entry 0, vertex 1 entries 1
// and 2.
void SkinInfo::BuildInfluences() {
    influenceStart.assign(static_cast<size_t>(vertexCount) + 1, 0);
    for (const Bone& bone : bones) {
        for (const uint32_t v : bone.vertices) {
            ++influenceStart[v + 1];
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        influenceStart[v + 1] += influenceStart[v];
    }
    influences.assign(influenceStart[vertexCount], Influence{0, 0.0f});
    // Write positions, one per vertex, kept apart because the starts themselves must not move.
    std::vector<uint32_t> filled(influenceStart.begin(), influenceStart.end() - 1);
    for (uint32_t b = 0; b < bones.size(); ++b) {
        for (size_t i = 0; i < bones[b].vertices.size(); ++i) {
            influences[filled[bones[b].vertices[i]]++] = {b, bones[b].weights[i]};
        }
    }
}

Result SkinInfo::UpdateSkinnedMesh(std::span<const Matrix> boneTransforms, std::span<const uint8_t> source,
                                   std::span<uint8_t> destination) const {
    const size_t bytes = static_cast<size_t>(vertexCount) * stride;
    if (boneTransforms.size() < bones.size() || source.size() < bytes || destination.size() < bytes) {
        return ERR_INVALIDCALL;
    }
    const int directions[] = {normalOffset, tangentOffset, binormalOffset};
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* in = source.data() + static_cast<size_t>(v) * stride;
        uint8_t* out = destination.data() + static_cast<size_t>(v) * stride;
        const uint32_t first = influenceStart[v];
        const uint32_t last = influenceStart[v + 1];
        // Skinning in place is allowed, but memcpy must not be given overlapping ranges. The copy
        // carries over the elements that skinning does not touch.
        if (in != out) {
            std::memcpy(out, in, stride);
        }
        // Without influences the blend would stay all zero and collapse the vertex to the origin.
        if (first == last) {
            continue;
        }
        Affine blend;
        for (uint32_t i = first; i < last; ++i) {
            Accumulate(blend, boneTransforms[influences[i].bone], influences[i].weight);
        }
        float value[3];
        float turned[3];
        // Copied through a local array because a byte offset need not be aligned for float.
        std::memcpy(value, in + positionOffset, sizeof(value));
        TransformPoint(blend, value, turned);
        std::memcpy(out + positionOffset, turned, sizeof(turned));
        for (const int offset : directions) {
            if (offset >= 0) {
                std::memcpy(value, in + offset, sizeof(value));
                TransformDirection(blend, value, turned);
                std::memcpy(out + offset, turned, sizeof(turned));
            }
        }
    }
    return OK;
}

}  // namespace Gfx
