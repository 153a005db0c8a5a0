/*
 * Turns an XModel into the text of a .x file and saves it. WriteXFile builds the whole text in
 * memory, walking the frame tree recursively; the frame marked holdsMesh also writes the mesh, its
 * materials and its skin, and the animation follows the tree. Sections refer to each other by
 * position or by name: faces by vertex number, skin weights and animation tracks by frame name.
 * The parallel lists in the model must therefore agree in length and order before writing starts.
 */
#include "XFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace modelgen {

namespace {

std::string F(float value) {
    char text[32];
    // Minus zero compares equal to 0.0 and is written without its sign, which matters for the
    // negated parts of an identity rotation.
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value) == 0.0 ? 0.0 : static_cast<double>(value));
    return text;
}

void WriteMatrix(std::ostream& out, const Mat4& m, const std::string& indent) {
    for (int row = 0; row < 4; ++row) {
        out << indent;
        for (int column = 0; column < 4; ++column) {
            // The first semicolon ends the array of sixteen numbers, the second the matrix that
            // holds it.
            out << F(m.m[row][column]) << (row == 3 && column == 3 ? ";;" : ",");
        }
        out << "\n";
    }
}

// Separator after element i of count: a comma between elements, a semicolon after the last.
const char* After(size_t i, size_t count) {
    // This comes on top of the semicolon that closes a record, so vertices end in ";;," between
    // elements and ";;;" after the last.
    return i + 1 < count ? "," : ";";
}

void WriteMesh(std::ostream& out, const XModel& model, const std::string& indent) {
    const MeshData& mesh = model.mesh;
    const std::string in = indent + "  ";
    out << indent << "Mesh " << model.meshName << " {\n";
    out << in << mesh.vertices.size() << ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i].position;
        out << in << F(p.x) << ";" << F(p.y) << ";" << F(p.z) << ";" << After(i, mesh.vertices.size()) << "\n";
    }
    out << in << mesh.faces.size() << ";\n";
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto& f = mesh.faces[i];
        // The leading 3 is the number of corners.
        out << in << "3;" << f[0] << "," << f[1] << "," << f[2] << ";" << After(i, mesh.faces.size()) << "\n";
    }

    const std::string in2 = in + "  ";
    out << in << "MeshNormals {\n" << in2 << mesh.vertices.size() << ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& n = mesh.vertices[i].normal;
        out << in2 << F(n.x) << ";" << F(n.y) << ";" << F(n.z) << ";" << After(i, mesh.vertices.size()) << "\n";
    }
    out << in2 << mesh.faces.size() << ";\n";
    // Normals have their own face list in the format. There is one normal per vertex here, so the
    // same indices serve again.
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const auto& f = mesh.faces[i];
        out << in2 << "3;" << f[0] << "," << f[1] << "," << f[2] << ";" << After(i, mesh.faces.size()) << "\n";
    }
    out << in << "}\n";

    out << in << "MeshTextureCoords {\n" << in2 << mesh.vertices.size() << ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        out << in2 << F(mesh.vertices[i].u) << ";" << F(mesh.vertices[i].v) << ";" << After(i, mesh.vertices.size())
            << "\n";
    }
    out << in << "}\n";

    out << in << "MeshMaterialList {\n" << in2 << mesh.materials.size() << ";\n" << in2 << mesh.faces.size() << ";\n";
    // The count written above comes from faces, so faceMaterials must hold exactly one entry per
    // face, each a number into the materials that follow.
    for (size_t i = 0; i < mesh.faceMaterials.size(); ++i) {
        out << in2 << mesh.faceMaterials[i] << After(i, mesh.faceMaterials.size()) << "\n";
    }
    const std::string in3 = in2 + "  ";
    for (const Material& material : mesh.materials) {
        out << in2 << "Material {\n";
        // The order of values is fixed by the format: diffuse with alpha, power, specular,
        // emissive. The doubled semicolon ends the last component and then the colour.
        out << in3 << F(material.diffuse[0]) << ";" << F(material.diffuse[1]) << ";" << F(material.diffuse[2]) << ";"
            << F(material.diffuse[3]) << ";;\n";
        out << in3 << F(material.power) << ";\n";
        out << in3 << F(material.specular.x) << ";" << F(material.specular.y) << ";" << F(material.specular.z)
            << ";;\n";
        out << in3 << F(material.emissive.x) << ";" << F(material.emissive.y) << ";" << F(material.emissive.z)
            << ";;\n";
        if (!material.texture.empty()) {
            out << in3 << "TextureFilename {\n" << in3 << "  \"" << material.texture << "\";\n" << in3 << "}\n";
        }
        out << in2 << "}\n";
    }
    out << in << "}\n";

    // A static model has no bone names and gets no skin sections.
    if (!model.boneNames.empty()) {
        // Per bone, the vertices it moves.
        std::vector<std::vector<std::pair<uint32_t, float>>> perBone(model.boneNames.size());
        size_t mostPerVertex = 0;
        for (size_t v = 0; v < mesh.influences.size(); ++v) {
            mostPerVertex = std::max(mostPerVertex, mesh.influences[v].size());
            for (const Influence& influence : mesh.influences[v]) {
                // The mesh lists bones per vertex but the file wants vertices per bone, so the
                // lists are turned round. Each influence's bone must be a valid number into
                // boneNames.
                perBone[static_cast<size_t>(influence.bone)].emplace_back(static_cast<uint32_t>(v), influence.weight);
            }
        }
        size_t usedBones = 0;
        for (const auto& list : perBone) {
            // Bones that move no vertex get no SkinWeights block, so the header must count only
            // the others.
            usedBones += list.empty() ? 0 : 1;
        }
        // The second number bounds the weights on one face: three corners that may share no bone,
        // so 2 per vertex gives 6.
        out << in << "XSkinMeshHeader {\n"
            << in2 << mostPerVertex << ";\n"
            << in2 << mostPerVertex * 3 << ";\n"
            << in2 << usedBones << ";\n"
            << in << "}\n";
        for (size_t b = 0; b < model.boneNames.size(); ++b) {
            const auto& list = perBone[b];
            if (list.empty()) {
                continue;
            }
            out << in << "SkinWeights {\n"
                << in2 << "\"" << model.boneNames[b] << "\";\n"
                << in2 << list.size() << ";\n";
            // All vertex numbers come first, then all weights in the same order; the reader pairs
            // them by position.
            for (size_t i = 0; i < list.size(); ++i) {
                out << in2 << list[i].first << After(i, list.size()) << "\n";
            }
            for (size_t i = 0; i < list.size(); ++i) {
                out << in2 << F(list[i].second) << After(i, list.size()) << "\n";
            }
            // Indexed by the bone's number, not by its place among the used bones, so boneOffsets
            // must run parallel to boneNames.
            WriteMatrix(out, model.boneOffsets[b], in2);
            out << in << "}\n";
        }
    }
    out << indent << "}\n";
}

void WriteFrame(std::ostream& out, const XModel& model, const FrameData& frame, const std::string& indent) {
    const std::string in = indent + "  ";
    out << indent << "Frame " << frame.name << " {\n";
    out << in << "FrameTransformMatrix {\n";
    WriteMatrix(out, frame.transform, in + "  ");
    out << in << "}\n";
    for (const FrameData& child : frame.children) {
        // The model is passed down unchanged so that whichever frame holds the mesh can write it.
        WriteFrame(out, model, child, in);
    }
    if (frame.holdsMesh) {
        WriteMesh(out, model, in);
    }
    out << indent << "}\n";
}

void WriteAnimation(std::ostream& out, const AnimationData& animation) {
    out << "AnimTicksPerSecond {\n  " << animation.ticksPerSecond << ";\n}\n\n";
    out << "AnimationSet " << animation.name << " {\n";
    for (const KeyTrack& track : animation.tracks) {
        // The track finds its frame by name, so the name must match one written in the frame tree.
        out << "  Animation {\n    { " << track.frame << " }\n";
        // The times set the count for all three key blocks; rotations, scales and positions must
        // be as long. The blocks are told apart by type: 0 rotation, 1 scale, 2 position.
        const size_t count = track.times.size();
        // Rotation keys: w, then the vector part negated (the file's convention).
        out << "    AnimationKey {\n      0;\n      " << count << ";\n";
        for (size_t k = 0; k < count; ++k) {
            const Quat& q = track.rotations[k];
            // The 4 is the number of values in the key. An identity turn at time 0 starts
            // "0;4;1.000000,0.000000".
            out << "      " << track.times[k] << ";4;" << F(q.w) << "," << F(-q.x) << "," << F(-q.y) << "," << F(-q.z)
                << ";;" << (k + 1 < count ? "," : ";") << "\n";
        }
        out << "    }\n";
        out << "    AnimationKey {\n      1;\n      " << count << ";\n";
        for (size_t k = 0; k < count; ++k) {
            const Vec3& s = track.scales[k];
            out << "      " << track.times[k] << ";3;" << F(s.x) << "," << F(s.y) << "," << F(s.z) << ";;"
                << (k + 1 < count ? "," : ";") << "\n";
        }
        out << "    }\n";
        out << "    AnimationKey {\n      2;\n      " << count << ";\n";
        for (size_t k = 0; k < count; ++k) {
            const Vec3& p = track.positions[k];
            out << "      " << track.times[k] << ";3;" << F(p.x) << "," << F(p.y) << "," << F(p.z) << ";;"
                << (k + 1 < count ? "," : ";") << "\n";
        }
        out << "    }\n  }\n";
    }
    out << "}\n";
}

}  // namespace

bool WriteXFile(const std::filesystem::path& path, const XModel& model) {
    std::ostringstream out;
    out << "xof 0303txt 0032\n\n";
    WriteFrame(out, model, model.root, "");
    out << "\n";
    if (model.animation) {
        WriteAnimation(out, *model.animation);
    }
    // The error is ignored on purpose: the folder may exist already or the path may have none, and
    // a folder that is really missing makes the open below fail.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    // A failed open leaves the stream in a failed state, the write then does nothing, and this
    // returns false.
    return static_cast<bool>(file);
}

}  // namespace modelgen
