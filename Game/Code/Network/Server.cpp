#include "Network/Server.h"

#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

Server::Server() {
    Singleton<DebugOutput>::Get()->OpenLog("server", "srvDebug.txt");
}

Server::~Server() = default;
