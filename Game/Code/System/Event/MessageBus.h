#pragma once

#include <array>
#include <memory>
#include <vector>

#include "System/Event/MessageIds.h"

#include "System/Event/Message.h"
class MessageListenerBase;

// Posted messages waiting for the next dispatch, and one listener list per message id.
class MessageBus {
public:
    // Queues the message; the bus owns it from then on. Ids outside 0 to 64 are dropped.
    void Post(std::unique_ptr<Message> message);
    // Appends the listener to the id's list (a listener may appear more than once).
    void Subscribe(int id, MessageListenerBase* listener);
    // Removes the listener's first occurrence from the id's list.
    void Unsubscribe(int id, MessageListenerBase* listener);
    // Hands every message queued when the dispatch began to each listener of its id, in order,
    // then deletes it. Messages posted during a dispatch wait for the next one.
    void Dispatch();

    size_t GetQueuedCount() const { return queue.size(); }

private:
    std::vector<std::unique_ptr<Message>> queue;
    std::array<std::vector<MessageListenerBase*>, MESSAGE_ID_COUNT> listeners;
};
