#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Input/InputFocus.h"
#include "Network/PlayerDisplay.h"
#include "Utility/Singleton.h"

// The in-game display as the client's actions see it, kept as plain values: the selection, a
// store of ammunition that every paid shot draws on, the held movement keys, the recoils and the
// scoreboard. The program's player display for the object's life.
class DisplayStandIn : public PlayerDisplay {
public:
    DisplayStandIn() { Singleton<PlayerDisplay>::Provide(this); }
    ~DisplayStandIn() { Singleton<PlayerDisplay>::Withdraw(this); }
    DisplayStandIn(const DisplayStandIn&) = delete;
    DisplayStandIn& operator=(const DisplayStandIn&) = delete;

    float GetSelectedPitch() const override { return selection; }
    void SelectPitch(float pitch) override { selection = pitch; }
    bool ConsumeAmmunition(float pitch, float cost) override {
        if (ammunition < cost) {
            return false;
        }
        ammunition -= cost;
        payments.emplace_back(pitch, cost);
        return true;
    }
    int32_t GetHeldMovementCount() const override { return heldMovementCount; }
    void SetHeldMovementCount(int32_t count) override { heldMovementCount = count; }
    void PlayShootAnimation(int32_t) override { ++recoils; }
    void SetScoreboardVisible(bool visible) override { scoreboardVisible = visible; }

    float selection = 0.0f;
    float ammunition = 2.0f;
    std::vector<std::pair<float, float>> payments;  // pitch and cost of each paid shot
    int32_t heldMovementCount = 0;
    int recoils = 0;
    bool scoreboardVisible = false;
};

// The front end's hold on the input, set by the test: the program's input focus for the
// object's life.
class FocusStandIn : public InputFocus {
public:
    FocusStandIn() { Singleton<InputFocus>::Provide(this); }
    ~FocusStandIn() { Singleton<InputFocus>::Withdraw(this); }
    FocusStandIn(const FocusStandIn&) = delete;
    FocusStandIn& operator=(const FocusStandIn&) = delete;

    bool IsConsoleClosed() const override { return consoleClosed; }
    bool IsMenuOpen() const override { return menuOpen; }

    bool consoleClosed = true;
    bool menuOpen = false;
};
