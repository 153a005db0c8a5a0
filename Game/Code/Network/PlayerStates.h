#pragma once

class GameObject;

// The behaviours of a player character's states (the player row of the behaviour table): they
// move its box controller by its speed times the server's tick step along its facing, let it
// fall while airborne, blend it between standing and crouching sizes, and count down and carry
// out its respawn. Each applies the lava damage of 35 a second first.

// Picks the animation: dying, jumping, crouching or running.
void ChoosePlayerAnimation(GameObject& player);
void PlayerAirborne(GameObject& player);      // state 0
void PlayerMoveForward(GameObject& player);   // state 1
void PlayerMoveBackward(GameObject& player);  // state 2, at half speed
void PlayerStrafeLeft(GameObject& player);    // state 3
void PlayerStrafeRight(GameObject& player);   // state 4
void PlayerCrouchDown(GameObject& player);    // state 5
void PlayerStandUp(GameObject& player);       // state 6
void PlayerDead(GameObject& player);          // state 7
