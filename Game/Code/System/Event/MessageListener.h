#pragma once

#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "System/Event/Message.h"
class MessageBus;
class MessageHandler;

// What a bus needs of a listener, and what owners call to subscribe and handle.
class MessageListenerBase {
public:
    virtual ~MessageListenerBase() = default;
    // Adds (id, handler) and subscribes this listener to the id.
    virtual void RegisterHandler(int id, MessageHandler* handler) = 0;
    // Unsubscribes from the id and forgets the first handler registered for it.
    virtual void UnregisterHandler(int id) = 0;
    // Posts a copy of the message to the bus; the caller keeps its message.
    virtual void Broadcast(const Message& message) = 0;
    // Called by the bus: queues a copy of the message.
    virtual void OnMessage(const Message& message) = 0;
    // Handles and deletes every queued message in arrival order; owners call it in their update.
    virtual void ProcessQueue() = 0;
    // Runs the first handler registered for the message's id, if any.
    virtual void HandleMessage(const Message& message) = 0;
};

// The queue and handler table shared by the listeners of both buses; each subclass names its bus.
class QueuedMessageListener : public MessageListenerBase {
public:
    void RegisterHandler(int id, MessageHandler* handler) override;
    void UnregisterHandler(int id) override;
    void Broadcast(const Message& message) override;
    void OnMessage(const Message& message) override;
    void ProcessQueue() override;
    void HandleMessage(const Message& message) override;

    size_t GetQueuedCount() const { return queue.size(); }
    // Deletes the queued messages of the id without handling them.
    void DiscardQueued(int id);
    // Deletes every queued message of the id but the newest, which keeps its place.
    void KeepNewestQueued(int id);

protected:
    // The bus this listener subscribes and posts to.
    virtual MessageBus* GetBus() const = 0;

private:
    std::list<std::unique_ptr<Message>> queue;
    std::vector<std::pair<int, MessageHandler*>> handlers;
};

// A listener on the App's bus.
class MessageListener : public QueuedMessageListener {
protected:
    MessageBus* GetBus() const override;
};

// A listener on the Server's bus.
class ServerMessageListener : public QueuedMessageListener {
protected:
    MessageBus* GetBus() const override;
};
