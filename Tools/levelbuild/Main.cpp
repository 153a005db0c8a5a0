// levelbuild <description> <level file>: compiles a level description into a ".qmp" level.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "LevelCompiler.h"
#include "QmpWriter.h"

// The exit code is 2 for a wrong argument count, 1 when reading, compiling or writing fails, and 0
// on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: levelbuild <description> <level file>\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "levelbuild: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();

    LevelBuild::LevelDescription description;
    std::string error;
    LevelBuild::CompiledLevel level;
    // The || runs Compile only after the description has parsed, and both steps report through the
    // same error string, so the message belongs to whichever step failed.
    if (!LevelBuild::ParseLevelDescription(text.str(), description, error) ||
        !LevelBuild::LevelCompiler(description).Compile(level, error)) {
        std::fprintf(stderr, "levelbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Saving comes last, so a failed compile leaves an existing level file untouched.
    if (!LevelBuild::SaveLevelFile(LevelBuild::WriteLevelFile(level), argv[2])) {
        std::fprintf(stderr, "levelbuild: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("levelbuild: %s: %zu faces, %zu leaves, %d clusters\n", argv[2], level.faces.size(),
                level.leaves.size(), level.clusterCount);
    return 0;
}
