#pragma once

// A model as the generator builds it, and its writing as a DirectX ".x" text file: a frame
// tree, one mesh (with its normals, texture coordinates, materials written inside it, and for
// a skinned model its skin weights), and at most one animation set.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ModelMath.h"

namespace modelgen {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    float u = 0, v = 0;
};

struct Influence {
    int bone = 0;
    float weight = 1;
};

struct Material {
    float diffuse[4] = {1, 1, 1, 1};
    float power = 20;
    Vec3 specular{0.4f, 0.4f, 0.4f};
    Vec3 emissive{0, 0, 0};
    std::string texture;  // the texture file's name; empty for none
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<uint32_t> faceMaterials;
    std::vector<Material> materials;
    // Per vertex, the bones that move it (empty lists for a static model).
    std::vector<std::vector<Influence>> influences;
};

struct FrameData {
    std::string name;
    Mat4 transform;
    std::vector<FrameData> children;
    bool holdsMesh = false;
};

struct KeyTrack {
    std::string frame;
    std::vector<uint32_t> times;  // ticks
    std::vector<Quat> rotations;  // the engine's rotations (the file stores their conjugates)
    std::vector<Vec3> scales;
    std::vector<Vec3> positions;
};

struct AnimationData {
    std::string name;
    uint32_t ticksPerSecond = 4800;
    std::vector<KeyTrack> tracks;
};

struct XModel {
    FrameData root;
    MeshData mesh;
    std::string meshName = "Body";
    // The skin: one bone per name, with its offset matrix.
    std::vector<std::string> boneNames;
    std::vector<Mat4> boneOffsets;
    std::optional<AnimationData> animation;
};

// Writes the model; false when the file cannot be written.
bool WriteXFile(const std::filesystem::path& path, const XModel& model);

}  // namespace modelgen
