#pragma once

#include <string>

#include "Network/PlayerProfile.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// The local player's name, kept in "Profile.txt" in the working directory: the file's first
// word. The client sends it when it joins a server; the player renames by editing the file.
class Profile : public MessageListener, public PlayerProfile {
public:
    using SingletonInterfaces = SingletonInterfaceList<PlayerProfile>;

    static constexpr const char* FILE_NAME = "Profile.txt";
    // The longest name kept; a longer first word is cut to it.
    static constexpr size_t MAXIMUM_NAME_LENGTH = 255;

    // Saves the file once more.
    ~Profile() override;

    // Loads the file; without one the name is "no_name" and the file is written.
    void Init();
    // Reads the first word into the name (an empty file keeps the name); false when the file
    // does not open.
    bool Load();
    // Writes the name and a line end; false when the file does not open.
    bool Save() const;

    const char* GetPlayerName() const override { return playerName.c_str(); }

private:
    std::string fileName = FILE_NAME;
    std::string playerName;
};
