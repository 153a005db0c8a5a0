#pragma once

#include <cstdint>
#include <string>

#include "Platform/Math/Math.h"

// The client's replica of one object the server announced: what the camera follows and what
// the replication updates (its name, kind, health, position and facing).
class ClientEntity {
public:
    virtual ~ClientEntity() = default;

    const Vector3& GetPosition() const { return position; }
    void SetPosition(const Vector3& value) { position = value; }
    const Vector3& GetDirection() const { return direction; }
    void SetDirection(const Vector3& value) { direction = value; }
    float GetHealth() const { return health; }
    void SetHealth(float value) { health = value; }
    uint32_t GetKind() const { return kind; }
    void SetKind(uint32_t value) { kind = value; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }

private:
    std::string name;
    uint32_t kind = 0;  // 0 player, 1 enemy, 2 level object, 3 projectile or effect
    float health = 100.0f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, -1.0f};
};
