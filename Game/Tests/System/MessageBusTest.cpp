/*
 * Checks the two-stage path of a message: Broadcast queues it on the app's bus, Dispatch moves it
 * to the queues of the listeners registered for its id, and ProcessQueue runs their handlers. The
 * tests call these stages by hand and look at the queue counts in between, so each shows at which
 * stage a message waits, is dropped or is handled. Recorders keep what reached them, in order, as
 * the evidence. The last test needs no bus and checks that Clone copies the message kinds
 * faithfully.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/AppCore.h"
#include "System/Event/Message.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageHandler.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"

namespace {

// A listener with a handler that records what reached it.
class RecordingListener : public MessageListener {
public:
    // Each handled message adds "label:id" to handled, so one list shows both which handler ran
    // and in what order the ids came.
    class Recorder : public MessageHandler {
    public:
        explicit Recorder(std::string label) : label(std::move(label)) {}
        void Handle(const Message& message) override {
            handled.push_back(label + ":" + std::to_string(message.GetId()));
            // Only key messages carry a scan code; another kind, such as the ValueMessage sent as
            // MSG_PING, leaves scanCodes alone.
            if (const auto* key = dynamic_cast<const KeyMessage*>(&message)) {
                scanCodes.push_back(key->scanCode);
            }
        }
        std::string label;
        std::vector<std::string> handled;
        std::vector<uint32_t> scanCodes;
    };
    Recorder first{"first"};
    Recorder second{"second"};
};

class MessageBusTest : public ::testing::Test {
protected:
    MessageBus& Bus() { return *app->GetMessageBus(); }
    // Built anew for each test. The listeners are locals of the test bodies, so they are destroyed
    // before this core and its bus.
    ScopedAppCore app;
};

// The constructor takes only the payload, so the id is set apart; it is the id that decides which
// listeners get the message.
KeyMessage MakeKeyDown(uint32_t scanCode) {
    KeyMessage message(scanCode, 0);
    message.SetId(MSG_KEY_DOWN);
    return message;
}

TEST_F(MessageBusTest, ABroadcastIsHandledOnlyAfterTheNextDispatchAndProcess) {
    RecordingListener sender;
    RecordingListener receiver;
    receiver.RegisterHandler(MSG_KEY_DOWN, &receiver.first);
    // The temporary is gone before Dispatch runs, yet scan code 30 must still arrive: the queued
    // message cannot depend on the sender's object.
    sender.Broadcast(MakeKeyDown(30));
    receiver.ProcessQueue();  // frame k: nothing has been dispatched yet
    EXPECT_TRUE(receiver.first.handled.empty());
    Bus().Dispatch();  // frame k + 1
    EXPECT_EQ(1u, receiver.GetQueuedCount());
    receiver.ProcessQueue();
    EXPECT_EQ((std::vector<uint32_t>{30}), receiver.first.scanCodes);
    EXPECT_EQ(0u, receiver.GetQueuedCount());
}

// Nothing in this test registers for these five ids. They still take a place on the bus, and it is
// Dispatch that clears them.
TEST_F(MessageBusTest, AMessageWithoutListenersIsDeletedAtDispatch) {
    RecordingListener sender;
    for (const int id : {29, 35, 58, 59, 63}) {
        ValueMessage message(1);
        message.SetId(id);
        sender.Broadcast(message);
    }
    EXPECT_EQ(5u, Bus().GetQueuedCount());
    Bus().Dispatch();
    EXPECT_EQ(0u, Bus().GetQueuedCount());
}

TEST_F(MessageBusTest, UnregisteringStopsDeliveryOfThatId) {
    RecordingListener listener;
    listener.RegisterHandler(MSG_KEY_DOWN, &listener.first);
    listener.UnregisterHandler(MSG_KEY_DOWN);
    listener.Broadcast(MakeKeyDown(1));
    Bus().Dispatch();
    EXPECT_EQ(0u, listener.GetQueuedCount());
}

// Pins down a surprising rule: a second registration for the same id adds a second run of the
// first handler and never reaches the second one. Two different handlers for one id therefore
// cannot be had by registering both on one listener.
TEST_F(MessageBusTest, TwoHandlersForOneIdRunTheFirstTwice) {
    RecordingListener listener;
    listener.RegisterHandler(MSG_KEY_DOWN, &listener.first);
    listener.RegisterHandler(MSG_KEY_DOWN, &listener.second);
    listener.Broadcast(MakeKeyDown(2));
    Bus().Dispatch();
    listener.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"first:0", "first:0"}), listener.first.handled);
    EXPECT_TRUE(listener.second.handled.empty());
}

// The first listener finishes with its message before the second starts, so a message shared
// between them would already be gone when the second reads scan code 3.
TEST_F(MessageBusTest, EachListenerGetsACopyOfItsOwn) {
    RecordingListener one;
    RecordingListener two;
    one.RegisterHandler(MSG_KEY_DOWN, &one.first);
    two.RegisterHandler(MSG_KEY_DOWN, &two.first);
    one.Broadcast(MakeKeyDown(3));
    Bus().Dispatch();
    one.ProcessQueue();  // deletes its copy
    two.ProcessQueue();
    EXPECT_EQ((std::vector<uint32_t>{3}), one.first.scanCodes);
    EXPECT_EQ((std::vector<uint32_t>{3}), two.first.scanCodes);
}

// Posts a message to the bus from inside its delivery.
class PostingListener : public MessageListener {
public:
    // Runs while the bus is still dispatching. The base call keeps the normal delivery; the
    // broadcast after it adds to the bus in the middle of its own Dispatch.
    void OnMessage(const Message& message) override {
        MessageListener::OnMessage(message);
        ValueMessage echo(1);
        echo.SetId(MSG_PING);
        Broadcast(echo);
    }
};

// The queue starts as down 1, up 1, down 2, up 2, down 3, up 3. Dropping all but the newest
// key-down leaves up 1, up 2, down 3, up 3, hence four messages with ids 1, 1, 0, 1 and scan codes
// 1, 2, 3, 3.
TEST_F(MessageBusTest, KeepingTheNewestOfAnIdLeavesItInItsPlaceAndTheOtherIdsWhole) {
    RecordingListener listener;
    listener.RegisterHandler(MSG_KEY_DOWN, &listener.first);
    listener.RegisterHandler(MSG_KEY_UP, &listener.first);
    for (const uint32_t scanCode : {1u, 2u, 3u}) {
        listener.Broadcast(MakeKeyDown(scanCode));
        KeyMessage up(scanCode, 0);
        up.SetId(MSG_KEY_UP);
        listener.Broadcast(up);
    }
    Bus().Dispatch();
    listener.KeepNewestQueued(MSG_KEY_DOWN);
    listener.KeepNewestQueued(MSG_MOUSE_MOVE);  // none queued: nothing changes
    EXPECT_EQ(4u, listener.GetQueuedCount());
    listener.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"first:1", "first:1", "first:0", "first:1"}), listener.first.handled);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 3}), listener.first.scanCodes);
}

TEST_F(MessageBusTest, APostDuringDispatchWaitsForTheNextDispatch) {
    PostingListener poster;
    RecordingListener pinged;
    // The registration alone makes the bus deliver to OnMessage. No handler is needed, because
    // this test never processes the poster's queue.
    poster.RegisterHandler(MSG_KEY_DOWN, nullptr);
    pinged.RegisterHandler(MSG_PING, &pinged.first);
    poster.Broadcast(MakeKeyDown(4));
    Bus().Dispatch();
    EXPECT_EQ(1u, Bus().GetQueuedCount());
    EXPECT_EQ(0u, pinged.GetQueuedCount());
    Bus().Dispatch();
    pinged.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"first:27"}), pinged.first.handled);
}

// MESSAGE_ID_COUNT is the first id past the end and -1 lies before the start. The bus count is
// read without a Dispatch, so such messages must be refused at Broadcast and not merely left
// undelivered.
TEST_F(MessageBusTest, IdsOutsideTheTableAreDropped) {
    RecordingListener listener;
    listener.RegisterHandler(MESSAGE_ID_COUNT, &listener.first);
    listener.RegisterHandler(-1, &listener.first);
    StringMessage outside("x");  // id -1 until set
    listener.Broadcast(outside);
    outside.SetId(MESSAGE_ID_COUNT);
    listener.Broadcast(outside);
    EXPECT_EQ(0u, Bus().GetQueuedCount());
}

TEST(Message, CloneCopiesIdAndPayloadOfEveryKind) {
    StringMessage text("hello");
    text.SetId(MSG_LOAD_MAP);
    ValueMessage value(-5);
    value.SetId(MSG_SET_DISPLAY_MODE);
    KeyMessage key(57, ' ');
    key.SetId(MSG_KEY_UP);
    MouseMessage mouse(-1, 3, -4, 120);
    mouse.SetId(MSG_MOUSE_WHEEL);

    const std::vector<const Message*> messages = {&text, &value, &key, &mouse};
    // The sizes follow the order of messages. For text it is the size of the string object, not
    // the five characters of "hello".
    const std::vector<size_t> sizes = {sizeof(std::string), 4, 8, 16};
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::unique_ptr<Message> copy = messages[i]->Clone();
        EXPECT_EQ(messages[i]->GetId(), copy->GetId());
        EXPECT_EQ(typeid(*messages[i]), typeid(*copy));
        EXPECT_EQ(sizes[i], copy->GetDataSize());
        // Different addresses show that the copy owns its payload instead of pointing into the
        // original.
        EXPECT_NE(messages[i]->GetData(), copy->GetData());
    }
    EXPECT_EQ("hello", static_cast<StringMessage&>(*text.Clone()).text);
    EXPECT_EQ(-5, static_cast<ValueMessage&>(*value.Clone()).value);
    EXPECT_EQ(' ', static_cast<KeyMessage&>(*key.Clone()).character);
    EXPECT_EQ(120, static_cast<MouseMessage&>(*mouse.Clone()).dz);
}

}  // namespace
