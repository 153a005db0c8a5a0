#pragma once

#include <cstdint>

#include "Graphics/ClientEntityManager.h"
#include "Utility/Singleton.h"

// The own player's numbers as the network client keeps them, set by the test: the program's
// local player for the object's life, for tests of the drawing layer below the client.
class LocalPlayerNumbers : public LocalPlayer {
public:
    LocalPlayerNumbers() { Singleton<LocalPlayer>::Provide(this); }
    ~LocalPlayerNumbers() { Singleton<LocalPlayer>::Withdraw(this); }
    LocalPlayerNumbers(const LocalPlayerNumbers&) = delete;
    LocalPlayerNumbers& operator=(const LocalPlayerNumbers&) = delete;

    int32_t GetClientId() const override { return clientId; }
    uint32_t GetOwnPlayerIndex() const override { return ownPlayerIndex; }

    int32_t clientId = 0;
    uint32_t ownPlayerIndex = 0;
};
