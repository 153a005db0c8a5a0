/*
 * Gives enemies their shared movement and sensing helpers: server time, range and facing tests,
 * turning and walking, and route planning. MoveToward converts directions to headings, limits the
 * turn to one tick's worth, then converts back and moves the controller. Nothing is stored here;
 * the state lives in the object, the server and the waypoint graph.
 */
#include "Ai/Steering.h"

#include <cmath>

#include "Ai/WaypointGraph.h"
#include "Network/GameObject.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

constexpr float TWO_PI = 2.0f * PI;
// Controllers fall by twice the tick's time, as players do.
constexpr float FALL_TIME_SCALE = 2.0f;

}  // namespace

float ServerTime() {
    const Timer* timer = Singleton<Server>::Get()->GetTimer();
    return timer != nullptr ? static_cast<float>(timer->GetTimeSinceStart()) : 0.0f;
}

float ServerTickStep() {
    return Singleton<Server>::Get()->GetTickStep();
}

GameObject* FirstPlayer() {
    const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    return manager != nullptr ? manager->GetPlayer(0) : nullptr;
}

bool IsWithinRange(const Vector3& a, const Vector3& b, float range) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz) < range;
}

// Results run from -pi/2 to 3pi/2: +z gives 0, +x gives pi/2 and -x gives -pi/2.
float HeadingAngle(float z, float x) {
    return PI / 2.0f - std::atan2(z, x);
}

float AngleDifference(float a, float b) {
    // The difference is brought into one turn, so headings of any number of turns compare.
    const float d = std::fmod(std::fabs(std::fmod(a, TWO_PI) - std::fmod(b, TWO_PI)), TWO_PI);
    // The short way round wins: headings of 350 and 10 degrees differ by 340, so the result is 20.
    return std::fmin(d, TWO_PI - d);
}

float TurnToward(float target, float current, float rate, float dt) {
    const float step = rate * dt;
    // Landing on the target when it is within one step keeps the heading from swinging back and
    // forth across it.
    if (AngleDifference(target, current) < step) {
        return target;
    }
    const float up = current + step;
    const float down = current - step;
    // Trying both ways handles the wrap: from 0 toward 3pi/2 with step 0.1, up leaves about 1.67
    // and down about 1.47, so -0.1 is returned.
    return AngleDifference(up, target) < AngleDifference(down, target) ? up : down;
}

void MoveToward(GameObject& object, const Vector3& target, float speed, float turnRate) {
    const float dt = ServerTickStep();
    const Vector3 position = object.GetPosition();
    const Vector3 facing = object.GetDirection();
    const float current = HeadingAngle(facing.z, facing.x);
    const Vector3 way = target - position;
    // Without this test a zero offset would read as heading pi/2, since atan2(0, 0) is 0, and turn
    // the object toward +x.
    const bool hasHeading = (way.x != 0.0f || way.z != 0.0f) && IsFinite(way);
    const float wanted = hasHeading ? HeadingAngle(way.z, way.x) : current;
    const float heading = TurnToward(wanted, current, turnRate, dt);
    const Vector3 direction = Vec3Normalize(Vector3(std::sin(heading), 0.0f, std::cos(heading)));
    object.SetDirection(direction);
    object.SetSpeed(speed);
    object.ApplyGravity(FALL_TIME_SCALE * dt);
    // The displacement is speed units per call, not multiplied by dt; only the fall takes the
    // tick's time.
    object.MoveController(direction * speed, FALL_TIME_SCALE * dt);
}

void PlanPathToPlayer(const Vector3& point, std::vector<int>& path) {
    WaypointGraph* graph = Singleton<WaypointGraph>::Get();
    const ServerEntityManager* manager = Singleton<Server>::Get()->GetEntityManager();
    const int goal = manager != nullptr ? manager->GetPlayerWaypoint() : -1;
    int start = -1;
    // The order matters: NearestVisibleNode fills start before FindPath uses it. FindPath leaves
    // path untouched on failure, so clearing it drops the previous route.
    if (goal == -1 || !graph->NearestVisibleNode(point, start) || !graph->FindPath(start, goal, path)) {
        path.clear();
    }
}

bool IsFacing(GameObject& object, const Vector3& point, float threshold) {
    const Vector3 facing = object.GetDirection();
    const Vector3 position = object.GetPosition();
    const float dx = point.x - position.x;
    const float dz = point.z - position.z;
    const float lengths = std::sqrt(facing.x * facing.x + facing.z * facing.z) * std::sqrt(dx * dx + dz * dz);
    // Written as a negation so that a NaN length is turned away along with zero.
    if (!(lengths > 0.0f)) {
        return false;
    }
    // This is the cosine of the angle between them: facing +z with the point at offset (1, 1)
    // gives about 0.71, which passes a threshold of 0.5 (60 degrees).
    return (facing.x * dx + facing.z * dz) / lengths > threshold;
}
