#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "System/Event/Message.h"

// What happened to a drop box, with the selected index or the hovered choice (-1 for none). Posted as MSG_GUI_DROPBOX.
class DropBoxMessage : public MessageOf<DropBoxMessage> {
public:
    DropBoxMessage() = default;
    DropBoxMessage(std::string widgetName, std::string event, int32_t index)
        : widgetName(std::move(widgetName)), event(std::move(event)), index(index) {}
    const void* GetData() const override { return &widgetName; }
    size_t GetDataSize() const override { return 2 * sizeof(std::string) + sizeof(int32_t); }

    std::string widgetName;
    std::string event;
    int32_t index = -1;
};
