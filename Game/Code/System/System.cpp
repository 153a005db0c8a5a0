#include "System/System.h"

#include "Game/App.h"
#include "Network/Server.h"
#include "System/SystemHandler.h"
#include "Utility/Singleton.h"

ClientSystem::ClientSystem() {
    groupMask = 0x0000FFFF;
    started = false;
    if (SystemHandler* handler = Singleton<App>::Get()->GetSystemHandler()) {
        handler->Register(this);
    }
}

ServerSystem::ServerSystem() {
    groupMask = 0xFFFF0000;
    started = false;
    // The server's handler exists only while a server runs; a server system made outside that
    // time belongs to no handler.
    if (SystemHandler* handler = Singleton<Server>::Get()->GetSystemHandler()) {
        handler->Register(this);
    }
}
