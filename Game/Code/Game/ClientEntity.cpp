#include "Game/ClientEntity.h"

#include <cmath>
#include <cstdlib>

#include "Game/App.h"
#include "Graphics/ShaderManager.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

std::array<ClientEntity::Hook, ClientEntity::KIND_COUNT> updateHooks{};
std::array<ClientEntity::Hook, ClientEntity::KIND_COUNT> drawHooks{};

// The hurt flash, one state for every player: a change of health starts a rise, then a fall,
// each lasting PHASE_LENGTH, and the flash is back at rest.
enum class FlashPhase { REST, RISING, FALLING };

const char* const HURT_COLOR_PARAMETER = "hurtColor";

struct HurtFlash {
    static constexpr float PHASE_LENGTH = 0.5f;
    // How much the intensity moves per update while rising or falling: the flash stays dark.
    static constexpr float STEP = 0.0f;
    static constexpr float HEALTH_CHANGE = 0.01f;

    float lastHealth = 100.0f;
    float intensity = 0.0f;
    float timer = 0.0f;
    FlashPhase phase = FlashPhase::REST;
};

HurtFlash hurtFlash;

// Without an App or a timer the frame counts as 0 seconds, which leaves the hurt flash's timer
// where it is.
float FrameTime() {
    const Timer* timer = Singleton<App>::Exists() ? GetApp()->GetTimer() : nullptr;
    return timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
}

}  // namespace

void ClientEntity::SetHooks(uint32_t kind, Hook update, Hook draw) {
    if (kind < KIND_COUNT) {
        updateHooks[kind] = update;
        drawHooks[kind] = draw;
    }
}

void ClientEntity::Draw() {
    if (kind < KIND_COUNT && drawHooks[kind] != nullptr) {
        drawHooks[kind](*this);
    }
}

void ClientEntity::Update() {
    if (kind < KIND_COUNT && updateHooks[kind] != nullptr) {
        updateHooks[kind](*this);
    }
}

void ClientEntity::UpdateNothing(ClientEntity& /*entity*/) {}

void ClientEntity::UpdatePlayer(ClientEntity& entity) {
    HurtFlash& flash = hurtFlash;
    if (std::fabs(flash.lastHealth - entity.GetHealth()) > HurtFlash::HEALTH_CHANGE) {
        flash.lastHealth = entity.GetHealth();
        flash.intensity = 0.0f;
        flash.timer = 0.0f;
        flash.phase = FlashPhase::RISING;
    }
    switch (flash.phase) {
        case FlashPhase::RISING:
            flash.intensity += HurtFlash::STEP;
            flash.timer += FrameTime();
            if (flash.timer > HurtFlash::PHASE_LENGTH) {
                flash.phase = FlashPhase::FALLING;
                flash.timer = 0.0f;
            }
            break;
        case FlashPhase::FALLING:
            flash.intensity -= HurtFlash::STEP;
            flash.timer += FrameTime();
            if (flash.timer > HurtFlash::PHASE_LENGTH) {
                flash.phase = FlashPhase::REST;
                flash.intensity = 0.0f;
            }
            break;
        case FlashPhase::REST:
            break;
    }
    if (Singleton<ShaderManager>::Exists()) {
        const Shader* postProcess = Singleton<ShaderManager>::Get()->GetShader(ShaderManager::POST_PROCESS);
        if (postProcess != nullptr && postProcess->GetEffect() != nullptr) {
            postProcess->GetEffect()->SetFloat(HURT_COLOR_PARAMETER, flash.intensity);
        }
    }
}

float ClientEntity::GetHurtFlashIntensity() {
    return hurtFlash.intensity;
}

void ClientEntity::DrawModel(ClientEntity& /*entity*/) {
    // An entity is drawn through the model instance of its key; no key names a loaded model
    // until the model manager holds the model table, and an entity without a model is skipped.
}

ColourTable::ColourTable()
    : colors{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF000000} {}

// The mask acts as a remainder because the count is a power of two: a rand() of 13 gives 13 & 7 =
// 5, the entry 0xFFFF00FF.
Color ColourTable::GetRandom() const {
    return colors[static_cast<size_t>(std::rand() & (COLOR_COUNT - 1))];
}
