// The waypoint graph: link lengths, the depth-first path search with its order of visits, and
// the nearest node a point can see.

#include <gtest/gtest.h>

#include "Ai/WaypointGraph.h"
#include "Gameplay/GameplayFixture.h"
#include "Utility/Singleton.h"

namespace {

struct NodeAt {
    int id;
    Vector3 position;
};

WaypointGraph MakeGraph(const std::vector<NodeAt>& nodes, const std::vector<std::pair<int, int>>& links) {
    WaypointGraph graph;
    for (const NodeAt& node : nodes) {
        graph.SetNodePosition(node.id, node.position);
    }
    for (const auto& [from, to] : links) {
        graph.AddLink(from, to);
    }
    graph.ComputeLinkLengths();
    return graph;
}

const std::vector<NodeAt> CHAIN = {{1, {0, 0, 0}}, {2, {10, 0, 0}}, {3, {20, 0, 0}}};

TEST(WaypointGraph, OnlyAStrictlyCheaperRouteChangesANodesParent) {
    // 1 -> 2 -> 3 along a line, 10 and 10 long, and the direct 1 -> 3 of the same 20.
    WaypointGraph graph = MakeGraph(CHAIN, {{1, 2}, {2, 3}, {1, 3}});
    EXPECT_EQ(10.0f, graph.GetNodes().at(1).lengths[0]);
    EXPECT_EQ(20.0f, graph.GetNodes().at(1).lengths[1]);
    std::vector<int> path;
    ASSERT_TRUE(graph.FindPath(1, 3, path));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), path);
    // Listed first, the direct link reaches the goal first; the route through 2 ties with it.
    WaypointGraph reversed = MakeGraph(CHAIN, {{1, 3}, {1, 2}, {2, 3}});
    ASSERT_TRUE(reversed.FindPath(1, 3, path));
    EXPECT_EQ((std::vector<int>{3, 1}), path);
    // Bent out of line, the direct link is the cheaper whichever comes first.
    WaypointGraph bent = MakeGraph({{1, {0, 0, 0}}, {2, {10, 10, 0}}, {3, {20, 0, 0}}}, {{1, 2}, {2, 3}, {1, 3}});
    ASSERT_TRUE(bent.FindPath(1, 3, path));
    EXPECT_EQ((std::vector<int>{3, 1}), path);
}

TEST(WaypointGraph, ACheaperRouteFoundLaterIsNotPassedOn) {
    // S, A, B, X, C, G: X is first reached by the detour through A, and the cheaper route
    // through B does not reach G, so C's route to G wins.
    WaypointGraph graph = MakeGraph(
        {{0, {0, 0, 0}}, {1, {0, 100, 0}}, {2, {5, 0, 0}}, {3, {10, 0, 0}}, {4, {10, 20, 0}}, {5, {20, 0, 0}}},
        {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {2, 3}, {3, 5}, {4, 5}});
    std::vector<int> path;
    ASSERT_TRUE(graph.FindPath(0, 5, path));
    EXPECT_EQ((std::vector<int>{5, 4, 0}), path);
    EXPECT_EQ(2, graph.GetNodes().at(3).parent);
    EXPECT_NEAR(10.0f, graph.GetNodes().at(3).cost, 0.001f);
    EXPECT_NEAR(44.72f, graph.GetNodes().at(5).cost, 0.01f);
}

TEST(WaypointGraph, UnreachableOrMissingNodesFindNoPath) {
    WaypointGraph graph = MakeGraph(CHAIN, {{1, 2}, {3, 1}, {2, 9}});
    std::vector<int> path{42};
    EXPECT_FALSE(graph.FindPath(1, 3, path));  // nothing leads to 3
    EXPECT_FALSE(graph.FindPath(1, 9, path));  // 9 is only a link's target
    EXPECT_FALSE(graph.FindPath(8, 1, path));
    EXPECT_EQ(std::vector<int>{42}, path);
    ASSERT_TRUE(graph.FindPath(2, 2, path));
    EXPECT_EQ(std::vector<int>{2}, path);
    // A route back through the start still ends the path there.
    ASSERT_TRUE(graph.FindPath(3, 2, path));
    EXPECT_EQ((std::vector<int>{2, 1, 3}), path);
}

TEST(WaypointGraph, ALongChainIsSearchedWithoutADeepCallStack) {
    WaypointGraph graph;
    constexpr int COUNT = 200000;
    for (int id = 0; id < COUNT; ++id) {
        graph.SetNodePosition(id, Vector3(static_cast<float>(id), 0.0f, 0.0f));
        graph.AddLink(id, id + 1);
    }
    graph.ComputeLinkLengths();
    std::vector<int> path;
    ASSERT_TRUE(graph.FindPath(0, COUNT - 1, path));
    EXPECT_EQ(static_cast<size_t>(COUNT), path.size());
    EXPECT_EQ(0, path.back());
}

TEST(WaypointGraph, WithoutAScenePointsSeeEveryNodeAndTheLowerIdWinsATie) {
    WaypointGraph graph = MakeGraph({{4, {10, 0, 0}}, {2, {-10, 0, 0}}, {7, {50, 0, 0}}}, {});
    int id = 0;
    ASSERT_TRUE(graph.NearestVisibleNode(Vector3(), id));
    EXPECT_EQ(2, id);
    WaypointGraph empty;
    EXPECT_FALSE(empty.NearestVisibleNode(Vector3(), id));
    EXPECT_EQ(-1, id);
}

class VisibleNode : public GameplayTest {};

TEST_F(VisibleNode, ANodeBehindRockIsPassedOverForAFartherOneInSight) {
    InstallLevel("vask2.qmp", "vask2.qmp");
    Host("vask2.qmp");
    // From the north end of the east atrium: a node just beyond the north wall, in the ring,
    // is nearer than one across the atrium.
    WaypointGraph& graph = *Singleton<WaypointGraph>::Get();
    graph.SetNodePosition(10, FromLevelFile(400, 700, 50));
    graph.SetNodePosition(11, FromLevelFile(400, -300, 50));
    int id = -1;
    ASSERT_TRUE(graph.NearestVisibleNode(FromLevelFile(400, 600, 50), id));
    EXPECT_EQ(11, id);
    graph.SetNodePosition(12, FromLevelFile(400, 500, 50));
    ASSERT_TRUE(graph.NearestVisibleNode(FromLevelFile(400, 600, 50), id));
    EXPECT_EQ(12, id);
}

TEST(WaypointGraph, LinksCreateTheirSourceAndLengthsFollowThePositions) {
    WaypointGraph graph;
    graph.AddLink(1, 2);
    graph.AddLink(1, 9);  // a node that never exists
    graph.SetNodePosition(1, {0, 0, 0});
    graph.SetNodePosition(2, {3, 4, 0});
    graph.ComputeLinkLengths();
    const auto& nodes = graph.GetNodes();
    ASSERT_EQ(2u, nodes.size());
    EXPECT_EQ(std::vector<int>({2, 9}), nodes.at(1).links);
    EXPECT_FLOAT_EQ(5.0f, nodes.at(1).lengths[0]);
    EXPECT_EQ(2u, nodes.at(1).lengths.size());
    EXPECT_EQ(-1, nodes.at(2).parent);
    EXPECT_FALSE(nodes.at(2).visited);
    Vector3 position{7, 7, 7};
    EXPECT_FALSE(graph.GetNodePosition(9, position));
    EXPECT_EQ(7.0f, position.x);
    EXPECT_TRUE(graph.GetNodePosition(2, position));
    EXPECT_EQ(4.0f, position.y);
    graph.Clear();
    EXPECT_TRUE(graph.GetNodes().empty());
}

}  // namespace
