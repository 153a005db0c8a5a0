#pragma once

class GameObject;

// The behaviour of enemy state 8: hands the enemy to the behaviour its record's type word names
// (a Banshee or the Boss). Nothing for an enemy without a record, of another type, or flagged
// for removal.
void EnemyThink(GameObject& enemy);
