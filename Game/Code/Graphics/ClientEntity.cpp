/*
 * Carries out what a replica does on update and on draw, chosen from two tables by its kind. A
 * player's update advances the hurt flash kept by the Client Entity Manager and passes its
 * intensity to the post-process effect. Drawing tests the model's bounding sphere against the
 * camera's planes, then renders through the effect found by the entity's name or on the
 * fixed-function path. The kind must be set before the model, and the model before the animation,
 * since each step uses the one before.
 */
#include "Graphics/ClientEntity.h"

#include <algorithm>
#include <cstdlib>

#include "Graphics/Actor.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/ShaderManager.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// The update and draw hooks of each kind, by kind: players update their hurt flash, every kind
// draws its model.
constexpr std::array<ClientEntity::Hook, ClientEntity::KIND_COUNT> UPDATE_HOOKS{
    &ClientEntity::UpdatePlayer, &ClientEntity::UpdateNothing, &ClientEntity::UpdateNothing,
    &ClientEntity::UpdateNothing};
// A new kind needs an entry in both tables: a missing one would be filled with null, and the hook
// is called without a test.
constexpr std::array<ClientEntity::Hook, ClientEntity::KIND_COUNT> DRAW_HOOKS{
    &ClientEntity::DrawModel, &ClientEntity::DrawModel, &ClientEntity::DrawModel, &ClientEntity::DrawModel};

const char* const HURT_COLOR_PARAMETER = "hurtColor";
const char* const EXPLOSION_SHELL = "ExplosionShell";
constexpr int CULLING_PLANES = 6;
const Vector3 UP_AXIS{0.0f, 1.0f, 0.0f};

// Zero without an application or a timer, which holds the flash's timer still.
float FrameTime() {
    const Application* application = Singleton<Application>::Find();
    const Timer* timer = application != nullptr ? application->GetTimer() : nullptr;
    return timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
}

}  // namespace

ClientEntity::ClientEntity() = default;

ClientEntity::ClientEntity(uint32_t entityKind, const Vector3& at) : kind(entityKind), position(at) {}

// Defined here because the header only declares ModelInstance, and the unique_ptr needs the full
// type to delete it.
ClientEntity::~ClientEntity() = default;

// The kind is read now, so a later SetKind does not change the type of instance. The former
// instance is destroyed, and the stored animation is not passed on to the new one.
void ClientEntity::SetModel(const std::string& key, float drawScale) {
    modelKey = key;
    scale = drawScale;
    if (kind == KIND_PLAYER || kind == KIND_ENEMY) {
        modelInstance = std::make_unique<AnimatedModelInstance>();
    } else {
        modelInstance = std::make_unique<StaticModelInstance>();
    }
    modelInstance->Load(key, drawScale);
}

void ClientEntity::SetAnimationToApply(const std::string& value) {
    animationToApply = value;
    // The cast gives null for a static model and for an entity without a model; the name is stored
    // in either case.
    if (auto* animated = dynamic_cast<AnimatedModelInstance*>(modelInstance.get())) {
        animated->SetAnimation(value);
    }
}

void ClientEntity::Draw() {
    // SetKind accepts any number, so this test keeps the table index in range.
    if (kind < KIND_COUNT) {
        DRAW_HOOKS[kind](*this);
    }
}

void ClientEntity::Update() {
    if (kind < KIND_COUNT) {
        UPDATE_HOOKS[kind](*this);
    }
}

void ClientEntity::UpdateNothing(ClientEntity& /*entity*/) {}

void ClientEntity::UpdatePlayer(ClientEntity& entity) {
    // The flash belongs to the replicas' manager: a player outside it has none to drive.
    if (Singleton<ClientEntityManager>::Find() == nullptr) {
        return;
    }
    // Called before the effect is looked up, so the flash runs on even when there is no effect to
    // show it.
    const float intensity = Singleton<ClientEntityManager>::Get()->UpdateHurtFlash(entity.GetHealth(), FrameTime());
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    if (shaders != nullptr) {
        const Shader* postProcess = Singleton<ShaderManager>::Get()->GetShader(ShaderManager::POST_PROCESS);
        if (postProcess != nullptr && postProcess->GetEffect() != nullptr) {
            postProcess->GetEffect()->SetFloat(HURT_COLOR_PARAMETER, intensity);
        }
    }
}

void ClientEntity::DrawModel(ClientEntity& entity) {
    ModelInstance* instance = entity.modelInstance.get();
    const Model* model = instance != nullptr ? instance->GetModel() : nullptr;
    Graphics* graphics = Singleton<Graphics>::Find();
    Gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (model == nullptr || device == nullptr) {
        return;
    }
    // A shell of age 0.5 is drawn at 151 times its size, and at age 0 at its own size. The radius
    // below is not scaled under 1, which also covers the fixed path, where the scale is 1.
    const float drawScale = entity.name == EXPLOSION_SHELL ? entity.age * SHELL_GROWTH + 1.0f : instance->GetScale();
    // The sphere the model is drawn in: its centre is put at the position, and it grows with
    // the scale it is drawn at.
    const float radius = model->GetRadius() * std::max(drawScale, 1.0f);
    Plane planes[CULLING_PLANES];
    graphics->GetCamera()->GetViewParameters().GetFrustumPlanes(planes);
    // One plane is enough to reject the sphere, as the planes' normals point into the view volume.
    for (const Plane& plane : planes) {
        if (!Map::SphereInFrontOfPlane(entity.position, radius, plane)) {
            return;
        }
    }
    Vector3 axis;
    float angle = 0.0f;
    QuaternionToAxisAngle(entity.orientation, axis, angle);
    axis = Vec3Normalize(axis);
    if (Vec3LengthSquared(axis) == 0.0f) {
        // No turn (or a quaternion that is not one): unrotated.
        axis = UP_AXIS;
        angle = 0.0f;
    }
    const RotationList rotations{{axis, angle}};
    const ColorValue color = ColorValueFromColor(entity.color);
    ShaderManager* shaders = Singleton<ShaderManager>::Find();
    const Shader* shader = shaders != nullptr ? shaders->GetShaderForModel(entity.name) : nullptr;
    // Set outside the effect, so the declaration holds for whichever path draws below.
    if (shader != nullptr && shader->GetDeclaration() != nullptr) {
        device->SetVertexDeclaration(shader->GetDeclaration());
    }
    Gfx::Effect* effect = shader != nullptr ? shader->GetEffect() : nullptr;
    // SetTechnique is tried last, once there is an effect to set it on; if it fails, the fixed
    // path below draws the model.
    if (graphics->GetRenderPath() == Graphics::SHADER_PATH && effect != nullptr &&
        effect->SetTechnique(shader->GetTechnique()) == Gfx::OK) {
        uint32_t passes = 0;
        effect->Begin(passes, 0);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            instance->Update();
            instance->Render(entity.position, &rotations, entity.name, drawScale, color);
            effect->EndPass();
        }
        effect->End();
        return;
    }
    // The path belongs to the renderer, not to this entity: entities drawn later take the fixed
    // path too until it is set back.
    graphics->SetRenderPath(Graphics::FIXED_PATH);
    instance->Update();
    instance->Render(entity.position, &rotations, entity.name, 1.0f, color);
}

ColourTable::ColourTable()
    : colors{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF000000} {}

Color ColourTable::GetRandom() const {
    // The mask works as a remainder because COLOR_COUNT is a power of two: 13 & 7 is 5, the entry
    // 0xFFFF00FF.
    return colors[static_cast<size_t>(std::rand() & (COLOR_COUNT - 1))];
}
