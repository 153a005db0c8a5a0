#pragma once

#include <memory>
#include <vector>

#include "Game/ClientEntity.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

// The "Client Entity Manager": the client's replicas of the server's objects, kept per kind in
// the server's order so an index names the same object on both sides. Holds the players.
class ClientEntityManager : public ClientSystem, public MessageListener {
public:
    ClientEntityManager();
    ~ClientEntityManager() override;

    void Stop() override;

    // The player at the index, or null outside the list.
    ClientEntity* GetPlayer(int index) const;
    // Appends a player; returns the new count.
    int AddPlayer(std::unique_ptr<ClientEntity> player);
    // Deletes every replica.
    void ClearAll();

private:
    std::vector<std::unique_ptr<ClientEntity>> players;
};
