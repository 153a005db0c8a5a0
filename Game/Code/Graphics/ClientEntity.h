#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Math/Math.h"

class Light;
class ModelInstance;
class ParticleEmitter;

// The client's replica of one object the server announced: its spawn name, kind, the model it
// is drawn with, and the state the server last sent (position, facing, orientation, health,
// age, a player's kills and deaths, the animation). What it does each update and each draw
// depends on its kind, through the hook tables: a fixed update and draw hook per kind.
class ClientEntity {
public:
    // 0 player, 1 enemy, 2 level object, 3 projectile or effect.
    enum Kind : uint32_t {
        KIND_PLAYER = 0,
        KIND_ENEMY = 1,
        KIND_LEVEL_OBJECT = 2,
        KIND_PROJECTILE = 3,
        KIND_COUNT = 4
    };

    using Hook = void (*)(ClientEntity& entity);

    static constexpr const char* NO_ANIMATION = "Nothing";
    static constexpr Color WHITE = 0xFFFFFFFF;

    // An explosion shell grows with its age: drawn at age x this + 1.
    static constexpr float SHELL_GROWTH = 300.0f;

    ClientEntity();
    ClientEntity(uint32_t kind, const Vector3& position);
    virtual ~ClientEntity();
    ClientEntity(const ClientEntity&) = delete;
    ClientEntity& operator=(const ClientEntity&) = delete;

    // Runs the draw hook of the entity's kind.
    virtual void Draw();
    // Runs the update hook of the entity's kind.
    virtual void Update();

    // The players' update: the Client Entity Manager's hurt flash, handed to the post-process
    // effect; nothing without the manager.
    static void UpdatePlayer(ClientEntity& entity);
    // Every kind's draw: the entity's model instance, when it has a model and lies in the
    // camera's view, through each pass of the effect of the entity's name (or once on the
    // fixed-function path, to which a technique that cannot be set switches the renderer).
    static void DrawModel(ClientEntity& entity);
    // An update that does nothing, for the kinds that need none.
    static void UpdateNothing(ClientEntity& entity);

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    uint32_t GetKind() const { return kind; }
    void SetKind(uint32_t value) { kind = value; }
    // The model the entity is drawn with and the scale it is drawn at: a new model instance of
    // the key, animated for players and enemies, static for the other kinds.
    const std::string& GetModelKey() const { return modelKey; }
    void SetModel(const std::string& key, float drawScale);
    float GetScale() const { return scale; }
    ModelInstance* GetModelInstance() const { return modelInstance.get(); }
    float GetHealth() const { return health; }
    void SetHealth(float value) { health = value; }
    float GetAge() const { return age; }
    void SetAge(float value) { age = value; }
    int32_t GetKills() const { return kills; }
    void SetKills(int32_t value) { kills = value; }
    int32_t GetDeaths() const { return deaths; }
    void SetDeaths(int32_t value) { deaths = value; }
    // The animation last handed to the model instance; handing one restarts the instance on
    // that clip (a player's or enemy's animated instance only).
    const std::string& GetAnimationToApply() const { return animationToApply; }
    void SetAnimationToApply(const std::string& value);
    const std::string& GetCurrentAnimation() const { return currentAnimation; }
    void SetCurrentAnimation(const std::string& value) { currentAnimation = value; }
    const Vector3& GetPosition() const { return position; }
    void SetPosition(const Vector3& value) { position = value; }
    const Vector3& GetDirection() const { return direction; }
    void SetDirection(const Vector3& value) { direction = value; }
    const Quaternion& GetOrientation() const { return orientation; }
    void SetOrientation(const Quaternion& value) { orientation = value; }
    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }
    // A projectile's light, which the Light Manager owns; it may have expired since (the
    // Client Entity Manager tells).
    Light* GetLight() const { return light; }
    void SetLight(Light* value) { light = value; }
    // A projectile's particle emitter, which the Particle Manager owns.
    ParticleEmitter* GetEmitter() const { return emitter; }
    void SetEmitter(ParticleEmitter* value) { emitter = value; }
    // Alpha below 255 draws in the translucent pass.
    bool IsOpaque() const { return (color >> 24) == 0xFF; }
    // The performance-counter mark of the last state the server sent for it (or of its making).
    int64_t GetStateMark() const { return stateMark; }
    void SetStateMark(int64_t value) { stateMark = value; }

private:
    std::string name;
    std::string modelKey;
    float scale = 1.0f;
    std::unique_ptr<ModelInstance> modelInstance;
    Light* light = nullptr;
    ParticleEmitter* emitter = nullptr;
    uint32_t kind = KIND_PLAYER;
    float health = 100.0f;
    float age = 0.0f;
    int32_t kills = 0;
    int32_t deaths = 0;
    std::string animationToApply;
    std::string currentAnimation = NO_ANIMATION;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, -1.0f};
    Quaternion orientation;
    Color color = WHITE;
    int64_t stateMark = 0;
};

// Eight colors, one of which a new projectile's light takes at random.
class ColourTable {
public:
    static constexpr int COLOR_COUNT = 8;

    ColourTable();
    // The entry at rand() & 7.
    Color GetRandom() const;
    Color GetColor(int index) const { return colors[static_cast<size_t>(index & (COLOR_COUNT - 1))]; }

private:
    std::array<Color, COLOR_COUNT> colors{};
};
