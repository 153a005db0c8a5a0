#pragma once

#include <cstdint>
#include <string>

#include "Interface/Hud/AmmoDisplay.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

// The in-game overlay's state that the client actions drive: the ammunition selection, the
// number of movement keys held, whether the scoreboard shows, and the first-person model's
// animation.
class Hud : public ClientSystem, public MessageListener {
public:
    static constexpr const char* WALK_ANIMATION = "ZilpaPerspectiveWalk";
    static constexpr const char* SHOOT_ANIMATION = "ZilpaPerspectiveShoot";

    Hud();

    // Readies the ammunition display.
    void Start() override;
    void Update() override;

    AmmoDisplay& GetAmmoDisplay() { return ammoDisplay; }

    void SetScoreboardVisible(bool visible) { scoreboardVisible = visible; }
    bool IsScoreboardVisible() const { return scoreboardVisible; }

    int32_t GetHeldMovementCount() const { return heldMovementCount; }
    void SetHeldMovementCount(int32_t count) { heldMovementCount = count; }

    // Starts the shoot animation of the first-person model; the argument is not used.
    void PlayShootAnimation(int32_t unused);
    const std::string& GetGunAnimation() const { return gunAnimation; }

private:
    AmmoDisplay ammoDisplay;
    bool scoreboardVisible = false;
    int32_t heldMovementCount = 0;
    std::string gunAnimation = WALK_ANIMATION;
};
