#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh directory under the system's temporary folder that becomes the working directory for
// the object's life (the previous one comes back after), and is deleted afterwards.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& GetPath() const { return path; }

private:
    std::filesystem::path path;
    std::filesystem::path previous;
};

// A new empty directory under the temporary folder (not deleted by itself).
std::filesystem::path MakeTemporaryDirectory(const std::string& prefix);

// Whole-file reading and writing for fixtures.
std::string ReadTextFile(const std::filesystem::path& path);
void WriteTextFile(const std::filesystem::path& path, const std::string& text);

// The run-time tree the build assembled (build/game), and the source checkout; the environment
// variables QUELMARVIK_GAME_DIR and QUELMARVIK_SOURCE_DIR override them.
std::filesystem::path GameDirectory();
std::filesystem::path SourceDirectory();

// A parameterised case's name from its description: letters and digits kept, anything else
// '_', so that gtest and ctest can pick the case by it.
std::string CaseName(std::string_view description);

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry their description in
// `what`.
struct NameCaseByWhat {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return CaseName(info.param.what);
    }
};
