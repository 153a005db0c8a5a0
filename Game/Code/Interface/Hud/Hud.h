#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Interface/Hud/AmmoDisplay.h"
#include "Network/PlayerDisplay.h"
#include "Platform/Math/Math.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"
#include "Utility/Singleton.h"

class AnimatedModelInstance;
class ClientEntity;
class Hud;

// One notice of a player who joined: shown for five seconds, fading, at its place in pixels.
struct JoinNotice {
    std::string name;
    float remainingTime = 0.0f;
    Vector3 position;
};

// One debug line: where it is drawn (layout units), with which font and colour, the operation
// that refreshes its value, and the value.
struct StatLine {
    using Getter = void (Hud::*)(StatLine& line);
    Vector3 position;
    int32_t fontId = 0;
    Color color = 0;
    Getter getter = nullptr;
    float value = 0.0f;
};

// The "Hud": the in-game overlay (the reticle, the health bar and ammunition box, the
// scoreboard while Tab is held, name tags over the other players, the respawn countdown, the
// notices of joining players) and the first-person arms with their walk and shoot clips. The
// overlay and the arms are drawn only while the App's active-system mask is the in-game 16.
// The own player is the Client's (the player list's entry at the client id), asked for anew
// every frame.
class Hud : public ClientSystem, public MessageListener, public PlayerDisplay {
public:
    using SingletonInterfaces = SingletonInterfaceList<PlayerDisplay>;

    static constexpr const char* WALK_ANIMATION = "ZilpaPerspectiveWalk";
    static constexpr const char* SHOOT_ANIMATION = "ZilpaPerspectiveShoot";
    // The shader the arms draw with, and the effect key of their draw.
    static constexpr const char* GUN_SHADER_KEY = "gun";
    static constexpr const char* GUN_EFFECT_KEY = "PerspectiveGun";
    static constexpr float GUN_SCALE = 0.5f;
    static constexpr uint32_t IN_GAME_MASK = 16;
    static constexpr ColorValue TEXT_COLOR{0.91f, 0.91f, 0.0f, 1.0f};
    static constexpr float NOTICE_LIFETIME = 5.0f;
    static constexpr float NOTICE_SPACING = 15.0f;
    static constexpr float EXPIRED_NOTICE_STEP = 30.0f;
    static constexpr float RESPAWN_SECONDS = 5.0f;
    static constexpr const char* JOINED_TEXT = " has joined the game.";
    static constexpr const char* RESPAWN_FORMAT = "You will respawn in: %i seconds";
    // The scoreboard's rows, in pixels.
    static constexpr float SCOREBOARD_FIRST_ROW = 80.0f;
    static constexpr float SCOREBOARD_ROW_SPACING = 32.0f;
    static constexpr float SCOREBOARD_NAME_X = 20.0f;
    static constexpr float SCOREBOARD_KILLS_X = 250.0f;
    static constexpr float SCOREBOARD_DEATHS_X = 300.0f;
    static constexpr int STAT_LINE_COUNT = 5;

    Hud();
    ~Hud() override;

    // The stat lines, the first-person model (the walk clip), the ammunition display, cleared
    // flags and notices, the wheel and player-joined handlers.
    void Start() override;
    // The two handlers, every stat line's value, and the first-person model paused while no
    // movement key is held.
    void Update() override;
    // The first-person model and the notices go.
    void Stop() override;

    // The 2D overlay, in its order; nothing unless the mask is 16.
    void Render();
    // The first-person model following the camera, through the passes of the "gun" shader;
    // nothing unless the mask is 16 or when the shader's technique cannot be set.
    void RenderGun();

    AmmoDisplay& GetAmmoDisplay() { return ammoDisplay; }
    void SetScoreboardVisible(bool visible) override { scoreboardVisible = visible; }
    bool IsScoreboardVisible() const { return scoreboardVisible; }
    void SetStatLinesVisible(bool visible) { statLinesVisible = visible; }
    int32_t GetHeldMovementCount() const override { return heldMovementCount; }
    void SetHeldMovementCount(int32_t count) override { heldMovementCount = count; }
    // The ammunition display's selection, and the curve's reserves behind it.
    float GetSelectedPitch() const override { return ammoDisplay.selection; }
    void SelectPitch(float pitch) override { ammoDisplay.selection = pitch; }
    bool ConsumeAmmunition(float pitch, float cost) override;

    // Restarts the shoot clip on the first-person model and has the walk clip come back when
    // it ends (a second shot meanwhile restarts the shoot clip and keeps that one handover).
    // The argument is not used.
    void PlayShootAnimation(int32_t unused) override;
    // The key of the clip the first-person model was last set to.
    const std::string& GetGunAnimation() const { return gunAnimation; }
    AnimatedModelInstance* GetFirstPersonModel() const { return firstPersonModel.get(); }

    // Moves the selection against the wheel's turn, wrapping past either end to the other.
    void OnMouseWheel(const Message& message);
    // A notice of the player who joined, 15 pixels below the last one.
    void OnPlayerJoined(const Message& message);
    // The callback of the shoot clip's end: the walk clip again.
    static void OnShootAnimationFinished(AnimatedModelInstance* instance);

    const std::vector<std::unique_ptr<JoinNotice>>& GetJoinNotices() const { return joinNotices; }
    const Vector3& GetNextNoticePosition() const { return nextNoticePosition; }
    const std::vector<StatLine>& GetStatLines() const { return statLines; }
    float GetRespawnSeconds() const { return shownRespawnSeconds; }
    float GetRespawnTime() const { return respawnTime; }
    // Puts the countdown's clock at a time (it runs down by the frame time while dead).
    void SetRespawnTime(float seconds) { respawnTime = seconds; }

    // The stat lines' getters.
    void StoreFrameRate(StatLine& line);
    void StoreTriangleCount(StatLine& line);
    void StoreCameraCluster(StatLine& line);
    void StoreTextureMemory(StatLine& line);
    void StoreFlushThreshold(StatLine& line);

private:
    void DrawReticle();
    void DrawScoreboard();
    void DrawNameTags(const ClientEntity& own);
    void DrawRespawnCountdown(const ClientEntity& own);
    void DrawJoinNotices();
    void DrawStatLines();
    void ForgetFirstPersonModel();

    std::vector<std::unique_ptr<JoinNotice>> joinNotices;
    std::vector<JoinNotice*> expiredNotices;
    Vector3 nextNoticePosition;
    std::unique_ptr<AnimatedModelInstance> firstPersonModel;
    AmmoDisplay ammoDisplay;
    bool scoreboardVisible = false;
    bool statLinesVisible = false;
    int32_t heldMovementCount = 0;
    std::vector<StatLine> statLines;
    std::string gunAnimation = WALK_ANIMATION;
    // The respawn countdown: its time and the whole seconds it shows.
    float respawnTime = RESPAWN_SECONDS;
    float shownRespawnSeconds = RESPAWN_SECONDS;
    BoundHandlers<Hud> handlers{*this, *this};
};
