#pragma once

#include <map>
#include <vector>

#include "Graphics/LevelWaypoints.h"
#include "Platform/Math/Math.h"
#include "Utility/Singleton.h"

// The waypoints a level hands over as it loads, kept as given, for tests of the level below the
// enemies' graph: the program's level waypoints for the object's life.
class WaypointRecorder : public LevelWaypoints {
public:
    struct Node {
        Vector3 position;
        std::vector<int> links;
    };

    WaypointRecorder() { Singleton<LevelWaypoints>::Provide(this); }
    ~WaypointRecorder() { Singleton<LevelWaypoints>::Withdraw(this); }
    WaypointRecorder(const WaypointRecorder&) = delete;
    WaypointRecorder& operator=(const WaypointRecorder&) = delete;

    void Clear() override { nodes.clear(); }
    void SetNodePosition(int id, const Vector3& position) override { nodes[id].position = position; }
    void AddLink(int from, int to) override { nodes[from].links.push_back(to); }
    void ComputeLinkLengths() override { ++lengthComputations; }
    bool NearestVisibleNode(const Vector3&, int& id) const override {
        id = -1;
        return false;
    }

    const std::map<int, Node>& GetNodes() const { return nodes; }
    // How often the level asked for the links' lengths.
    int GetLengthComputations() const { return lengthComputations; }

private:
    std::map<int, Node> nodes;
    int lengthComputations = 0;
};
