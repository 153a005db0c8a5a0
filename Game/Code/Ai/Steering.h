#pragma once

#include <vector>

#include "Platform/Math/Math.h"

class GameObject;

// What both enemies steer by. Headings are angles in radians measured from +z toward +x, so
// that the direction of heading h is (sin h, 0, cos h); distances and ranges are horizontal
// (x and z) unless said otherwise.

// The server time: seconds since the server's timer started (0 while no server runs).
float ServerTime();
// The seconds the current server tick covers.
float ServerTickStep();
// Player 0, the one player the enemies pay attention to; null when there is none.
GameObject* FirstPlayer();

// The horizontal distance between a and b is less than the range.
bool IsWithinRange(const Vector3& a, const Vector3& b, float range);
// The heading of the horizontal direction (x, z): pi/2 - atan2(z, x).
float HeadingAngle(float z, float x);
// The smaller angle between two headings, 0 to pi, whatever turns either has made.
float AngleDifference(float a, float b);
// The heading one turn of rate x dt nearer the target, or the target itself when that is
// nearer than one turn; between two equally near turns the one to the lower heading.
float TurnToward(float target, float current, float rate, float dt);
// Turns the object toward the point by at most the turn rate (radians a second) and moves its
// controller speed units along the new facing, falling as controllers fall. A point straight
// above or below (no horizontal distance) keeps the heading.
void MoveToward(GameObject& object, const Vector3& target, float speed, float turnRate);
// The way from the point to the player's waypoint node, goal first; empty when the player is
// near no node, the point sees none, or no chain of links joins the two.
void PlanPathToPlayer(const Vector3& point, std::vector<int>& path);
// The point lies within acos(threshold) of the object's facing, both taken horizontally; a
// point straight above or below the object, or an object without a horizontal facing, faces
// nothing.
bool IsFacing(GameObject& object, const Vector3& point, float threshold);
