#pragma once

class Message;

// The base of the engine's one-operation objects: message handlers and timer callbacks.
class Functor {
public:
    virtual ~Functor() = default;
};

// Handles the messages of one id for a listener. Each handler is a small class of its own,
// kept alive by its owner while it is registered.
class MessageHandler : public Functor {
public:
    virtual void Handle(const Message& message) = 0;
};
