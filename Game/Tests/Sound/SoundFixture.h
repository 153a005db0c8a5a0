#pragma once

#include <filesystem>
#include <memory>

#include "Sound/SoundManager.h"
#include "Support/TestSupport.h"

// A working directory whose "Art Assets" are the built game's, for a SoundManager.
class SoundDirectory {
public:
    SoundDirectory() { std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets"); }

private:
    TemporaryWorkingDirectory directory;
};
