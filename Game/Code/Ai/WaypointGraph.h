#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "Graphics/LevelWaypoints.h"
#include "Platform/Math/Math.h"
#include "Utility/Singleton.h"

// One waypoint: where it is and the nodes it leads to (links are one-way), with the search
// fields of the path finder.
struct WaypointNode {
    Vector3 position;
    std::vector<int> links;
    std::vector<float> lengths;  // lengths[i] is the distance to links[i]
    float cost = 0.0f;
    int parent = -1;
    bool visited = false;
};

// The graph enemies find their way on: node positions from the level's node entities, links
// from the level file. Walks over the nodes go in ascending id order.
class WaypointGraph : public LevelWaypoints {
public:
    // As Singleton<WaypointGraph>, the graph keeps the levels' waypoints.
    using SingletonInterfaces = SingletonInterfaceList<LevelWaypoints>;

    void Clear() override;
    void SetNodePosition(int id, const Vector3& position) override;
    void AddLink(int from, int to) override;
    void ComputeLinkLengths() override;
    // False when the node does not exist (position untouched).
    bool GetNodePosition(int id, Vector3& position) const;
    bool NearestVisibleNode(const Vector3& point, int& id) const override;
    // A chain of linked nodes from start to goal, the goal first and the start last. Each node's
    // links are followed once, depth first, when it is first reached, so the chain found is not
    // always the shortest. False, with the path untouched, when the goal is not reached or
    // either node does not exist.
    bool FindPath(int start, int goal, std::vector<int>& path);

    const std::map<int, WaypointNode>& GetNodes() const { return nodes; }

private:
    // Offers the node a route of the cost from the parent; a node reached for the first time
    // (and not the goal) has its links followed. Written with a stack of its own, in the order
    // of the depth-first recursion, so a long chain of nodes needs no deep call stack.
    void Relax(int goal, int node, int parent, float cost);
    float LinkLength(const WaypointNode& node, size_t link) const;

    std::map<int, WaypointNode> nodes;
};
