#include "Network/Server.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// The server's listeners reach the bus the Server owns; the event layer itself knows nothing of
// the network.
MessageBus* ServerMessageListener::GetBus() const {
    return Singleton<Server>::Get()->GetMessageBus();
}
