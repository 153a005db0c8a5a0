#pragma once

#include <string>

#include "Graphics/EntityLoader.h"

// What the hosted game makes of its level's entities as the level loads: spawn points on the
// Server, waypoint nodes in the level's waypoints, and the server objects of the object table
// (their model, kind, physics and set-up) in the server entity manager. Only the machine that
// hosts makes them: each operation does nothing unless this program's Network Manager hosts a
// game whose entity manager and physics exist. The Server owns one and provides it while it
// runs.
class ServerLevelLoader : public ServerLevelEntities {
public:
    void AddSpawnPoint(const Vector3& origin) override;
    void PlaceWaypointNode(int id, const Vector3& position) override;
    void CreateObject(LevelObject object, const std::string& text) override;
};
