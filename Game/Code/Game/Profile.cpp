/*
 * Keeps a name in a one-word text file: Init loads it, or sets a default and writes it when the
 * file does not open, and destruction writes it back.
 */
#include "Game/Profile.h"

#include <cctype>
#include <cstdio>

Profile::~Profile() {
    // Writes the name held in memory, replacing whatever the file contains by then.
    Save();
}

void Profile::Init() {
    if (!Load()) {
        playerName = "no_name";
        Save();
    }
}

bool Profile::Load() {
    FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    if (c != EOF) {
        std::string word;
        while (c != EOF && !std::isspace(c)) {
            // Characters past the limit are read but dropped: a 300-character word keeps its first
            // 255.
            if (word.size() < MAXIMUM_NAME_LENGTH) {
                word += static_cast<char>(c);
            }
            c = std::fgetc(file);
        }
        playerName = word;
    }
    std::fclose(file);
    return true;
}

bool Profile::Save() const {
    FILE* file = std::fopen(fileName.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "%s\n", playerName.c_str());
    std::fclose(file);
    return true;
}
