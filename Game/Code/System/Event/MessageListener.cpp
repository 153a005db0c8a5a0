/*
 * Connects a listener to its bus through a private queue. The bus calls OnMessage, which only
 * stores a copy; handlers run later, when the owner calls ProcessQueue. The subclasses differ only
 * in GetBus, which looks the bus up on each call, so a missing bus turns subscribing and posting
 * into no-ops.
 */
#include "System/Event/MessageListener.h"

#include <algorithm>

#include "System/Application.h"
#include "System/Event/Message.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageHandler.h"
#include "System/ServerHost.h"
#include "Utility/Singleton.h"

void QueuedMessageListener::RegisterHandler(int id, MessageHandler* handler) {
    // The row is kept even without a bus, but nothing subscribes it later. Registering an id twice
    // subscribes twice, so each posted message is queued twice and the first row handles both
    // copies.
    handlers.emplace_back(id, handler);
    if (MessageBus* bus = GetBus()) {
        bus->Subscribe(id, this);
    }
}

void QueuedMessageListener::UnregisterHandler(int id) {
    if (MessageBus* bus = GetBus()) {
        bus->Unsubscribe(id, this);
    }
    const auto found = std::find_if(handlers.begin(), handlers.end(),
                                    [id](const std::pair<int, MessageHandler*>& pair) { return pair.first == id; });
    // One row goes for the one subscription dropped above; a second registration of the id stays.
    if (found != handlers.end()) {
        handlers.erase(found);
    }
}

void QueuedMessageListener::Broadcast(const Message& message) {
    if (MessageBus* bus = GetBus()) {
        bus->Post(message.Clone());
    }
}

void QueuedMessageListener::OnMessage(const Message& message) {
    queue.push_back(message.Clone());
}

void QueuedMessageListener::ProcessQueue() {
    // Taken whole: a message that reaches this listener while its handlers run (a nested
    // dispatch) waits for the next pass instead of disturbing this one.
    std::list<std::unique_ptr<Message>> processing;
    processing.swap(queue);
    for (const std::unique_ptr<Message>& message : processing) {
        HandleMessage(*message);
    }
}

void QueuedMessageListener::DiscardQueued(int id) {
    queue.remove_if([id](const std::unique_ptr<Message>& message) { return message->GetId() == id; });
}

void QueuedMessageListener::KeepNewestQueued(int id) {
    const auto newest = std::find_if(queue.rbegin(), queue.rend(),
                                     [id](const std::unique_ptr<Message>& message) { return message->GetId() == id; });
    // Searching from the back finds the newest first: ids 3, 5, 3 with id 3 become 5, 3.
    if (newest == queue.rend()) {
        return;
    }
    const Message* kept = newest->get();
    queue.remove_if([id, kept](const std::unique_ptr<Message>& message) {
        return message->GetId() == id && message.get() != kept;
    });
}

void QueuedMessageListener::HandleMessage(const Message& message) {
    for (const auto& [id, handler] : handlers) {
        if (id == message.GetId()) {
            if (handler != nullptr) {
                handler->Handle(message);
            }
            // Ends the search even for a null handler, and never resumes over a table the handler
            // may have changed.
            return;
        }
    }
}

MessageBus* MessageListener::GetBus() const {
    const Application* application = Singleton<Application>::Get();
    return application != nullptr ? application->GetMessageBus() : nullptr;
}

// None while no server exists.
MessageBus* ServerMessageListener::GetBus() const {
    // A server without its system objects also gives null here.
    const ServerHost* server = Singleton<ServerHost>::Find();
    return server != nullptr ? server->GetMessageBus() : nullptr;
}
