/*
 * Checks that BoundHandlers connects message ids to member functions of an owner and disconnects
 * them again. Deliver posts messages and dispatches them, which only fills the queues of the
 * listeners; the operations run when a test calls ProcessQueue. The tests therefore look at the
 * queue count for what was delivered and at the owner's record for what ran.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/AppCore.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/Message.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"

namespace {

// A listener whose operations record which of them ran for which message.
class Owner : public MessageListener {
public:
    void OnFirst(const Message& message) { ran.push_back("first:" + std::to_string(message.GetId())); }
    void OnSecond(const Message& message) { ran.push_back("second:" + std::to_string(message.GetId())); }

    std::vector<std::string> ran;
};

constexpr BoundHandlers<Owner>::Binding TABLE[] = {
    {MSG_KEY_DOWN, &Owner::OnFirst},
    {MSG_KEY_UP, &Owner::OnSecond},
    {MSG_MOUSE_MOVE, &Owner::OnFirst},
};

class BoundHandlersTest : public ::testing::Test {
protected:
    // Posts one message of each id and delivers them to the listeners' queues.
    void Deliver(std::initializer_list<int> ids) {
        // The id is also passed as the value, but it is SetId that decides who receives the
        // message.
        for (const int id : ids) {
            auto message = std::make_unique<ValueMessage>(id);
            message->SetId(id);
            app->GetMessageBus()->Post(std::move(message));
        }
        app->GetMessageBus()->Dispatch();
    }

    // Declared before the owner so that it is destroyed after it: the bus still exists when the
    // listener goes away.
    ScopedAppCore app;
    Owner owner;
};

TEST_F(BoundHandlersTest, EveryRowOfATableRunsItsOperationForItsIdOnly) {
    BoundHandlers<Owner> handlers(owner, owner);
    handlers.Bind(TABLE);
    Deliver({MSG_MOUSE_MOVE, MSG_KEY_UP, MSG_PING, MSG_KEY_DOWN});
    // Four messages were posted, but MSG_PING has no row in the table and does not reach the
    // queue.
    EXPECT_EQ(3u, owner.GetQueuedCount());
    owner.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"first:2", "second:1", "first:0"}), owner.ran);
    EXPECT_TRUE(handlers.IsBound());
}

TEST_F(BoundHandlersTest, ANullOperationTakesTheMessageAndHandlesNothing) {
    BoundHandlers<Owner> handlers(owner, owner);
    handlers.Bind(MSG_PING, nullptr);
    handlers.Bind(MSG_KEY_DOWN, &Owner::OnFirst);
    Deliver({MSG_PING, MSG_KEY_DOWN});
    // The null row still subscribes, so both messages are queued although only one leaves a
    // record.
    EXPECT_EQ(2u, owner.GetQueuedCount());
    owner.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"first:0"}), owner.ran);
}

TEST_F(BoundHandlersTest, UnbindingOrDestructionLeavesTheBusWithoutTheOwner) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "unbound");
        // The optional lets the destroying round end the handlers' life while the owner and the
        // bus live on.
        std::optional<BoundHandlers<Owner>> handlers(std::in_place, owner, owner);
        handlers->Bind(TABLE);
        if (destroy) {
            handlers.reset();
        } else {
            handlers->Unbind();
            // Unbinding a second time must change nothing.
            handlers->Unbind();
            EXPECT_FALSE(handlers->IsBound());
        }
        Deliver({MSG_KEY_DOWN, MSG_KEY_UP, MSG_MOUSE_MOVE});
        EXPECT_EQ(0u, owner.GetQueuedCount());
    }
}

TEST_F(BoundHandlersTest, AnotherListenerCanCarryTheOwnersOperations) {
    MessageListener carrier;
    BoundHandlers<Owner> handlers(owner, carrier);
    handlers.Bind(TABLE);
    Deliver({MSG_KEY_UP});
    // The carrier is the one subscribed, so the message waits in its queue, while the operation
    // still runs on the owner.
    EXPECT_EQ(0u, owner.GetQueuedCount());
    carrier.ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"second:1"}), owner.ran);
}

}  // namespace
