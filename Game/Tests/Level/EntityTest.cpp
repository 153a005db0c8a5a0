// The entity lump cut into entities, and the entity loaders' classname table.

#include "Graphics/EntityLoader.h"
#include "LevelTestSupport.h"
#include "Utility/Singleton.h"

namespace {

// One call of the ForEachEntity callback, kept for comparison. The classname keeps the quotes it
// has in the lump, and the text holds the entity's tokens, each with one blank before it, so it
// starts with a blank. The braces round the entity are not part of it.
struct Entity {
    std::string classname;
    std::string text;
    bool operator==(const Entity& other) const { return classname == other.classname && text == other.text; }
};

// Used by the test framework when a comparison fails. The bar stands directly before the text, so
// a missing or doubled leading blank shows in the output.
std::ostream& operator<<(std::ostream& out, const Entity& entity) {
    return out << "{" << entity.classname << " |" << entity.text << "}";
}

// Collects the entities in the order the callback receives them, which the vector comparison then
// checks too. A lump without a complete entity gives an empty vector.
std::vector<Entity> Cut(const std::string& lump) {
    std::vector<Entity> entities;
    Map::ForEachEntity(lump, [&](std::string classname, std::string text) {
        entities.push_back({std::move(classname), std::move(text)});
    });
    return entities;
}

// The lump is a std::string and not a character pointer, so that a case can end in a NUL that
// counts as part of its length.
struct TokenCase {
    const char* what;
    std::string lump;
    std::vector<Entity> entities;
};

// A case prints as its description, so the names ctest lists stay the same from run to run.
void PrintTo(const TokenCase& c, std::ostream* out) {
    *out << c.what;
}

// Must stay above TOKEN_CASES, which reads it while being initialized: objects in one source file
// are initialized in the order of their definitions. At 5000 characters it is cut into pieces of
// 4095 and 905.
const std::string LONG_WORD(5000, 'x');

// The expected classname is the token after the "classname" key, wherever that key stands, and is
// empty if the key is absent or the closing brace follows it. Braces do not nest: in "{ { ... }"
// the second one goes into the text and the single closing brace ends the entity. In "{x" the
// brace is part of a longer token, so no entity opens and the rest is skipped.
const TokenCase TOKEN_CASES[] = {
    {"a light's seven tokens, each after one blank",
     "{\n\"origin\" \"1 2 3\"\n\"classname\" \"light\"\n}\n",
     {{"\"light\"", " \"origin\" \"1 2 3\" \"classname\" \"light\""}}},
    {"the classname as the first key",
     "{ \"classname\" \"quelmarvik_torch\" \"origin\" \"16 -8 64\" }",
     {{"\"quelmarvik_torch\"", " \"classname\" \"quelmarvik_torch\" \"origin\" \"16 -8 64\""}}},
    {"no classname key", "{ \"origin\" \"0 0 0\" }", {{"", " \"origin\" \"0 0 0\""}}},
    {"the classname key last, with no value",
     "{ \"origin\" \"0 0 0\" \"classname\" }",
     {{"", " \"origin\" \"0 0 0\" \"classname\""}}},
    {"two entities, tabs, carriage returns and a closing NUL",
     std::string("{\t\"a\" \"b\"\r\n\"classname\" \"x\" }\r\n{ \"classname\" \"y\" }") + '\0',
     {{"\"x\"", " \"a\" \"b\" \"classname\" \"x\""}, {"\"y\"", " \"classname\" \"y\""}}},
    {"tokens outside braces are skipped",
     "junk } more { \"classname\" \"z\" } trailing",
     {{"\"z\"", " \"classname\" \"z\""}}},
    {"an entity cut off by the lump's end is not loaded",
     "{ \"classname\" \"a\" } { \"classname\" \"b\"",
     {{"\"a\"", " \"classname\" \"a\""}}},
    {"a brace inside an entity is text", "{ { \"classname\" \"a\" }", {{"\"a\"", " { \"classname\" \"a\""}}},
    {"a brace must stand alone", "{x \"classname\" \"a\" }", {}},
    {"a token longer than 4095 characters becomes several",
     "{ " + LONG_WORD + " }",
     {{"", " " + LONG_WORD.substr(0, 4095) + " " + LONG_WORD.substr(4095)}}},
    {"an empty lump", "", {}},
};

class EntityTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(EntityTokens, CutTheLumpIntoEntities) {
    EXPECT_EQ(GetParam().entities, Cut(GetParam().lump)) << GetParam().what;
}

// Each row runs as a test of its own, so a failing lump does not hide the results of the others.
INSTANTIATE_TEST_SUITE_P(Cases, EntityTokens, ::testing::ValuesIn(TOKEN_CASES), NameCaseByWhat());

using EntityLoading = LevelTest;

// The comparison covers number, order and spelling, so a loader added, removed or moved in the
// table needs the same change here. The quotes belong to each name.
TEST_F(EntityLoading, TheTableHoldsTheTwentyClassnamesInOrder) {
    const std::vector<std::string> expected = {"\"light\"",
                                               "\"quelmarvik_torch\"",
                                               "\"quelmarvik_rockyceiling\"",
                                               "\"info_player_start\"",
                                               "\"quelmarvik_healingfountain\"",
                                               "\"quelmarvik_stalactite1\"",
                                               "\"quelmarvik_stalactite2\"",
                                               "\"quelmarvik_EnemyBanshee\"",
                                               "\"quelmarvik_EnemyBoss\"",
                                               "\"quelmarvik_single_player_lava_collision\"",
                                               "\"quelmarvik_Vase1\"",
                                               "\"quelmarvik_Vase2\"",
                                               "\"quelmarvik_Debris1\"",
                                               "\"quelmarvik_Debris2\"",
                                               "\"quelmarvik_node\"",
                                               "\"quelmarvik_SpikyWall\"",
                                               "\"quelmarvik_SpikyWallStartNode\"",
                                               "\"quelmarvik_SpikyWallStopNode\"",
                                               "\"quelmarvik_FloatingCube\"",
                                               "\"quelmarvik_BoulderSpawner\""};
    EXPECT_EQ(expected, Singleton<EntityLoader>::Get()->GetClassnames());
}

// The first name differs from a known one only in its capital T, which shows that the lookup is
// case-sensitive. The empty name is what an entity without a classname yields.
TEST_F(EntityLoading, AClassnameWithoutALoaderIsReportedAndLoadingGoesOn) {
    EntityLoader* loader = Singleton<EntityLoader>::Get();
    loader->Load("\"quelmarvik_Torch\"", " \"origin\" \"1 2 3\"");
    loader->Load("", " \"origin\" \"1 2 3\"");
    loader->Load("\"quelmarvik_torch\"", " \"origin\" \"16 -8 64\" \"classname\" \"quelmarvik_torch\"");
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity\"quelmarvik_Torch\""));
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity"));
    // Three loads, two lines: the second unknown name is still reported after the first, and the
    // known torch adds nothing.
    EXPECT_EQ(2u, ConsoleLineCount());
    EXPECT_FALSE(loader->IsKnown("quelmarvik_torch"));  // the key keeps its quotes
    EXPECT_TRUE(loader->IsKnown("\"quelmarvik_torch\""));
}

// Follows the same lookup from a compiled level instead of direct calls. The level source names
// the classnames without quotes, yet the report shows them quoted, as the table's keys are.
TEST_F(EntityLoading, ALevelHandsEveryEntityToTheLoaders) {
    std::string level = BOX_LEVEL;
    level += "entity quelmarvik_Torch \"origin\" \"64 64 64\"\n";
    level += "entity quelmarvik_torch \"origin\" \"64 64 64\"\n";
    ASSERT_TRUE(Load("entities.qmp", CompileLevel(level)));
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity\"quelmarvik_Torch\""));
    // The single line belongs to the capitalized torch, so neither the known torch nor anything in
    // the box level itself is reported.
    EXPECT_EQ(1u, ConsoleLineCount());
}

}  // namespace
