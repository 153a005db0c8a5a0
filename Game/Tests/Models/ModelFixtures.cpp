/*
 * Joins string pieces into the text of small ".x" models and returns it, leaving the writing to
 * disk to the caller. One template gives a skinned, animated arm and another a flat quad, and both
 * get their materials from the same helper. The exported functions choose only what varies: bone
 * name, textures and material list.
 */
#include "Models/ModelFixtures.h"

namespace {

const char* const HEADER = "xof 0303txt 0032\n";

std::string Material(const std::optional<std::string>& texture) {
    std::string text = "Material {\n 1.0;1.0;1.0;1.0;;\n 20.0;\n 0.5;0.5;0.5;;\n 0.0;0.0;0.0;;\n";
    // Only std::nullopt leaves the block out; an empty string would still write one, with an empty
    // name.
    if (texture) {
        text += " TextureFilename {\n  \"" + *texture + "\";\n }\n";
    }
    return text + "}\n";
}

// The skin matrices undo the frames' heights, -1 for Upper and -3 (1 + 2) for Lower, so in the
// bind pose vertex (1, 3, 0) becomes (1, 0, 0) in Lower's space and returns to (1, 3, 0). The
// clip's position keys repeat Lower's 2 because keys replace the frame's own matrix.
std::string ArmText(const std::string& lowerBone, const std::optional<std::string>& texture) {
    return std::string(HEADER) +
           "Frame Root {\n"
           " FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n"
           " Frame Upper {\n"
           "  FrameTransformMatrix {\n   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,1.0,0.0,1.0;;\n  }\n"
           "  Frame Lower {\n"
           "   FrameTransformMatrix {\n    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,2.0,0.0,1.0;;\n   }\n"
           "  }\n"
           " }\n"
           " Mesh Arm {\n"
           "  4;\n  0.0;1.0;0.0;,\n  1.0;1.0;0.0;,\n  0.0;3.0;0.0;,\n  1.0;3.0;0.0;;\n"
           "  2;\n  3;0,2,3;,\n  3;0,3,1;;\n"
           "  MeshNormals {\n   1;\n   0.0;0.0;-1.0;;\n   2;\n   3;0,0,0;,\n   3;0,0,0;;\n  }\n"
           "  MeshTextureCoords {\n   4;\n   0.0;1.0;,\n   1.0;1.0;,\n   0.0;0.0;,\n   1.0;0.0;;\n  }\n"
           "  MeshMaterialList {\n   1;\n   2;\n   0,\n   0;\n" +
           Material(texture) +
           "  }\n"
           "  XSkinMeshHeader {\n   1;\n   3;\n   2;\n  }\n"
           "  SkinWeights {\n   \"Upper\";\n   2;\n   0,\n   1;\n   1.0,\n   1.0;\n"
           "   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,-1.0,0.0,1.0;;\n  }\n"
           "  SkinWeights {\n   \"" +
           lowerBone +
           "\";\n   2;\n   2,\n   3;\n   1.0,\n   1.0;\n"
           "   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,-3.0,0.0,1.0;;\n  }\n"
           " }\n"
           "}\n"
           "AnimTicksPerSecond {\n 100;\n}\n"
           "AnimationSet Bend {\n"
           " Animation {\n  { Lower }\n"
           // w, then the vector part negated: 0 and 90 degrees about +z.
           "  AnimationKey {\n   0;\n   2;\n   0;4;1.0,0.0,0.0,0.0;;,\n   100;4;0.7071068,0.0,0.0,-0.7071068;;;\n  }\n"
           "  AnimationKey {\n   2;\n   2;\n   0;3;0.0,2.0,0.0;;,\n   100;3;0.0,2.0,0.0;;;\n  }\n"
           " }\n"
           "}\n";
}

// The quad of (0, 0, 0) to (2, 2, 0); its materials list and face materials as the format writes
// them.
std::string QuadText(const std::string& materialList) {
    // The list must start with the material count, matching its Material blocks, then the face
    // count of 2 and one index per triangle.
    return std::string(HEADER) +
           "Mesh Quad {\n"
           " 4;\n 0.0;0.0;0.0;,\n 2.0;0.0;0.0;,\n 0.0;2.0;0.0;,\n 2.0;2.0;0.0;;\n"
           " 2;\n 3;0,2,3;,\n 3;0,3,1;;\n"
           " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
           " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  1.0;1.0;,\n  0.0;0.0;,\n  1.0;0.0;;\n }\n"
           " MeshMaterialList {\n" +
           materialList +
           " }\n"
           "}\n";
}

}  // namespace

std::string ArmModelText() {
    return ArmText("Lower", std::string("C:\\Art\\arm.tga"));
}

// Frame Lower still exists and turns in the clip, but no skin weights name it.
std::string ArmWithUnboundBoneText() {
    return ArmText("Elsewhere", std::string("C:\\Art\\arm.tga"));
}

std::string ArmWithoutTexturesText() {
    return ArmText("Lower", std::nullopt);
}

std::string PropModelText(const std::optional<std::string>& firstTexture,
                          const std::optional<std::string>& secondTexture) {
    // Face (0, 2, 3), the upper left half, takes the first material and face (0, 3, 1) the second.
    return QuadText("  2;\n  2;\n  0,\n  1;\n" + Material(firstTexture) + Material(secondTexture));
}

std::string PanelModelText() {
    // Index 0 for both faces puts the whole quad in one subset.
    return QuadText("  1;\n  2;\n  0,\n  0;\n" + Material(std::nullopt));
}
