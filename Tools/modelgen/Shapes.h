#pragma once

// Building meshes from simple shapes. Every shape takes a rectangle of the texture for its
// coordinates and the bones that move it; faces are wound so their front (clockwise as seen,
// the engine's convention) faces outward.

#include <cstdint>
#include <functional>
#include <vector>

#include "XFile.h"

namespace modelgen {

// A rectangle of the texture, u and v from 0 to 1 (v down the picture).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float U(float t) const { return u0 + (u1 - u0) * t; }
    float V(float t) const { return v0 + (v1 - v0) * t; }
};

using Influences = std::vector<Influence>;

// One ring of a tube: its centre, its radii across (side) and along the front direction, and
// the bones that move it.
struct Ring {
    Vec3 centre;
    float side = 1;
    float front = 1;
    Influences bones;
};

class MeshBuilder {
public:
    // Faces added from now on use this material.
    void UseMaterial(uint32_t material) { current = material; }
    uint32_t AddMaterial(const Material& material);

    // An ellipsoid around the y axis; u runs once around (the front, -z, in the middle of the
    // rectangle), v from the top to the bottom.
    void Ellipsoid(const Vec3& centre, const Vec3& radii, int slices, int stacks, const Influences& bones,
                   const UvRect& uv, const Mat4& turn = Mat4());
    // A tube through the rings, each ring's circle across the direction of the tube there; u
    // runs around (the front in the middle), v along the rings. Caps close the ends.
    void Tube(const std::vector<Ring>& rings, int slices, const UvRect& uv, bool capStart, bool capEnd,
              const Vec3& frontHint = Vec3(0, 0, -1));
    // A box with its own half sizes, turned and then moved; every side takes the whole rectangle.
    void Box(const Vec3& centre, const Vec3& half, const Influences& bones, const UvRect& uv,
             const Mat4& turn = Mat4());
    // A cone from a base circle to a tip.
    void Cone(const Vec3& base, const Vec3& tip, float radius, int slices, const Influences& bones, const UvRect& uv);
    // A surface of revolution about the y axis through the profile points (radius, height),
    // from the first to the last; u around, v along the profile.
    void Lathe(const std::vector<std::pair<float, float>>& profile, const Vec3& centre, int slices,
               const Influences& bones, const UvRect& uv);
    // An ellipsoid pushed in and out by noise along its normals: a rock. Normals follow the
    // displaced surface.
    void Rock(const Vec3& centre, const Vec3& radii, float roughness, int seed, int slices, int stacks,
              const Influences& bones, const UvRect& uv);

    // The game draws every model centred on the mean of its vertices. Refines the tessellation
    // of whole shapes (each triangle into four, the new vertices on its edges) until that mean
    // lies within tolerance of the target, so the model lands where its object is; shapes are
    // chosen so each step brings the mean nearest the target. At most maxSteps steps, and never
    // past MAX_BALANCED_VERTICES vertices.
    void Balance(const Vec3& target, float tolerance, int maxSteps);
    static constexpr size_t MAX_BALANCED_VERTICES = 6000;
    Vec3 Mean() const;
    // The corners of the box around every vertex.
    std::pair<Vec3, Vec3> Bounds() const;
    // Balance towards the box's middle across and along, at the height that puts the lowest
    // vertex on the ground of an object standing half its height above it.
    void BalanceStanding(float objectHalfHeight);

    MeshData Finish();
    size_t VertexCount() const { return mesh.vertices.size(); }

private:
    // The faces of one shape.
    struct Part {
        std::vector<uint32_t> faces;
    };
    void BeginPart();
    void Refine(size_t part);
    // How many vertices refining the part adds, and their mean.
    std::pair<size_t, Vec3> RefinementOf(const Part& part) const;

    uint32_t AddVertex(const Vec3& position, const Vec3& normal, float u, float v, const Influences& bones);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Grid of (rows + 1) x (columns + 1) vertices already added from first, row by row.
    void Grid(uint32_t first, int rows, int columns);
    void SmoothNormals(uint32_t first, uint32_t last);

    MeshData mesh;
    uint32_t current = 0;
    std::vector<Part> parts;
};

}  // namespace modelgen
