#pragma once

#include <filesystem>
#include <string>

#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Support/TestSupport.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// What a hosted game's server stands on, made in the working directory: the log folder, the
// Network Manager set to host, the Light Manager and the Server (not started yet).
inline Server* SetUpHostedServer() {
    std::filesystem::create_directories("Code/Debug Output");
    Server* server = Singleton<Server>::Get();
    Singleton<NetworkManager>::Get()->SetHosting(true);
    Singleton<LightManager>::Create();
    return server;
}

// Destroys the Server and what the hosted game made around it, in order.
inline void TearDownHostedServer() {
    Singleton<Server>::Destroy();
    Singleton<Map>::Destroy();
    Singleton<LightManager>::Destroy();
    Singleton<NetworkManager>::Destroy();
    Singleton<DebugOutput>::Destroy();
}

// Copies a shipped level into the working directory's "Art Assets/Maps" under the name.
inline void InstallShippedLevel(const std::string& shipped, const std::string& name) {
    std::filesystem::create_directories("Art Assets/Maps");
    std::filesystem::copy_file(GameDirectory() / "Art Assets" / "Maps" / shipped, "Art Assets/Maps/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}
