#pragma once

#include <memory>
#include <vector>

#include "System/Application.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// Keeps a copy of every message of the ids it was given that reaches the App's bus.
class MessageRecorder : public MessageListener {
public:
    explicit MessageRecorder(const std::vector<int>& ids) {
        for (const int id : ids) {
            handlers.Bind(id, &MessageRecorder::Keep);
        }
    }

    void Keep(const Message& message) { messages.push_back(message.Clone()); }

    // Dispatches the bus and collects what arrived.
    const std::vector<std::unique_ptr<Message>>& Collect() {
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        ProcessQueue();
        return messages;
    }

private:
    std::vector<std::unique_ptr<Message>> messages;
    BoundHandlers<MessageRecorder> handlers{*this, *this};
};
