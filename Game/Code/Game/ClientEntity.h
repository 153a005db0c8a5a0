#pragma once

#include "Platform/Math/Math.h"

// The client's replica of one object the server announced. What the lights that follow an
// entity read of it: its position.
class ClientEntity {
public:
    virtual ~ClientEntity() = default;

    const Vector3& GetPosition() const { return position; }
    void SetPosition(const Vector3& value) { position = value; }

private:
    Vector3 position{0.0f, 0.0f, 0.0f};
};
