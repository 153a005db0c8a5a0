// Level geometry: the face records with their texture and lightmap coordinates and tangent
// frames, the triangle list of the physics mesh, the move into engine space and the contents
// of the level vertex buffer.

#include <algorithm>
#include <cmath>

#include "Graphics/Map.h"

using namespace MapFormat;

namespace {

constexpr float WINDOW_EPSILON = 0.001f;
constexpr float FLAT_EPSILON = 1e-7f;
// The search for a face's least lightmap coordinate starts here.
constexpr float LIGHTMAP_SEARCH_START = 1000.0f;
// 3 pi / 2 as the file-to-engine rotation has always been written.
constexpr float FILE_TO_ENGINE_ROTATION = 4.712389f;

// Gives the dot product with the row's x, y, z plus its offset. For the row 2, 0, 0, 16 a point
// with x = 10 lands on 36.
float Project(const float (&row)[4], const Vector3& p) {
    return row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
}

// The first three usable corners of a face with their texture coordinates, from which the
// face's tangent frame is taken.
struct TangentWindow {
    Vector3 points[3];
    float u[3] = {0.0f, 0.0f, 0.0f};
    float v[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;

    // Keeps a sliding window over the corners in face order. Once three are accepted, later
    // corners are ignored. If the three are rejected, the oldest drops out: after A, B, C fail, B
    // and C stay and D is tried with them.
    void Add(const Vector3& p, float textureU, float textureV) {
        if (count >= 3) {
            return;
        }
        points[count] = p;
        u[count] = textureU;
        v[count] = textureV;
        ++count;
        if (count == 3 && Rejects()) {
            for (int i = 0; i < 2; ++i) {
                points[i] = points[i + 1];
                u[i] = u[i + 1];
                v[i] = v[i + 1];
            }
            // The next corner overwrites slot 2. Until one comes, slot 2 still equals slot 1, so
            // the second edge has zero length.
            count = 2;
        }
    }

    // Corners in a line, or a triangle along which u or v does not change, give no frame.
    bool Rejects() const {
        // Both edges leave the middle corner and are normalised, so the thresholds below compare
        // directions and do not depend on the size of the face.
        const Vector3 e1 = Vec3Normalize(points[0] - points[1]);
        const Vector3 e2 = Vec3Normalize(points[2] - points[1]);
        if (std::fabs(e1.x) - std::fabs(e2.x) < WINDOW_EPSILON && std::fabs(e1.y) - std::fabs(e2.y) < WINDOW_EPSILON &&
            std::fabs(e1.z) - std::fabs(e2.z) < WINDOW_EPSILON) {
            return true;
        }
        // These are the components of the cross product of the two edges; all near zero means the
        // edges are parallel.
        if (std::fabs(e1.y * e2.z - e2.y * e1.z) < WINDOW_EPSILON &&
            std::fabs(e1.x * e2.z - e2.x * e1.z) < WINDOW_EPSILON &&
            std::fabs(e1.x * e2.y - e2.x * e1.y) < WINDOW_EPSILON) {
            return true;
        }
        if (std::fabs(u[0] - u[1]) < WINDOW_EPSILON && std::fabs(u[2] - u[1]) < WINDOW_EPSILON) {
            return true;
        }
        return std::fabs(v[0] - v[1]) < WINDOW_EPSILON && std::fabs(v[2] - v[1]) < WINDOW_EPSILON;
    }
};

// Moves one face's coordinates so that the least becomes 0 while their spacing stays: 3.25, 3.5, 4
// become 0, 0.25, 0.75.
void ShiftToZero(std::vector<float>& values) {
    float least = LIGHTMAP_SEARCH_START;
    for (const float value : values) {
        least = std::min(least, value);
    }
    for (float& value : values) {
        value -= least;
    }
}

}  // namespace

// The sign of a surface edge tells which way the face walks the edge, and the vertex returned is
// the one the walk starts from. Entry 7 gives the first vertex of edge 7, entry -7 its second. The
// 64-bit copy lets the lowest 32-bit value be negated without overflow.
int Map::FaceVertex(int firstSurfaceEdge, int k) const {
    const int64_t surfaceEdge = surfaceEdges[static_cast<size_t>(firstSurfaceEdge + k)];
    if (surfaceEdge > 0) {
        return edges[static_cast<size_t>(surfaceEdge)].vertices[0];
    }
    return edges[static_cast<size_t>(-surfaceEdge)].vertices[1];
}

// Works in file space, before BuildGeometry moves the vertices. Vertices, edges, surface edges,
// texture info and texture data must already be loaded, with the indices in the faces valid for
// them, because they are used here unchecked.
void Map::LoadFaces(const std::vector<BspFace>& fileFaces) {
    triangleIndices.clear();
    faces.assign(fileFaces.size(), FaceRecord{});
    size_t faceVertexTotal = 0;
    for (size_t f = 0; f < fileFaces.size(); ++f) {
        FaceRecord& record = faces[f];
        record.face = fileFaces[f];
        const int count = record.face.edgeCount;
        const size_t size = static_cast<size_t>(count);
        record.textureU.resize(size);
        record.textureV.resize(size);
        record.lightmapU.resize(size);
        record.lightmapV.resize(size);
        record.vertexIndices.resize(size);

        const BspTextureInfo& info = textureInfo[static_cast<size_t>(record.face.textureInfoIndex)];
        const BspTextureData& data = textureData[static_cast<size_t>(info.textureDataIndex)];
        const float width = static_cast<float>(data.width);
        const float height = static_cast<float>(data.height);
        // The added 1 also keeps the divisor from being zero: a lightmap size of 0 divides by 1, a
        // size of 7 by 8.
        const float lightmapWidth = static_cast<float>(record.face.lightmapSize[0]) + 1.0f;
        const float lightmapHeight = static_cast<float>(record.face.lightmapSize[1]) + 1.0f;

        TangentWindow window;
        for (int k = 0; k < count; ++k) {
            const int vertex = FaceVertex(record.face.firstSurfaceEdge, k);
            const Vector3& p = vertices[static_cast<size_t>(vertex)];
            record.vertexIndices[static_cast<size_t>(k)] = vertex;
            // Projection gives texels, and the division turns them into fractions of the texture:
            // texel 36 of a 64-wide texture is 0.5625.
            record.textureU[static_cast<size_t>(k)] = Project(info.textureVectors[0], p) / width;
            record.textureV[static_cast<size_t>(k)] = Project(info.textureVectors[1], p) / height;
            record.lightmapU[static_cast<size_t>(k)] = Project(info.lightmapVectors[0], p) / lightmapWidth;
            record.lightmapV[static_cast<size_t>(k)] = Project(info.lightmapVectors[1], p) / lightmapHeight;
            // The window gets u before any mirroring, since the sign of the determinant below
            // decides whether u is negated.
            window.Add(p, record.textureU[static_cast<size_t>(k)], record.textureV[static_cast<size_t>(k)]);
        }
        ShiftToZero(record.lightmapU);
        ShiftToZero(record.lightmapV);

        // A short window (degenerate corners) keeps zero points; the frame then falls back below.
        const Vector3 e1 = window.points[0] - window.points[1];
        const Vector3 e2 = window.points[2] - window.points[1];
        const float du1 = window.u[0] - window.u[1];
        const float du2 = window.u[2] - window.u[1];
        const float dv1 = -(window.v[0] - window.v[1]);
        const float dv2 = -(window.v[2] - window.v[1]);
        // The sign tells the handedness of the mapping. Corners at (1,0), (0,0), (0,1) give 1;
        // with u flipped they give -1. Zero, as from a short window, is handled as mirrored.
        const float determinant = (window.u[0] - window.u[1]) * (window.v[2] - window.v[1]) -
                                  (window.v[0] - window.v[1]) * (window.u[2] - window.u[1]);
        Vector3 s;
        if (determinant <= 0.0f) {
            // A mirrored mapping is drawn with u negated.
            for (float& u : record.textureU) {
                u = -u;
            }
            // This is the negative of the other branch, so the tangent follows the negated u.
            s = e1 * -du1 - e2 * du2;
        } else {
            s = e1 * du1 + e2 * du2;
        }
        // dv1 and dv2 were negated above, so the signs cancel: t is e1 and e2 weighted by the
        // plain v differences.
        Vector3 t = e1 * -dv1 - e2 * dv2;

        const std::vector<int>& c = record.vertexIndices;
        // A fan around corner 0 that yields one triangle per corner, 3 * count indices in all. A
        // quad gives 0 1 2, 0 2 3, 0 3 0 and 0 0 1; the last two repeat a corner and have no area.
        for (int i = 0; i < count; ++i) {
            triangleIndices.push_back(c[0]);
            triangleIndices.push_back(c[static_cast<size_t>((i + 1) % count)]);
            triangleIndices.push_back(c[static_cast<size_t>((i + 2) % count)]);
        }

        // The fall-backs come before normalising, so no axis is taken from a zero vector.
        const bool flatU = std::fabs(du1) < FLAT_EPSILON && std::fabs(du2) < FLAT_EPSILON;
        const bool flatV = std::fabs(dv1) < FLAT_EPSILON && std::fabs(dv2) < FLAT_EPSILON;
        s = flatU ? Vector3{1.0f, 0.0f, 0.0f} : Vec3Normalize(s);
        t = Vec3Normalize(t);
        if (!flatU && flatV) {
            t = Vec3Cross(s, {1.0f, 0.0f, 0.0f});
        }
        s = Vec3Normalize(s);
        t = Vec3Normalize(t);
        // Makes the frame perpendicular while keeping s. With s = (1, 0, 0) and t = (0.6, 0.8, 0),
        // n is (0, 0, 0.8) and the new t is (0, 0.8, 0). Both come out short, hence the
        // normalising below.
        Vector3 n = Vec3Cross(s, t);
        t = Vec3Cross(n, s);
        record.tangent = s;
        record.normal = Vec3Normalize(n);
        record.binormal = Vec3Normalize(t);
        faceVertexTotal += size;
    }
    faceDrawn.assign(faces.size(), 0);
    // One entry per face corner: faces do not share entries, because each corner carries its own
    // face's frame and coordinates.
    vertexBuffer.assign(faceVertexTotal, LevelVertex{});
    CreateVertexBuffer();
}

// Run once per load, after LoadFaces has sized the vertex buffer and the appended tangents and
// binormals are in the records. Vertices, plane normals and frames are changed in place, so a
// second run would transform them again.
void Map::BuildGeometry() {
    // The scale is the same on all axes and so keeps angles, which lets one matrix serve both
    // points and directions.
    const Matrix toEngine = MatrixMultiply(
        MatrixMultiply(MatrixRotationX(FILE_TO_ENGINE_ROTATION), MatrixReflect({1.0f, 0.0f, 0.0f, 0.0f})),
        MatrixScaling(scale, scale, scale));
    for (Vector3& vertex : vertices) {
        vertex = Vec3TransformCoord(vertex, toEngine);
    }
    for (BspPlane& plane : planes) {
        plane.normal = Vec3Normalize(Vec3TransformNormal(plane.normal, toEngine));
    }
    // Counts on across faces in the order LoadFaces summed them. Faces of 4 and 3 corners start at
    // 0 and 4 and fill 7 entries.
    int running = 0;
    for (FaceRecord& record : faces) {
        record.normal = Vec3TransformNormal(record.normal, toEngine);
        record.tangent = Vec3TransformNormal(record.tangent, toEngine);
        record.binormal = Vec3TransformNormal(record.binormal, toEngine);
        record.firstVertex = running;
        Vector3 centre;
        const size_t count = record.vertexIndices.size();
        for (size_t k = 0; k < count; ++k) {
            const Vector3& p = vertices[static_cast<size_t>(record.vertexIndices[k])];
            LevelVertex& out = vertexBuffer[static_cast<size_t>(running)];
            out.position = p;
            // The fractional part of x + z. Using floor keeps it from going negative: -0.25 gives
            // 0.75.
            out.w = (p.x + p.z) - std::floor(p.x + p.z);
            out.normal = record.normal;
            out.u = record.textureU[k];
            out.v = record.textureV[k];
            out.lightmapU = record.lightmapU[k];
            out.lightmapV = record.lightmapV[k];
            out.tangent = record.tangent;
            out.binormal = record.binormal;
            out.appendedTangent = record.appendedTangents[k];
            out.appendedBinormal = record.appendedBinormals[k];
            centre += p;
            ++running;
        }
        centre = centre / static_cast<float>(count);
        float radius = 0.0f;
        // The distance to the farthest corner, so the sphere around the corner average encloses
        // the face. A square of side 4 gets a radius of about 2.83.
        for (const int index : record.vertexIndices) {
            radius = std::max(radius, Vec3Length(vertices[static_cast<size_t>(index)] - centre));
        }
        record.centre = centre;
        record.radius = radius;
    }
    FillVertexBuffer();
}
