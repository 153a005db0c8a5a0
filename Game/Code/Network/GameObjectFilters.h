#pragma once

class PhysicsObject;

// The ray filters of the game's queries, which tell the objects a ray hits apart by kind,
// health and record. Like every ray filter they get the object hit (null for the level) and
// return true when the hit is to be ignored. Every object of the server's scene whose actor
// holds an object is a GameObject, so they read it as one.

// Ignores the level, every object that is not a player and players without health left.
bool LivePlayersFilter(PhysicsObject* object);
// Ignores all but level objects whose record's first word is 1: the lava marker.
bool LavaMarkerFilter(PhysicsObject* object);
// Ignores players and projectiles; the level and every other object count. ClearPath also
// passes over the object that asks.
bool PathFilter(PhysicsObject* object);
