#pragma once

#include "Platform/Math/Math.h"

class ClientEntity;

// A colour as four floats from 0 to 1: what lights hand to the effects.
struct LightColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// A point light of the scene: a map light from the level's light entities, or the light of a
// replicated entity that it follows.
class Light {
public:
    virtual ~Light() = default;
    // Once a frame; a plain light stays as it is.
    virtual void Update() {}

    Vector3 GetPosition() const { return position; }
    void SetPosition(const Vector3& value) { position = value; }
    LightColor GetColor() const { return color; }
    void SetColor(const LightColor& value) { color = value; }
    // From 32-bit ARGB: each 8-bit channel divided by 255.
    void SetColor(Color argb);
    float GetIntensity() const { return intensity; }
    void SetIntensity(float value) { intensity = value; }
    ClientEntity* GetOwner() const { return owner; }
    void SetOwner(ClientEntity* entity) { owner = entity; }

protected:
    ClientEntity* owner = nullptr;
    float intensity = 0.0f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    LightColor color;
};

// A dynamic light that follows its owner, if it has one, and removes itself from the dynamic
// lights once it has lived longer than its lifetime.
class TimedLight : public Light {
public:
    static constexpr float DEFAULT_LIFETIME = 10.0f;

    void Update() override;
    float GetElapsed() const { return elapsed; }
    void SetElapsed(float seconds) { elapsed = seconds; }
    float GetLifetime() const { return lifetime; }

private:
    float elapsed = 0.0f;
    float lifetime = DEFAULT_LIFETIME;
};
