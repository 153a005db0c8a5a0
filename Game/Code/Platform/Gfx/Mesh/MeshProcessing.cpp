/*
 * Builds tangent frames, welds matching vertices and measures bounds for triangle meshes. Tangent
 * frames go into a clone of the source mesh, whereas welding rewrites the given mesh under its
 * locks and ends by replacing its vertices. Both find vertex elements through the mesh's
 * declaration and copy them in and out of raw bytes with small helpers. The bounds functions need
 * no mesh, only a byte span, a count and a stride. Bad arguments return ERR_INVALIDCALL before any
 * output is written.
 */
#include "Platform/Gfx/Mesh/MeshProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "Platform/Gfx/VertexDeclaration.h"

namespace Gfx {

namespace {

constexpr uint32_t CORNERS = 3;
// Below this a length or a texture-space area counts as zero.
constexpr float TINY = 1.0e-12f;

// The copy through memcpy lets a vertex sit at any byte offset, whatever the alignment of Vector3.
Vector3 ReadVector3(const uint8_t* vertex, int offset) {
    Vector3 v;
    std::memcpy(&v, vertex + offset, sizeof(v));
    return v;
}

void WriteVector3(uint8_t* vertex, int offset, const Vector3& v) {
    std::memcpy(vertex + offset, &v, sizeof(v));
}

Vector2 ReadVector2(const uint8_t* vertex, int offset) {
    Vector2 v;
    std::memcpy(&v, vertex + offset, sizeof(v));
    return v;
}

bool HasType(const Mesh& mesh, uint8_t usage, uint8_t type) {
    const VertexElement* element = mesh.FindElement(usage, 0);
    return element != nullptr && element->type == type;
}

// Any unit vector perpendicular to n (n of unit length).
Vector3 Perpendicular(const Vector3& n) {
    // The cross product vanishes when the axis is parallel to n. For n = (1, 0, 0) the x axis
    // would give zero, so y is taken. When |n.x| is 0.9 or more, |n.y| is at most about 0.44, so y
    // is never close to parallel.
    const Vector3 axis = std::fabs(n.x) < 0.9f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    return Vec3Normalize(Vec3Cross(axis, n));
}

// The part of v perpendicular to the unit vector n.
Vector3 Reject(const Vector3& v, const Vector3& n) {
    return v - n * Vec3Dot(v, n);
}

// The usage index plays no part, so all texture coordinate sets share one epsilon. A usage without
// a field here gets 0, which means its float components must be equal.
float EpsilonOfUsage(const WeldEpsilons& epsilons, uint8_t usage) {
    switch (usage) {
        case DECLUSAGE_POSITION:
            return epsilons.position;
        case DECLUSAGE_NORMAL:
            return epsilons.normal;
        case DECLUSAGE_TEXCOORD:
            return epsilons.textureCoordinate;
        case DECLUSAGE_TANGENT:
            return epsilons.tangent;
        case DECLUSAGE_BINORMAL:
            return epsilons.binormal;
        default:
            return 0.0f;
    }
}

// Whether one element of two vertices matches: float components within epsilon, anything else
// byte for byte.
bool ElementMatches(const uint8_t* a, const uint8_t* b, const VertexElement& element, float epsilon) {
    // Relies on the float types being numbered 0 to 3 in order of size, so that type + 1 below is
    // the component count.
    if (element.type > DECLTYPE_FLOAT4) {
        return std::memcmp(a + element.offset, b + element.offset, DeclTypeSize(element.type)) == 0;
    }
    const uint32_t components = static_cast<uint32_t>(element.type) + 1;
    for (uint32_t k = 0; k < components; ++k) {
        float x;
        float y;
        std::memcpy(&x, a + element.offset + k * sizeof(float), sizeof(float));
        std::memcpy(&y, b + element.offset + k * sizeof(float), sizeof(float));
        // Written as a negated <= so that a NaN difference counts as a mismatch; a plain > would
        // let it pass as a match.
        if (!(std::fabs(x - y) <= epsilon)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result ComputeTangentFrame(const Mesh& mesh, const std::vector<uint32_t>& adjacency, std::unique_ptr<Mesh>& result) {
    if (!adjacency.empty() && adjacency.size() != static_cast<size_t>(mesh.GetNumFaces()) * CORNERS) {
        return ERR_INVALIDCALL;
    }
    if (!HasType(mesh, DECLUSAGE_POSITION, DECLTYPE_FLOAT3) || !HasType(mesh, DECLUSAGE_NORMAL, DECLTYPE_FLOAT3) ||
        !HasType(mesh, DECLUSAGE_TEXCOORD, DECLTYPE_FLOAT2) || !HasType(mesh, DECLUSAGE_TANGENT, DECLTYPE_FLOAT3) ||
        !HasType(mesh, DECLUSAGE_BINORMAL, DECLTYPE_FLOAT3)) {
        return ERR_INVALIDCALL;
    }
    std::vector<VertexElement> declaration = mesh.GetDeclaration();
    // GetDeclaration returns the elements without their end marker, and CloneMesh needs one. The
    // clone has the same layout, so offsets and stride taken from the source also fit its
    // vertices.
    declaration.push_back(DECL_END);
    std::unique_ptr<Mesh> out;
    const Result cloned = mesh.CloneMesh(mesh.GetOptions(), declaration.data(), mesh.GetDevice(), out);
    if (cloned != OK) {
        return cloned;
    }
    const int position = mesh.FindElementOffset(DECLUSAGE_POSITION, 0);
    const int normal = mesh.FindElementOffset(DECLUSAGE_NORMAL, 0);
    const int uv = mesh.FindElementOffset(DECLUSAGE_TEXCOORD, 0);
    const int tangent = mesh.FindElementOffset(DECLUSAGE_TANGENT, 0);
    const int binormal = mesh.FindElementOffset(DECLUSAGE_BINORMAL, 0);
    const uint32_t stride = mesh.GetNumBytesPerVertex();
    const uint32_t vertexCount = mesh.GetNumVertices();
    const std::span<uint8_t> vertices = out->LockVertexBuffer(0);
    const std::span<const uint32_t> indices = mesh.GetIndices();
    const auto vertex = [&](uint32_t v) { return vertices.data() + static_cast<size_t>(v) * stride; };

    std::vector<Vector3> tangents(vertexCount);
    std::vector<Vector3> binormals(vertexCount);
    std::vector<Vector3> faceNormals(vertexCount);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
        const uint32_t i0 = indices[f * CORNERS];
        const uint32_t i1 = indices[f * CORNERS + 1];
        const uint32_t i2 = indices[f * CORNERS + 2];
        // A mesh may hold indices beyond its vertices; such a face adds nothing to any sum.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) {
            continue;
        }
        const Vector3 p0 = ReadVector3(vertex(i0), position);
        const Vector3 e1 = ReadVector3(vertex(i1), position) - p0;
        const Vector3 e2 = ReadVector3(vertex(i2), position) - p0;
        const Vector2 t0 = ReadVector2(vertex(i0), uv);
        const Vector2 t1 = ReadVector2(vertex(i1), uv);
        const Vector2 t2 = ReadVector2(vertex(i2), uv);
        const float du1 = t1.x - t0.x;
        const float dv1 = t1.y - t0.y;
        const float du2 = t2.x - t0.x;
        const float dv2 = t2.y - t0.y;
        // The face normal, as long as twice the face's area, weighs each face by its size.
        const Vector3 areaNormal = Vec3Cross(e1, e2);
        const float area = Vec3Length(areaNormal);
        Vector3 faceTangent;
        Vector3 faceBinormal;
        // Each edge is du * T + dv * B, and the determinant solves the pair for T and B. With e1 =
        // (2, 0, 0), e2 = (0, 2, 0) and deltas (1, 0) and (0, 1), it is 1, the area length is 4,
        // and the face adds (4, 0, 0) and (0, 4, 0). As the results are normalised, dividing
        // matters for its sign, which turns the directions round on mirrored mappings. A zero
        // determinant must leave both vectors zero, which depends on Vector3 starting as zero.
        const float determinant = du1 * dv2 - du2 * dv1;
        if (std::fabs(determinant) > TINY) {
            faceTangent = Vec3Normalize((e1 * dv2 - e2 * dv1) / determinant) * area;
            faceBinormal = Vec3Normalize((e2 * du1 - e1 * du2) / determinant) * area;
        }
        for (const uint32_t v : {i0, i1, i2}) {
            tangents[v] += faceTangent;
            binormals[v] += faceBinormal;
            faceNormals[v] += areaNormal;
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* data = vertex(v);
        Vector3 n = Vec3Normalize(ReadVector3(data, normal));
        // A normalised vector has squared length 1, so a value under 0.5 means there was no
        // direction to normalise. The same test guards the tangent and binormal below.
        if (Vec3LengthSquared(n) < 0.5f) {
            n = Vec3Normalize(faceNormals[v]);
        }
        if (Vec3LengthSquared(n) < 0.5f) {
            n = Vector3(0.0f, 1.0f, 0.0f);
        }
        Vector3 t = Vec3Normalize(Reject(tangents[v], n));
        if (Vec3LengthSquared(t) < 0.5f) {
            t = Perpendicular(n);
        }
        // Removing the n part and then the t part makes the frame orthogonal while keeping the
        // side the mapping gave the binormal. A mirrored mapping therefore keeps its handedness,
        // which a plain cross product would lose.
        Vector3 b = Vec3Normalize(Reject(Reject(binormals[v], n), t));
        if (Vec3LengthSquared(b) < 0.5f) {
            b = Vec3Cross(n, t);
        }
        WriteVector3(data, normal, n);
        WriteVector3(data, tangent, t);
        WriteVector3(data, binormal, b);
    }
    out->UnlockVertexBuffer();
    result = std::move(out);
    return OK;
}

// Works in three stages: keptAs records which vertex each one merges into, newIndex numbers the
// survivors, and the indices are then rewritten through both.
Result WeldVertices(Mesh& mesh, uint32_t flags, const WeldEpsilons* epsilonsIn, std::vector<uint32_t>& adjacency,
                    std::vector<uint32_t>& faceRemap, std::vector<uint32_t>& vertexRemap) {
    const uint32_t faceCount = mesh.GetNumFaces();
    if (!adjacency.empty() && adjacency.size() != static_cast<size_t>(faceCount) * CORNERS) {
        return ERR_INVALIDCALL;
    }
    const VertexElement* positionElement = mesh.FindElement(DECLUSAGE_POSITION, 0);
    if (positionElement == nullptr || positionElement->type != DECLTYPE_FLOAT3) {
        return ERR_INVALIDCALL;
    }
    WeldEpsilons epsilons;
    if (epsilonsIn != nullptr) {
        epsilons = *epsilonsIn;
    } else {
        epsilons = {DEFAULT_WELD_EPSILON, DEFAULT_WELD_EPSILON, DEFAULT_WELD_EPSILON, DEFAULT_WELD_EPSILON,
                    DEFAULT_WELD_EPSILON};
    }
    const uint32_t stride = mesh.GetNumBytesPerVertex();
    const uint32_t vertexCount = mesh.GetNumVertices();
    const std::span<uint8_t> vertices = mesh.LockVertexBuffer(0);
    const auto vertex = [&](uint32_t v) { return vertices.data() + static_cast<size_t>(v) * stride; };
    const int position = positionElement->offset;
    const float positionEpsilon = epsilons.position;

    // Candidates are found along x: only vertices within the position epsilon there can match.
    std::vector<uint32_t> byX(vertexCount);
    std::iota(byX.begin(), byX.end(), 0u);
    const auto xOf = [&](uint32_t v) { return ReadVector3(vertex(v), position).x; };
    // Equal x values are ordered by vertex number, so the order of pairs does not depend on the
    // sort's handling of ties.
    std::sort(byX.begin(), byX.end(),
              [&](uint32_t a, uint32_t b) { return xOf(a) < xOf(b) || (xOf(a) == xOf(b) && a < b); });
    std::vector<uint32_t> keptAs(vertexCount);
    std::iota(keptAs.begin(), keptAs.end(), 0u);
    const std::vector<VertexElement>& elements = mesh.GetDeclaration();
    for (size_t i = 0; i < byX.size(); ++i) {
        // The list is sorted, so the first x gap above epsilon ends the search for this vertex.
        for (size_t j = i + 1; j < byX.size() && xOf(byX[j]) - xOf(byX[i]) <= positionEpsilon; ++j) {
            // The earlier vertex in vertex order is the one that stays.
            const uint32_t first = std::min(byX[i], byX[j]);
            const uint32_t second = std::max(byX[i], byX[j]);
            // A vertex that has already merged is not merged again, and a pair must match in
            // position before any flag is considered.
            if (keptAs[second] != second ||
                !ElementMatches(vertex(first), vertex(second), *positionElement, positionEpsilon)) {
                continue;
            }
            bool all = true;
            for (const VertexElement& element : elements) {
                all = all &&
                      ElementMatches(vertex(first), vertex(second), element, EpsilonOfUsage(epsilons, element.usage));
            }
            if (all || (flags & WELDEPSILONS_WELDALL) != 0) {
                // Merging chains. With epsilon 0.1 and vertices 0, 1, 2 at x = 0, 0.05 and 0.12,
                // vertex 1 joins 0, then 2 matches 1 and also joins 0, though it lies 0.12 away.
                keptAs[second] = keptAs[first];
            } else if ((flags & WELDEPSILONS_WELDPARTIALMATCHES) != 0) {
                // The two vertices stay separate; only the elements that match are overwritten in
                // the later one with the earlier one's bytes.
                for (const VertexElement& element : elements) {
                    if (ElementMatches(vertex(first), vertex(second), element,
                                       EpsilonOfUsage(epsilons, element.usage))) {
                        std::memcpy(vertex(second) + element.offset, vertex(first) + element.offset,
                                    DeclTypeSize(element.type));
                    }
                }
            }
        }
    }
    // A vertex may have merged into one that merged further on: follow each to the one kept
    // (every step goes to a smaller number, so one pass in vertex order settles all).
    for (uint32_t v = 0; v < vertexCount; ++v) {
        // If 2 merged into 1 before 1 merged into 0, keptAs is {0, 0, 1}; vertex 1 is settled
        // first, so 2 then reads 0.
        keptAs[v] = keptAs[keptAs[v]];
    }
    const bool removeVertices = (flags & WELDEPSILONS_DONOTREMOVEVERTICES) == 0;
    std::vector<uint32_t> newIndex(vertexCount, Mesh::NO_NEIGHBOUR);
    std::vector<uint8_t> kept;
    vertexRemap.clear();
    for (uint32_t v = 0; v < vertexCount; ++v) {
        // With keptAs {0, 0, 2}, vertexRemap becomes {0, 2} and newIndex gives 0 and 1 to those
        // two; vertex 1 has no number, and none is looked up because indices pass through keptAs
        // first. When removal is off every vertex keeps its number, but faces still move to the
        // vertex merged into.
        if (!removeVertices || keptAs[v] == v) {
            newIndex[v] = static_cast<uint32_t>(vertexRemap.size());
            vertexRemap.push_back(v);
            kept.insert(kept.end(), vertex(v), vertex(v) + stride);
        }
    }
    mesh.UnlockVertexBuffer();
    const std::span<uint32_t> indices = mesh.LockIndexBuffer(0);
    for (uint32_t& index : indices) {
        // An index outside the vertices is left alone, as it has no entry in either table. It
        // stays out of range afterwards, since the vertex count never grows.
        if (index < vertexCount) {
            index = newIndex[keptAs[index]];
        }
    }
    mesh.UnlockIndexBuffer();
    // The remap is the identity because no face is dropped or moved, even one whose corners merged
    // together.
    faceRemap.resize(faceCount);
    std::iota(faceRemap.begin(), faceRemap.end(), 0u);
    return mesh.ReplaceVertices(std::move(kept), static_cast<uint32_t>(vertexRemap.size()));
}

Result ComputeBoundingSphere(std::span<const uint8_t> vertices, uint32_t count, uint32_t stride, Vector3& centre,
                             float& radius) {
    // Testing for 0 first keeps count - 1 from wrapping. The last vertex needs only its position:
    // 3 vertices of 32 bytes need 2 * 32 + 12 = 76 bytes.
    if (count == 0 || stride < sizeof(Vector3) ||
        vertices.size() < static_cast<size_t>(count - 1) * stride + sizeof(Vector3)) {
        return ERR_INVALIDCALL;
    }
    const auto at = [&](uint32_t v) { return ReadVector3(vertices.data() + static_cast<size_t>(v) * stride, 0); };
    Vector3 sum;
    for (uint32_t v = 0; v < count; ++v) {
        sum += at(v);
    }
    centre = sum / static_cast<float>(count);
    float largest = 0.0f;
    for (uint32_t v = 0; v < count; ++v) {
        // Squared distances are compared so that one square root at the end is enough. The sphere
        // holds every position but need not be the smallest: x values 0, 0 and 3 give centre 1 and
        // radius 2, where 1.5 would do.
        largest = std::max(largest, Vec3LengthSquared(at(v) - centre));
    }
    radius = std::sqrt(largest);
    return OK;
}

Result ComputeBoundingBox(std::span<const uint8_t> vertices, uint32_t count, uint32_t stride, Vector3& minimum,
                          Vector3& maximum) {
    if (count == 0 || stride < sizeof(Vector3) ||
        vertices.size() < static_cast<size_t>(count - 1) * stride + sizeof(Vector3)) {
        return ERR_INVALIDCALL;
    }
    // Starting from the first position avoids needing extreme start values; a single vertex gives
    // a box with equal corners.
    minimum = maximum = ReadVector3(vertices.data(), 0);
    for (uint32_t v = 1; v < count; ++v) {
        const Vector3 p = ReadVector3(vertices.data() + static_cast<size_t>(v) * stride, 0);
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    return OK;
}

}  // namespace Gfx
