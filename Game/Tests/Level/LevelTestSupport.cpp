/*
 * Builds level files for the tests, edits them byte by byte and loads them into a Map. A
 * description goes through the level builder to a byte vector, which a test can patch at chosen
 * offsets before the fixture writes it to disk and has the Map read it back. The byte helpers
 * share no state with the loader, so the tests can check or alter a file independently of it.
 * Paths are relative, so the working directory must be in place before a level is written.
 */
#include "LevelTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LevelCompiler.h"
#include "QmpWriter.h"
#include "Utility/Singleton.h"

// Order matters here: the visibility tests expect TOVMIR/LAVA, the third texture, at name index 2,
// and the rooms first and hidden as clusters 0 and 5 of six.
const char* const TEST_LEVEL = R"(
texture wall  TOVMIR/TESTWALL  256 256
texture floor TOVMIR/TESTFLOOR 128 128
texture lava  TOVMIR/LAVA       64  64
texture spare TOVMIR/SPARE      32  32
ambient 20 20 20
room     first     0    0   0   512  512 256  all=wall floor=floor
corridor passage 512  192   0  1024  320 192  all=wall
room     second 1024    0   0  1536  512 256  all=wall floor=floor
room     pit    1152  128 -64  1408  384   0  walls=wall floor=lava ceiling=wall
corridor bend   1280  512   0  1408 1280 192  all=wall
room     hidden 1280 1280   0  1792 1792 256  all=wall floor=floor
entity light "origin" "256 256 200" "_light" "255 200 150 300"
entity light "origin" "1280 256 200" "_light" "255 100 50 300"
entity light "origin" "1536 1536 200" "_light" "100 100 255 300"
entity info_player_start "origin" "128 128 8"
entity quelmarvik_node "origin" "256 256 32" "targetname" "1"
entity quelmarvik_node "origin" "768 256 32" "targetname" "2"
entity quelmarvik_node "origin" "1280 64 32" "targetname" "3"
link 1 2
link 2 3
)";

const char* const BOX_LEVEL = R"(
texture wall TOVMIR/BOXWALL 256 256
room box 0 0 0 256 256 256 all=wall
entity light "origin" "128 128 128" "_light" "255 255 255 200"
)";

LevelBuild::CompiledLevel CompileLevelData(const std::string& description) {
    LevelBuild::LevelDescription parsed;
    LevelBuild::CompiledLevel level;
    std::string error;
    // Compile runs only if parsing succeeded, so error holds the message of the step that failed.
    if (!LevelBuild::ParseLevelDescription(description, parsed, error) ||
        !LevelBuild::LevelCompiler(parsed).Compile(level, error)) {
        // This failure is non-fatal: the function still returns level, and the calling test
        // carries on.
        ADD_FAILURE() << "the test level does not compile: " << error;
    }
    return level;
}

std::vector<uint8_t> CompileLevel(const std::string& description) {
    return LevelBuild::WriteLevelFile(CompileLevelData(description));
}

Vector3 FileToEngine(float x, float y, float z) {
    // There is no offset, so directions convert as well as points: (256, 256, 128) becomes (-256,
    // 128, -256).
    return {-x, z, -y};
}

void WriteLevel(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("Art Assets/Maps");
    std::ofstream file("Art Assets/Maps/" + name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PrepareLevelDirectory() {
    std::filesystem::create_directories("Art Assets/Maps");
    // The link's parent folder must exist first, and an existing link makes this call throw, so
    // run it once per working directory.
    std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets" / "Textures", "Art Assets/Textures");
}

std::vector<uint8_t> ReadShippedLevel(const std::string& name) {
    std::ifstream file(GameDirectory() / "Art Assets" / "Maps" / name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << "the build did not ship " << name;
    return bytes;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    // Each byte is widened before shifting, since a promoted int could overflow at 24 bits. Bytes
    // 78 56 34 12 give 0x12345678; at() throws past the end.
    return static_cast<uint32_t>(bytes.at(at)) | (static_cast<uint32_t>(bytes.at(at + 1)) << 8) |
           (static_cast<uint32_t>(bytes.at(at + 2)) << 16) | (static_cast<uint32_t>(bytes.at(at + 3)) << 24);
}

int32_t I32At(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<int32_t>(U32At(bytes, at));
}

uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

float F32At(const std::vector<uint8_t>& bytes, size_t at) {
    const uint32_t bits = U32At(bytes, at);
    float value;
    // Copying the bits avoids reading an integer through a float pointer.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        // The cast keeps the low eight bits, so the lowest byte goes first. The vector never grows
        // here.
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(bytes, at, bits);
}

RawLump LumpOf(const std::vector<uint8_t>& bytes, int lump) {
    // Entries are 16 bytes each from byte 12, so lump 2 has its entry at 44. A stored offset of
    // 100 means absolute byte 104.
    const size_t entry = 12 + 16 * static_cast<size_t>(lump);
    return {static_cast<size_t>(I32At(bytes, entry)) + 4, I32At(bytes, entry + 4)};
}

void ReplaceLump(std::vector<uint8_t>& bytes, int lump, const std::vector<uint8_t>& content) {
    // Padding starts the new lump on a four-byte boundary: 1001 bytes grow to 1004, and the stored
    // offset is 1000. The old content stays in place, so other lumps' offsets remain valid.
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), content.begin(), content.end());
    SetLumpEntry(bytes, lump, static_cast<int32_t>(start - 4), static_cast<int32_t>(content.size()));
}

void SetLumpEntry(std::vector<uint8_t>& bytes, int lump, int32_t storedOffset, int32_t length) {
    const size_t entry = 12 + 16 * static_cast<size_t>(lump);
    PutU32(bytes, entry, static_cast<uint32_t>(storedOffset));
    PutU32(bytes, entry + 4, static_cast<uint32_t>(length));
}

void LevelTest::SetUp() {
    Singleton<Map>::Create();
}

void LevelTest::TearDown() {
    // A test may already have destroyed the Map itself, as the server visibility test does.
    Singleton<Map>::Destroy();
}

Map& LevelTest::GetMap() const {
    return *Singleton<Map>::Get();
}

bool LevelTest::ConsoleHas(const std::string& line) const {
    return console.Has(line);
}

size_t LevelTest::ConsoleLineCount() const {
    return console.GetCount();
}

bool LevelTest::Load(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A name used before is overwritten, so a test can reload changed bytes under it.
    WriteLevel(name, bytes);
    return GetMap().LoadMap(name);
}
