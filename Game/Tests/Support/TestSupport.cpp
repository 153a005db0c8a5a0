/*
 * Gives tests their files and folders: scratch directories, whole-file reading and writing, and
 * the locations of the game and source trees. The temporary working directory changes a setting of
 * the whole process, so tests in one process cannot each hold their own at the same time.
 */
#include "Support/TestSupport.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

fs::path MakeTemporaryDirectory(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so the string must be modifiable.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    return pattern;
}

// The old directory is remembered before the body changes it.
TemporaryWorkingDirectory::TemporaryWorkingDirectory()
    : path(MakeTemporaryDirectory("quelmarvik-test")), previous(fs::current_path()) {
    fs::current_path(path);
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
    // The error codes keep a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(path, ignored);
}

std::string ReadTextFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A missing file reads as an empty string, without an error.
    text << file.rdbuf();
    return text.str();
}

void WriteTextFile(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

fs::path GameDirectory() {
    const char* fromEnvironment = std::getenv("QUELMARVIK_GAME_DIR");
    return fromEnvironment != nullptr ? fs::path(fromEnvironment) : fs::path(QUELMARVIK_DEFAULT_GAME_DIR);
}

fs::path SourceDirectory() {
    const char* fromEnvironment = std::getenv("QUELMARVIK_SOURCE_DIR");
    return fromEnvironment != nullptr ? fs::path(fromEnvironment) : fs::path(QUELMARVIK_DEFAULT_SOURCE_DIR);
}

std::string CaseName(std::string_view description) {
    std::string name;
    for (const char c : description) {
        // "a-b 2" becomes "a_b_2". Descriptions that differ only in punctuation get the same name.
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}
