#include "Network/NetworkManager.h"

#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"

NetworkManager::NetworkManager() {
    name = "Network Manager";
}

void NetworkManager::Update() {
    ProcessQueue();
}

void NetworkManager::Stop() {
    ClearServerLists();
}

void NetworkManager::AddLanServer(std::unique_ptr<ServerInfo> info) {
    if (info == nullptr) {
        return;
    }
    for (std::unique_ptr<ServerInfo>& entry : lanServers) {
        if (entry->address.address == info->address.address) {
            entry = std::move(info);
            return;
        }
    }
    lanServers.push_back(std::move(info));
    ValueMessage changed(0);
    changed.SetId(MSG_SERVER_LIST_CHANGED);
    Broadcast(changed);
}

void NetworkManager::ClearServerLists() {
    internetServers.clear();
    lanServers.clear();
}
