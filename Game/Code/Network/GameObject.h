#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Physics/PhysicsObject.h"

// What an object's behaviour keeps beside the object (an enemy's AI data, the lava marker, a
// spawner's timer). Every record begins with a 32-bit word that says what it is.
class AiRecord {
public:
    virtual ~AiRecord() = default;
    // 0x0C000000 a Banshee, 0x0C000001 the Boss, 1 the lava marker.
    virtual uint32_t GetTypeWord() const = 0;
};

// One simulated thing of the server's world: a player, an enemy, a level object or a
// projectile, with its physics (the PhysicsObject base) and the game data its behaviours use.
class GameObject : public PhysicsObject {
public:
    enum Kind : int32_t {
        KIND_PLAYER = 0,
        KIND_ENEMY = 1,
        KIND_LEVEL_OBJECT = 2,
        KIND_PROJECTILE = 3,
    };
    // The contact states the physics reports give.
    static constexpr int STATE_TOUCHED_LEVEL = 9;
    static constexpr int STATE_TOUCHED_OBJECT = 10;

    GameObject();
    ~GameObject();

    // Appends the state unless the object already has it.
    void AddState(int state);
    // Removes the state's first occurrence; nothing when absent.
    void RemoveState(int state);
    bool HasState(int state) const;
    void ClearStates();
    const std::vector<int>& GetStates() const { return activeStates; }

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    int32_t GetKind() const { return kind; }
    void SetKind(int32_t value) { kind = value; }
    // The other object of the last object contact (state 10).
    GameObject* GetContactPartner() const { return contactPartner; }
    void SetContactPartner(GameObject* partner) { contactPartner = partner; }
    float GetHealth() const { return health; }
    void SetHealth(float value) { health = value; }
    AiRecord* GetAiRecord() const { return aiRecord.get(); }
    void SetAiRecord(std::unique_ptr<AiRecord> record) { aiRecord = std::move(record); }

private:
    std::string name;
    int32_t kind = KIND_PLAYER;
    std::vector<int> activeStates;
    GameObject* contactPartner = nullptr;
    float health = 100.0f;
    std::unique_ptr<AiRecord> aiRecord;
};
