#include "Network/GameObject.h"

#include <algorithm>

#include "Graphics/LevelWaypoints.h"
#include "Network/GameObjectFilters.h"
#include "Network/PlayerStates.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Physics/Raycast.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// How far below an object the lava test looks.
constexpr float LAVA_RAY_LENGTH = 100.0f;

const Vector3 UP{0.0f, 1.0f, 0.0f};

}  // namespace

Quaternion DirectionToQuaternion(Vector3& direction) {
    const Vector3 d = Vec3Normalize(direction);
    if (d == Vector3()) {
        return Quaternion();
    }
    direction = d;
    const Vector3 s = Vec3Cross(UP, d);
    // Columns (-s.x, s.y, s.z), up, (d.x, d.y, -d.z): the signs the client draws with.
    Matrix m;
    m.m[0][0] = -s.x;
    m.m[1][0] = s.y;
    m.m[2][0] = s.z;
    m.m[0][1] = UP.x;
    m.m[1][1] = UP.y;
    m.m[2][1] = UP.z;
    m.m[0][2] = d.x;
    m.m[1][2] = d.y;
    m.m[2][2] = -d.z;
    m.m[0][3] = 0.0f;
    m.m[1][3] = 0.0f;
    m.m[2][3] = 0.0f;
    m.m[3][0] = 0.0f;
    m.m[3][1] = 0.0f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return QuaternionRotationMatrix(m);
}

GameObject::GameObject() = default;

GameObject::~GameObject() = default;

void GameObject::AddState(int state) {
    if (!HasState(state)) {
        activeStates.push_back(state);
    }
}

void GameObject::RemoveState(int state) {
    auto found = std::find(activeStates.begin(), activeStates.end(), state);
    if (found != activeStates.end()) {
        activeStates.erase(found);
    }
}

bool GameObject::HasState(int state) const {
    return std::find(activeStates.begin(), activeStates.end(), state) != activeStates.end();
}

void GameObject::ClearStates() {
    activeStates.clear();
}

void GameObject::OnTouchLevel() {
    AddState(STATE_TOUCHED_LEVEL);
}

void GameObject::OnTouchObject(PhysicsObject& other) {
    AddState(STATE_TOUCHED_OBJECT);
    SetContactPartner(AsGameObject(&other));
}

bool GameObject::MakesControllerTouches() const {
    // Written as the negation so that a health that is not a number still touches.
    return !(health <= 0.0f);
}

Vector3 GameObject::GetDirection() {
    return facing;
}

void GameObject::SetDirection(Vector3 direction) {
    facing = direction;
}

void GameObject::Update() {
    Server* server = Singleton<Server>::Get();
    if (kind == KIND_PLAYER) {
        if (!IsGrounded()) {
            AddState(STATE_AIRBORNE);
        }
        ChoosePlayerAnimation(*this);
        int nearest = -1;
        if (const LevelWaypoints* waypoints = Singleton<LevelWaypoints>::Find()) {
            waypoints->NearestVisibleNode(GetPosition(), nearest);
        }
        if (ServerEntityManager* manager = server->GetEntityManager()) {
            manager->SetPlayerWaypoint(nearest);
        }
    }
    if (kind == KIND_PLAYER || kind == KIND_ENEMY) {
        Vector3 upright = facing;
        if (!server->IsNoClip()) {
            upright.y = 0.0f;
        }
        // A facing straight up or down has no heading: the orientation stays as it was.
        if (Vec3Normalize(upright) != Vector3()) {
            SetOrientation(DirectionToQuaternion(upright));
        }
    }
    ServerEntityManager* manager = server->GetEntityManager();
    if (manager == nullptr) {
        return;
    }
    // The count is read again before each call: a behaviour that removes its own state lets the
    // next one move into its place, to run in the next update; a state added now runs now.
    for (size_t i = 0; i < activeStates.size(); ++i) {
        manager->RunBehaviour(*this, activeStates[i]);
    }
}

void GameObject::CheckLava(float rate) {
    if (health <= 0.0f || respawnTimer > 0.0f) {
        return;
    }
    const Vector3 position = GetPosition();
    if (!Raycast(position, position - Vector3(0.0f, LAVA_RAY_LENGTH, 0.0f), &LavaMarkerFilter, nullptr)) {
        return;
    }
    const Timer* timer = Singleton<Server>::Get()->GetTimer();
    const float frameTime = timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f;
    health -= rate * frameTime;
    if (kind == KIND_PLAYER && health <= 0.0f) {
        Die();
    }
}

void GameObject::Die() {
    ResizeController(Vector3(0.0f, 0.0f, 0.0f));
    respawnTimer = RESPAWN_DELAY;
    animation = "ZilpaDeath2";
    ClearStates();
    AddState(STATE_DEAD);
}
