/*
 * Turns a model file into the engine's meshes, materials, skins, frames and animations. Import
 * reads the bytes, passes them through CheckXFile, hands them to the importer and has SceneIsSound
 * examine the result; the code after it follows the scene's pointers and indices on the strength
 * of that order. LoadMeshFromX flattens the node tree into one mesh, while LoadMeshHierarchyFromX
 * keeps the tree and makes its frames through the caller's allocator. Both collect geometry with
 * Gather and build it with MakeMesh. The scene belongs to the Assimp::Importer local to each
 * loader, so what outlives the call is copied out of it.
 */
#include "Platform/Gfx/Mesh/XFileLoader.h"

#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "Platform/Gfx/Mesh/XFileCheck.h"

namespace Gfx {

// Describes LoadedVertex field by field: position at byte 0, normal at 12, texture coordinates at
// 24. MakeMesh copies vertices as raw bytes, so this table and the struct must change together.
const VertexElement LOADED_MESH_DECLARATION[4] = {
    {0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};

namespace {

// Handedness as the file has it, triangles only, identical vertices merged, at most four bones
// a vertex (weights renormalised), and the importer's own consistency check of what it built.
constexpr unsigned IMPORT_FLAGS = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate |
                                  aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                                  aiProcess_ValidateDataStructure;
// Given to the importer for its step that limits bone weights. It is apart from the 8 in
// XFileLimits, which is an average over a mesh and bounds what a file may claim, not what is kept
// for one vertex.
constexpr int MAX_WEIGHTS_PER_VERTEX = 4;
constexpr uint32_t CORNERS = 3;
// The importer's root may sit above the file's own top frames.
constexpr uint32_t MAX_NODE_DEPTH = XFileLimits::MAX_FRAME_DEPTH + 2;
// A file the check passes fits what the loaders make of it: the importer makes a vertex of
// every face corner before it welds them, and a frame's skin holds the bones of its meshes.
static_assert(XFileLimits::MAX_MESH_CORNERS <= XFileLimits::MAX_VERTICES);
// LoadMeshFromX can put every mesh of a file into one Mesh, so the total for the file has to fit,
// not just that of its largest mesh.
static_assert(XFileLimits::MAX_FILE_CORNERS <= Mesh::MAX_VERTICES && XFileLimits::MAX_FILE_CORNERS <= Mesh::MAX_FACES);
static_assert(XFileLimits::MAX_BONES <= SkinInfo::MAX_BONES);

struct LoadedVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};
static_assert(sizeof(LoadedVertex) == 32, "the loaded layout is 32 bytes");

// Hands the result back so that a failure is recorded and returned in one statement. With a null
// report only the reason is lost.
Result Refuse(LoadReport* report, Result result, const std::string& reason) {
    if (report != nullptr) {
        report->reason = reason;
    }
    return result;
}

Matrix FromAssimp(const aiMatrix4x4& m) {
    // The importer's matrices are column-vector ones: the engine's matrix is the transpose.
    Matrix r;
    // Each inner row is a column of m: the translation, which Assimp keeps in a4, b4 and c4, ends
    // up in the first three places of the last row.
    const float values[4][4] = {
        {m.a1, m.b1, m.c1, m.d1}, {m.a2, m.b2, m.c2, m.d2}, {m.a3, m.b3, m.c3, m.d3}, {m.a4, m.b4, m.c4, m.d4}};
    std::memcpy(r.m, values, sizeof(values));
    return r;
}

// A single infinite or NaN component is enough to fail the vector.
bool Finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The file's bytes, or a reason. Files larger than a model may be are not read at all.
Result ReadFile(const std::string& path, std::string& bytes, LoadReport* report) {
    // Opening at the end lets tellg give the size, so the limit is applied before memory is taken
    // for the bytes; seekg then returns to the start for the read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return Refuse(report, ERR_NOTFOUND, "cannot open " + path);
    }
    const std::streamoff size = file.tellg();
    // tellg gives -1 when it fails, so the first test covers that as well as an empty file, and
    // the cast sees positive sizes only.
    if (size <= 0 || static_cast<uint64_t>(size) > XFileLimits::MAX_FILE_SIZE) {
        return Refuse(report, ERR_FAIL, path + " is empty or larger than a model may be");
    }
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        return Refuse(report, ERR_NOTFOUND, "cannot read " + path);
    }
    return OK;
}

// What the importer built, checked again before anything is taken from it: every index within
// what it indexes, every number finite, the tree shallow enough to walk.
bool SceneIsSound(const aiScene& scene, std::string& reason) {
    if (scene.mRootNode == nullptr) {
        reason = "the file holds no frames";
        return false;
    }
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        // Gather uses the positions and the material index without testing them again. Normals and
        // texture coordinates may be absent, so they are tested for null here and in Gather alike.
        if (mesh == nullptr || mesh->mNumVertices == 0 || mesh->mNumVertices > XFileLimits::MAX_VERTICES ||
            mesh->mVertices == nullptr || mesh->mMaterialIndex >= scene.mNumMaterials ||
            mesh->mNumBones > SkinInfo::MAX_BONES) {
            reason = "a mesh the importer built is not sound";
            return false;
        }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            if (!Finite(mesh->mVertices[v]) || (mesh->mNormals != nullptr && !Finite(mesh->mNormals[v])) ||
                (mesh->mTextureCoords[0] != nullptr && !Finite(mesh->mTextureCoords[0][v]))) {
                reason = "a vertex that is not finite";
                return false;
            }
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            // Gather skips faces by the same test, so the indices of other faces are not used and
            // need no check.
            if (face.mNumIndices != CORNERS) {
                continue;  // points and lines are left out of the mesh
            }
            for (unsigned c = 0; c < CORNERS; ++c) {
                if (face.mIndices[c] >= mesh->mNumVertices) {
                    reason = "a face index outside its mesh";
                    return false;
                }
            }
        }
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            if (bone == nullptr) {
                reason = "a missing bone";
                return false;
            }
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                // Gather adds the number of vertices already collected to this index, so one
                // outside its own mesh could land on a vertex of another.
                if (bone->mWeights[w].mVertexId >= mesh->mNumVertices || !std::isfinite(bone->mWeights[w].mWeight)) {
                    reason = "a skin weight outside its mesh";
                    return false;
                }
            }
        }
    }
    // Walks with a list of its own and not by recursion, because the depth is not yet known to be
    // bounded. This walk establishes the bound that HierarchyBuilder::Build, which does recurse,
    // depends on.
    std::vector<std::pair<const aiNode*, uint32_t>> pending{{scene.mRootNode, 0}};
    uint32_t nodes = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // The null test comes first, before the node is used below. The root has depth 0, so
        // depths up to 34 pass, and up to 4,097 nodes: the file's 4,096 frames and one more for a
        // root above them.
        if (node == nullptr || depth > MAX_NODE_DEPTH || ++nodes > XFileLimits::MAX_FRAMES + 1) {
            reason = "the frames nest too deeply or are too many";
            return false;
        }
        // The meshes were examined above, so an index below mNumMeshes leads to one that is
        // present and checked.
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            if (node->mMeshes[m] >= scene.mNumMeshes) {
                reason = "a frame names a mesh that does not exist";
                return false;
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; ++c) {
            pending.emplace_back(node->mChildren[c], depth + 1);
        }
    }
    return true;
}

// Starts from a default ExtendedMaterial and replaces only what the importer can supply; a
// property it does not have keeps its default.
ExtendedMaterial MaterialOf(const aiMaterial& material) {
    ExtendedMaterial result;
    aiColor4D color;
    if (material.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        result.diffuse = {color.r, color.g, color.b, color.a};
    }
    // The file gives specular and emissive colours three values, so their alpha is set to 1 and
    // not taken from the importer.
    if (material.Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS) {
        result.specular = {color.r, color.g, color.b, 1.0f};
    }
    if (material.Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS) {
        result.emissive = {color.r, color.g, color.b, 1.0f};
    }
    // SceneIsSound does not look into materials, so the power is tested for being finite where it
    // is taken.
    float power = 0.0f;
    if (material.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS && std::isfinite(power)) {
        result.power = power;
    }
    aiString texture;
    // Only the diffuse texture at index 0 is taken.
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
        result.textureFilename = std::string(texture.C_Str());
    }
    return result;
}

// Several of the importer's meshes gathered into one: their vertices one after the other, their
// triangles, one attribute per distinct material (in order of first use) and their bones merged
// by name.
struct Gathered {
    std::vector<LoadedVertex> vertices;
    std::vector<uint32_t> indices;
    // One entry for each triangle, so its size is the triangle count and indices holds three times
    // as many. MakeMesh sizes the mesh by it.
    std::vector<uint32_t> attributes;
    // A material's position in this list is the attribute number its triangles carry.
    std::vector<ExtendedMaterial> materials;
    // Their vertex numbers refer to the gathered vertices, not to those of the mesh they came
    // from.
    std::vector<SkinInfo::Bone> bones;
};

// Appends one of the importer's meshes to out. materialSlot maps a scene material index to its
// place in out.materials, so calls that fill the same out must share the same map. With moved
// false the transform is not applied.
void Gather(const aiScene& scene, const aiMesh& mesh, const Matrix& transform, bool moved, Gathered& out,
            std::map<unsigned, uint32_t>& materialSlot) {
    // Taken before the first vertex is added. The mesh numbers its vertices from 0, so with 100
    // gathered already its vertex 5 becomes 105, in faces and bone weights alike.
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        LoadedVertex vertex;
        vertex.position = {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z};
        if (mesh.mNormals != nullptr) {
            vertex.normal = {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z};
        }
        if (mesh.mTextureCoords[0] != nullptr) {
            vertex.uv = {mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y};
        }
        if (moved) {
            vertex.position = Vec3TransformCoord(vertex.position, transform);
            // The transform may scale, so the turned normal is brought back to unit length.
            vertex.normal = Vec3Normalize(Vec3TransformNormal(vertex.normal, transform));
        }
        out.vertices.push_back(vertex);
    }
    // For a material already known, emplace changes nothing: slot.second is false and slot.first
    // leads to the earlier entry. Meshes with scene materials 3, 0 and 3 get attributes 0, 1 and
    // 0, and out.materials holds two entries.
    const auto slot = materialSlot.emplace(mesh.mMaterialIndex, static_cast<uint32_t>(out.materials.size()));
    if (slot.second) {
        out.materials.push_back(MaterialOf(*scene.mMaterials[mesh.mMaterialIndex]));
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // A skipped face adds neither indices nor an attribute, which keeps three indices to each
        // attribute.
        if (face.mNumIndices != CORNERS) {
            continue;
        }
        for (unsigned c = 0; c < CORNERS; ++c) {
            out.indices.push_back(base + face.mIndices[c]);
        }
        out.attributes.push_back(slot.first->second);
    }
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const std::string name = bone.mName.C_Str();
        // A bone keeps the offset matrix of the mesh that named it first; later meshes with the
        // same name add only vertices and weights.
        auto found = std::find_if(out.bones.begin(), out.bones.end(),
                                  [&name](const SkinInfo::Bone& known) { return known.name == name; });
        if (found == out.bones.end()) {
            out.bones.push_back({name, FromAssimp(bone.mOffsetMatrix), {}, {}});
            // push_back may move the list's storage and invalidate found, so it is set again to
            // the bone just added.
            found = out.bones.end() - 1;
        }
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
            // Both lists grow together, because SkinInfo::Create refuses a bone whose lists differ
            // in length.
            found->vertices.push_back(base + bone.mWeights[w].mVertexId);
            found->weights.push_back(bone.mWeights[w].mWeight);
        }
    }
}

// Creates the mesh from the gathered counts, fills its three buffers one after the other, and
// derives the adjacency last, when the geometry is in place.
Result MakeMesh(const Gathered& gathered, uint32_t options, Device* device, std::unique_ptr<Mesh>& mesh,
                std::vector<uint32_t>& adjacency) {
    // Also stops input made up only of points and lines, for which Gather leaves vertices but no
    // attributes.
    if (gathered.attributes.empty() || gathered.vertices.size() > Mesh::MAX_VERTICES) {
        return ERR_FAIL;
    }
    const Result made =
        Mesh::Create(static_cast<uint32_t>(gathered.attributes.size()), static_cast<uint32_t>(gathered.vertices.size()),
                     LOADED_MESH_DECLARATION, options, device, mesh);
    if (made != OK) {
        return made;
    }
    const std::span<uint8_t> vertices = mesh->LockVertexBuffer(0);
    // The length comes from the locked span, so the copy relies on LoadedVertex being exactly as
    // large as one vertex of the declaration.
    std::memcpy(vertices.data(), gathered.vertices.data(), vertices.size());
    mesh->UnlockVertexBuffer();
    const std::span<uint32_t> indices = mesh->LockIndexBuffer(0);
    std::copy(gathered.indices.begin(), gathered.indices.end(), indices.begin());
    mesh->UnlockIndexBuffer();
    const std::span<uint32_t> attributes = mesh->LockAttributeBuffer(0);
    std::copy(gathered.attributes.begin(), gathered.attributes.end(), attributes.begin());
    mesh->UnlockAttributeBuffer();
    return mesh->GenerateAdjacency(0.0f, adjacency);
}

// The importer with the file loaded, or a reason.
Result Import(const std::string& path, Assimp::Importer& importer, const aiScene*& scene, LoadReport* report) {
    std::string bytes;
    const Result read = ReadFile(path, bytes, report);
    if (read != OK) {
        return read;
    }
    std::string reason;
    // The check has to come before the importer gets the bytes, and SceneIsSound after it: the
    // first judges what the file claims, the second what was built from it.
    if (!CheckXFile(bytes, reason)) {
        return Refuse(report, ERR_FAIL, path + ": " + reason);
    }
    // Must be set before the read, since the post-processing step takes its limit from the
    // importer's properties when it runs.
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, MAX_WEIGHTS_PER_VERTEX);
    // The hint "x" names the format, as bytes in memory have no file extension to go by. The
    // importer keeps ownership of the scene, so the pointer is good only as long as the importer
    // lives and reads nothing else.
    scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), IMPORT_FLAGS, "x");
    if (scene == nullptr) {
        return Refuse(report, ERR_FAIL, path + ": " + importer.GetErrorString());
    }
    if (!SceneIsSound(*scene, reason)) {
        return Refuse(report, ERR_FAIL, path + ": " + reason);
    }
    return OK;
}

// Copies the three key lists, which may differ in length. Key times stay in ticks; the rate that
// turns them into seconds goes to the AnimationSet.
AnimationSet::Track TrackOf(const aiNodeAnim& channel) {
    AnimationSet::Track track;
    track.frameName = channel.mNodeName.C_Str();
    for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) {
        const aiVectorKey& key = channel.mScalingKeys[k];
        track.scaleKeys.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
    }
    for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
        // The importer's quaternion is already the engine's rotation: taken as it is.
        const aiQuatKey& key = channel.mRotationKeys[k];
        // Written out by component because aiQuaternion stores w first, while w comes last here.
        track.rotationKeys.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w}});
    }
    for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
        const aiVectorKey& key = channel.mPositionKeys[k];
        track.positionKeys.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
    }
    return track;
}

// Builds the frames under a node through the allocator. Each frame is linked into the tree as
// soon as it exists, so a failure part way leaves a tree that FrameDestroy takes down whole.
class HierarchyBuilder {
public:
    HierarchyBuilder(const aiScene& scene, uint32_t options, Device* device, AllocateHierarchy& allocator)
        : scene(scene), options(options), device(device), allocator(allocator) {}

    // Works depth first: the frame, then its container, then its children. The frame is created
    // directly in the link its parent passes in, and frames with a name are added to named in the
    // same order.
    Result Build(const aiNode& node, Frame*& frame, std::vector<Frame*>& named) {
        // The tree is shallow (checked), so recursion is bounded.
        const Result created = allocator.CreateFrame(node.mName.C_Str(), &frame);
        // Success without a frame counts as a failure. The link is set to null in both cases, so
        // the tree does not keep whatever a failed call left there.
        if (created != OK || frame == nullptr) {
            frame = nullptr;
            return created != OK ? created : ERR_FAIL;
        }
        frame->transformationMatrix = FromAssimp(node.mTransformation);
        if (!frame->name.empty()) {
            named.push_back(frame);
        }
        // Nodes without meshes are common as plain joints or groups; their container is left as
        // CreateFrame made it.
        if (node.mNumMeshes > 0) {
            const Result contained = BuildContainer(node, *frame);
            if (contained != OK) {
                return contained;
            }
        }
        // The place where the next child goes: first the parent's frameFirstChild, then the
        // frameSibling of the child just built. Children A, B and C thus form the chain A, B, C in
        // the node's order.
        Frame** link = &frame->frameFirstChild;
        for (unsigned c = 0; c < node.mNumChildren; ++c) {
            const Result child = Build(*node.mChildren[c], *link, named);
            if (child != OK) {
                return child;
            }
            // A child built with OK is never null, so its sibling link can be taken here.
            link = &(*link)->frameSibling;
        }
        return OK;
    }

private:
    Result BuildContainer(const aiNode& node, Frame& frame) {
        Gathered gathered;
        std::map<unsigned, uint32_t> materialSlot;
        for (unsigned m = 0; m < node.mNumMeshes; ++m) {
            // The vertices stay in the frame's own space, because the frame carries the node's
            // matrix itself.
            Gather(scene, *scene.mMeshes[node.mMeshes[m]], Matrix(), false, gathered, materialSlot);
        }
        std::unique_ptr<Mesh> mesh;
        std::vector<uint32_t> adjacency;
        // A node whose meshes hold no triangles fails here, and the failure ends the whole
        // hierarchy.
        const Result made = MakeMesh(gathered, options, device, mesh, adjacency);
        if (made != OK) {
            return made;
        }
        std::shared_ptr<SkinInfo> skinInfo;
        // Without bones skinInfo stays null, and the allocator is given that null.
        if (!gathered.bones.empty()) {
            const Result skinned =
                SkinInfo::Create(mesh->GetNumVertices(), gathered.bones, LOADED_MESH_DECLARATION, skinInfo);
            if (skinned != OK) {
                return skinned;
            }
        }
        // Index 0 exists, as Build comes here only for nodes with meshes. The first mesh's name
        // serves for the combined one.
        const std::string name = scene.mMeshes[node.mMeshes[0]]->mName.C_Str();
        MeshContainer* container = nullptr;
        // The mesh and the skin are offered up with std::move, so neither may be used after this
        // call.
        const Result created = allocator.CreateMeshContainer(name, std::move(mesh), gathered.materials, adjacency,
                                                             std::move(skinInfo), &container);
        if (created != OK || container == nullptr) {
            return created != OK ? created : ERR_FAIL;
        }
        // Attached before any child is built, so a later failure finds the container in the tree
        // that is taken down.
        frame.meshContainer = container;
        return OK;
    }

    // References and a bare pointer: the builder owns none of these, and the scene's importer and
    // the allocator must outlive it.
    const aiScene& scene;
    uint32_t options;
    Device* device;
    AllocateHierarchy& allocator;
};

}  // namespace

// Bakes each node's combined matrix into its vertices, so the result needs no frames. The bones
// that Gather collects are not passed on, and animations are not read.
Result LoadMeshFromX(const std::string& path, uint32_t options, Device* device, std::vector<uint32_t>& adjacency,
                     std::vector<ExtendedMaterial>& materials, std::unique_ptr<Mesh>& mesh, LoadReport* report) {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    const Result imported = Import(path, importer, scene, report);
    if (imported != OK) {
        return imported;
    }
    Gathered gathered;
    std::map<unsigned, uint32_t> materialSlot;
    // Each entry holds a node and its matrix already combined with those of its parents, so
    // nothing has to be looked up again when it is taken off.
    std::vector<std::pair<const aiNode*, Matrix>> pending{
        {scene->mRootNode, FromAssimp(scene->mRootNode->mTransformation)}};
    while (!pending.empty()) {
        const auto [node, transform] = pending.back();
        pending.pop_back();
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            Gather(*scene, *scene->mMeshes[node->mMeshes[m]], transform, true, gathered, materialSlot);
        }
        // Children come off the stack in file order.
        for (unsigned c = node->mNumChildren; c-- > 0;) {
            // With three children c runs 2, 1, 0. The test comes before the decrement, so a node
            // without children is passed over and the unsigned counter is not used after wrapping.
            const aiNode* child = node->mChildren[c];
            // The child's matrix comes first and its parent's second: a child moved 1 along x,
            // under a parent that scales by 2, has its origin at 2 and not at 1.
            pending.emplace_back(child, MatrixMultiply(FromAssimp(child->mTransformation), transform));
        }
    }
    const Result made = MakeMesh(gathered, options, device, mesh, adjacency);
    if (made != OK) {
        return Refuse(report, made, path + ": the file holds no triangles");
    }
    // Moved only once the mesh exists, so after a failure the caller's list is as it was.
    materials = std::move(gathered.materials);
    return OK;
}

Result LoadMeshHierarchyFromX(const std::string& path, uint32_t options, Device* device, AllocateHierarchy& allocator,
                              Frame** root, std::unique_ptr<AnimationController>& controller, LoadReport* report) {
    if (root == nullptr) {
        return ERR_INVALIDCALL;
    }
    *root = nullptr;
    // Both outputs are cleared before the file is read, so after a failed load the caller does not
    // hold a tree or controller from an earlier one.
    controller.reset();
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    const Result imported = Import(path, importer, scene, report);
    if (imported != OK) {
        return imported;
    }
    HierarchyBuilder builder(*scene, options, device, allocator);
    std::vector<Frame*> named;
    Frame* built = nullptr;
    const Result result = builder.Build(*scene->mRootNode, built, named);
    if (result != OK) {
        // Frames made before the failure are already linked under built, so this one call returns
        // them through the allocator that made them.
        FrameDestroy(built, allocator);
        return Refuse(report, ERR_FAIL, path + ": the frames could not be built");
    }
    // For a file without animations the controller stays null.
    if (scene->mNumAnimations > 0) {
        auto made = std::make_unique<AnimationController>();
        for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
            const aiAnimation& animation = *scene->mAnimations[a];
            std::vector<AnimationSet::Track> tracks;
            for (unsigned c = 0; c < animation.mNumChannels; ++c) {
                tracks.push_back(TrackOf(*animation.mChannels[c]));
            }
            made->RegisterAnimationSet(
                std::make_unique<AnimationSet>(animation.mName.C_Str(), animation.mTicksPerSecond, std::move(tracks)));
        }
        // Registers the address of the matrix inside each frame, so the frames must stay alive and
        // in place for as long as the controller uses them. Unnamed frames were left out by Build,
        // as outputs are registered by name.
        for (Frame* frame : named) {
            made->RegisterAnimationOutput(frame->name, &frame->transformationMatrix);
        }
        controller = std::move(made);
    }
    *root = built;
    return OK;
}

}  // namespace Gfx
