#pragma once

#include <functional>
#include <string>

#include "Ai/Banshee.h"
#include "Ai/Boss.h"
#include "Gameplay/GameplayFixture.h"

// A hosted game on the enemies' arena, a small level of three closed parts: a hall of two rooms
// joined by a narrow window and a wide passage, with a Banshee and waypoints 1 to 3 through the
// passage; a cell beside the hall with a Banshee that cannot see into it; and the Boss's room
// with its patrol nodes 219, 231 and 229. Nothing is joined yet.
class EnemyArena : public GameplayTest {
protected:
    void SetUp() override;

    // One server tick of 1/120 s that receives nothing: the physics step, every behaviour, the
    // removal pass and the state flush. The server's clock stands still in it; the enemies'
    // timed steps are driven by moving their records' times into the past (Elapse).
    void Step();
    void Steps(int count);
    // Steps until the condition holds, at most the count; whether it held.
    bool StepUntil(const std::function<bool()>& condition, int count);

    // The level's enemies: the hall's Banshee, the cell's Banshee and the Boss.
    GameObject& HallBanshee() const;
    GameObject& CellBanshee() const;
    GameObject& Boss() const;
    static BansheeRecord& RecordOf(const GameObject& banshee);
    static BossRecord& BossRecordOf(const GameObject& boss);

    // Seconds of server time pass for the record: every time it keeps moves that far back.
    static void Elapse(BansheeRecord& record, float seconds);
    static void Elapse(BossRecord& record, float seconds);

    // Puts a controlled object at the level-file point (x, y) and lets it settle on the floor.
    void Stand(GameObject& object, float x, float y);
    // A shot of the pitch touches the enemy: its contact state, run by the behaviour table.
    void Hit(GameObject& enemy, float pitch, const char* name = "Projectile") const;
    // The object's horizontal distance to the level-file point.
    static float DistanceTo(GameObject& object, float x, float y);
};

// The same arena with one joined player, the player the enemies hunt.
class EnemyTest : public EnemyArena {
protected:
    void SetUp() override;

    GameObject& Hunted() const { return PlayerObject(hunted); }
    // The animations the hunted player's client was sent for the enemy at the index, in order
    // of arrival, each once per change.
    std::vector<std::string> AnimationsSeen(int enemyIndex) const;

    Player hunted;
};
