#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Map.h"
#include "LevelData.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/TestSupport.h"
#include "WaypointRecorder.h"

// A level compiled by the level builder from description text, as the builder's records and
// as file bytes; fails the test on an error.
LevelBuild::CompiledLevel CompileLevelData(const std::string& description);
std::vector<uint8_t> CompileLevel(const std::string& description);
// The engine-space position of a level-file point: (x, y, z) becomes (-x, z, -y).
Vector3 FileToEngine(float x, float y, float z);
// Writes a level file under "Art Assets/Maps/" of the working directory.
void WriteLevel(const std::string& name, const std::vector<uint8_t>& bytes);
// The working directory's "Art Assets/Maps/" for the levels a test writes, beside the game's
// shipped textures that the levels name.
void PrepareLevelDirectory();
// A level the build shipped in the game's tree.
std::vector<uint8_t> ReadShippedLevel(const std::string& name);

// The file read without the loader: little-endian fields at absolute offsets, and the lump
// directory (offsets as stored, counted from the header at byte 4).
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at);
int32_t I32At(const std::vector<uint8_t>& bytes, size_t at);
uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at);
float F32At(const std::vector<uint8_t>& bytes, size_t at);
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutF32(std::vector<uint8_t>& bytes, size_t at, float value);
struct RawLump {
    size_t offset;  // absolute
    int32_t length;
};
RawLump LumpOf(const std::vector<uint8_t>& bytes, int lump);
// Points the lump's directory entry at new bytes appended to the end of the file.
void ReplaceLump(std::vector<uint8_t>& bytes, int lump, const std::vector<uint8_t>& content);
// Sets the lump's stored offset and length.
void SetLumpEntry(std::vector<uint8_t>& bytes, int lump, int32_t storedOffset, int32_t length);

// Three rooms in a row and round a bend, so that the last cannot be seen from the first; a
// lava pit in the middle room; lights; three linked waypoint nodes; an unused fourth texture.
extern const char* const TEST_LEVEL;
// One closed room: six square faces.
extern const char* const BOX_LEVEL;

// A working directory of its own, the App's core objects, and a Map; the console is fresh.
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Map& GetMap() const;
    bool ConsoleHas(const std::string& line) const;
    size_t ConsoleLineCount() const;
    // Loads the bytes as "Art Assets/Maps/" + name.
    bool Load(const std::string& name, const std::vector<uint8_t>& bytes);

    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
    ConsoleRecorder console;
    WaypointRecorder waypoints;
};
