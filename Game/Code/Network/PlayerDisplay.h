#pragma once

#include <cstdint>

// What the client's actions ask of the in-game display above them: the pitch the player has
// selected and the ammunition behind it, the first-person arms' walk and recoil, and the
// scoreboard. The Hud implements it and provides itself as Singleton<PlayerDisplay>; without it
// no shot is paid for and no selection is kept.
class PlayerDisplay {
public:
    // The selected pitch, 0 to 1.
    virtual float GetSelectedPitch() const = 0;
    virtual void SelectPitch(float pitch) = 0;
    // Takes the cost from the reserve at the pitch; false, with nothing taken, when the reserve
    // does not hold it.
    virtual bool ConsumeAmmunition(float pitch, float cost) = 0;
    // How many movement keys are held: the arms walk while any is.
    virtual int32_t GetHeldMovementCount() const = 0;
    virtual void SetHeldMovementCount(int32_t count) = 0;
    // The arms' recoil of a shot (the argument is not used).
    virtual void PlayShootAnimation(int32_t unused) = 0;
    virtual void SetScoreboardVisible(bool visible) = 0;

protected:
    ~PlayerDisplay() = default;
};
