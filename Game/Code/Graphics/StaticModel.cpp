/*
 * Turns a mesh file into one that the model effects can draw, and measures it. Load reads the
 * file, clones the mesh to the model layout and computes tangent frames; the mesh member is
 * assigned only after all three succeed. ComputeBounds runs last because it reads the stored mesh.
 */
#include "Graphics/StaticModel.h"

#include "Graphics/ModelEffects.h"
#include "Graphics/ModelTextureNames.h"
#include "Platform/Gfx/Mesh/MeshProcessing.h"
#include "Platform/Gfx/Mesh/XFileLoader.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// Nothing in the design reports a static model that does not load; the console says why.
void LogLoadFailure(const std::string& reason) {
    if (DebugOutput* debugOutput = Singleton<DebugOutput>::Find()) {
        debugOutput->ConsolePrint("Model not loaded: %s", reason.c_str());
    }
}

}  // namespace

StaticModel::StaticModel() = default;

StaticModel::~StaticModel() = default;

void StaticModel::Load(const std::string& path, Gfx::Device* device) {
    std::unique_ptr<Gfx::Mesh> loaded;
    std::vector<uint32_t> adjacency;
    Gfx::LoadReport report;
    if (Gfx::LoadMeshFromX(path, 0, device, adjacency, materials, loaded, &report) != Gfx::OK) {
        LogLoadFailure(report.reason);
        return;
    }
    materialCount = static_cast<uint32_t>(materials.size());
    const std::vector<Gfx::VertexElement> declaration = ModelVertexDeclaration();
    std::unique_ptr<Gfx::Mesh> clone;
    std::unique_ptr<Gfx::Mesh> framed;
    // The clone comes first because its layout has the tangent and binormal that the second call
    // needs. The test stops at a failed clone, so a null one is never dereferenced.
    if (loaded->CloneMesh(Gfx::MESH_MANAGED, declaration.data(), device, clone) != Gfx::OK ||
        Gfx::ComputeTangentFrame(*clone, adjacency, framed) != Gfx::OK) {
        LogLoadFailure(path + ": the mesh does not take the model layout");
        return;
    }
    mesh = std::move(framed);
    // Only the first material names the textures.
    const bool textured = !materials.empty() && materials.front().textureFilename.has_value();
    if (textured) {
        textureNames = RegisterModelTextures(*materials.front().textureFilename);
    } else {
        textureNames = {NO_TEXTURE, NO_TEXTURE_NORMALS, NO_TEXTURE_THIRD};
    }
    ComputeBounds();
}

void StaticModel::ComputeBounds() {
    if (!mesh) {
        return;
    }
    const std::span<const uint8_t> vertices = mesh->GetVertices();
    const uint32_t count = mesh->GetNumVertices();
    const uint32_t stride = mesh->GetNumBytesPerVertex();
    if (Gfx::ComputeBoundingSphere(vertices, count, stride, centre, radius) == Gfx::OK) {
        // Scaling about the origin moves the centre too: centre (0, 2, 0) with radius 1 at scale 3
        // becomes (0, 6, 0) with radius 3. Both are measured from the vertices again on each call,
        // so the scale does not build up.
        centre *= scale;
        radius *= scale;
    }
    Gfx::ComputeBoundingBox(vertices, count, stride, boxMinimum, boxMaximum);
    faceCount = mesh->GetNumFaces();
}
