#pragma once

#include <vector>

#include "Platform/Math/Math.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

class ClientEntity;

// The view of the 3D scene: field of view, aspect, near and far distances, eye, look-at point
// and up vector, and six culling planes built from them.
class ViewParameters {
public:
    void SetFov(float value) { fov = value; }
    void SetAspect(float value) { aspect = value; }
    void SetNear(float value) { nearPlane = value; }
    void SetFar(float value) { farPlane = value; }
    void SetEye(const Vector3& value) { eye = value; }
    void SetLookAt(const Vector3& value) { lookAt = value; }
    void SetUp(const Vector3& value) { up = value; }

    float GetFov() const { return fov; }
    float GetAspect() const { return aspect; }
    float GetNear() const { return nearPlane; }
    float GetFar() const { return farPlane; }
    const Vector3* GetEye() const { return &eye; }
    const Vector3* GetLookAt() const { return &lookAt; }
    const Vector3& GetUp() const { return up; }
    // Copies the six planes into the caller's array.
    void GetFrustumPlanes(Plane planes[6]) const;

    // normalise(cross(up, f)) with f the normalised view direction.
    Vector3 GetRight() const;
    // The up direction at right angles to the view direction.
    Vector3 GetCameraUp() const;
    void GetViewMatrix(Matrix& matrix) const;
    void GetProjectionMatrix(Matrix& matrix) const;
    // Rebuilds the planes: 0 through the eye facing forward, 1 at the far distance facing back,
    // 2 and 3 the sides, 4 and 5 top and bottom; every normal points into the volume.
    void ComputeFrustumPlanes();

private:
    float fov = 0.0f;
    float aspect = 1.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    Vector3 eye{0.0f, 0.0f, 0.0f};
    Vector3 lookAt{0.0f, 0.0f, 1.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    Plane planes[6];
};

// The "Temporary Camera": flies freely under the movement keys and the mouse, or sits on a
// replicated player and sinks to the ground when that player dies. Movements are displacements
// per update; the camera updates twice a frame (after the frame is drawn, and as a system).
class Camera : public ClientSystem, public MessageListener {
public:
    enum Movement { MOVE_FORWARD = 0, MOVE_BACK, MOVE_LEFT, MOVE_RIGHT, MOVEMENT_COUNT };

    Camera();
    ~Camera() override;

    void Update() override;

    // MSG_KEY_DOWN, while free and the console is closed: starts the key's movement.
    void OnKeyDown(const Message& message);
    // MSG_KEY_UP: stops the key's movement.
    void OnKeyUp(const Message& message);
    // MSG_MOUSE_MOVE, while free: turns the view.
    void OnMouseMove(const Message& message);

    ViewParameters& GetViewParameters() { return view; }
    const ViewParameters& GetViewParameters() const { return view; }

    // Follows the own player (ClientEntityManager::GetOwnPlayer), whatever number the departures of
    // others give it.
    void FollowOwnPlayer();
    // Back to free flight; the eye stays where it is.
    void StopFollowing();
    bool IsFollowing() const { return following; }

    // Appends the movement to the active list; removes its first entry.
    void StartMove(int movement);
    void StopMove(int movement);
    const std::vector<int>& GetActiveMovements() const { return activeMovements; }

    void MoveForward();
    void MoveBack();
    void MoveLeft();
    void MoveRight();
    // Turns by amount x the turn rate: yaw about the camera's up, pitch about its right. A pitch
    // that would bring the view within about 13 degrees of straight up or down is refused.
    void Yaw(float amount);
    void Pitch(float amount);

    // The sinking of the view while the followed player is dead.
    void UpdateDeathDrop(ClientEntity& entity);
    float GetDropProgress() const { return dropProgress; }

    static constexpr float SPEED = 275.0f;
    static constexpr float TURN_RATE = 0.005f;
    static constexpr float EYE_HEIGHT = 30.0f;
    static constexpr float DROP_DEPTH = 40.0f;
    static constexpr float DROP_RATE = 10.0f;
    static constexpr float PITCH_LIMIT = 0.975f;

private:
    using MovementOperation = void (Camera::*)();
    static const MovementOperation MOVEMENTS[MOVEMENT_COUNT];

    void UpdateFollowing();
    void UpdateFree();
    float FrameStep() const;

    ViewParameters view;
    float dropProgress = 0.0f;
    Vector3 lastLivePosition{0.0f, 0.0f, 0.0f};
    bool seenAlive = false;
    std::vector<int> activeMovements;
    float speed = SPEED;
    float turnRate = TURN_RATE;
    bool following = false;
    BoundHandlers<Camera> handlers{*this, *this};
};
