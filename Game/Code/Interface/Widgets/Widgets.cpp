/*
 * Keeps named widgets, draws their boxes and texts layer by layer, and passes input messages on to
 * them. Input reaches the manager's handlers, which filter it and hand it to Dispatch; that offers
 * it to the priority widgets first and then to all. WidgetManager::Render works through the
 * message queue before it draws, so a change made by an input handler already shows in that frame.
 * Widgets send their own messages back out through the manager, found as a singleton.
 */
#include "Interface/Widgets/Widgets.h"

#include <algorithm>

#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Graphics/TextureManager.h"
#include "Interface/Font/FontManager.h"
#include "Interface/Interface.h"
#include "Interface/Widgets/Cursor.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

namespace {

constexpr int32_t LEFT_BUTTON = 0;
constexpr Color OPAQUE_WHITE = 0xFFFFFFFF;

}  // namespace

// Reports a change only on the call where the flag flips, so a resting cursor gives NONE. With
// left 10 and right 20, and y inside, x = 20 gives ENTERED, a second call there NONE, and x = 21
// then LEFT.
HoverChange TrackHover(bool& hovered, const HitRectangle& rectangle, float x, float y) {
    const bool inside = rectangle.Contains(x, y);
    if (inside && !hovered) {
        hovered = true;
        return HoverChange::ENTERED;
    }
    if (!inside && hovered) {
        hovered = false;
        return HoverChange::LEFT;
    }
    return HoverChange::NONE;
}

Widget::Widget(std::string name) : name(std::move(name)) {}

Widget::~Widget() = default;

bool Widget::HandleMessage(int32_t, const Message&) {
    return false;
}

void Widget::RegisterTextureKey(const std::string& textureKey) {
    if (Singleton<TextureManager>::Find() == nullptr) {
        return;
    }
    TextureManager* textures = Singleton<TextureManager>::Get();
    // A key the manager already knows stops here whatever its form; the name check matters only
    // for keys about to be joined to the folder path.
    if (textures->GetTexture(textureKey) != nullptr || !IsPlainTextureName(textureKey)) {
        return;
    }
    textures->Add(TextureRecord(textureKey, std::string(TEXTURE_FOLDER) + textureKey));
    textures->Activate(textureKey);
}

void Widget::AddTextureBox(const std::string& boxName, const std::string& textureKey, float left, float top,
                           float right, float bottom, int32_t layer) {
    if (boxName.empty() || textureBoxes.count(boxName) != 0) {
        return;
    }
    RegisterTextureKey(textureKey);
    // Filled field by field because TextureBox declares top, bottom, left, right while the
    // parameters run left, top, right, bottom.
    TextureBox box;
    box.textureKey = textureKey;
    box.top = top;
    box.bottom = bottom;
    box.left = left;
    box.right = right;
    box.layer = layer;
    textureBoxes.emplace(boxName, std::move(box));
}

// The pointer stays valid while other boxes come and go, since map nodes do not move; it dangles
// once this box or the widget is removed.
TextureBox* Widget::GetTextureBox(const std::string& boxName) {
    const auto found = textureBoxes.find(boxName);
    return found != textureBoxes.end() ? &found->second : nullptr;
}

void Widget::RemoveTextureBox(const std::string& boxName) {
    textureBoxes.erase(boxName);
}

void Widget::AddText(const std::string& textName, int32_t fontId, const std::string& text, float x, float y, float red,
                     float green, float blue, float alpha, int32_t layer) {
    if (textName.empty() || texts.count(textName) != 0) {
        return;
    }
    // Aggregate initialisation: the values must follow the field order of WidgetText.
    texts.emplace(textName, WidgetText{fontId, text, x, y, red, green, blue, alpha, layer});
}

WidgetText* Widget::GetText(const std::string& textName) {
    const auto found = texts.find(textName);
    return found != texts.end() ? &found->second : nullptr;
}

void Widget::RemoveText(const std::string& textName) {
    texts.erase(textName);
}

// Layer 9 draws in 5 and layer -3 in 0, so an out-of-range item still appears. The stored number
// is left as it was.
int32_t Widget::DrawnLayer(int32_t layer) {
    return std::clamp(layer, FIRST_LAYER, LAST_LAYER);
}

void Widget::Render(int32_t layer) const {
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    TextureManager* textures = Singleton<TextureManager>::Find();
    for (const auto& [boxName, box] : textureBoxes) {
        if (DrawnLayer(box.layer) != layer) {
            continue;
        }
        // A key without a texture does not skip the box: the rectangle is still submitted, with a
        // null texture.
        Gfx::Texture* texture = textures != nullptr ? textures->GetTexture(box.textureKey) : nullptr;
        graphics->DrawTexturedRect({box.left, box.top}, {box.right, box.bottom}, OPAQUE_WHITE, texture);
    }
    // Checked after the boxes, so they are drawn even when there is no font manager.
    if (Singleton<FontManager>::Find() == nullptr) {
        return;
    }
    FontManager* fonts = Singleton<FontManager>::Get();
    for (const auto& [textName, text] : texts) {
        if (DrawnLayer(text.layer) == layer) {
            fonts->DrawText(text.fontId, text.text, {text.x, text.y, 0.0f},
                            {text.red, text.green, text.blue, text.alpha});
        }
    }
}

// The id is set on the caller's message even when no manager exists; in that case nothing is sent.
void Widget::Post(Message& message, int id) const {
    message.SetId(id);
    if (WidgetManager* widgetManager = Singleton<WidgetManager>::Find()) {
        widgetManager->Broadcast(message);
    }
}

// Presses and releases share a handler, so widgets tell them apart by the id that Dispatch passes
// along.
const BoundHandlers<WidgetManager>::Binding WidgetManager::INPUT_BINDINGS[] = {
    {MSG_MOUSE_BUTTON_DOWN, &WidgetManager::OnMouseButton},
    {MSG_MOUSE_BUTTON_UP, &WidgetManager::OnMouseButton},
    {MSG_MOUSE_MOVE, &WidgetManager::OnMouseMove},
    {MSG_GUI_CURSOR, &WidgetManager::OnInput},
    {MSG_KEY_DOWN, &WidgetManager::OnKey},
    {MSG_KEY_UP, &WidgetManager::OnKey},
};

WidgetManager::WidgetManager() {
    handlers.Bind(INPUT_BINDINGS);
}

WidgetManager::~WidgetManager() {
    // Unbinding comes first, so the handlers are detached before the widgets they dispatch to are
    // destroyed.
    handlers.Unbind();
    RemoveAll();
}

Widget* WidgetManager::GetWidget(const std::string& name) const {
    const auto found = widgets.find(name);
    return found != widgets.end() ? found->second.get() : nullptr;
}

Widget* WidgetManager::Register(std::unique_ptr<Widget> widget) {
    if (!widget || widget->GetName().empty()) {
        return nullptr;
    }
    const std::string name = widget->GetName();
    // The old widget goes first, so nothing of it outlives its replacement's arrival.
    widgets.erase(name);
    // Taken before the move, which leaves the unique_ptr null.
    Widget* stored = widget.get();
    widgets.emplace(name, std::move(widget));
    return stored;
}

std::unique_ptr<Widget> WidgetManager::Unregister(const std::string& name) {
    const auto found = widgets.find(name);
    if (found == widgets.end()) {
        return nullptr;
    }
    // Ownership moves out before the erase, which would otherwise destroy the widget with its map
    // entry.
    std::unique_ptr<Widget> widget = std::move(found->second);
    widgets.erase(found);
    return widget;
}

void WidgetManager::RemoveWidget(const std::string& name) {
    widgets.erase(name);
}

void WidgetManager::RemoveAll() {
    // Taken out of the map first: the map is empty by the time any widget is destroyed.
    std::map<std::string, std::unique_ptr<Widget>> removed;
    // The widgets die when the local map goes out of scope, so a lookup by name from a widget's
    // destructor finds none of them.
    removed.swap(widgets);
}

void WidgetManager::Render() {
    // Runs ahead of the device check, so input is handled even in a frame that cannot draw.
    ProcessQueue();
    Graphics* graphics = Singleton<Graphics>::Find();
    if (graphics == nullptr || graphics->GetDevice() == nullptr) {
        return;
    }
    graphics->SetTextured2DStates();
    // Layers form the outer loop, so a layer 1 box of widget "a" covers a layer 0 box of widget
    // "z". Within one layer the later name draws on top, over the earlier widget's texts too.
    for (int32_t layer = Widget::FIRST_LAYER; layer <= Widget::LAST_LAYER; ++layer) {
        for (const auto& [name, widget] : widgets) {
            widget->Render(layer);
        }
    }
}

void WidgetManager::Dispatch(int32_t id, const Message& message) {
    for (const auto& [name, widget] : widgets) {
        if (widget->HasPriority() && widget->HandleMessage(id, message)) {
            return;
        }
    }
    // Reached only when no priority widget consumed the message. This pass ignores the return
    // value, and a priority widget that declined sees the message a second time.
    for (const auto& [name, widget] : widgets) {
        widget->HandleMessage(id, message);
    }
}

void WidgetManager::OnMouseButton(const Message& message) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    // The pointer cast yields null for a message of another type, which is then dropped.
    if (mouse != nullptr && mouse->button == LEFT_BUTTON) {
        Dispatch(message.GetId(), message);
    }
}

void WidgetManager::OnMouseMove(const Message& message) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    // One moving axis is enough: dx = 0 with dy = 3 passes, while 0 and 0 is dropped.
    if (mouse != nullptr && (mouse->dx != 0 || mouse->dy != 0)) {
        Dispatch(message.GetId(), message);
    }
}

void WidgetManager::OnInput(const Message& message) {
    Dispatch(message.GetId(), message);
}

void WidgetManager::OnKey(const Message& message) {
    // Tested when the queued key is handled, and it holds back releases as well as presses.
    if (IsConsoleClosed()) {
        Dispatch(message.GetId(), message);
    }
}

bool WidgetManager::HoldsCursor() const {
    return GetWidget(Cursor::NAME) != nullptr;
}
