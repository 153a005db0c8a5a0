#pragma once

#include <cstdint>
#include <vector>

#include "Ai/Steering.h"
#include "Network/GameObject.h"

// A Banshee's AI record: its own pitch, its state and its way to the player.
class BansheeRecord : public AiRecord {
public:
    static constexpr uint32_t TYPE_WORD = 0x0C000000;
    enum State : int { IDLE = 0, CRAWL = 1, ATTACK = 3, DYING = 4 };

    // The pitch is drawn at random from 0 to 1.
    BansheeRecord();
    uint32_t GetTypeWord() const override { return TYPE_WORD; }

    float pitch = 0.0f;
    float stateTime = 0.0f;   // server time the state was entered
    float lastStrike = 0.0f;  // server time of the last strike that hit
    int state = IDLE;
    std::vector<int> path;  // waypoint ids, goal first: the next node is the last
};

// Once a tick for a Banshee, while there is a player: the lava below it, then its state. Idle
// it stands until it sees the player; crawling it follows its path (or goes straight when the
// way is wide open) until the player is within reach; attacking it strikes every 0.75 s; its
// death plays out for 3 s before it goes.
void BansheeThink(GameObject& banshee, BansheeRecord& record);
// A shot of pitch p costs the Banshee of pitch q (1 - |p - q|)^2 x (1.25 - p) x 50 health.
void BansheeResonanceHit(const BansheeRecord& record, GameObject& enemy, const GameObject& projectile);
