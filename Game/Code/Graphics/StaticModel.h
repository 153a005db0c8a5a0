#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Model.h"
#include "Platform/Gfx/Mesh/Hierarchy.h"
#include "Platform/Gfx/Mesh/Mesh.h"

// One rigid mesh from a ".x" file (a torch, a vase, the sphere of a shot), prepared once for
// the model effects: in their vertex layout with tangent frames, and tied to the three
// textures its first material names.
class StaticModel : public Model {
public:
    // The texture keys of a mesh whose first material names no texture.
    static constexpr const char* NO_TEXTURE = "noTexture";
    static constexpr const char* NO_TEXTURE_NORMALS = "noTextureNM";
    static constexpr const char* NO_TEXTURE_THIRD = "whiteTexture";

    StaticModel();
    ~StaticModel() override;

    // Loads the file for the device (null: in memory only, never drawn). A file that does not
    // load leaves the model without a mesh, which draws nothing, and says so on the log.
    void Load(const std::string& path, Gfx::Device* device);
    // Bounding sphere (scaled) and box (in file units) of the mesh, and its face count.
    void ComputeBounds() override;

    // Draws subset 0 with the effect of the key: the lights, the world matrix of the scale,
    // position and rotations, "systemTime" (for "Projectile" only), the textures, "radius",
    // "sinTime", "center" and "colorMask"; an "ExplosionShell" switches alpha blending on.
    void Draw(const Vector3& position, const RotationList* rotations, const std::string& effectKey, float drawScale,
              const ColorValue& color);
    // The fixed-function draw: the world transform at the model scale alone and texture 0.
    void DrawFixed(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                   float drawScale, const ColorValue& color);

    Gfx::Mesh* GetMesh() const { return mesh.get(); }
    const std::array<std::string, 3>& GetTextureNames() const { return textureNames; }
    uint32_t GetMaterialCount() const { return materialCount; }

private:
    std::unique_ptr<Gfx::Mesh> mesh;
    std::vector<Gfx::ExtendedMaterial> materials;
    uint32_t materialCount = 0;
    std::array<std::string, 3> textureNames;
};
