#pragma once

#include <filesystem>
#include <string>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Network/ClientFixture.h"
#include "Network/NetworkManager.h"

// The Network Manager started over the client, in a working directory that sees the generated
// "Art Assets", with a listener recording the menu's server-list changes.
class NetworkManagerFixture : public ClientFixture {
protected:
    // Writes the "network.ini" text, starts the client from it, then the Network Manager.
    void StartNetworkManager(const std::string& networkIni) {
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        WriteTextFile(NetworkConfig::FILE_NAME, networkIni);
        StartClient();
        changes.ListenTo(MSG_SERVER_LIST_CHANGED, MSG_SERVER_LIST_CHANGED);
        network = Singleton<NetworkManager>::Get();
        network->Start();
        server = Singleton<Server>::Get();
    }

    void TearDown() override {
        Singleton<NetworkManager>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        Singleton<Map>::Destroy();
        ClientFixture::TearDown();
    }

    NetworkManager* network = nullptr;
    Server* server = nullptr;
    AppRecordingListener changes;
};
