/*
 * Drives the widget manager with probe widgets and checks what they saw. One kind of probe appends
 * its name to a shared list whenever it is handed a message, so the list shows dispatch order.
 * Another sets a flag in its destructor, which shows when ownership ends. The tests go through the
 * shared fixture, where one input step is one frame that ends with the manager's Render. The later
 * tests check box and text names, layer limits and the paths given to texture keys.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graphics/TextureManager.h"
#include "WidgetEvents.h"

namespace {

using Calls = std::vector<std::string>;

// A widget that writes down every input it is handed and answers as it is told.
class RecordingWidget : public Widget {
public:
    RecordingWidget(std::string name, bool priority, bool consumes, Calls& calls)
        : Widget(std::move(name)), priority(priority), consumes(consumes), calls(calls) {}
    bool HasPriority() const override { return priority; }
    // Only the name is noted, so a widget asked in both passes appears twice. The return value
    // tells the manager whether the input was consumed.
    bool HandleMessage(int32_t, const Message&) override {
        calls.push_back(GetName());
        return consumes;
    }

private:
    bool priority;
    bool consumes;
    // Shared by all widgets of a case, so the order between widgets is kept. The list must outlive
    // them.
    Calls& calls;
};

// A widget that tells when it is destroyed.
class WatchedWidget : public Widget {
public:
    WatchedWidget(std::string name, bool& destroyed) : Widget(std::move(name)), destroyed(destroyed) {}
    // The manager owns widgets as Widget pointers, so this runs through the base class's virtual
    // destructor.
    ~WatchedWidget() override { destroyed = true; }

private:
    bool& destroyed;
};

// One dispatch scenario: widgets in the order they are registered, a single input, and the names
// in the order the widgets should be called.
struct DispatchCase {
    const char* name;
    struct Member {
        const char* name;
        bool priority;
        bool consumes;
    };
    std::vector<Member> widgets;
    InputStep input;
    Calls expected;
};

// Consuming matters only in the first pass. With A and C having priority and B plain but
// consuming, the first pass calls A and C, and the second calls A, B and C: B's answer does not
// keep C from being called.
TEST_F(WidgetFixture, InputGoesFirstToPriorityWidgetsThenToEveryWidgetInNameOrder) {
    const std::vector<DispatchCase> cases = {
        {"a priority widget that consumes ends the dispatch", {{"B", false, false}, {"A", true, true}}, Press(), {"A"}},
        {"one that does not sees the input twice", {{"B", false, false}, {"A", true, false}}, Press(), {"A", "A", "B"}},
        {"the first consuming priority widget in name order wins",
         {{"C", true, true}, {"A", false, false}, {"B", true, true}},
         Release(),
         {"B"}},
        {"every priority widget is asked before the second pass",
         {{"A", true, false}, {"B", false, true}, {"C", true, false}},
         KeyDown(0x1E, 'a'),
         {"A", "C", "A", "B", "C"}},
        {"plain widgets answer in the second pass only",
         {{"B", false, true}, {"A", false, true}},
         KeyUp(0x1E),
         {"A", "B"}},
        {"cursor positions reach every widget", {{"A", false, false}}, At(3, 4), {"A"}},
        {"motion on one axis reaches every widget", {{"A", false, false}}, Move(0, 3), {"A"}},
        {"motion of zero reaches no widget", {{"A", true, true}}, Move(0, 0), {}},
        {"a right press reaches no widget", {{"A", true, true}}, Press(1), {}},
        {"a middle release reaches no widget", {{"A", true, true}}, Release(2), {}},
    };
    for (const DispatchCase& c : cases) {
        Calls calls;
        // Several cases list B or C before A, so the expected lists can only match if the manager
        // orders by name and not by registration.
        for (const auto& member : c.widgets) {
            Widgets().Register(std::make_unique<RecordingWidget>(member.name, member.priority, member.consumes, calls));
        }
        Frame(c.input);
        EXPECT_EQ(c.expected, calls) << c.name;
        // The widgets refer to this iteration's list, so they have to go before it does. Leftovers
        // would also answer in the next case: a C from a three-widget case would survive one that
        // registers only A and B.
        Widgets().RemoveAll();
    }
}

TEST_F(WidgetFixture, ANameHoldsOneWidgetAndAnEmptyNameNone) {
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    Widget* first = Widgets().Register(std::make_unique<WatchedWidget>("Menu", firstDestroyed));
    ASSERT_NE(nullptr, first);
    // Gives the first widget something that the lookup on its successor can prove was not carried
    // over.
    first->AddTextureBox("Box", "whiteTexture", 0, 0, 10, 10, 1);
    EXPECT_EQ(first, Widgets().GetWidget("Menu"));
    // The same name again: the old widget goes, with its boxes.
    Widget* second = Widgets().Register(std::make_unique<WatchedWidget>("Menu", secondDestroyed));
    // The replaced widget is already destroyed when Register returns, so the pointer to it must
    // not be followed from here on.
    EXPECT_TRUE(firstDestroyed);
    EXPECT_FALSE(secondDestroyed);
    EXPECT_EQ(second, Widgets().GetWidget("Menu"));
    EXPECT_EQ(nullptr, second->GetTextureBox("Box"));
    EXPECT_EQ(1u, Widgets().GetWidgetCount());
    // No widget is made, or kept, under an empty name.
    EXPECT_EQ(nullptr, Widgets().Create<Button>(""));
    bool unnamedDestroyed = false;
    // Register takes ownership even when it refuses, so the rejected widget is destroyed and does
    // not stay with the caller.
    EXPECT_EQ(nullptr, Widgets().Register(std::make_unique<WatchedWidget>("", unnamedDestroyed)));
    EXPECT_TRUE(unnamedDestroyed);
    EXPECT_EQ(nullptr, Widgets().GetWidget(""));
    EXPECT_EQ(1u, Widgets().GetWidgetCount());
}

TEST_F(WidgetFixture, UnregisterHandsTheWidgetOverAndRemoveDestroysIt) {
    bool destroyed = false;
    Widgets().Register(std::make_unique<WatchedWidget>("A", destroyed));
    // Ownership moves to the caller: the name is free at once, but the widget lives on and can be
    // registered again below.
    std::unique_ptr<Widget> taken = Widgets().Unregister("A");
    ASSERT_NE(nullptr, taken);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(nullptr, Widgets().GetWidget("A"));
    EXPECT_EQ(nullptr, Widgets().Unregister("A"));
    Widgets().Register(std::move(taken));
    // Removing an unknown name must leave the registered widget alone, which the unchanged flag
    // confirms.
    Widgets().RemoveWidget("nothing");
    EXPECT_FALSE(destroyed);
    Widgets().RemoveWidget("A");
    EXPECT_TRUE(destroyed);

    bool b = false;
    bool c = false;
    Widgets().Register(std::make_unique<WatchedWidget>("B", b));
    Widgets().Register(std::make_unique<WatchedWidget>("C", c));
    Widgets().RemoveAll();
    EXPECT_TRUE(b && c);
    EXPECT_EQ(0u, Widgets().GetWidgetCount());
}

TEST_F(WidgetFixture, TheManagerDestroysItsWidgetsAndStopsListening) {
    bool destroyed = false;
    Widgets().Register(std::make_unique<WatchedWidget>("A", destroyed));
    Singleton<WidgetManager>::Destroy();
    EXPECT_TRUE(destroyed);
    // Input posted now reaches no one (the bus would hand it to a listener that is gone).
    MouseMessage press(0, 0, 0, 0);
    press.SetId(MSG_MOUSE_BUTTON_DOWN);
    // The bus takes ownership of what is posted, so it gets a copy and not the message on the
    // stack.
    Singleton<Application>::Get()->GetMessageBus()->Post(press.Clone());
    Singleton<Application>::Get()->GetMessageBus()->Dispatch();
    // Widgets() dereferences the singleton, so a manager has to exist again before the count is
    // read. TearDown then destroys this one.
    Singleton<WidgetManager>::Create();
    EXPECT_EQ(0u, Widgets().GetWidgetCount());
}

TEST_F(WidgetFixture, BoxesAndTextsKeepTheFirstOfANameAndIgnoreEmptyNames) {
    Widget* widget = Widgets().Create<Widget>("W");
    widget->AddTextureBox("Box", "first", 1, 2, 3, 4, 2);
    // The repeated name changes nothing, not even the layer: the box keeps key "first", its
    // corners 1, 2, 3, 4 and layer 2.
    widget->AddTextureBox("Box", "second", 5, 6, 7, 8, 3);
    widget->AddTextureBox("", "third", 5, 6, 7, 8, 3);
    const TextureBox* box = widget->GetTextureBox("Box");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("first", box->textureKey);
    EXPECT_EQ(1.0f, box->left);
    EXPECT_EQ(2.0f, box->top);
    EXPECT_EQ(3.0f, box->right);
    EXPECT_EQ(4.0f, box->bottom);
    EXPECT_EQ(2, box->layer);
    EXPECT_EQ(nullptr, widget->GetTextureBox(""));

    widget->AddText("Line", 2, "hello", 10, 20, 0.1f, 0.2f, 0.3f, 0.4f, 4);
    widget->AddText("Line", 1, "again", 0, 0, 1, 1, 1, 1, 1);
    widget->AddText("", 1, "none", 0, 0, 1, 1, 1, 1, 1);
    const WidgetText* text = widget->GetText("Line");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(2, text->fontId);
    EXPECT_EQ("hello", text->text);
    // An exact float comparison holds here because the value is expected back just as it was
    // passed in, without any arithmetic.
    EXPECT_EQ(0.4f, text->alpha);
    EXPECT_EQ(4, text->layer);
    EXPECT_EQ(nullptr, widget->GetText(""));

    // Names that were never added must be accepted without effect, so callers need not look them
    // up first.
    widget->RemoveTextureBox("missing");
    widget->RemoveText("missing");
    widget->RemoveTextureBox("Box");
    widget->RemoveText("Line");
    EXPECT_EQ(nullptr, widget->GetTextureBox("Box"));
    EXPECT_EQ(nullptr, widget->GetText("Line"));
}

// DrawnLayer is static, so no fixture or manager is needed. Each pair is the layer asked for and
// the one drawn: 3 stays 3, 9 becomes 5, and even the lowest int32_t becomes 0.
TEST(WidgetLayers, ALayerOutsideZeroToFiveDrawsInTheNearestOne) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {{-3, 0}, {0, 0}, {3, 3}, {5, 5}, {9, 5}, {INT32_MIN, 0}};
    for (const auto& [layer, drawn] : cases) {
        EXPECT_EQ(drawn, Widget::DrawnLayer(layer)) << layer;
    }
}

// An unknown key becomes a texture under the interface folder; a known one keeps its own file,
// and a key that is not a plain relative name never becomes a path.
TEST_F(WidgetFixture, AnUnknownTextureKeyIsRegisteredUnderTheInterfaceFolder) {
    Singleton<TextureManager>::Create();
    TextureManager* textures = Singleton<TextureManager>::Get();
    // The manager has to know whiteTexture before the loop adds its box, or that key would get a
    // path under the interface folder like the unknown ones.
    textures->Start();
    Widget* widget = Widgets().Create<Widget>("W");
    struct Case {
        const char* key;
        // Whether the key is registered after a box has used it, not whether it was before.
        bool known;
        std::string path;
    };
    // A forward slash inside a key is allowed and names a subfolder. A leading slash, a step up
    // with two dots, a backslash and an empty key are all refused.
    const std::vector<Case> cases = {
        {"menuThing", true, "Art Assets/Textures/Interface/menuThing"},
        {"Sub/picture", true, "Art Assets/Textures/Interface/Sub/picture"},
        {"whiteTexture", true, "Art Assets/Textures/whiteTexture"},
        {"../../secret", false, ""},
        {"/etc/passwd", false, ""},
        {"back\\slash", false, ""},
        {"", false, ""},
    };
    int box = 0;
    for (const Case& c : cases) {
        // Each case gets a box name of its own, Box0, Box1 and so on, because a widget ignores a
        // second box of the same name.
        widget->AddTextureBox("Box" + std::to_string(box++), c.key, 0, 0, 1, 1, 1);
        EXPECT_EQ(c.known, textures->HasKey(c.key)) << c.key;
        // A refused key has no path to compare, so the lookup is skipped for it.
        if (c.known) {
            EXPECT_EQ(c.path, textures->GetPath(c.key)) << c.key;
        }
    }
    Singleton<TextureManager>::Destroy();
}

}  // namespace
