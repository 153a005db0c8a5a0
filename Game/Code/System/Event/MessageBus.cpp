/*
 * Queues posted messages and delivers them by id when Dispatch runs. Post admits only ids that
 * index the listener array, so Dispatch can use a message's id without checking it again.
 */
#include "System/Event/MessageBus.h"

#include <algorithm>

#include "System/Event/Message.h"
#include "System/Event/MessageListener.h"

namespace {

bool IsValidId(int id) {
    return id >= 0 && id < MESSAGE_ID_COUNT;
}

}  // namespace

void MessageBus::Post(std::unique_ptr<Message> message) {
    if (message && IsValidId(message->GetId())) {
        queue.push_back(std::move(message));
    }
}

void MessageBus::Subscribe(int id, MessageListenerBase* listener) {
    if (IsValidId(id)) {
        listeners[id].push_back(listener);
    }
}

void MessageBus::Unsubscribe(int id, MessageListenerBase* listener) {
    if (!IsValidId(id)) {
        return;
    }
    auto& list = listeners[id];
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found != list.end()) {
        list.erase(found);
    }
}

void MessageBus::Dispatch() {
    if (queue.empty()) {
        return;
    }
    std::vector<std::unique_ptr<Message>> dispatching;
    // After the swap, a Post made during delivery grows the emptied member queue and not the
    // vector this loop is walking.
    dispatching.swap(queue);
    for (std::unique_ptr<Message>& message : dispatching) {
        for (MessageListenerBase* listener : listeners[message->GetId()]) {
            listener->OnMessage(*message);
        }
        message.reset();
    }
}
