/*
 * Keeps a triangle mesh in memory (vertex bytes, three indices per face, one attribute per face)
 * and mirrors it to device buffers when it is drawn. The Lock methods and ReplaceVertices only
 * edit the memory copy and set change flags; DrawSubset calls Upload, which sends what the flags
 * name and rebuilds the runs of faces per attribute. CloneMesh and Optimize leave the source as it
 * is and fill a new mesh made by Create, handing it over only once it is complete.
 */
#include "Platform/Gfx/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/IndexBuffer.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Gfx/VertexDeclaration.h"

namespace Gfx {

namespace {

constexpr uint32_t CORNERS = 3;

// Relies on the float types being numbered from 0 in order of their component count, as
// FloatComponents does too.
bool IsFloatType(uint8_t type) {
    return type <= DECLTYPE_FLOAT4;
}

uint32_t FloatComponents(uint8_t type) {
    return static_cast<uint32_t>(type) + 1;
}

// One element copied from a source vertex into a destination vertex of another layout.
void CopyElement(const uint8_t* source, const VertexElement& from, uint8_t* destination, const VertexElement& to) {
    if (from.type == to.type) {
        std::memcpy(destination + to.offset, source + from.offset, DeclTypeSize(to.type));
        return;
    }
    // Differing types are converted only between floats; otherwise the destination keeps the zeros
    // Create put there.
    if (!IsFloatType(from.type) || !IsFloatType(to.type)) {
        return;
    }
    // Going from three floats to four leaves the fourth at 0; going from four to two drops the
    // last two.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(values, source + from.offset, FloatComponents(from.type) * sizeof(float));
    std::memcpy(destination + to.offset, values, FloatComponents(to.type) * sizeof(float));
}

}  // namespace

// The stride a declaration needs, or 0 when it cannot be used, an empty one included. It is the
// furthest end of an element, so their order does not matter: three floats at offset 0 and two at
// offset 12 give max(12, 20) = 20.
uint32_t DeclarationVertexSize(const VertexElement* declaration) {
    if (declaration == nullptr) {
        return 0;
    }
    uint32_t size = 0;
    for (uint32_t i = 0; !IsDeclEnd(declaration[i]); ++i) {
        const VertexElement& element = declaration[i];
        const uint32_t typeSize = DeclTypeSize(element.type);
        // The count check leaves room for the end marker and stops the loop from reading beyond
        // MAX_FVF_DECL_SIZE entries when the marker is absent.
        if (i + 1 >= MAX_FVF_DECL_SIZE || element.stream != 0 || typeSize == 0) {
            return 0;
        }
        size = std::max<uint32_t>(size, element.offset + typeSize);
    }
    return size <= MAX_VERTEX_SIZE ? size : 0;
}

// The device is kept as a plain pointer, not owned, and may be null for a mesh that is not drawn.
// On failure the caller's mesh is left untouched.
Result Mesh::Create(uint32_t faceCount, uint32_t vertexCount, const VertexElement* declaration, uint32_t options,
                    Device* device, std::unique_ptr<Mesh>& mesh) {
    const uint32_t size = DeclarationVertexSize(declaration);
    if (size == 0 || faceCount == 0 || vertexCount == 0 || faceCount > MAX_FACES || vertexCount > MAX_VERTICES) {
        return ERR_INVALIDCALL;
    }
    std::unique_ptr<Mesh> made(new Mesh());
    // This loop has no limit of its own; it ends because DeclarationVertexSize has already found
    // the end marker.
    for (uint32_t i = 0; !IsDeclEnd(declaration[i]); ++i) {
        made->elements.push_back(declaration[i]);
    }
    made->faceCount = faceCount;
    made->vertexCount = vertexCount;
    made->stride = size;
    made->options = options;
    made->device = device;
    made->vertices.assign(static_cast<size_t>(vertexCount) * size, 0);
    made->indices.assign(static_cast<size_t>(faceCount) * CORNERS, 0);
    made->attributes.assign(faceCount, 0);
    mesh = std::move(made);
    return OK;
}

Mesh::~Mesh() = default;

// The destination needs room for one entry more than the mesh has elements, for the end marker.
Result Mesh::GetDeclaration(VertexElement* declarationOut) const {
    if (declarationOut == nullptr) {
        return ERR_INVALIDCALL;
    }
    std::copy(elements.begin(), elements.end(), declarationOut);
    declarationOut[elements.size()] = DECL_END;
    return OK;
}

const VertexElement* Mesh::FindElement(uint8_t usage, uint8_t usageIndex) const {
    for (const VertexElement& element : elements) {
        if (element.usage == usage && element.usageIndex == usageIndex) {
            return &element;
        }
    }
    return nullptr;
}

int Mesh::FindElementOffset(uint8_t usage, uint8_t usageIndex) const {
    const VertexElement* element = FindElement(usage, usageIndex);
    return element != nullptr ? element->offset : -1;
}

// The span points into the mesh's own memory and ReplaceVertices makes it stale. The change is
// noted here, not at unlock, so writes through a span kept past the next Upload go unnoticed until
// another writable lock.
std::span<uint8_t> Mesh::LockVertexBuffer(uint32_t flags) {
    if ((flags & LOCK_READONLY) == 0) {
        verticesChanged = true;
    }
    return vertices;
}

// The unlock calls have nothing to do, since the data is sent at the next draw.
void Mesh::UnlockVertexBuffer() {}

std::span<uint32_t> Mesh::LockIndexBuffer(uint32_t flags) {
    if ((flags & LOCK_READONLY) == 0) {
        facesChanged = true;
    }
    return indices;
}

void Mesh::UnlockIndexBuffer() {}

// Shares its flag with the indices, because the order of the uploaded indices depends on the
// attributes.
std::span<uint32_t> Mesh::LockAttributeBuffer(uint32_t flags) {
    if ((flags & LOCK_READONLY) == 0) {
        facesChanged = true;
    }
    return attributes;
}

void Mesh::UnlockAttributeBuffer() {}

// The layout stays the same, so the size must be the new count times the present stride. The
// indices are not touched.
Result Mesh::ReplaceVertices(std::vector<uint8_t> newVertices, uint32_t newVertexCount) {
    if (newVertexCount == 0 || newVertexCount > MAX_VERTICES ||
        newVertices.size() != static_cast<size_t>(newVertexCount) * stride) {
        return ERR_INVALIDCALL;
    }
    vertices = std::move(newVertices);
    vertexCount = newVertexCount;
    verticesChanged = true;
    // The faces are marked too, because whether the indices are valid depends on the vertex count.
    facesChanged = true;
    return OK;
}

// Elements are matched by usage and usage index, not by position in the declaration. Those found
// only in the new layout stay zero, and those found only in the old one are dropped.
Result Mesh::CloneMesh(uint32_t cloneOptions, const VertexElement* declarationIn, Device* cloneDevice,
                       std::unique_ptr<Mesh>& clone) const {
    std::unique_ptr<Mesh> made;
    const Result created = Create(faceCount, vertexCount, declarationIn, cloneOptions, cloneDevice, made);
    if (created != OK) {
        return created;
    }
    made->indices = indices;
    made->attributes = attributes;
    // Which source element feeds each destination element, found once.
    std::vector<std::pair<const VertexElement*, const VertexElement*>> copies;
    for (const VertexElement& to : made->elements) {
        if (const VertexElement* from = FindElement(to.usage, to.usageIndex)) {
            copies.emplace_back(from, &to);
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* source = vertices.data() + static_cast<size_t>(v) * stride;
        uint8_t* destination = made->vertices.data() + static_cast<size_t>(v) * made->stride;
        for (const auto& [from, to] : copies) {
            CopyElement(source, *from, destination, *to);
        }
    }
    clone = std::move(made);
    return OK;
}

// Reorders faces and vertices into a new mesh. Both remaps list, for each new position, the old
// number that went there. The two adjacency vectors must be distinct, since the output is cleared
// before the input is copied.
Result Mesh::Optimize(uint32_t flags, const std::vector<uint32_t>& adjacencyIn, std::vector<uint32_t>& adjacencyOut,
                      std::vector<uint32_t>& faceRemap, std::vector<uint32_t>& vertexRemap,
                      std::unique_ptr<Mesh>& optimized) const {
    if (!adjacencyIn.empty() && adjacencyIn.size() != static_cast<size_t>(faceCount) * CORNERS) {
        return ERR_INVALIDCALL;
    }
    std::vector<uint32_t> faceOrder(faceCount);
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    // Each of the three flags leads to the same sort by attribute. Attributes 1, 0, 1, 0 give the
    // face order 1, 3, 0, 2; being stable, it keeps faces of one attribute in their old order.
    if ((flags & (MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE | MESHOPT_STRIPREORDER)) != 0) {
        std::stable_sort(faceOrder.begin(), faceOrder.end(),
                         [this](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    }
    std::vector<uint32_t> vertexOrder;
    // NO_NEIGHBOUR serves here as the mark of a vertex that has no new number yet.
    std::vector<uint32_t> newIndexOfVertex(vertexCount, NO_NEIGHBOUR);
    // Vertices are numbered by first use in the new face order, and unused ones fall away. Faces
    // (5, 2, 7) and (7, 2, 9) keep vertices 5, 2, 7, 9 and become (0, 1, 2) and (2, 1, 3).
    if ((flags & MESHOPT_COMPACT) != 0 && (flags & MESHOPT_IGNOREVERTS) == 0) {
        for (const uint32_t face : faceOrder) {
            for (uint32_t c = 0; c < CORNERS; ++c) {
                const uint32_t v = indices[face * CORNERS + c];
                if (v < vertexCount && newIndexOfVertex[v] == NO_NEIGHBOUR) {
                    newIndexOfVertex[v] = static_cast<uint32_t>(vertexOrder.size());
                    vertexOrder.push_back(v);
                }
            }
        }
        // Reached when not one index lies inside the vertices; Create would refuse a mesh without
        // vertices.
        if (vertexOrder.empty()) {
            return ERR_INVALIDCALL;
        }
    } else {
        vertexOrder.resize(vertexCount);
        std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
        std::iota(newIndexOfVertex.begin(), newIndexOfVertex.end(), 0u);
    }

    std::vector<VertexElement> declarationCopy = elements;
    declarationCopy.push_back(DECL_END);
    std::unique_ptr<Mesh> made;
    const Result created =
        Create(faceCount, static_cast<uint32_t>(vertexOrder.size()), declarationCopy.data(), options, device, made);
    if (created != OK) {
        return created;
    }
    // The new mesh has the same declaration and therefore the same stride, so whole vertices can
    // be copied.
    for (size_t v = 0; v < vertexOrder.size(); ++v) {
        std::memcpy(made->vertices.data() + v * stride, vertices.data() + static_cast<size_t>(vertexOrder[v]) * stride,
                    stride);
    }
    // The inverse of faceOrder, needed to translate neighbours: the order 1, 3, 0, 2 gives 2, 0,
    // 3, 1, so old face 0 is now face 2.
    std::vector<uint32_t> newIndexOfFace(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        newIndexOfFace[faceOrder[f]] = f;
    }
    for (uint32_t f = 0; f < faceCount; ++f) {
        const uint32_t old = faceOrder[f];
        made->attributes[f] = attributes[old];
        for (uint32_t c = 0; c < CORNERS; ++c) {
            // This holds because the new mesh has at most as many vertices as the old one.
            const uint32_t v = indices[old * CORNERS + c];
            // An index outside the vertices stays outside: the draw refuses it.
            made->indices[f * CORNERS + c] = v < vertexCount ? newIndexOfVertex[v] : v;
        }
    }
    adjacencyOut.clear();
    if (!adjacencyIn.empty()) {
        adjacencyOut.resize(adjacencyIn.size());
        for (uint32_t f = 0; f < faceCount; ++f) {
            for (uint32_t c = 0; c < CORNERS; ++c) {
                // The slot has to follow the face and the neighbour's number has to be translated.
                // Corners are not rotated, so slot c still means the same edge.
                const uint32_t neighbour = adjacencyIn[faceOrder[f] * CORNERS + c];
                adjacencyOut[f * CORNERS + c] = neighbour < faceCount ? newIndexOfFace[neighbour] : NO_NEIGHBOUR;
            }
        }
    }
    faceRemap = std::move(faceOrder);
    vertexRemap = std::move(vertexOrder);
    optimized = std::move(made);
    return OK;
}

// Slot c of a face is the edge from corner c to the next corner. Two faces are neighbours when
// they run along the same edge in opposite directions, which is the case for adjoining faces of
// equal winding. Vertices are compared by position, so split vertices still join.
Result Mesh::GenerateAdjacency(float epsilon, std::vector<uint32_t>& adjacency) const {
    const int positionOffset = FindElementOffset(DECLUSAGE_POSITION, 0);
    // Written as a negation so that a NaN epsilon is refused as well.
    if (positionOffset < 0 || !(epsilon >= 0.0f)) {
        return ERR_INVALIDCALL;
    }
    // Every vertex gets the number of the first vertex at its (rounded) position.
    const float cell = epsilon > 0.0f ? epsilon : 1.0f;
    std::map<std::tuple<float, float, float>, uint32_t> positionIds;
    std::vector<uint32_t> positionOf(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float p[3];
        std::memcpy(p, vertices.data() + static_cast<size_t>(v) * stride + positionOffset, sizeof(p));
        if (epsilon > 0.0f) {
            for (float& coordinate : p) {
                // Positions are grouped by grid cell, not by distance. With epsilon 0.1, 1.02 and
                // 1.04 both round to 10 and join, while 1.06 rounds to 11.
                coordinate = std::round(coordinate / cell);
            }
        }
        // emplace leaves an existing entry alone, so a later vertex at the same position gets the
        // first one's number.
        positionOf[v] = positionIds.emplace(std::make_tuple(p[0], p[1], p[2]), v).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edgeFace;
    const auto corner = [&](uint32_t f, uint32_t c) {
        const uint32_t v = indices[f * CORNERS + c];
        return v < vertexCount ? positionOf[v] : NO_NEIGHBOUR;
    };
    for (uint32_t f = 0; f < faceCount; ++f) {
        for (uint32_t c = 0; c < CORNERS; ++c) {
            // When several faces run along an edge in the same direction, the first one is kept.
            edgeFace.emplace(std::make_pair(corner(f, c), corner(f, (c + 1) % CORNERS)), f);
        }
    }
    adjacency.assign(static_cast<size_t>(faceCount) * CORNERS, NO_NEIGHBOUR);
    for (uint32_t f = 0; f < faceCount; ++f) {
        for (uint32_t c = 0; c < CORNERS; ++c) {
            // Looks for the edge reversed. For faces (0, 1, 2) and (2, 1, 3), slot 1 of face 0 is
            // edge 1 to 2; its reverse belongs to face 1, so each becomes the other's neighbour
            // there.
            const auto found = edgeFace.find(std::make_pair(corner(f, (c + 1) % CORNERS), corner(f, c)));
            // A face with two corners at one position can find itself, which does not count as a
            // neighbour.
            if (found != edgeFace.end() && found->second != f) {
                adjacency[f * CORNERS + c] = found->second;
            }
        }
    }
    return OK;
}

// Needs a device, which DrawSubset checks first. Each change flag is cleared only at the end of
// its part, so after an early return the next draw tries again.
Result Mesh::Upload() {
    if (verticesChanged) {
        // ReplaceVertices can change the byte length, and then a new buffer is needed; otherwise
        // the old one is refilled.
        if (!vertexBuffer || vertexBuffer->GetLength() != vertices.size()) {
            vertexBuffer.reset();
            const Result made =
                device->CreateVertexBuffer(static_cast<uint32_t>(vertices.size()), 0, 0, POOL_MANAGED, vertexBuffer);
            if (made != OK) {
                return made;
            }
        }
        void* data = nullptr;
        if (vertexBuffer->Lock(0, 0, &data, 0) != OK) {
            return ERR_INVALIDCALL;
        }
        std::memcpy(data, vertices.data(), vertices.size());
        vertexBuffer->Unlock();
        verticesChanged = false;
    }
    if (facesChanged) {
        indicesValid = std::all_of(indices.begin(), indices.end(), [this](uint32_t v) { return v < vertexCount; });
        // The drawn indices are sorted by attribute, so each subset is one run.
        std::vector<uint32_t> order(faceCount);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [this](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
        ranges.clear();
        // Attributes 1, 0, 1 sort to faces 1, 0, 2 and give two runs: attribute 0 from face 0 with
        // one face, attribute 1 from face 1 with two.
        for (uint32_t f = 0; f < faceCount; ++f) {
            const uint32_t attribute = attributes[order[f]];
            if (ranges.empty() || ranges.back().attributeId != attribute) {
                ranges.push_back({attribute, f, 0});
            }
            ++ranges.back().faceCount;
        }
        // One buffer is enough for the life of the mesh, as the face count is set in Create and
        // kept.
        if (!indexBuffer) {
            const Result made = device->CreateIndexBuffer(faceCount * CORNERS, POOL_MANAGED, indexBuffer);
            if (made != OK) {
                return made;
            }
        }
        void* data = nullptr;
        if (indexBuffer->Lock(0, 0, &data, 0) != OK) {
            return ERR_INVALIDCALL;
        }
        auto* out = static_cast<uint32_t*>(data);
        for (uint32_t f = 0; f < faceCount; ++f) {
            for (uint32_t c = 0; c < CORNERS; ++c) {
                // If even one index is outside the vertices, zeros are written for all of them and
                // DrawSubset refuses to draw.
                out[f * CORNERS + c] = indicesValid ? indices[order[f] * CORNERS + c] : 0;
            }
        }
        indexBuffer->Unlock();
        facesChanged = false;
    }
    if (!declaration) {
        std::vector<VertexElement> declarationCopy = elements;
        declarationCopy.push_back(DECL_END);
        const Result made = device->CreateVertexDeclaration(declarationCopy.data(), declaration);
        if (made != OK) {
            return made;
        }
    }
    return OK;
}

Result Mesh::DrawSubset(uint32_t attributeId) {
    if (device == nullptr) {
        return ERR_INVALIDCALL;
    }
    const Result uploaded = Upload();
    if (uploaded != OK) {
        return uploaded;
    }
    if (!indicesValid) {
        return ERR_INVALIDCALL;
    }
    const auto range = std::find_if(ranges.begin(), ranges.end(),
                                    [attributeId](const AttributeRange& r) { return r.attributeId == attributeId; });
    // An attribute without faces is not an error; there is simply nothing to draw.
    if (range == ranges.end()) {
        return OK;
    }
    device->SetVertexDeclaration(declaration.get());
    device->SetStreamSource(0, vertexBuffer.get(), 0, stride);
    device->SetIndices(indexBuffer.get());
    // Ranges count faces while the draw wants a first index, hence the factor: a run from face 1
    // starts at index 3.
    return device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, vertexCount, range->faceStart * CORNERS,
                                        range->faceCount);
}

}  // namespace Gfx
