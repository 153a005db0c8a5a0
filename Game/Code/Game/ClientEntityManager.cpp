/*
 * Owns the player replicas in one list whose index is the order of adding; stopping or destroying
 * the manager frees them, and pointers from GetPlayer end with them.
 */
#include "Game/ClientEntityManager.h"

ClientEntityManager::ClientEntityManager() {
    name = "Client Entity Manager";
}

ClientEntityManager::~ClientEntityManager() {
    ClearAll();
}

void ClientEntityManager::Stop() {
    ClearAll();
}

ClientEntity* ClientEntityManager::GetPlayer(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= players.size()) {
        return nullptr;
    }
    return players[static_cast<size_t>(index)].get();
}

int ClientEntityManager::AddPlayer(std::unique_ptr<ClientEntity> player) {
    players.push_back(std::move(player));
    // The new player's index is this count minus one.
    return static_cast<int>(players.size());
}

void ClientEntityManager::ClearAll() {
    players.clear();
}
