/*
 * Turns bones into influences and binds meshes to skeletons. CharacterFiles pairs each clip with a
 * function that builds its skeleton, mesh and sampled animation afresh when called and has
 * SkinnedModel join them.
 */
#include "Models.h"

#include "ModelSkins.h"

namespace modelgen {

UvRect Cell(int index) {
    const modelskins::Cell cell = modelskins::CellAt(index);
    return {cell.u0, cell.v0, cell.u1, cell.v1};
}

Influences On(const Skeleton& skeleton, const std::string& bone) {
    return {{skeleton.Find(bone), 1.0f}};
}

// The weights sum to 1: t = 0.25 gives 0.75 to from and 0.25 to to.
Influences Blend(const Skeleton& skeleton, const std::string& from, const std::string& to, float t) {
    return {{skeleton.Find(from), 1.0f - t}, {skeleton.Find(to), t}};
}

Material SkinMaterial(const std::string& name) {
    Material material;
    material.texture = name + ".png";
    return material;
}

XModel SkinnedModel(const Skeleton& skeleton, MeshData mesh, AnimationData clip) {
    XModel model;
    model.root = skeleton.Frames();
    model.mesh = std::move(mesh);
    model.boneNames = skeleton.Names();
    model.boneOffsets = skeleton.Offsets();
    model.animation = std::move(clip);
    return model;
}

std::vector<ModelFile> CharacterFiles(std::span<const Clip> clips, Skeleton (*makeSkeleton)(),
                                      MeshData (*makeMesh)(const Skeleton& skeleton)) {
    std::vector<ModelFile> files;
    for (const Clip& clip : clips) {
        // The clip is captured by value, since the function can outlive the span; the text its
        // pointers name must still exist when the function runs.
        files.push_back({clip.file, [clip, makeSkeleton, makeMesh] {
                             const Skeleton skeleton = makeSkeleton();
                             return SkinnedModel(skeleton, makeMesh(skeleton),
                                                 SampleClip(skeleton, clip.name, clip.length, clip.keys, clip.motion));
                         }});
    }
    return files;
}

}  // namespace modelgen
