// Corrupt level files: each is refused with "<name> is not a valid map file" and leaves no
// level loaded, without reading or writing outside what was read.

#include <functional>
#include <limits>

#include "LevelTestSupport.h"

namespace {

using namespace MapFormat;
using Bytes = std::vector<uint8_t>;

// Gives a byte position in the whole file, not within the lump: an element of 56 bytes at index 2
// lies 112 bytes after the lump's offset. The index is not checked against the lump's length, so
// callers pass one that exists.
size_t Element(const Bytes& bytes, int lump, size_t size, size_t index) {
    return LumpOf(bytes, lump).offset + size * index;
}
// Faces take 56 bytes. The cases below edit the plane at 0, the first surface edge at 4, the
// corner count at 8, the texture info at 10, the lighting offset at 20 and the lightmap size at 36
// and 40.
size_t Face(const Bytes& b, size_t i) {
    return Element(b, LUMP_FACES, 56, i);
}
// Nodes take 32 bytes, with the plane at 0, the two children at 4 and 8, the first face at 24 and
// the face count at 26. A negative child names a leaf, so -1 is leaf 0.
size_t Node(const Bytes& b, size_t i) {
    return Element(b, LUMP_NODES, 32, i);
}
size_t Leaf(const Bytes& b, size_t i) {
    return Element(b, LUMP_LEAVES, 32, i);
}
// The first word of the file holds the position of the appended section, which itself starts with
// a vertex count.
size_t Appended(const Bytes& b) {
    return U32At(b, 0);
}
// The appended section's cluster count, and its group count after the matrix.
size_t AppendedClusters(const Bytes& b) {
    // The count's own 4 bytes and 32 bytes for each vertex are skipped, so 3 vertices put the
    // cluster count 100 bytes into the section. The count is read from the file, so this has to be
    // worked out before a case changes it.
    return Appended(b) + 4 + 32 * U32At(b, Appended(b));
}
size_t AppendedGroups(const Bytes& b) {
    const size_t clusters = AppendedClusters(b);
    const size_t count = U32At(b, clusters);
    // The matrix takes one byte for each pair of clusters: with 3 clusters the group count lies 4
    // + 9 = 13 bytes after the cluster count.
    return clusters + 4 + count * count;
}
// The first leaf of open space.
size_t OpenLeaf(const Bytes& b) {
    // The loop has no end of its own, so the level must contain a leaf whose first word is 0.
    for (size_t i = 0;; ++i) {
        if (I32At(b, Leaf(b, i)) == 0) {
            return Leaf(b, i);
        }
    }
}
// A node lump: a chain of count nodes, each leading to the next and to leaf 0.
Bytes NodeChain(size_t count) {
    Bytes nodes(32 * count, 0);
    for (size_t i = 0; i < count; ++i) {
        // The last node has no successor and gets -1, leaf 0. NodeChain(3) therefore runs 0 to 1,
        // 1 to 2 and 2 to leaf 0, and its depth equals its node count.
        PutU32(nodes, 32 * i + 4, i + 1 < count ? static_cast<uint32_t>(i + 1) : 0xFFFFFFFFu);
        PutU32(nodes, 32 * i + 8, 0xFFFFFFFFu);
    }
    return nodes;
}

// The function edits the bytes of a good level in place, and what describes the damage.
struct CorruptCase {
    const char* what;
    std::function<void(Bytes&)> corrupt;
};

// A case prints as its description, so the names ctest lists stay the same from run to run.
void PrintTo(const CorruptCase& c, std::ostream* out) {
    *out << c.what;
}

// Lump directory entries start at byte 12 and take 16 bytes each, with the offset first and the
// length 4 bytes later. Cases that write there directly use this layout, and the others go through
// the helpers above.
const CorruptCase CORRUPT_CASES[] = {
    {"empty file", [](Bytes& b) { b.clear(); }},
    {"identifier", [](Bytes& b) { b[4] = 'X'; }},
    {"version 19", [](Bytes& b) { PutU32(b, 8, 19); }},
    {"header cut short", [](Bytes& b) { b.resize(10); }},
    {"directory cut short", [](Bytes& b) { b.resize(500); }},
    {"vertex lump past the end", [](Bytes& b) { SetLumpEntry(b, LUMP_VERTICES, static_cast<int32_t>(b.size()), 12); }},
    {"vertex lump overflowing the offset",
     [](Bytes& b) { SetLumpEntry(b, LUMP_VERTICES, std::numeric_limits<int32_t>::max(), 1200); }},
    {"negative lump length", [](Bytes& b) { PutU32(b, 12 + 16 * LUMP_FACES + 4, static_cast<uint32_t>(-56)); }},
    {"negative lump offset", [](Bytes& b) { PutU32(b, 12 + 16 * LUMP_EDGES, static_cast<uint32_t>(-100)); }},
    {"entity lump past the end",
     [](Bytes& b) { SetLumpEntry(b, LUMP_ENTITIES, static_cast<int32_t>(b.size()) - 10, 100); }},
    {"face run past the surface edges",
     [](Bytes& b) { PutU32(b, Face(b, 0) + 4, static_cast<uint32_t>(LumpOf(b, LUMP_SURFACE_EDGES).length / 4 - 1)); }},
    {"face with two corners", [](Bytes& b) { PutU16(b, Face(b, 0) + 8, 2); }},
    {"face with a negative corner count", [](Bytes& b) { PutU16(b, Face(b, 0) + 8, 0xFFFF); }},
    {"face plane out of range", [](Bytes& b) { PutU16(b, Face(b, 0), 0xFFFF); }},
    {"face texture info out of range", [](Bytes& b) { PutU16(b, Face(b, 0) + 10, 0x7FFF); }},
    {"face texture info negative", [](Bytes& b) { PutU16(b, Face(b, 0) + 10, 0xFFFF); }},
    {"texture info's data out of range", [](Bytes& b) { PutU32(b, Element(b, LUMP_TEXTURE_INFO, 72, 0) + 68, 99); }},
    {"texture of zero width", [](Bytes& b) { PutU32(b, Element(b, LUMP_TEXTURE_DATA, 32, 0) + 16, 0); }},
    {"texture name index out of range", [](Bytes& b) { PutU32(b, Element(b, LUMP_TEXTURE_DATA, 32, 0) + 12, 50); }},
    {"no texture names", [](Bytes& b) { SetLumpEntry(b, LUMP_TEXTURE_NAME_DATA, 0, 0); }},
    {"surface edge of the lowest integer",
     [](Bytes& b) { PutU32(b, Element(b, LUMP_SURFACE_EDGES, 4, U32At(b, Face(b, 0) + 4)), 0x80000000u); }},
    {"surface edge out of range",
     [](Bytes& b) { PutU32(b, Element(b, LUMP_SURFACE_EDGES, 4, U32At(b, Face(b, 0) + 4)), 1000000); }},
    {"edge vertex out of range",
     [](Bytes& b) {
         const size_t edges = LumpOf(b, LUMP_EDGES).offset;
         // Starting at byte 4 leaves edge 0 alone, and steps of 2 spoil both vertex indexes of
         // each later edge, so it does not matter which of those edges a face uses.
         for (size_t e = 4; e < static_cast<size_t>(LumpOf(b, LUMP_EDGES).length); e += 2) {
             PutU16(b, edges + e, 0xFFFF);
         }
     }},
    {"node child out of range", [](Bytes& b) { PutU32(b, Node(b, 0) + 4, 1000000); }},
    {"node leaf out of range", [](Bytes& b) { PutU32(b, Node(b, 0) + 8, static_cast<uint32_t>(-1000000)); }},
    {"node leaf of the lowest integer", [](Bytes& b) { PutU32(b, Node(b, 0) + 8, 0x80000000u); }},
    {"node plane out of range", [](Bytes& b) { PutU32(b, Node(b, 0), 999999); }},
    {"node leading back to the root", [](Bytes& b) { PutU32(b, Node(b, 1) + 4, 0); }},
    {"node leading to itself", [](Bytes& b) { PutU32(b, Node(b, 1) + 4, 1); }},
    {"node with two parents", [](Bytes& b) { PutU32(b, Node(b, 0) + 8, U32At(b, Node(b, 0) + 4)); }},
    {"nodes on a cycle of their own",
     [](Bytes& b) {
         Bytes nodes = NodeChain(3);
         PutU32(nodes, 4, 0xFFFFFFFFu);  // the root leads to leaves only
         PutU32(nodes, 32 + 4, 2);       // 1 -> 2
         // Closes the loop between 1 and 2. The root no longer leads to either, so a walk from the
         // root would never meet this cycle.
         PutU32(nodes, 64 + 4, 1);       // 2 -> 1
         ReplaceLump(b, LUMP_NODES, nodes);
     }},
    {"tree deeper than the walk allows", [](Bytes& b) { ReplaceLump(b, LUMP_NODES, NodeChain(1100)); }},
    {"node faces past the faces",
     [](Bytes& b) {
         // 0xFFF0 + 0x20 is 65552, which would wrap to 16 in 16 bits and could then pass for a
         // valid end, so the sum has to be taken in a wider type.
         PutU16(b, Node(b, 0) + 24, 0xFFF0);
         PutU16(b, Node(b, 0) + 26, 0x20);
     }},
    {"leaf faces past the leaf-face lump",
     [](Bytes& b) {
         // The run starts at the last entry and asks for 5, so it ends 4 past the list: with 20
         // entries, 19 + 5 = 24. Writing here leaves the leaf's first word alone, so OpenLeaf
         // finds the same leaf on the next line.
         PutU16(b, OpenLeaf(b) + 20, static_cast<uint16_t>(LumpOf(b, LUMP_LEAF_FACES).length / 2 - 1));
         PutU16(b, OpenLeaf(b) + 22, 5);
     }},
    {"leaf face out of range", [](Bytes& b) { PutU16(b, LumpOf(b, LUMP_LEAF_FACES).offset, 0xFFFF); }},
    {"leaf cluster beyond the matrix", [](Bytes& b) { PutU16(b, OpenLeaf(b) + 4, 6); }},
    {"lighting past the lump",
     [](Bytes& b) { PutU32(b, Face(b, 0) + 20, static_cast<uint32_t>(LumpOf(b, LUMP_LIGHTING).length - 4)); }},
    {"negative lighting offset other than -1", [](Bytes& b) { PutU32(b, Face(b, 0) + 20, static_cast<uint32_t>(-5)); }},
    {"negative lightmap size", [](Bytes& b) { PutU32(b, Face(b, 0) + 36, static_cast<uint32_t>(-3)); }},
    {"enormous lightmap size",
     [](Bytes& b) {
         // Either size is the largest signed 32-bit value, so adding one to it or multiplying the
         // two overflows 32 bits.
         PutU32(b, Face(b, 0) + 36, 0x7FFFFFFFu);
         PutU32(b, Face(b, 0) + 40, 0x7FFFFFFFu);
     }},
    {"visibility lump too short for its clusters",
     [](Bytes& b) { PutU32(b, LumpOf(b, LUMP_VISIBILITY).offset, 1000); }},
    {"negative visibility cluster count",
     [](Bytes& b) { PutU32(b, LumpOf(b, LUMP_VISIBILITY).offset, static_cast<uint32_t>(-1)); }},
    {"visibility lump of two bytes",
     [](Bytes& b) {
         // The entry still lies inside the file, so the refusal has to come from its length: 2
         // bytes cannot hold the 4-byte cluster count.
         SetLumpEntry(b, LUMP_VISIBILITY, static_cast<int32_t>(LumpOf(b, LUMP_VISIBILITY).offset - 4), 2);
     }},
    {"appended section past the end", [](Bytes& b) { PutU32(b, 0, static_cast<uint32_t>(b.size() + 100)); }},
    {"appended section at the very end", [](Bytes& b) { PutU32(b, 0, static_cast<uint32_t>(b.size())); }},
    {"appended vertex count differing", [](Bytes& b) { PutU32(b, Appended(b), U32At(b, Appended(b)) + 1); }},
    {"appended vertex count enormous", [](Bytes& b) { PutU32(b, Appended(b), 0xFFFFFFFFu); }},
    {"tangent frames cut short", [](Bytes& b) { b.resize(Appended(b) + 100); }},
    {"cluster count too large for its matrix", [](Bytes& b) { PutU32(b, AppendedClusters(b), 0x10000); }},
    {"cluster count of the largest word", [](Bytes& b) { PutU32(b, AppendedClusters(b), 0xFFFFFFFFu); }},
    {"matrix cut short", [](Bytes& b) { b.resize(AppendedClusters(b) + 10); }},
    {"link groups past the end", [](Bytes& b) { PutU32(b, AppendedGroups(b), 0xFFFFFFFFu); }},
    {"links past the end", [](Bytes& b) { PutU32(b, AppendedGroups(b) + 8, 0xFFFFFFFFu); }},
    {"group count missing", [](Bytes& b) { b.resize(AppendedGroups(b) + 2); }},
};

class CorruptLevel : public LevelTest, public ::testing::WithParamInterface<CorruptCase> {};

// A good level is loaded first, so the checks show that a refusal also clears what was there
// before and does not merely fail to add to it.
TEST_P(CorruptLevel, IsRefusedAndLeavesNoLevelLoaded) {
    ASSERT_TRUE(Load("good.qmp", CompileLevel(TEST_LEVEL)));
    // Compiled anew for each case, because the corruption is done in place and must not carry
    // over.
    Bytes bytes = CompileLevel(TEST_LEVEL);
    GetParam().corrupt(bytes);
    EXPECT_FALSE(Load("bad.qmp", bytes));
    EXPECT_TRUE(ConsoleHas("bad.qmp is not a valid map file"));
    const Map& map = GetMap();
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_EQ(0u, map.GetVertexCount());
    EXPECT_TRUE(map.GetFaces().empty());
    EXPECT_TRUE(map.GetVertices().empty());
    EXPECT_TRUE(map.GetTextureNames().empty());
    // Nothing of the refused file is left to walk.
    Map& walked = GetMap();
    // The call has to return without following nodes or leaves, since a walk over leftovers of the
    // refused file could read out of range.
    walked.FindVisibleFaces({0, 0, 0}, {1, 0, 0}, 1.0f, {});
    EXPECT_TRUE(walked.GetLavaFaces().empty());
    // A negative cluster means that the point lies in none, the answer expected when there is no
    // tree to search.
    EXPECT_LT(map.GetClusterOfPoint(-256, 128, -256, 0), 0);
}

// gtest needs a distinct name for each case of a suite, so descriptions in the table should stay
// distinct.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptLevel, ::testing::ValuesIn(CORRUPT_CASES), NameCaseByWhat());

// Checks the allowed side of the depth limit, while the chain of 1100 nodes in the table above
// checks the refused side.
TEST_F(LevelTest, ATreeAsDeepAsTheWalkAllowsLoads) {
    Bytes bytes = CompileLevel(TEST_LEVEL);
    ReplaceLump(bytes, LUMP_NODES, NodeChain(Map::MAX_TREE_DEPTH));
    EXPECT_TRUE(Load("deep.qmp", bytes));
    // The lump count shows that the replaced chain was loaded and not the compiled level's own
    // nodes.
    EXPECT_EQ(static_cast<uint32_t>(Map::MAX_TREE_DEPTH), GetMap().GetLumpCount(LUMP_NODES));
}

TEST_F(LevelTest, ARefusedFileHandsNoEntityOn) {
    // An unknown entity in a file whose last bytes are wrong: the file is refused before its
    // entities reach their loaders, so nothing about the entity is printed.
    std::string level = TEST_LEVEL;
    level += "entity quelmarvik_Unknown \"origin\" \"256 256 32\"\n";
    Bytes bytes = CompileLevel(level);
    // Only the appended vertex count changes, so the entity itself is still well formed in the
    // file that is refused.
    PutU32(bytes, Appended(bytes), U32At(bytes, Appended(bytes)) + 1);
    EXPECT_FALSE(Load("bad.qmp", bytes));
    // This has to be asked before the second load, which prints the very line that must be absent
    // here.
    EXPECT_FALSE(ConsoleHas("Attempted load of unknown entity\"quelmarvik_Unknown\""));
    // Taking the one away again restores the file. The message then appears, which proves that its
    // absence above came from the refusal and not from a missing entity.
    PutU32(bytes, Appended(bytes), U32At(bytes, Appended(bytes)) - 1);
    EXPECT_TRUE(Load("good.qmp", bytes));
    EXPECT_TRUE(ConsoleHas("Attempted load of unknown entity\"quelmarvik_Unknown\""));
}

}  // namespace
