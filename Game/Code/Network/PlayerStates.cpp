#include "Network/PlayerStates.h"

#include <cmath>
#include <limits>

#include "Network/GameObject.h"
#include "Network/Server.h"
#include "Utility/Singleton.h"

namespace {

// Lava costs a player this much health a second for each of its behaviours that runs.
constexpr float LAVA_RATE = 35.0f;
constexpr float STANDING_SPEED = 450.0f;
constexpr float CROUCHED_SPEED = 225.0f;
// A crouch or a stand-up blends this fast: it is done after a quarter of a second.
constexpr float BLEND_RATE = 4.0f;
const Vector3 STANDING_EXTENTS{20.0f, 50.0f, 20.0f};
// A respawned player stands this far above its spawn point.
const Vector3 RESPAWN_RAISE{0.0f, 50.0f, 0.0f};
const Vector3 RESPAWN_FACING{0.0f, 0.0f, -1.0f};
const Vector3 UP{0.0f, 1.0f, 0.0f};

float TickStep() {
    return Singleton<Server>::Get()->GetTickStep();
}

bool NoClip() {
    return Singleton<Server>::Get()->IsNoClip();
}

// The way forward: the facing, level unless no-clip lets the player fly along it.
Vector3 ForwardOf(GameObject& player) {
    Vector3 d = player.GetDirection();
    if (!NoClip()) {
        d.y = 0.0f;
    }
    return Vec3Normalize(d);
}

// The way to the right, shorter as the facing tilts up or down.
Vector3 RightOf(GameObject& player) {
    return Vec3Cross(UP, player.GetDirection());
}

void Move(GameObject& player, const Vector3& displacement) {
    const float step = TickStep();
    player.MoveController(player.HasState(GameObject::STATE_DEAD) ? Vector3() : displacement * step, step);
}

bool HasMoveState(const GameObject& player) {
    return player.HasState(GameObject::STATE_FORWARD) || player.HasState(GameObject::STATE_BACKWARD) ||
           player.HasState(GameObject::STATE_LEFT) || player.HasState(GameObject::STATE_RIGHT);
}

bool Reached(const Vector3& extents, const Vector3& target) {
    constexpr float epsilon = std::numeric_limits<double>::epsilon();
    return std::fabs(extents.x - target.x) <= epsilon && std::fabs(extents.y - target.y) <= epsilon &&
           std::fabs(extents.z - target.z) <= epsilon;
}

// One step of the blend toward the target extents; true when the resize is done.
bool BlendExtents(GameObject& player) {
    const float step = TickStep();
    player.SetBlend(player.GetBlend() + BLEND_RATE * step);
    const Vector3 extents = player.GetExtents();
    const Vector3 blended = extents + (player.GetTargetExtents() - extents) * player.GetBlend();
    player.SetExtents(blended);
    player.ResizeController(blended);
    player.MoveController(Vector3(), step);
    player.SetPosition(player.GetControllerPosition());
    return Reached(blended, player.GetTargetExtents()) || player.GetBlend() >= 1.0f;
}

}  // namespace

void ChoosePlayerAnimation(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    if (player.GetHealth() <= 0.0f && player.GetRespawnTimer() > 0.0f) {
        player.SetAnimation("ZilpaDeath2");
    } else if (!player.IsGrounded()) {
        player.SetAnimation("ZilpaJump");
    } else if (player.GetSpeed() < STANDING_SPEED && !player.HasState(GameObject::STATE_STAND_UP)) {
        player.SetAnimation("ZilpaCrouch");
    } else {
        player.SetAnimation("ZilpaRun");
    }
}

void PlayerAirborne(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    if (NoClip()) {
        return;
    }
    const float step = TickStep();
    player.ApplyGravity(2.0f * step);
    // A move state makes its own move with the fall in it; a second fall in the same tick would
    // drop a walking player twice as fast as a standing one.
    if (!HasMoveState(player)) {
        player.MoveController(Vector3(), 2.0f * step);
    }
    if (player.IsGrounded()) {
        player.RemoveState(GameObject::STATE_AIRBORNE);
    }
}

void PlayerMoveForward(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    Move(player, ForwardOf(player) * player.GetSpeed());
}

void PlayerMoveBackward(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    Move(player, -ForwardOf(player) * (player.GetSpeed() * 0.5f));
}

void PlayerStrafeLeft(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    Move(player, -RightOf(player) * player.GetSpeed());
}

void PlayerStrafeRight(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    Move(player, RightOf(player) * player.GetSpeed());
}

void PlayerCrouchDown(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    if (BlendExtents(player)) {
        player.SetSpeed(CROUCHED_SPEED);
        player.SetBlend(0.0f);
        player.RemoveState(GameObject::STATE_CROUCH_DOWN);
    }
}

void PlayerStandUp(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    if (BlendExtents(player)) {
        player.SetSpeed(STANDING_SPEED);
        player.SetBlend(0.0f);
        player.RemoveState(GameObject::STATE_STAND_UP);
    }
}

void PlayerDead(GameObject& player) {
    player.CheckLava(LAVA_RATE);
    if (player.GetRespawnTimer() > 0.0f) {
        player.SetRespawnTimer(player.GetRespawnTimer() - TickStep());
        return;
    }
    player.ResizeController(STANDING_EXTENTS);
    player.SetControllerPosition(Singleton<Server>::Get()->PickSpawnPoint() + RESPAWN_RAISE);
    player.SetDirection(RESPAWN_FACING);
    player.SetHealth(GameObject::DEFAULT_HEALTH);
    player.SetRespawnTimer(0.0f);
    player.RemoveState(GameObject::STATE_DEAD);
}
