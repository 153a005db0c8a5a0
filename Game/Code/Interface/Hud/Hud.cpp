#include "Interface/Hud/Hud.h"

Hud::Hud() {
    name = "Hud";
}

void Hud::Start() {
    ammoDisplay.Initialize();
}

void Hud::Update() {
    ProcessQueue();
}

void Hud::PlayShootAnimation(int32_t /*unused*/) {
    gunAnimation = SHOOT_ANIMATION;
}
