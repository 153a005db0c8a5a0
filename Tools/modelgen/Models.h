#pragma once

// The models of the game's model table, each written under the models directory it is given
// by the file name the table names. Characters are skinned meshes on skeletons with one
// animation set a file; props are static meshes sized to the objects they stand for (the game
// draws every model at six times its file units).

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Shapes.h"
#include "Skeleton.h"
#include "XFile.h"

namespace modelgen {

constexpr float DRAW_SCALE = 6.0f;

// One file to write and how to make its model.
struct ModelFile {
    std::string path;  // under "Art Assets/Models/"
    std::function<XModel()> make;
};

// The files of each character (one a clip) and of the props.
std::vector<ModelFile> ZilpaFiles();
std::vector<ModelFile> BansheeFiles();
std::vector<ModelFile> BossFiles();
std::vector<ModelFile> ArmFiles();
std::vector<ModelFile> PropFiles();

// A skinned model: the skeleton's frames (the root holding the mesh), its bones and the clip.
XModel SkinnedModel(const Skeleton& skeleton, MeshData mesh, AnimationData clip);
// A clip of a character: its file, the animation set's name, its length in seconds, how many
// key intervals it is sampled at, and its motion.
struct Clip {
    const char* file;
    const char* name;
    float length;
    int keys;
    void (*motion)(float seconds, Pose& pose);
};
// The files of a character, one a clip: each its skinned mesh on its skeleton with that clip.
std::vector<ModelFile> CharacterFiles(std::span<const Clip> clips, Skeleton (*makeSkeleton)(),
                                      MeshData (*makeMesh)(const Skeleton& skeleton));

// The two sides of a figure: the suffix of their bones' names and the sign of x on that side
// (+1 on the figure's left, +x; -1 on its right).
struct Side {
    const char* suffix;
    float x;
};
constexpr Side SIDES[] = {{"L", 1.0f}, {"R", -1.0f}};

// A rectangle of a model picture's cell.
UvRect Cell(int index);
// The bones of a skeleton as influences.
Influences On(const Skeleton& skeleton, const std::string& bone);
Influences Blend(const Skeleton& skeleton, const std::string& from, const std::string& to, float t);
// One material naming the picture "<name>.png".
Material SkinMaterial(const std::string& name);

}  // namespace modelgen
