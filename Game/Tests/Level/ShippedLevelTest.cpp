// The two levels the build ships: they load with every entity handed on, hold every entity
// classname between them with the keys in the order the loaders read them, and are built to
// be played.

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <sstream>

#include "Graphics/EntityLoader.h"
#include "LevelTestSupport.h"
#include "Utility/Singleton.h"

namespace {

using namespace MapFormat;

// One entity as it stands in the file. The keys are a list rather than a map because their order
// is itself under test, and a repeated key would be kept.
struct ShippedEntity {
    std::string classname;
    std::vector<std::pair<std::string, std::string>> keys;  // in order, the classname's included

    // Gives the first match. A missing key and a key with an empty value both come back as "", so
    // callers can't tell them apart.
    std::string Value(const std::string& key) const {
        for (const auto& [name, value] : keys) {
            if (name == key) {
                return value;
            }
        }
        return "";
    }
};

// The entities of a level file, read from its entity lump.
std::vector<ShippedEntity> EntitiesOf(const std::vector<uint8_t>& bytes) {
    const RawLump lump = LumpOf(bytes, LUMP_ENTITIES);
    const std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(lump.offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(lump.offset) + lump.length);
    std::vector<ShippedEntity> entities;
    Map::ForEachEntity(text, [&](std::string classname, std::string body) {
        ShippedEntity entity;
        // The classname arrives with its quotes still on, which is why the tests compare with
        // "\"light\"". The keys and values split below lose theirs.
        entity.classname = classname;
        // Keys and values stand in quotes: split on them.
        std::vector<std::string> quoted;
        size_t at = 0;
        while ((at = body.find('"', at)) != std::string::npos) {
            // Each round takes one quoted piece and continues behind its closing quote, so that
            // quote is not mistaken for the next opening one. The text "origin" "0 64 0" gives the
            // pieces origin and 0 64 0.
            const size_t end = body.find('"', at + 1);
            quoted.push_back(body.substr(at + 1, end - at - 1));
            at = end + 1;
        }
        // Pieces are taken two at a time, name then value; a last piece without a partner is left
        // out.
        for (size_t i = 0; i + 1 < quoted.size(); i += 2) {
            entity.keys.emplace_back(quoted[i], quoted[i + 1]);
        }
        entities.push_back(entity);
    });
    return entities;
}

// The value is in the file's axes, while the Map's queries and the distances measured below use
// the engine's. An entity without an origin comes out as the point 0 0 0.
Vector3 OriginOf(const ShippedEntity& entity) {
    std::istringstream words(entity.Value("origin"));
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    words >> x >> y >> z;
    return FileToEngine(x, y, z);
}

class ShippedLevel : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The levels are only read into memory here. A test that needs the Map filled calls Load
        // itself; the others work on the entity text alone.
        intro = ReadShippedLevel("quelmarvik.qmp");
        server = ReadShippedLevel("vask2.qmp");
    }

    std::vector<uint8_t> intro;
    std::vector<uint8_t> server;
};

TEST_F(ShippedLevel, BothLoadAndHandEveryEntityToAKnownLoader) {
    // The intro under another name: its own name makes the loader wait for the picture screen.
    for (const auto& [name, bytes] : {std::pair{"intro.qmp", intro}, std::pair{"vask2.qmp", server}}) {
        ASSERT_TRUE(Load(name, bytes)) << name;
        // A single console line from any loader fails the test, even when the load as a whole
        // succeeds.
        EXPECT_EQ(0u, ConsoleLineCount()) << name << " printed something while loading";
        for (const ShippedEntity& entity : EntitiesOf(bytes)) {
            EXPECT_TRUE(Singleton<EntityLoader>::Get()->IsKnown(entity.classname)) << entity.classname;
        }
    }
}

TEST_F(ShippedLevel, BetweenThemTheLevelsHoldEveryClassname) {
    std::set<std::string> present;
    for (const auto* bytes : {&intro, &server}) {
        for (const ShippedEntity& entity : EntitiesOf(*bytes)) {
            present.insert(entity.classname);
        }
    }
    // This goes from the loader's list to the levels, the opposite direction to the test above.
    // Together they show that the two sides name the same classnames.
    for (const std::string& classname : Singleton<EntityLoader>::Get()->GetClassnames()) {
        EXPECT_EQ(1u, present.count(classname)) << classname << " is in neither level";
    }
}

TEST_F(ShippedLevel, KeysStandInTheOrderTheLoadersReadThem) {
    for (const auto* bytes : {&intro, &server}) {
        for (const ShippedEntity& entity : EntitiesOf(*bytes)) {
            // Fatal on purpose of what follows: front and back must be two different keys, and
            // keys[1] is read without a further check.
            ASSERT_GE(entity.keys.size(), 2u) << entity.classname;
            EXPECT_EQ("origin", entity.keys.front().first) << entity.classname;
            EXPECT_EQ("classname", entity.keys.back().first) << entity.classname;
            if (entity.classname == "\"light\"") {
                EXPECT_EQ("_light", entity.keys[1].first);
            }
            if (entity.classname == "\"quelmarvik_node\"") {
                EXPECT_EQ("targetname", entity.keys[1].first);
            }
            // The loaders step one blank from word to word of a value.
            EXPECT_EQ(std::string::npos, entity.Value("origin").find("  "));
        }
    }
}

TEST_F(ShippedLevel, EveryEntityStandsInsideTheLevel) {
    for (const auto& [name, bytes] : {std::pair{"intro.qmp", intro}, std::pair{"vask2.qmp", server}}) {
        ASSERT_TRUE(Load(name, bytes));
        for (const ShippedEntity& entity : EntitiesOf(bytes)) {
            const Vector3 p = OriginOf(entity);
            // A negative cluster means that the point is in solid rock or outside the level, so an
            // entity placed there fails.
            EXPECT_GE(GetMap().GetClusterOfPoint(p.x, p.y, p.z, 0), 0)
                << name << ": " << entity.classname << " at " << entity.Value("origin");
        }
    }
}

TEST_F(ShippedLevel, TheIntroHoldsItsHazardsEnemiesAndTheBossesPatrol) {
    std::map<std::string, int> count;
    std::set<int> nodes;
    for (const ShippedEntity& entity : EntitiesOf(intro)) {
        ++count[entity.classname];
        if (entity.classname == "\"quelmarvik_node\"") {
            nodes.insert(std::stoi(entity.Value("targetname")));
        }
    }
    EXPECT_EQ(1, count["\"quelmarvik_EnemyBoss\""]);
    EXPECT_GE(count["\"quelmarvik_EnemyBanshee\""], 3);
    EXPECT_GE(count["\"quelmarvik_torch\""], 8);
    EXPECT_GE(count["\"light\""], 10);
    EXPECT_GE(count["\"info_player_start\""], 1);
    EXPECT_EQ(1, count["\"quelmarvik_single_player_lava_collision\""]);
    for (const int patrol : {219, 231, 229}) {
        EXPECT_EQ(1u, nodes.count(patrol)) << patrol;
    }

    ASSERT_TRUE(Load("intro.qmp", intro));
    // Every node is reached from the cell by the level's links, the Boss's patrol included.
    const auto& graph = waypoints.GetNodes();
    std::set<int> reached = {1};
    std::queue<int> pending;
    pending.push(1);
    while (!pending.empty()) {
        const int node = pending.front();
        pending.pop();
        for (const int next : graph.at(node).links) {
            if (reached.insert(next).second) {
                pending.push(next);
            }
        }
    }
    EXPECT_EQ(nodes, reached);
    const std::vector<int>& from229 = graph.at(229).links;
    EXPECT_NE(from229.end(), std::find(from229.begin(), from229.end(), 219));

    // The lava pit's floor is lava, drawn from above as lava.
    const Vector3 eye = FileToEngine(-1024, -6656, 1224);
    const std::array<Plane, 6> open = {Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1},
                                       Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}, Plane{0, 0, 0, 1}};
    GetMap().FindVisibleFaces(eye, eye + FileToEngine(0, 0, -1), PI / 4, open);
    EXPECT_FALSE(GetMap().GetLavaFaces().empty());
}

TEST_F(ShippedLevel, TheIntrosRoomsHideEachOtherWhereRockStandsBetween) {
    ASSERT_TRUE(Load("intro.qmp", intro));
    const Map& map = GetMap();
    const auto cluster = [&](float x, float y, float z) {
        const Vector3 p = FileToEngine(x, y, z);
        return map.GetClusterOfPoint(p.x, p.y, p.z, 0);
    };
    const int cell = cluster(-1024, -8192, 1124);
    const int lavaHall = cluster(-1024, -6992, 1224);
    const int arena = cluster(-1280, -4608, 1224);
    const int escape = cluster(-1280, -3072, 1224);
    ASSERT_GE(cell, 0);
    EXPECT_NE(0, map.GetVisibility(cell, lavaHall));
    EXPECT_EQ(0, map.GetVisibility(cell, arena));
    EXPECT_EQ(0, map.GetVisibility(cell, escape));
    EXPECT_NE(0, map.GetVisibility(arena, escape));
}

// The server lets every boulder loose at one fixed point (engine space): the intro's boulder
// run begins there, with its spawner sealed in the rock close by.
TEST_F(ShippedLevel, TheIntrosBoulderRunStartsWhereTheBouldersAreLetLoose) {
    const Vector3 start{-1245.0f, 1287.0f, 7740.0f};
    constexpr float BOULDER_RADIUS = 70.0f;
    ASSERT_TRUE(Load("intro.qmp", intro));
    const Map& map = GetMap();
    const auto open = [&map](const Vector3& p) { return map.GetClusterOfPoint(p.x, p.y, p.z, 0) >= 0; };
    const int top = map.GetClusterOfPoint(start.x, start.y, start.z, 0);
    ASSERT_GE(top, 0);
    // Its floor lies just under the boulder, which rolls off without a fall; its end wall stands
    // close behind it, to the south.
    EXPECT_TRUE(open(start - Vector3(0.0f, BOULDER_RADIUS, 0.0f)));
    EXPECT_FALSE(open(start - Vector3(0.0f, BOULDER_RADIUS + 10.0f, 0.0f)));
    EXPECT_FALSE(open(start + FileToEngine(0, -150, 0)));
    // The run falls to the north, the way the boulders set out.
    EXPECT_TRUE(open(start + FileToEngine(0, 600, -100)));
    bool spawnerNearby = false;
    for (const ShippedEntity& entity : EntitiesOf(intro)) {
        if (entity.classname == "\"quelmarvik_BoulderSpawner\"") {
            const Vector3 at = OriginOf(entity);
            spawnerNearby = Vec3Length(at - start) < 400.0f && map.GetClusterOfPoint(at.x, at.y, at.z, 0) != top &&
                            map.GetVisibility(top, map.GetClusterOfPoint(at.x, at.y, at.z, 0)) == 0;
        }
    }
    EXPECT_TRUE(spawnerNearby);
}

TEST_F(ShippedLevel, TheServerLevelStartsSeveralPlayersApart) {
    std::vector<Vector3> starts;
    for (const ShippedEntity& entity : EntitiesOf(server)) {
        if (entity.classname == "\"info_player_start\"") {
            starts.push_back(OriginOf(entity));
        }
    }
    ASSERT_GE(starts.size(), 4u);
    for (size_t a = 0; a < starts.size(); ++a) {
        // Starting at a + 1 compares each pair once and no start with itself: four starts make six
        // pairs.
        for (size_t b = a + 1; b < starts.size(); ++b) {
            EXPECT_GT(Vec3Length(starts[a] - starts[b]), 100.0f);
        }
    }
}

}  // namespace
