/*
 * Unpacks 32-bit colours into floats, and each frame moves a timed light to its owner and ages it
 * until it asks for removal.
 */
#include "Graphics/Light.h"

#include "Graphics/ClientEntity.h"
#include "Graphics/LightManager.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

void Light::SetColor(Color argb) {
    color.a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
    color.r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    color.g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    color.b = static_cast<float>(argb & 0xFF) / 255.0f;
}

void TimedLight::Update() {
    if (owner != nullptr) {
        position = owner->GetPosition();
    }
    const Timer* timer = Singleton<Application>::Get()->GetTimer();
    elapsed += timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
    if (elapsed > lifetime) {
        // This only queues the pointer: LightManager::Update is still looping over the list that
        // owns this light.
        Singleton<LightManager>::Get()->RemoveLight(this, LightManager::DYNAMIC_LIGHTS);
    }
}
