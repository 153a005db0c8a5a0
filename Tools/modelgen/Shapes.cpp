/*
 * Builds triangle meshes out of simple solids, with normals, picture coordinates and bone
 * influences for skinning. Each solid opens a part, adds its vertices and joins them through
 * AddTriangle, which settles the winding from the normals. The parts remember their faces, so that
 * Balance can later split whole parts into finer triangles and so draw the mean of the vertices
 * towards a target without changing the shape. Finish comes last, as it moves the mesh out of the
 * builder.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace modelgen {

uint32_t MeshBuilder::AddMaterial(const Material& material) {
    mesh.materials.push_back(material);
    return static_cast<uint32_t>(mesh.materials.size() - 1);
}

// Vertices and influences are parallel lists: whatever adds to one must add to the other, or bones
// would be bound to the wrong vertices. The normal may come in at any non-zero length.
uint32_t MeshBuilder::AddVertex(const Vec3& position, const Vec3& normal, float u, float v, const Influences& bones) {
    mesh.vertices.push_back({position, Normalize(normal), u, v});
    mesh.influences.push_back(bones);
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// Callers need not care about the order of the corners, but their vertices must already have
// outward normals.
void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = mesh.vertices[a].position;
    const Vec3& pb = mesh.vertices[b].position;
    const Vec3& pc = mesh.vertices[c].position;
    // The cross product's length is twice the triangle's area, and its direction is the side the
    // present order faces.
    const Vec3 facing = Cross(pb - pa, pc - pa);
    if (Length(facing) < 1e-9f) {
        return;  // no area: nothing to draw
    }
    const Vec3 outward = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal;
    // For corners (0,0,0), (1,0,0), (0,1,0) facing is (0,0,1); if the normals point to -z the dot
    // product is negative, and swapping b and c turns the face round.
    if (Dot(facing, outward) < 0) {
        std::swap(b, c);
    }
    // The size before the push is the index the new face will get. A face added with no part open
    // belongs to none, so Balance cannot split it.
    if (!parts.empty()) {
        parts.back().faces.push_back(static_cast<uint32_t>(mesh.faces.size()));
    }
    mesh.faces.push_back({a, b, c});
    mesh.faceMaterials.push_back(current);
}

void MeshBuilder::BeginPart() {
    parts.emplace_back();
}

namespace {

// The smaller index goes in the upper half, so an edge has one key whichever way its triangles run
// along it: (7, 3) and (3, 7) both give 3 above and 7 below.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
    return (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
}

// Averages two lists of influences, adding up the shares of a bone found in both. A at 1 mixed
// with A at 0.5 and B at 0.5 gives A 0.75 and B 0.25, so weights that sum to 1 still do.
Influences MixInfluences(const Influences& a, const Influences& b) {
    Influences mixed;
    for (const Influences* list : {&a, &b}) {
        for (const Influence& influence : *list) {
            auto found = std::find_if(mixed.begin(), mixed.end(),
                                      [&influence](const Influence& known) { return known.bone == influence.bone; });
            if (found == mixed.end()) {
                mixed.push_back({influence.bone, influence.weight * 0.5f});
            } else {
                found->weight += influence.weight * 0.5f;
            }
        }
    }
    return mixed;
}

}  // namespace

// Foretells what Refine would add to the part, as the number of new vertices and their mean,
// without touching the mesh. It must count edges as Refine does: two triangles sharing an edge
// have five edges, hence five new vertices.
std::pair<size_t, Vec3> MeshBuilder::RefinementOf(const Part& part) const {
    std::set<uint64_t> edges;
    Vec3 sum;
    for (const uint32_t f : part.faces) {
        const auto& face = mesh.faces[f];
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = face[static_cast<size_t>(e)];
            const uint32_t b = face[static_cast<size_t>((e + 1) % 3)];
            if (edges.insert(EdgeKey(a, b)).second) {
                sum += (mesh.vertices[a].position + mesh.vertices[b].position) * 0.5f;
            }
        }
    }
    return {edges.size(), edges.empty() ? Vec3() : sum * (1.0f / static_cast<float>(edges.size()))};
}

// Splits each triangle of the part into four at the middles of its edges. The new points lie on
// the old flat faces, so the surface keeps its place and only the vertex count grows.
void MeshBuilder::Refine(size_t partIndex) {
    Part& part = parts[partIndex];
    std::map<uint64_t, uint32_t> middles;
    const auto middle = [&](uint32_t a, uint32_t b) {
        // Neighbouring triangles share the middle of their common edge; a second vertex there
        // would break the count RefinementOf foretold.
        const auto found = middles.find(EdgeKey(a, b));
        if (found != middles.end()) {
            return found->second;
        }
        const Vertex& va = mesh.vertices[a];
        const Vertex& vb = mesh.vertices[b];
        mesh.vertices.push_back({(va.position + vb.position) * 0.5f, Normalize(va.normal + vb.normal),
                                 (va.u + vb.u) * 0.5f, (va.v + vb.v) * 0.5f});
        mesh.influences.push_back(MixInfluences(mesh.influences[a], mesh.influences[b]));
        const auto made = static_cast<uint32_t>(mesh.vertices.size() - 1);
        middles.emplace(EdgeKey(a, b), made);
        return made;
    };
    // A copy, because part.faces grows inside the loop and iterating over it directly would be
    // invalid.
    const std::vector<uint32_t> faces = part.faces;
    for (const uint32_t f : faces) {
        // The corners are copied out too: this face is overwritten below, and the list may move in
        // memory as faces are added.
        const auto [a, b, c] = mesh.faces[f];
        const uint32_t ab = middle(a, b);
        const uint32_t bc = middle(b, c);
        const uint32_t ca = middle(c, a);
        const uint32_t material = mesh.faceMaterials[f];
        // The first corner's triangle takes the old face's place, so its index stays good in the
        // part; the other three are appended. All keep the old winding. AddTriangle is not used
        // here, as it would record them in the newest part rather than this one.
        mesh.faces[f] = {a, ab, ca};
        for (const std::array<uint32_t, 3>& added :
             {std::array<uint32_t, 3>{ab, b, bc}, std::array<uint32_t, 3>{ca, bc, c},
              std::array<uint32_t, 3>{ab, bc, ca}}) {
            part.faces.push_back(static_cast<uint32_t>(mesh.faces.size()));
            mesh.faces.push_back(added);
            mesh.faceMaterials.push_back(material);
        }
    }
}

// The mean of the vertices, not of the surface: densely divided areas and doubled seam vertices
// pull harder. An empty mesh gives zero.
Vec3 MeshBuilder::Mean() const {
    Vec3 sum;
    for (const Vertex& vertex : mesh.vertices) {
        sum += vertex.position;
    }
    return mesh.vertices.empty() ? sum : sum * (1.0f / static_cast<float>(mesh.vertices.size()));
}

// Needs at least one vertex, as the search starts from the first.
std::pair<Vec3, Vec3> MeshBuilder::Bounds() const {
    Vec3 low = mesh.vertices.front().position;
    Vec3 high = low;
    for (const Vertex& vertex : mesh.vertices) {
        const Vec3& p = vertex.position;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    return {low, high};
}

// Balances a figure about a point objectHalfHeight above its lowest vertex, midway across its
// width and depth. With the lowest vertex at y = -1 and a half height of 5 the target is y = 4.
// Refining adds points between existing ones, so the bounds, and with them the target, hold
// throughout.
void MeshBuilder::BalanceStanding(float objectHalfHeight) {
    constexpr float TOLERANCE = 0.2f;
    constexpr int STEPS = 8;
    const auto [low, high] = Bounds();
    Balance({(low.x + high.x) * 0.5f, low.y + objectHalfHeight, (low.z + high.z) * 0.5f}, TOLERANCE, STEPS);
}

// Greedy: each step refines the one part that brings the mean nearest to the target. It stops once
// within tolerance, when no part helps, or after maxSteps, so the tolerance is a goal and not a
// promise.
void MeshBuilder::Balance(const Vec3& target, float tolerance, int maxSteps) {
    for (int step = 0; step < maxSteps; ++step) {
        const Vec3 mean = Mean();
        const float distance = Length(mean - target);
        if (distance <= tolerance) {
            return;
        }
        const auto count = static_cast<float>(mesh.vertices.size());
        // parts.size() stands for no part found. Starting from the present distance means that a
        // part must improve matters to be chosen.
        size_t best = parts.size();
        float bestDistance = distance;
        for (size_t p = 0; p < parts.size(); ++p) {
            const auto [added, addedMean] = RefinementOf(parts[p]);
            // Each refinement multiplies the part's faces by four, so the limit keeps repeated
            // steps from swelling the mesh; a smaller part may still fit.
            if (mesh.vertices.size() + added > MAX_BALANCED_VERTICES) {
                continue;
            }
            const float n = static_cast<float>(added);
            // The mean after refining, weighted by vertex counts: 100 vertices with mean y = 1 and
            // 50 new ones with mean y = -2 give (100 - 100) / 150 = 0.
            const Vec3 predicted = (mean * count + addedMean * n) * (1.0f / (count + n));
            if (Length(predicted - target) < bestDistance) {
                bestDistance = Length(predicted - target);
                best = p;
            }
        }
        if (best == parts.size()) {
            return;
        }
        Refine(best);
    }
}

// Joins vertices already laid down row by row from first, columns + 1 to a row, into two triangles
// a cell. The extra column is the seam, where the first position comes again with the far edge of
// the picture. With 8 columns, row 1 starts at first + 9.
void MeshBuilder::Grid(uint32_t first, int rows, int columns) {
    const auto at = [&](int r, int c) { return first + static_cast<uint32_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            AddTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1));
            AddTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c));
        }
    }
}

void MeshBuilder::Ellipsoid(const Vec3& centre, const Vec3& radii, int slices, int stacks, const Influences& bones,
                            const UvRect& uv, const Mat4& turn) {
    BeginPart();
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    // Rows run from the top pole (+y) to the bottom one, and columns once round. The seam is at +z
    // and the middle of the picture at -z.
    for (int s = 0; s <= stacks; ++s) {
        const float theta = PI * static_cast<float>(s) / static_cast<float>(stacks);
        for (int k = 0; k <= slices; ++k) {
            const float phi = -PI + 2 * PI * static_cast<float>(k) / static_cast<float>(slices);
            // Poles are pulled in a little, so no two vertices of a ring coincide.
            const float sine = std::max(std::sin(theta), 0.02f);
            const Vec3 unit{-sine * std::sin(phi), std::cos(theta), -sine * std::cos(phi)};
            const Vec3 local = Scale(unit, radii);
            // Dividing by the radii gives an ellipsoid's true normal, so they must not be zero.
            // With radii (2, 1, 1) the unit direction (0.71, 0.71, 0) gives (0.35, 0.71, 0),
            // leaning to the flatter side. The turn acts on normals as on positions, so it should
            // be a rotation.
            const Vec3 normal{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z};
            AddVertex(TransformPoint(local, turn) + centre, TransformDirection(normal, turn),
                      uv.U(static_cast<float>(k) / static_cast<float>(slices)),
                      uv.V(static_cast<float>(s) / static_cast<float>(stacks)), bones);
        }
    }
    Grid(first, stacks, slices);
}

// Sweeps an elliptical section through the rings. It needs two or more rings, since v is divided
// by n - 1, and radii above zero, since the normals divide by them.
void MeshBuilder::Tube(const std::vector<Ring>& rings, int slices, const UvRect& uv, bool capStart, bool capEnd,
                       const Vec3& frontHint) {
    BeginPart();
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    const size_t n = rings.size();
    std::vector<Vec3> axes(n);
    for (size_t i = 0; i < n; ++i) {
        // An inner ring faces along the line between its neighbours, which shares a bend between
        // both sides; an end ring has one neighbour and uses that segment.
        const Vec3 before = rings[i > 0 ? i - 1 : i].centre;
        const Vec3 after = rings[i + 1 < n ? i + 1 : i].centre;
        axes[i] = Normalize(after - before);
    }
    for (size_t i = 0; i < n; ++i) {
        const Vec3 d = axes[i];
        // The hint with its part along the tube removed. Using one hint for all the rings keeps
        // their columns lined up, so the tube does not twist. Where the tube runs along the hint
        // nothing is left, and +y takes over.
        Vec3 front = frontHint - d * Dot(frontHint, d);
        if (Length(front) < 1e-3f) {
            front = Vec3(0, 1, 0) - d * d.y;
        }
        front = Normalize(front);
        const Vec3 side = Cross(d, front);
        const Ring& ring = rings[i];
        // Radii change along the tube: the normal leans by the slope.
        const float previous = (rings[i > 0 ? i - 1 : i].side + rings[i > 0 ? i - 1 : i].front) * 0.5f;
        const float next = (rings[i + 1 < n ? i + 1 : i].side + rings[i + 1 < n ? i + 1 : i].front) * 0.5f;
        const float span = Length(rings[i + 1 < n ? i + 1 : i].centre - rings[i > 0 ? i - 1 : i].centre);
        // A tube narrowing from radius 2 to 1 over a length of 2 has slope -0.5, so the normal
        // below gains half of d and leans towards the thin end. Rings at one place count as no
        // slope.
        const float slope = span > 1e-6f ? (next - previous) / span : 0.0f;
        for (int k = 0; k <= slices; ++k) {
            const float phi = -PI + 2 * PI * static_cast<float>(k) / static_cast<float>(slices);
            const Vec3 across = front * (std::cos(phi) * ring.front) + side * (std::sin(phi) * ring.side);
            const Vec3 outward = front * (std::cos(phi) / ring.front) + side * (std::sin(phi) / ring.side);
            const Vec3 normal = Normalize(outward) - d * slope;
            AddVertex(ring.centre + across, normal, uv.U(static_cast<float>(k) / static_cast<float>(slices)),
                      uv.V(static_cast<float>(i) / static_cast<float>(n - 1)), ring.bones);
        }
    }
    Grid(first, static_cast<int>(n) - 1, slices);
    const auto cap = [&](size_t ringIndex, float sign) {
        const Ring& ring = rings[ringIndex];
        const Vec3 normal = axes[ringIndex] * sign;
        // The middle of the cap stands out by 0.35 of the smaller radius, so the end is slightly
        // domed.
        const uint32_t centre = AddVertex(ring.centre + normal * (0.35f * std::min(ring.side, ring.front)), normal,
                                          uv.U(0.5f), uv.V(sign < 0 ? 0.0f : 1.0f), ring.bones);
        // Each ring holds slices + 1 vertices: with 8 slices, ring 2 starts at first + 18.
        const uint32_t start = first + static_cast<uint32_t>(ringIndex * static_cast<size_t>(slices + 1));
        // The rim again, with the cap's normal, so the cap has a crisp edge.
        const uint32_t rim = static_cast<uint32_t>(mesh.vertices.size());
        for (int k = 0; k <= slices; ++k) {
            // Looked up anew each round, because AddVertex may move the vertices in memory and
            // leave an older reference dangling.
            const Vertex& v = mesh.vertices[start + static_cast<uint32_t>(k)];
            AddVertex(v.position, normal * 0.7f + (v.normal * 0.3f), v.u, v.v, ring.bones);
        }
        for (int k = 0; k < slices; ++k) {
            AddTriangle(centre, rim + static_cast<uint32_t>(k), rim + static_cast<uint32_t>(k + 1));
        }
    };
    if (capStart) {
        cap(0, -1.0f);
    }
    if (capEnd) {
        cap(n - 1, 1.0f);
    }
}

// Each side has four vertices of its own, 24 in all, so normals are flat and edges sharp, and each
// side shows the whole rectangle of the picture.
void MeshBuilder::Box(const Vec3& centre, const Vec3& half, const Influences& bones, const UvRect& uv,
                      const Mat4& turn) {
    BeginPart();
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            const Vec3 n = axes[axis] * sign;
            // The other two axes follow in cyclic order: for the y sides a is z and b is x. Their
            // half sizes are picked the same way.
            const Vec3 a = axes[(axis + 1) % 3];
            const Vec3 b = axes[(axis + 2) % 3];
            const float ha[3] = {half.x, half.y, half.z};
            const float hn = ha[axis];
            const float h1 = ha[(axis + 1) % 3];
            const float h2 = ha[(axis + 2) % 3];
            const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                const Vec3 local = n * hn + a * (corner[0] * h1) + b * (corner[1] * h2);
                AddVertex(TransformPoint(local, turn) + centre, TransformDirection(n, turn),
                          uv.U(0.5f + 0.5f * corner[0]), uv.V(0.5f - 0.5f * corner[1]), bones);
            }
            // Opposite sides use the same corner order, which would wind one of them inwards;
            // AddTriangle turns it by the normal.
            AddTriangle(first, first + 1, first + 2);
            AddTriangle(first, first + 2, first + 3);
        }
    }
}

void MeshBuilder::Cone(const Vec3& base, const Vec3& tip, float radius, int slices, const Influences& bones,
                       const UvRect& uv) {
    BeginPart();
    const Vec3 d = Normalize(tip - base);
    const float length = Length(tip - base);
    // Takes -z across the axis as the front, as Tube does with its hint, and +y if the cone itself
    // points along z.
    Vec3 front = Vec3(0, 0, -1) - d * (-d.z);
    if (Length(front) < 1e-3f) {
        front = Vec3(0, 1, 0) - d * d.y;
    }
    front = Normalize(front);
    const Vec3 side = Cross(d, front);
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int k = 0; k <= slices; ++k) {
        const float phi = -PI + 2 * PI * static_cast<float>(k) / static_cast<float>(slices);
        const Vec3 across = front * std::cos(phi) + side * std::sin(phi);
        // Square to the slanting side: for radius 1 and length 2 it is two parts outwards to one
        // part towards the tip.
        const Vec3 normal = Normalize(across * length + d * radius);
        AddVertex(base + across * radius, normal, uv.U(static_cast<float>(k) / static_cast<float>(slices)), uv.V(1),
                  bones);
        // The tip once per slice, so each slice has its own normal there.
        AddVertex(tip - d * (0.02f * length) + across * (0.02f * radius), normal,
                  uv.U((static_cast<float>(k) + 0.5f) / static_cast<float>(slices)), uv.V(0), bones);
    }
    for (int k = 0; k < slices; ++k) {
        // Rim and tip vertices alternate, so slice k uses 2k and 2k + 2 on the rim and 2k + 1 at
        // the tip.
        const uint32_t b0 = first + static_cast<uint32_t>(2 * k);
        AddTriangle(b0, b0 + 2, b0 + 1);
    }
    // The base gets its own centre and rim facing away from the tip; sharing the side's rim would
    // blur the edge in the shading.
    const uint32_t centre = AddVertex(base, -d, uv.U(0.5f), uv.V(1), bones);
    const uint32_t rim = static_cast<uint32_t>(mesh.vertices.size());
    for (int k = 0; k <= slices; ++k) {
        const float phi = -PI + 2 * PI * static_cast<float>(k) / static_cast<float>(slices);
        AddVertex(base + (front * std::cos(phi) + side * std::sin(phi)) * radius, -d,
                  uv.U(static_cast<float>(k) / static_cast<float>(slices)), uv.V(0.9f), bones);
    }
    for (int k = 0; k < slices; ++k) {
        AddTriangle(centre, rim + static_cast<uint32_t>(k), rim + static_cast<uint32_t>(k + 1));
    }
}

// Turns a profile of (radius, height) points about the vertical axis through centre. It needs at
// least two points. Their order decides which side is seen: a profile running down faces outwards,
// one running up faces the axis, and one running away from the axis faces up.
void MeshBuilder::Lathe(const std::vector<std::pair<float, float>>& profile, const Vec3& centre, int slices,
                        const Influences& bones, const UvRect& uv) {
    BeginPart();
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    const size_t n = profile.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [r, y] = profile[i];
        const auto [r0, y0] = profile[i > 0 ? i - 1 : i];
        const auto [r1, y1] = profile[i + 1 < n ? i + 1 : i];
        // The profile's tangent turned a quarter: the normal in the (radius, height) plane,
        // pointing to the right of the direction the profile runs.
        const float dr = r1 - r0;
        const float dy = y1 - y0;
        for (int k = 0; k <= slices; ++k) {
            const float phi = -PI + 2 * PI * static_cast<float>(k) / static_cast<float>(slices);
            const Vec3 radial{-std::sin(phi), 0, -std::cos(phi)};
            // For (1, 2) to (1, 0), dr is 0 and dy is -2, giving twice radial, straight outwards.
            // AddTriangle then winds the faces to match.
            const Vec3 normal = Normalize(radial * (-dy) + Vec3(0, dr, 0));
            // The radius is held to at least 0.01, so that a ring on the axis does not shrink to
            // one point.
            AddVertex(centre + radial * std::max(r, 0.01f) + Vec3(0, y, 0), normal,
                      uv.U(static_cast<float>(k) / static_cast<float>(slices)),
                      uv.V(static_cast<float>(i) / static_cast<float>(n - 1)), bones);
        }
    }
    Grid(first, static_cast<int>(n) - 1, slices);
}

// An ellipsoid pushed in and out along the directions from its centre. Ellipsoid opens the part,
// so none is opened here, and the same seed and sizes give the same rock.
void MeshBuilder::Rock(const Vec3& centre, const Vec3& radii, float roughness, int seed, int slices, int stacks,
                       const Influences& bones, const UvRect& uv) {
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    Ellipsoid(centre, radii, slices, stacks, bones, uv);
    const uint32_t last = static_cast<uint32_t>(mesh.vertices.size());
    for (uint32_t v = first; v < last; ++v) {
        Vertex& vertex = mesh.vertices[v];
        const Vec3 unit = Normalize(vertex.position - centre);
        // The noise depends on direction alone, so the doubled vertices of the seam move together
        // and the rock does not split there.
        const float bump = Fractal3(unit * 2.2f, 4, seed);
        // Flattened facets: the noise is stepped a little, as broken stone is.
        const float stepped = std::round(bump * 6.0f) / 6.0f * 0.4f + bump * 0.6f;
        // For a sphere Length(radii) / 1.732 is its radius, so roughness is a share of the average
        // size. A bump of 0.4 steps to 0.33 and blends to about 0.37; with roughness 0.2 that
        // moves the vertex by some 7 percent of the radius.
        vertex.position = vertex.position + unit * (stepped * roughness * Length(radii) / 1.732f);
    }
    // The ellipsoid's normals no longer fit the moved surface, so this must follow the loop.
    SmoothNormals(first, last);
}

// Recomputes the normals of vertices first up to but not including last from the faces around
// them. It relies on the winding AddTriangle has set, or the normals would point inwards.
void MeshBuilder::SmoothNormals(uint32_t first, uint32_t last) {
    // Vertices at one position (the seams) share one normal.
    std::map<std::tuple<int, int, int>, Vec3> sums;
    // Positions are matched to a thousandth of a unit, so rounding errors do not part the two
    // sides of a seam: 1.2341 and 1.2344 both become 1234.
    const auto key = [](const Vec3& p) {
        return std::make_tuple(static_cast<int>(std::lround(p.x * 1000)), static_cast<int>(std::lround(p.y * 1000)),
                               static_cast<int>(std::lround(p.z * 1000)));
    };
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        // Testing one corner is enough as long as no face joins vertices inside the range to
        // others outside it.
        if (face[0] < first || face[0] >= last) {
            continue;
        }
        // Left unnormalized, so larger triangles weigh more in the shared normal.
        const Vec3 n = Cross(mesh.vertices[face[1]].position - mesh.vertices[face[0]].position,
                             mesh.vertices[face[2]].position - mesh.vertices[face[0]].position);
        for (const uint32_t v : face) {
            sums[key(mesh.vertices[v].position)] += n;
        }
    }
    for (uint32_t v = first; v < last; ++v) {
        mesh.vertices[v].normal = Normalize(sums[key(mesh.vertices[v].position)]);
    }
}

// Call this once, after all shapes and balancing: the mesh is moved out, while the parts still
// hold indices into it.
MeshData MeshBuilder::Finish() {
    return std::move(mesh);
}

}  // namespace modelgen
