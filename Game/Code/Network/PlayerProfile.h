#pragma once

// The player's profile as the network client sees it: the name it joins a game under. The
// profile above implements it and provides itself as Singleton<PlayerProfile>.
class PlayerProfile {
public:
    // The profile's name; empty before the profile was read.
    virtual const char* GetPlayerName() const = 0;

protected:
    ~PlayerProfile() = default;
};
