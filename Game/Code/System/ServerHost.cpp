/*
 * Creates the server's handler and bus together and deletes them in reverse order, after which
 * both getters return null.
 */
#include "System/ServerHost.h"

#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"

ServerHost::ServerHost() = default;

ServerHost::~ServerHost() = default;

void ServerHost::CreateSystemObjects() {
    systemHandler = std::make_unique<SystemHandler>();
    messageBus = std::make_unique<MessageBus>();
}

void ServerHost::DestroySystemObjects() {
    messageBus.reset();
    systemHandler.reset();
}
