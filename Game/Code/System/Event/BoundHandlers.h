#pragma once

#include <memory>
#include <span>
#include <vector>

#include "System/Event/MessageHandler.h"
#include "System/Event/MessageListener.h"

// The one way to bind a message id to a member function of an object. The object owns a
// BoundHandlers<Owner> beside its listener; binding registers a handler with the listener (which
// subscribes to the id), and Unbind or destruction unregisters every id again, so the bus never
// keeps pointing at an object that is gone.
//
//     constexpr BoundHandlers<Camera>::Binding CAMERA_HANDLERS[] = {
//         {MSG_KEY_DOWN, &Camera::OnKeyDown},
//         {MSG_KEY_UP, &Camera::OnKeyUp},
//     };
//     handlers.Bind(CAMERA_HANDLERS);
template <class Owner>
class BoundHandlers {
public:
    using Operation = void (Owner::*)(const Message&);
    struct Binding {
        int id;
        Operation operation;
    };

    // `listener` is the queue the handlers are registered with: usually the owner itself.
    BoundHandlers(Owner& owner, MessageListenerBase& listener) : owner(owner), listener(listener) {}
    BoundHandlers(const BoundHandlers&) = delete;
    BoundHandlers& operator=(const BoundHandlers&) = delete;
    ~BoundHandlers() { Unbind(); }

    // Registers `operation` for the messages of `id`. A null operation subscribes to the id and
    // leaves its messages unhandled.
    void Bind(int id, Operation operation) {
        bound.push_back(Bound{id, operation != nullptr ? std::make_unique<Handler>(owner, operation) : nullptr});
        listener.RegisterHandler(id, bound.back().handler.get());
    }
    // Registers every row of a table, in its order.
    void Bind(std::span<const Binding> table) {
        for (const Binding& binding : table) {
            Bind(binding.id, binding.operation);
        }
    }
    // Unregisters every id bound here; safe to call twice.
    void Unbind() {
        for (const Bound& entry : bound) {
            listener.UnregisterHandler(entry.id);
        }
        bound.clear();
    }
    bool IsBound() const { return !bound.empty(); }

private:
    class Handler : public MessageHandler {
    public:
        Handler(Owner& owner, Operation operation) : owner(owner), operation(operation) {}
        void Handle(const Message& message) override { (owner.*operation)(message); }

    private:
        Owner& owner;
        Operation operation;
    };
    struct Bound {
        int id;
        std::unique_ptr<Handler> handler;
    };

    Owner& owner;
    MessageListenerBase& listener;
    std::vector<Bound> bound;
};
