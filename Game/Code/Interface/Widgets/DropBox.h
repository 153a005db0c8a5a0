#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Interface/Widgets/Widgets.h"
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

// A list of options under a header row. A press on the header opens the list; while open, the
// row under the cursor is the hovered choice, and the next press closes the list, choosing the
// hovered option when it lands inside the list. The drop box has priority: it sees every input
// first, and an input it answers reaches no other widget.
class DropBox : public Widget {
public:
    static constexpr int32_t NONE = -1;

    explicit DropBox(std::string name) : Widget(std::move(name)) {}

    bool HasPriority() const override { return true; }
    bool HandleMessage(int32_t id, const Message& message) override;

    // The header row's top-left corner, its width and the height of every row.
    struct Geometry {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float rowHeight = 0.0f;
    };
    const Geometry& GetGeometry() const { return geometry; }
    void SetGeometry(const Geometry& value) { geometry = value; }

    const std::vector<std::string>& GetOptions() const { return options; }
    int32_t GetOptionCount() const { return static_cast<int32_t>(options.size()); }
    void AddOption(const std::string& option) { options.push_back(option); }
    // Removes the option at the index when there is one; a selection or hovered choice left
    // beyond the shortened list moves back into it (the last option, or none).
    void RemoveOption(int32_t index);

    int32_t GetSelected() const { return selected; }
    // -1 or an option's index: selects it and posts "Select", also when it did not change.
    // Any other index does nothing.
    void SetSelected(int32_t index);

    bool IsOpen() const { return open; }
    bool IsHighlighted() const { return highlighted; }
    int32_t GetHoveredChoice() const { return hoveredChoice; }

    // The option row under the point while the list is open: -1 for none, and always -1 for
    // rows of no height.
    int32_t ChoiceAt(float x, float y) const;
    bool InsideHeader(float x, float y) const;
    bool InsideList(float x, float y) const;

private:
    bool OnCursor(float x, float y);
    bool OnPress();
    void PostEvent(const char* event, int32_t index) const;

    std::vector<std::string> options;
    Geometry geometry;
    int32_t selected = NONE;
    bool highlighted = false;
    int32_t hoveredChoice = NONE;
    bool open = false;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
};
