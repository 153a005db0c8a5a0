#include "Network/Server.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// The server's listeners reach the bus the Server owns; the event layer itself knows nothing of
// the network. None once the Server is destroyed.
MessageBus* ServerMessageListener::GetBus() const {
    const Server* server = Singleton<Server>::Get();
    return server != nullptr ? server->GetMessageBus() : nullptr;
}
