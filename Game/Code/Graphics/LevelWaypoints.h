#pragma once

#include "Platform/Math/Math.h"

// The waypoints of the loaded level: nodes that its node entities place and links that its file
// holds. The enemies' waypoint graph above implements it and provides itself as
// Singleton<LevelWaypoints>; without it the level's waypoints are kept nowhere.
class LevelWaypoints {
public:
    // Removes every node (a level was unloaded).
    virtual void Clear() = 0;
    // Creates the node if needed and sets its position.
    virtual void SetNodePosition(int id, const Vector3& position) = 0;
    // Creates node from if needed and appends to to its links; to need not exist.
    virtual void AddLink(int from, int to) = 0;
    // Fills every node's lengths with the distance to each linked node that exists.
    virtual void ComputeLinkLengths() = 0;
    // The node nearest to the point that the point can see (level geometry alone blocks the
    // sight); the lower id of two at the same distance. False, with id -1, when none is seen.
    virtual bool NearestVisibleNode(const Vector3& point, int& id) const = 0;

protected:
    ~LevelWaypoints() = default;
};
