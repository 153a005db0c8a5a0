#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Gfx/Types.h"
#include "Platform/Math/Math.h"

namespace Gfx {

class Device;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

// Mesh options (the numbers of D3DX): where a mesh's buffers live. Every mesh keeps its data in
// memory, so the options are kept but change nothing.
constexpr uint32_t MESH_MANAGED = 0x220;

// Optimisation flags of Mesh::Optimize.
enum MeshOptimizeFlags : uint32_t {
    MESHOPT_COMPACT = 0x01000000,       // drop vertices no face uses
    MESHOPT_ATTRSORT = 0x02000000,      // faces in the order of their attributes
    MESHOPT_VERTEXCACHE = 0x04000000,   // taken as ATTRSORT: the order within a subset is kept
    MESHOPT_STRIPREORDER = 0x08000000,  // likewise
    MESHOPT_IGNOREVERTS = 0x10000000,   // leave the vertices as they are (no compaction)
    MESHOPT_DONOTSPLIT = 0x20000000,    // never duplicate a vertex shared by two subsets
};

// A triangle mesh as D3DX keeps one: vertices in the layout of a declaration (one stream), three
// 32-bit indices per face, and an attribute per face that names the subset it is drawn with.
// The data lives in memory, so a mesh made without a device can be built, processed and read;
// a mesh made with a device also draws, sending what changed since its last draw to the device
// first. Indices are checked then: a mesh whose indices name a vertex it does not have draws
// nothing.
class Mesh {
public:
    static constexpr uint32_t MAX_FACES = 1u << 22;
    static constexpr uint32_t MAX_VERTICES = 1u << 22;
    // An adjacency entry for an edge no other face shares.
    static constexpr uint32_t NO_NEIGHBOUR = 0xFFFFFFFF;

    // A mesh of faceCount faces (indices and attributes 0) over vertexCount vertices (zeroed) in
    // the layout of the declaration, which ends with DECL_END. ERR_INVALIDCALL for counts of 0
    // or past the limits, or a declaration that is not one stream of known types.
    static Result Create(uint32_t faceCount, uint32_t vertexCount, const VertexElement* declaration, uint32_t options,
                         Device* device, std::unique_ptr<Mesh>& mesh);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    uint32_t GetNumFaces() const { return faceCount; }
    uint32_t GetNumVertices() const { return vertexCount; }
    uint32_t GetNumBytesPerVertex() const { return stride; }
    uint32_t GetOptions() const { return options; }
    // The declaration's elements, without the end marker.
    const std::vector<VertexElement>& GetDeclaration() const { return elements; }
    // The elements with the end marker, into an array of at least MAX_FVF_DECL_SIZE entries.
    Result GetDeclaration(VertexElement* declaration) const;
    Device* GetDevice() const { return device; }
    // The byte offset of the element of the usage in a vertex; -1 when the layout has none.
    int FindElementOffset(uint8_t usage, uint8_t usageIndex) const;
    // The element of the usage; null when the layout has none.
    const VertexElement* FindElement(uint8_t usage, uint8_t usageIndex) const;

    // The vertex bytes (vertex count x bytes per vertex). A lock without LOCK_READONLY marks the
    // vertices changed when it is unlocked.
    std::span<uint8_t> LockVertexBuffer(uint32_t flags);
    void UnlockVertexBuffer();
    std::span<const uint8_t> GetVertices() const { return vertices; }
    // Three vertex indices per face.
    std::span<uint32_t> LockIndexBuffer(uint32_t flags);
    void UnlockIndexBuffer();
    std::span<const uint32_t> GetIndices() const { return indices; }
    // One attribute per face.
    std::span<uint32_t> LockAttributeBuffer(uint32_t flags);
    void UnlockAttributeBuffer();
    std::span<const uint32_t> GetAttributes() const { return attributes; }

    // A copy in another layout: an element the source has (same usage and index) is copied,
    // converted between float types when they differ; every other element is zero.
    Result CloneMesh(uint32_t cloneOptions, const VertexElement* declaration, Device* cloneDevice,
                     std::unique_ptr<Mesh>& clone) const;
    // A reordered copy: with MESHOPT_ATTRSORT the faces in the order of their attributes (stable);
    // with MESHOPT_COMPACT and without MESHOPT_IGNOREVERTS, only the vertices faces use, in the
    // order of first use. faceRemap[new face] is the old face; vertexRemap[new vertex] the old
    // vertex; adjacencyOut is adjacencyIn renumbered (three entries per face). adjacencyIn may
    // be empty (then so is adjacencyOut); otherwise it must hold three entries per face.
    Result Optimize(uint32_t flags, const std::vector<uint32_t>& adjacencyIn, std::vector<uint32_t>& adjacencyOut,
                    std::vector<uint32_t>& faceRemap, std::vector<uint32_t>& vertexRemap,
                    std::unique_ptr<Mesh>& optimized) const;
    // For each face edge (vertices 0-1, 1-2, 2-0) the face that shares it, or NO_NEIGHBOUR.
    // Vertices count as one where their positions lie within epsilon in every coordinate.
    Result GenerateAdjacency(float epsilon, std::vector<uint32_t>& adjacency) const;

    // Draws the faces of one attribute with the mesh's own declaration, vertex and index
    // buffers. Nothing to draw (no such faces) is not an error; a mesh without a device, or with
    // an index outside its vertices, is refused.
    Result DrawSubset(uint32_t attributeId);

    // Replaces the vertices (the layout stays): for the processing that merges vertices in place.
    Result ReplaceVertices(std::vector<uint8_t> newVertices, uint32_t newVertexCount);

private:
    struct AttributeRange {
        uint32_t attributeId = 0;
        uint32_t faceStart = 0;  // in the index buffer drawn, which is sorted by attribute
        uint32_t faceCount = 0;
    };

    Mesh() = default;
    Result Upload();

    uint32_t faceCount = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    uint32_t options = 0;
    Device* device = nullptr;
    std::vector<VertexElement> elements;
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> attributes;

    // The device's copy, remade when what it came from changed.
    bool verticesChanged = true;
    bool facesChanged = true;
    bool indicesValid = false;
    std::vector<AttributeRange> ranges;
    std::unique_ptr<VertexDeclaration> declaration;
    std::unique_ptr<VertexBuffer> vertexBuffer;
    std::unique_ptr<IndexBuffer> indexBuffer;
};

// Elements in a declaration array, the end marker included (as D3DX's MAX_FVF_DECL_SIZE).
constexpr uint32_t MAX_FVF_DECL_SIZE = 65;

// Bytes of one vertex of the declaration (ending with DECL_END); 0 for one a mesh cannot take:
// more than one stream, an unknown type, more elements than a declaration holds, or a vertex
// larger than MAX_VERTEX_SIZE.
uint32_t DeclarationVertexSize(const VertexElement* declaration);
constexpr uint32_t MAX_VERTEX_SIZE = 256;

}  // namespace Gfx
