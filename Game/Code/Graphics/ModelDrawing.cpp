// The draws of the static and animated models and the lights they share.

#include <cmath>
#include <string>

#include "Graphics/AnimatedModel.h"
#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/ModelEffects.h"
#include "Graphics/StaticModel.h"
#include "Graphics/TextureManager.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Effect.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr int LIGHT_SLOTS = 4;
constexpr float LIGHT_ON = 1.0f;
constexpr float LIGHT_OFF = 0.0f;
// Only shots show time on a static model; explosion shells blend.
constexpr const char* PROJECTILE_KEY = "Projectile";
constexpr const char* EXPLOSION_SHELL_KEY = "ExplosionShell";
constexpr const char* TEXTURE_PARAMETERS[3] = {"texture0", "texture1", "texture2"};

float SecondsSinceStart() {
    Application* application = Singleton<Application>::Find();
    const Timer* timer = application != nullptr ? application->GetTimer() : nullptr;
    return timer != nullptr ? static_cast<float>(timer->GetTimeSinceStart()) : 0.0f;
}

Gfx::Texture* TextureOf(const std::string& key) {
    TextureManager* textures = Singleton<TextureManager>::Find();
    return textures != nullptr ? textures->GetTexture(key) : nullptr;
}

Gfx::Device* Device() {
    Graphics* graphics = Singleton<Graphics>::Find();
    return graphics != nullptr ? graphics->GetDevice() : nullptr;
}

Vector4 Point4(const Vector3& v) {
    return {v.x, v.y, v.z, 1.0f};
}

Vector4 Color4(const ColorValue& c) {
    return {c.r, c.g, c.b, c.a};
}

void SetTextures(Gfx::Effect& effect, const std::array<std::string, 3>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
        effect.SetTexture(TEXTURE_PARAMETERS[i], TextureOf(names[i]));
    }
}

// Calls draw with every container of the animated model's chain that has a mesh to draw, and
// that mesh: the skinned copy where the container has bones, its own mesh otherwise.
template <typename Draw>
void ForEachDrawnMesh(Gfx::MeshContainer* first, Draw draw) {
    for (Gfx::MeshContainer* chained = first; chained != nullptr; chained = chained->nextMeshContainer) {
        // The cast is unchecked: every container in the chain must have been made as a
        // ModelMeshContainer.
        auto& container = static_cast<ModelMeshContainer&>(*chained);
        // A container with bones but no skinned copy is skipped; its own mesh is not drawn
        // instead.
        Gfx::Mesh* mesh = container.skinInfo ? container.skinnedMesh.get() : container.mesh.get();
        if (mesh != nullptr) {
            draw(container, *mesh);
        }
    }
}

}  // namespace

void Model::SetLights(const Vector3& position, const std::string& effectKey) const {
    Gfx::Effect* effect = ModelEffect(effectKey);
    if (effect == nullptr) {
        return;
    }
    std::vector<Light*> lights;
    if (LightManager* lightManager = Singleton<LightManager>::Find()) {
        lightManager->GetNearestLights(position, lights);
    }
    for (int i = 0; i < LIGHT_SLOTS; ++i) {
        const std::string index = std::to_string(i);
        if (static_cast<size_t>(i) < lights.size()) {
            const LightColor color = lights[static_cast<size_t>(i)]->GetColor();
            effect->SetVector("lightPos" + index, Point4(lights[static_cast<size_t>(i)]->GetPosition()));
            effect->SetFloat("lightIntensity" + index, LIGHT_ON);
            effect->SetVector("lightColor" + index, {color.r, color.g, color.b, color.a});
        } else {
            // A slot without a light keeps its position and gives no light.
            effect->SetFloat("lightIntensity" + index, LIGHT_OFF);
            effect->SetVector("lightColor" + index, {0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
}

// Draws subset 0 with the effect of the key. Nothing is set, drawn or counted without a mesh or an
// effect.
void StaticModel::Draw(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                       float drawScale, const ColorValue& color) {
    Gfx::Effect* effect = ModelEffect(effectKey);
    if (!mesh || effect == nullptr) {
        return;
    }
    const float t = SecondsSinceStart();
    SetLights(position, effectKey);
    // The two scales multiply: a draw scale of 0.5 on a model scale of 6 draws at 3 times the file
    // units.
    const Matrix world = ModelWorldMatrix(drawScale * scale, centre, nullptr, rotations, position);
    if (effectKey == PROJECTILE_KEY) {
        effect->SetFloat("systemTime", t);
    }
    effect->SetMatrix("ModelWorld", world);
    SetTextures(*effect, textureNames);
    effect->SetFloat("radius", radius);
    // The absolute value keeps this between 0 and 1, rising and falling once every pi of t: 0 at t
    // = 0, 1 near 1.57, and 0 again near 3.14.
    effect->SetFloat("sinTime", std::fabs(std::sin(t)));
    effect->SetVector("center", Point4(centre + position));
    effect->SetVector("colorMask", Color4(color));
    // Comes after the last parameter and before the draw, so that the draw uses this model's
    // values.
    effect->CommitChanges();
    // Blending is still enabled when this returns; later draws have to set the state they need.
    if (effectKey == EXPLOSION_SHELL_KEY) {
        if (Gfx::Device* device = Device()) {
            device->SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
        }
    }
    mesh->DrawSubset(0);
    CountFaces();
}

// Draws through the device's world transform and texture stage 0 instead of an effect. The effect
// key, draw scale and colour are ignored, so the model appears at its own scale.
void StaticModel::DrawFixed(const Vector3& position, const RotationList* rotations, const std::string&, float,
                            const ColorValue&) {
    Gfx::Device* device = Device();
    if (!mesh || device == nullptr) {
        return;
    }
    device->SetTransform(Gfx::TS_WORLD, ModelWorldMatrix(scale, centre, nullptr, rotations, position));
    device->SetTexture(0, TextureOf(textureNames[0]));
    mesh->DrawSubset(0);
    CountFaces();
}

// Draws each subset of each container with its own three textures. The world matrix is built once,
// as all containers share it.
void AnimatedModel::Draw(const Vector3& position, const RotationList* rotations, const std::string& effectKey,
                         float drawScale, const ColorValue& color) {
    const float t = SecondsSinceStart();
    SetLights(position, effectKey);
    Gfx::Effect* effect = ModelEffect(effectKey);
    if (firstSkinnedContainer != nullptr && effect != nullptr) {
        // The offset is taken off before the rotations, so it turns with the model.
        const Matrix world = ModelWorldMatrix(drawScale * scale, centre, &offset, rotations, position);
        ForEachDrawnMesh(firstSkinnedContainer, [&](const ModelMeshContainer& container, Gfx::Mesh& mesh) {
            effect->SetMatrix("ModelWorld", world);
            effect->SetVector("colorMask", Color4(color));
            effect->SetFloat("systemTime", t);
            effect->SetFloat("radius", radius);
            effect->SetVector("center", Point4(position));
            effect->SetFloat("sinTime", std::fabs(std::sin(t)));
            for (size_t i = 0; i < container.textureNames.size(); ++i) {
                // The row index is also the subset number, so an unused row is skipped, not
                // removed: with row 1 of three unused, subsets 0 and 2 are drawn.
                if (container.textureNames[i][0] == ModelMeshContainer::UNUSED) {
                    continue;
                }
                SetTextures(*effect, container.textureNames[i]);
                // Committed for each subset, since the textures change between draws of the same
                // mesh.
                effect->CommitChanges();
                mesh.DrawSubset(static_cast<uint32_t>(i));
            }
        });
    }
    // Counted once per call, outside the container loop, because the face count is already what
    // one whole draw adds.
    CountFaces();
}

// Unlike the static model's fixed draw, this one applies the draw scale. It leaves the offset out
// and draws every subset, unused rows included.
void AnimatedModel::DrawFixed(const Vector3& position, const RotationList* rotations, const std::string&,
                              float drawScale) {
    Gfx::Device* drawDevice = Device();
    if (firstSkinnedContainer != nullptr && drawDevice != nullptr) {
        const Matrix world = ModelWorldMatrix(drawScale * scale, centre, nullptr, rotations, position);
        ForEachDrawnMesh(firstSkinnedContainer, [&](const ModelMeshContainer& container, Gfx::Mesh& mesh) {
            drawDevice->SetTransform(Gfx::TS_WORLD, world);
            for (size_t i = 0; i < container.textureNames.size(); ++i) {
                // "Unused" names no texture: the stage samples none.
                drawDevice->SetTexture(0, TextureOf(container.textureNames[i][0]));
                mesh.DrawSubset(static_cast<uint32_t>(i));
            }
        });
    }
    CountFaces();
}
