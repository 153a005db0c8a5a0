#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The base of every bus message: an id (-1 until the poster sets it) and a payload that each
// subclass adds. Clone copies id and payload into a new message of the same class.
class Message {
public:
    virtual ~Message() = default;
    virtual std::unique_ptr<Message> Clone() const = 0;
    // The payload's first field.
    virtual const void* GetData() const = 0;
    // The payload's size in bytes.
    virtual size_t GetDataSize() const = 0;

    int GetId() const { return id; }
    void SetId(int value) { id = value; }

protected:
    Message() = default;
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;

private:
    int id = -1;
};

// Implements Clone for a message class that copies like a value.
template <typename Derived>
class MessageOf : public Message {
public:
    std::unique_ptr<Message> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// A message carrying one string.
class StringMessage : public MessageOf<StringMessage> {
public:
    StringMessage() = default;
    explicit StringMessage(std::string text) : text(std::move(text)) {}
    const void* GetData() const override { return &text; }
    size_t GetDataSize() const override { return sizeof(text); }

    std::string text;
};

// A message carrying one 32-bit value: an integer or a flag.
class ValueMessage : public MessageOf<ValueMessage> {
public:
    ValueMessage() = default;
    explicit ValueMessage(int32_t value) : value(value) {}
    const void* GetData() const override { return &value; }
    size_t GetDataSize() const override { return sizeof(value); }

    int32_t value = 0;
};

// A key going down or up: its scan code and the character it types (0 when none).
class KeyMessage : public MessageOf<KeyMessage> {
public:
    KeyMessage() = default;
    KeyMessage(uint32_t scanCode, uint32_t character) : scanCode(scanCode), character(character) {}
    const void* GetData() const override { return &scanCode; }
    size_t GetDataSize() const override { return 2 * sizeof(uint32_t); }

    uint32_t scanCode = 0;
    uint32_t character = 0;
};

// A mouse button (0, 1, 2) going down or up, or motion on the axes with button -1.
class MouseMessage : public MessageOf<MouseMessage> {
public:
    MouseMessage() = default;
    MouseMessage(int32_t button, int32_t dx, int32_t dy, int32_t dz) : button(button), dx(dx), dy(dy), dz(dz) {}
    const void* GetData() const override { return &button; }
    size_t GetDataSize() const override { return 4 * sizeof(int32_t); }

    int32_t button = -1;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t dz = 0;
};
