#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"

class Message;

// Widget positions are layout units: the 1280 x 960 reference, scaled when drawn.

// A picture of a widget: a texture key drawn over a rectangle in one of the six layers.
struct TextureBox {
    std::string textureKey;
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    int32_t layer = 0;
};

// A text of a widget, drawn with its top-left corner at (x, y) in one of the six layers.
struct WidgetText {
    int32_t fontId = 0;
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;
    int32_t layer = 0;
};

// A hit rectangle; a point on an edge is inside.
struct HitRectangle {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool Contains(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// What a cursor position did to a widget's hovered flag.
enum class HoverChange { NONE, ENTERED, LEFT };

// Moves the hovered flag with the cursor at (x, y): entering sets it, leaving clears it.
HoverChange TrackHover(bool& hovered, const HitRectangle& rectangle, float x, float y);

// A named set of texture boxes and texts that the WidgetManager draws and feeds with input. The
// interactive kinds (Button, CheckBox, Cursor, DropBox, TextField) answer input by posting GUI
// messages; a plain Widget only shows its boxes and texts. Widgets are made through
// WidgetManager::Create (or handed to Register), which owns them from then on.
class Widget {
public:
    // The layers, drawn from 0 up; an item's layer is clamped into this range when drawn.
    static constexpr int32_t FIRST_LAYER = 0;
    static constexpr int32_t LAST_LAYER = 5;
    // Where an unknown texture key of a box is looked for.
    static constexpr const char* TEXTURE_FOLDER = "Art Assets/Textures/Interface/";

    explicit Widget(std::string name);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // A priority widget sees each input first and can keep it from every other widget.
    virtual bool HasPriority() const { return false; }
    // Handles one input message (the WidgetManager's subscriptions); true when consumed.
    virtual bool HandleMessage(int32_t id, const Message& message);

    const std::string& GetName() const { return name; }

    // Adds a box; an empty name or one the widget already has does nothing (before any texture
    // is registered). An unknown texture key is registered under TEXTURE_FOLDER and loaded.
    void AddTextureBox(const std::string& boxName, const std::string& textureKey, float left, float top, float right,
                       float bottom, int32_t layer);
    // The box of that name, or null.
    TextureBox* GetTextureBox(const std::string& boxName);
    // Removes the box; an unknown name does nothing.
    void RemoveTextureBox(const std::string& boxName);
    // Adds a text; an empty name or one the widget already has does nothing.
    void AddText(const std::string& textName, int32_t fontId, const std::string& text, float x, float y, float red,
                 float green, float blue, float alpha, int32_t layer);
    // The text of that name, or null.
    WidgetText* GetText(const std::string& textName);
    // Removes the text; an unknown name does nothing.
    void RemoveText(const std::string& textName);

    // Draws the boxes of the layer in name order, then its texts in name order.
    void Render(int32_t layer) const;

    // The layer an item with that layer number draws in.
    static int32_t DrawnLayer(int32_t layer);
    // Registers a texture key the texture manager does not know, as AddTextureBox does. Keys
    // that are not plain relative names never become paths.
    static void RegisterTextureKey(const std::string& textureKey);

protected:
    // Posts a GUI message on the App bus through the WidgetManager's listener.
    void Post(Message& message, int id) const;

private:
    std::string name;
    std::map<std::string, TextureBox> textureBoxes;
    std::map<std::string, WidgetText> texts;
};

// The widgets by name, their input and their drawing. The manager is a listener on the App bus
// but not an engine system: it handles its queue when it draws, in the frame's 2D pass, so the
// widgets see each frame's input once, at drawing time. Input is routed in two passes: first to
// the priority widgets, the first of which that consumes a message ends it; then to every widget.
class WidgetManager : public MessageListener {
public:
    // Subscribes to left-button presses and releases, mouse motion, cursor positions and keys.
    WidgetManager();
    // Unsubscribes and destroys every widget.
    ~WidgetManager() override;
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;

    // The widget of that name, or null.
    Widget* GetWidget(const std::string& name) const;
    // Takes the widget under its name: an empty name is refused (the widget is destroyed and
    // null returned); a widget already registered under the name is destroyed first.
    Widget* Register(std::unique_ptr<Widget> widget);
    // Makes a widget of a kind under a name and registers it; nothing is made for an empty name.
    template <class Kind, class... Arguments>
    Kind* Create(const std::string& name, Arguments&&... arguments) {
        if (name.empty()) {
            return nullptr;
        }
        auto widget = std::make_unique<Kind>(name, std::forward<Arguments>(arguments)...);
        Kind* made = widget.get();
        Register(std::move(widget));
        return made;
    }
    // Takes the widget out of the map without destroying it: the caller owns it (null when the
    // name is not registered).
    std::unique_ptr<Widget> Unregister(const std::string& name);
    // Destroys the widget of that name; an unknown name does nothing.
    void RemoveWidget(const std::string& name);
    // Destroys every widget.
    void RemoveAll();
    size_t GetWidgetCount() const { return widgets.size(); }
    // Whether the cursor widget is registered: every menu shows it while it is open.
    bool HoldsCursor() const;

    // Once a frame, in the 2D pass: handles the queued input, then draws layers 0 to 5, each
    // layer of every widget in name order.
    void Render();
    // The two-pass routing of one input message.
    void Dispatch(int32_t id, const Message& message);

private:
    // Left-button presses and releases only.
    void OnMouseButton(const Message& message);
    // Motion that moves the cursor on either axis.
    void OnMouseMove(const Message& message);
    // Cursor positions, always.
    void OnInput(const Message& message);
    // Keys, while the console is closed: the console's own typing reaches no widget.
    void OnKey(const Message& message);

    static const BoundHandlers<WidgetManager>::Binding INPUT_BINDINGS[];

    BoundHandlers<WidgetManager> handlers{*this, *this};
    std::map<std::string, std::unique_ptr<Widget>> widgets;
};
