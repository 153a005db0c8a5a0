#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "System/Event/Message.h"

// The messages the console's commands post (besides StringMessage and ValueMessage).

// "res": the new back-buffer size.
class ResolutionMessage : public MessageOf<ResolutionMessage> {
public:
    ResolutionMessage() = default;
    ResolutionMessage(int32_t width, int32_t height) : width(width), height(height) {}
    const void* GetData() const override { return &width; }
    size_t GetDataSize() const override { return 2 * sizeof(int32_t); }

    int32_t width = 0;
    int32_t height = 0;
};

// "windowed" and "wireframe": one flag byte, 0 or 1.
class FlagMessage : public MessageOf<FlagMessage> {
public:
    FlagMessage() = default;
    explicit FlagMessage(uint8_t flag) : flag(flag) {}
    const void* GetData() const override { return &flag; }
    size_t GetDataSize() const override { return sizeof(flag); }

    uint8_t flag = 0;
};

// "fov": the field of view in degrees.
class FovMessage : public MessageOf<FovMessage> {
public:
    FovMessage() = default;
    explicit FovMessage(float angle) : angle(angle) {}
    const void* GetData() const override { return &angle; }
    size_t GetDataSize() const override { return sizeof(angle); }

    float angle = 0.0f;
};

// "refresh": one byte, not read by its receiver.
class RefreshMessage : public MessageOf<RefreshMessage> {
public:
    RefreshMessage() = default;
    explicit RefreshMessage(uint8_t value) : value(value) {}
    const void* GetData() const override { return &value; }
    size_t GetDataSize() const override { return sizeof(value); }

    uint8_t value = 0;
};

// "set": a server value's key ("svName", "svMap", "svMapSize") and its text.
class ServerValueMessage : public MessageOf<ServerValueMessage> {
public:
    ServerValueMessage() = default;
    ServerValueMessage(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}
    const void* GetData() const override { return &key; }
    size_t GetDataSize() const override { return 2 * sizeof(std::string); }

    std::string key;
    std::string value;
};
