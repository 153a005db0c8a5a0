/*
 * Holds the 3D view and moves it on each update. Key and mouse messages wait in a queue until an
 * update processes it: the key handlers only edit the list of active movements, which free flight
 * then runs, while the mouse handler turns the view at once. When the camera follows, the view is
 * taken from the own player's replica instead, and that replica is moved too while its player is
 * dead. Both kinds of update rebuild the culling planes last, because the setters of the view
 * leave them as they were.
 */
#include "Graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "Graphics/ClientEntityManager.h"
#include "Input/InputFocus.h"
#include "Input/KeyMap.h"
#include "System/Application.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// The float the side and top planes turn from.
constexpr float HALF_PI = 1.5707964f;

// Actions 1 to 4 of the key map are the four movements.
constexpr uint32_t FIRST_MOVEMENT_ACTION = 1;

// Turns actions 1 to 4 into movements 0 to 3, so action 3 gives 2, MOVE_LEFT; other actions give
// -1. The result indexes Camera::MOVEMENTS, so the key map's order and the enum's must agree.
int MovementOfKey(uint32_t scanCode) {
    const uint32_t action = Singleton<KeyMap>::Get()->GetKeyAction(scanCode);
    if (action < FIRST_MOVEMENT_ACTION || action >= FIRST_MOVEMENT_ACTION + Camera::MOVEMENT_COUNT) {
        return -1;
    }
    return static_cast<int>(action - FIRST_MOVEMENT_ACTION);
}

Vector3 Rotated(const Vector3& v, const Vector3& axis, float angle) {
    const Vector4 r = Vec3Transform(v, MatrixRotationAxis(axis, angle));
    return {r.x, r.y, r.z};
}

// The handlers have to be public members, since this table names them from outside the class.
constexpr BoundHandlers<Camera>::Binding HANDLERS[] = {
    {MSG_KEY_DOWN, &Camera::OnKeyDown},
    {MSG_KEY_UP, &Camera::OnKeyUp},
    {MSG_MOUSE_MOVE, &Camera::OnMouseMove},
};

}  // namespace

// The size in the parameter is not enforced by the language: the caller must really supply six
// planes. They are as fresh as the last ComputeFrustumPlanes.
void ViewParameters::GetFrustumPlanes(Plane out[6]) const {
    std::copy(planes, planes + 6, out);
}

// With up (0,1,0) and a view along +z the cross product is (1,0,0), the right of a left-handed
// system. A view parallel to up has no right direction, as the product is zero.
Vector3 ViewParameters::GetRight() const {
    const Vector3 f = Vec3Normalize(lookAt - eye);
    return Vec3Normalize(Vec3Cross(up, f));
}

Vector3 ViewParameters::GetCameraUp() const {
    const Vector3 f = Vec3Normalize(lookAt - eye);
    return Vec3Normalize(Vec3Cross(f, Vec3Cross(up, f)));
}

void ViewParameters::GetViewMatrix(Matrix& matrix) const {
    matrix = MatrixLookAtLH(eye, lookAt, up);
}

void ViewParameters::GetProjectionMatrix(Matrix& matrix) const {
    matrix = MatrixPerspectiveFovLH(fov, aspect, nearPlane, farPlane);
}

// A normal turned by HALF_PI - a from the view direction gives a plane that opens a away from it.
// With a fov of 0.6 and an aspect of 1.5, side is about 0.67 and the side planes open 0.9 radians
// each way. The turns use the camera's own up and right, not the stored up, so that the axes stand
// at right angles to f and the angles come out exact.
void ViewParameters::ComputeFrustumPlanes() {
    const Vector3 f = Vec3Normalize(lookAt - eye);
    const Vector3 cameraUp = GetCameraUp();
    const Vector3 right = GetRight();
    const float side = HALF_PI - fov * aspect;
    const float vertical = HALF_PI - fov;
    planes[0] = PlaneFromPointNormal(eye, f);
    planes[1] = PlaneFromPointNormal(eye + f * (farPlane - nearPlane), -f);
    planes[2] = PlaneFromPointNormal(eye, Rotated(f, cameraUp, side));
    planes[3] = PlaneFromPointNormal(eye, Rotated(f, cameraUp, -side));
    planes[4] = PlaneFromPointNormal(eye, Rotated(f, right, vertical));
    planes[5] = PlaneFromPointNormal(eye, Rotated(f, right, -vertical));
}

// Only the start of a movement is guarded. OnKeyUp has no such checks, so a key held while the
// console opens still ends its movement when it is let go.
void Camera::OnKeyDown(const Message& message) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key == nullptr || IsFollowing() || !IsConsoleClosed()) {
        return;
    }
    const int movement = MovementOfKey(key->scanCode);
    if (movement >= 0) {
        StartMove(movement);
    }
}

void Camera::OnKeyUp(const Message& message) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key == nullptr) {
        return;
    }
    const int movement = MovementOfKey(key->scanCode);
    if (movement >= 0) {
        StopMove(movement);
    }
}

void Camera::OnMouseMove(const Message& message) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || IsFollowing()) {
        return;
    }
    // Yaw comes first, so the pitch below turns about the right axis of the already yawed view. A
    // dx of 10 at the default rate is 0.05 radians, nearly 3 degrees.
    if (mouse->dx != 0) {
        Yaw(static_cast<float>(mouse->dx));
    }
    if (mouse->dy != 0) {
        Pitch(static_cast<float>(mouse->dy));
    }
}

// Indexed by Movement, so the order here must be that of the enum.
const Camera::MovementOperation Camera::MOVEMENTS[MOVEMENT_COUNT] = {&Camera::MoveForward, &Camera::MoveBack,
                                                                     &Camera::MoveLeft, &Camera::MoveRight};

Camera::Camera() {
    name = "Temporary Camera";
    handlers.Bind(HANDLERS);
}

Camera::~Camera() = default;

void Camera::Update() {
    if (following) {
        UpdateFollowing();
    } else {
        UpdateFree();
    }
}

void Camera::FollowOwnPlayer() {
    following = true;
}

void Camera::StopFollowing() {
    following = false;
}

// The range check here is what lets UpdateFree index MOVEMENTS unchecked. Duplicates are kept, and
// each entry makes its own step per update.
void Camera::StartMove(int movement) {
    if (movement >= 0 && movement < MOVEMENT_COUNT) {
        activeMovements.push_back(movement);
    }
}

// A movement entered twice needs two stops. One that is not in the list is ignored, as happens
// when the key went down while its start was refused.
void Camera::StopMove(int movement) {
    const auto found = std::find(activeMovements.begin(), activeMovements.end(), movement);
    if (found != activeMovements.end()) {
        activeMovements.erase(found);
    }
}

// At the default speed a frame time of 0.02 gives a step of 5.5 units; without a timer the camera
// stands still.
float Camera::FrameStep() const {
    const Timer* timer = Singleton<Application>::Get()->GetTimer();
    return timer != nullptr ? static_cast<float>(timer->GetFrameTime()) * speed : 0.0f;
}

// The step is worked out before SetEye, because GetEye points at the live member. Moving both
// points by the same step keeps the view's direction and length.
void Camera::MoveForward() {
    const Vector3 step = Vec3Normalize(*view.GetLookAt() - *view.GetEye()) * FrameStep();
    view.SetEye(*view.GetEye() + step);
    view.SetLookAt(*view.GetLookAt() + step);
}

void Camera::MoveBack() {
    const Vector3 step = Vec3Normalize(*view.GetLookAt() - *view.GetEye()) * FrameStep();
    view.SetEye(*view.GetEye() - step);
    view.SetLookAt(*view.GetLookAt() - step);
}

// The right vector is at right angles to the stored up, so with up at (0,1,0) sideways movement
// keeps the height.
void Camera::MoveLeft() {
    const Vector3 step = Vec3Normalize(view.GetRight()) * FrameStep();
    view.SetEye(*view.GetEye() - step);
    view.SetLookAt(*view.GetLookAt() - step);
}

void Camera::MoveRight() {
    const Vector3 step = Vec3Normalize(view.GetRight()) * FrameStep();
    view.SetEye(*view.GetEye() + step);
    view.SetLookAt(*view.GetLookAt() + step);
}

// Swings the look-at point round the eye at an unchanged distance. With up at (0,1,0) this cannot
// steepen the view, so it needs no limit like the one in Pitch.
void Camera::Yaw(float amount) {
    const Vector3 eye = *view.GetEye();
    const Vector3 direction = *view.GetLookAt() - eye;
    view.SetLookAt(eye + Vec3TransformNormal(direction, MatrixRotationAxis(view.GetCameraUp(), amount * turnRate)));
}

void Camera::Pitch(float amount) {
    const Vector3 eye = *view.GetEye();
    const Vector3 direction = *view.GetLookAt() - eye;
    const Vector3 turned = Vec3TransformNormal(direction, MatrixRotationAxis(view.GetRight(), amount * turnRate));
    // The y of the unit direction is the sine of its elevation, and 0.975 is about 77 degrees. A
    // turn past the limit is dropped whole, not shortened, which keeps the view clear of the
    // vertical, where GetRight fails.
    if (std::fabs(Vec3Normalize(turned).y) <= PITCH_LIMIT) {
        view.SetLookAt(eye + turned);
    }
}

void Camera::UpdateDeathDrop(ClientEntity& entity) {
    if (!seenAlive) {
        // Dead from the first look: the drop starts where the entity lies.
        lastLivePosition = entity.GetPosition();
        // Set although the player is dead, so that the next update does not take the already
        // lowered position as a new start.
        seenAlive = true;
    }
    // Measured from the remembered position, not the entity's own, which the line below
    // overwrites: reading it back would add the drops up. At a progress of 0.5 the position is 20
    // units down.
    const Vector3 target = lastLivePosition - Vector3(0.0f, DROP_DEPTH, 0.0f);
    const Vector3 position = lastLivePosition + (target - lastLivePosition) * dropProgress;
    entity.SetPosition(position);
    view.SetEye(position);
    view.SetLookAt(position + entity.GetDirection());
    // Raised after use, so the first update shows the start of the drop. A frame time of 0.02 adds
    // 0.2, about five updates for the whole way.
    if (dropProgress < 1.0f) {
        const Timer* timer = Singleton<Application>::Get()->GetTimer();
        dropProgress += (timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f) * DROP_RATE;
    }
}

void Camera::UpdateFollowing() {
    // Input that arrives while following is dropped, so the queue stays short; a key that is
    // let go still stops its movement, so free flight resumes without a stuck key.
    ProcessQueue();
    const ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    ClientEntity* entity = entities != nullptr ? entities->GetOwnPlayer() : nullptr;
    // Without an own player the view stays where it was, and so the existing planes still fit it.
    if (entity == nullptr) {
        return;
    }
    if (entity->GetHealth() > 0.0f) {
        const Vector3 eye = entity->GetPosition() + Vector3(0.0f, EYE_HEIGHT, 0.0f);
        view.SetEye(eye);
        view.SetLookAt(eye + entity->GetDirection());
        lastLivePosition = entity->GetPosition();
        seenAlive = true;
    } else {
        UpdateDeathDrop(*entity);
    }
    view.ComputeFrustumPlanes();
}

void Camera::UpdateFree() {
    // Handled before the movements, so a key that has just gone down already counts in this
    // update.
    ProcessQueue();
    // Indexing: a movement never changes the list, but the list may hold one entry twice.
    for (size_t i = 0; i < activeMovements.size(); ++i) {
        (this->*MOVEMENTS[activeMovements[i]])();
    }
    view.ComputeFrustumPlanes();
}
