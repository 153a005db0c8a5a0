#include "System/System.h"

#include "System/Application.h"
#include "System/ServerHost.h"
#include "System/SystemHandler.h"
#include "Utility/Singleton.h"

ClientSystem::ClientSystem() {
    groupMask = 0x0000FFFF;
    started = false;
    const Application* application = Singleton<Application>::Get();
    if (SystemHandler* handler = application != nullptr ? application->GetSystemHandler() : nullptr) {
        handler->Register(this);
    }
}

ServerSystem::ServerSystem() {
    groupMask = 0xFFFF0000;
    started = false;
    // The server's handler exists only while a server runs; a server system made outside that
    // time belongs to no handler.
    const ServerHost* server = Singleton<ServerHost>::Find();
    if (SystemHandler* handler = server != nullptr ? server->GetSystemHandler() : nullptr) {
        handler->Register(this);
    }
}
