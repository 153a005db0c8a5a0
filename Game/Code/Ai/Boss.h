#pragma once

#include <cstdint>
#include <vector>

#include "Network/GameObject.h"
#include "Platform/Math/Math.h"

// The Boss's AI record: its state, the player's position when last seen, its drifting pitch and
// its patrol route.
class BossRecord : public AiRecord {
public:
    static constexpr uint32_t TYPE_WORD = 0x0C000001;
    enum State : int { PATROL = 0, CHASE = 1, STOMP = 2, ATTACK = 3, HURT = 4, DYING = 5 };

    uint32_t GetTypeWord() const override { return TYPE_WORD; }

    float stateTime = 0.0f;  // server time the state was entered (chasing: the last sighting)
    int state = PATROL;
    Vector3 target;  // the player's position when last seen
    float pitch = 0.0f;
    float pitchTime = 0.0f;  // server time of the last pitch step
    bool charge = true;      // cleared while an attack's charge is shown and its grenade not thrown
    std::vector<int> patrol{219, 231, 229};
    int patrolIndex = 0;
};

// Once a tick for the Boss, while there is a player: it patrols its route, chases the player it
// sees or who comes near, stomps when the player slips beside it, throws a grenade of its pitch
// at a player ahead, recovers from being hurt, and dies into the credits. Its pitch climbs
// through the spectrum while it walks, chases or stomps, with a puff of its color at each step.
void BossThink(GameObject& boss, BossRecord& record);
// A shot that reaches the Boss: within 0.1 of its pitch while it attacks it is hurt; it loses
// health only while hurt or stomping; a shot makes a patrolling Boss chase the player.
void BossResonanceHit(GameObject& enemy, const GameObject& projectile);
