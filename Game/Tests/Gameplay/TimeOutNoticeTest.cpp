// The time-out notices: each connected client has one repeating 10-second timer whose handler
// prints "Client <k> Timed Out!!!" for its slot k - 1, however many clients came and went, and
// a client's timer ends with it however it leaves.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Gameplay/GameplayFixture.h"
#include "Network/ClientRecord.h"
#include "Network/ServerFunctors.h"
#include "System/TimerManager.h"
#include "Utility/Singleton.h"

namespace {

class TimeOutNotices : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        InstallLevel("vask2.qmp", "vask2.qmp");
        Host("vask2.qmp");
        timers = Singleton<ServerTimerManager>::Get();
        functors = Singleton<ServerFunctors>::Get();
    }

    // The notice lines the timers print over that many simulated periods of 10 seconds, each
    // period's lines sorted.
    std::vector<std::vector<std::string>> NoticesOver(int periods) {
        std::vector<std::vector<std::string>> printed;
        server->SetTickStep(ServerFunctors::TIMEOUT_PERIOD);
        for (int period = 0; period < periods; ++period) {
            const size_t before = console.GetLines().size();
            timers->Update();
            const std::vector<std::string> all = console.GetLines();
            std::vector<std::string> lines(all.begin() + static_cast<ptrdiff_t>(before), all.end());
            std::sort(lines.begin(), lines.end());
            printed.push_back(lines);
        }
        server->SetTickStep(0.0f);
        return printed;
    }

    // What a server prints in a period whose clients had just joined: one line per client.
    static std::vector<std::string> NoticesOfJoinedClients(int count) {
        std::vector<std::string> lines;
        for (int number = 1; number <= count; ++number) {
            lines.push_back("Client " + std::to_string(number) + " Timed Out!!!");
        }
        return lines;
    }

    // The ways a client leaves: its leave request, its silence, and any other removal of its
    // player by the entity manager.
    struct Departure {
        const char* name;
        std::function<void(TimeOutNotices&, Player&)> leave;
    };
    static const std::vector<Departure>& Departures() {
        static const std::vector<Departure> departures = {
            {"leave request", [](TimeOutNotices& test,
                                 Player& player) { test.Send(player, BuildPacket(PKT_SERVER_CLOSED, player.slot)); }},
            {"silence",
             [](TimeOutNotices& test, Player& player) {
                 test.server->GetClient(player.slot)->lastHeardTime =
                     test.server->GetTimer()->GetTimeSinceStart() - Server::CLIENT_SILENCE_LIMIT;
             }},
            {"removal of the player",
             [](TimeOutNotices& test, Player& player) { test.Manager().QueueRemoval(test.PlayerObject(player)); }},
        };
        return departures;
    }

    // The player leaves by the departure; the slots above it close the gap.
    void Depart(const Departure& departure, Player& player, std::vector<Player*>& connected) {
        const int count = server->GetClientCount();
        departure.leave(*this, player);
        ASSERT_TRUE(TickUntil([&] { return server->GetClientCount() == count - 1; }, 10)) << departure.name;
        std::erase(players, &player);
        std::erase(connected, &player);
        for (size_t slot = 0; slot < connected.size(); ++slot) {
            connected[slot]->slot = static_cast<int>(slot);
        }
    }

    ServerTimerManager* timers = nullptr;
    ServerFunctors* functors = nullptr;
};

TEST_F(TimeOutNotices, AHundredJoinsAndLeavesLeaveOneNoticePerConnectedClient) {
    // Every player this test made, so that the sockets of those who left stay out of the way.
    std::vector<std::unique_ptr<Player>> everyone;
    std::vector<Player*> connected;
    const auto newcomer = [&everyone]() -> Player& { return *everyone.emplace_back(std::make_unique<Player>()); };
    for (const char* name : {"First", "Second", "Third"}) {
        Player& player = newcomer();
        Join(player, name);
        connected.push_back(&player);
    }
    for (int round = 0; round < 100; ++round) {
        Player& visitor = newcomer();
        JoinWithoutReady(visitor, "Visitor");
        ASSERT_EQ(4u, timers->GetCount()) << round;
        // Each way of leaving in turn, by the newest client and by one at the bottom, the middle
        // and the top of the slots below it.
        Player* leaver = round % 2 == 0 ? &visitor : connected[static_cast<size_t>(round / 2 % 3)];
        connected.push_back(&visitor);
        const Departure& departure = Departures()[static_cast<size_t>(round) % Departures().size()];
        ASSERT_NO_FATAL_FAILURE(Depart(departure, *leaver, connected));
        ASSERT_EQ(3, server->GetClientCount()) << round;
        ASSERT_EQ(3u, timers->GetCount()) << round;
        for (Player* player : players) {
            player->received.clear();
        }
    }
    // Three periods of ten seconds print what three fresh joins print: 9 lines, not 309.
    for (const std::vector<std::string>& period : NoticesOver(3)) {
        EXPECT_EQ(NoticesOfJoinedClients(3), period);
    }
}

TEST_F(TimeOutNotices, TheTimersAboveADepartureMoveDownWithTheirClients) {
    for (const Departure& departure : Departures()) {
        for (int leaving = 0; leaving < 3; ++leaving) {
            const std::string name = std::string(departure.name) + " of slot " + std::to_string(leaving);
            Player a;
            Player b;
            Player c;
            std::vector<Player*> connected{&a, &b, &c};
            for (Player* player : connected) {
                Join(*player, "Player");
            }
            // The clients joined 3 seconds apart: each timer is at its own point of the period.
            const float joinedAgo[] = {7.0f, 4.0f, 1.0f};
            for (int slot = 0; slot < 3; ++slot) {
                TimerEntry* entry = timers->Find(functors->GetTimeoutHandler(slot));
                ASSERT_NE(nullptr, entry) << name;
                entry->elapsed = joinedAgo[slot];
            }
            ASSERT_NO_FATAL_FAILURE(Depart(departure, *connected[static_cast<size_t>(leaving)], connected));

            // The two who stay keep their own timers, now the notices of their new slots, as if
            // they had just joined at those times.
            ASSERT_EQ(2u, timers->GetCount()) << name;
            EXPECT_EQ(nullptr, timers->Find(functors->GetTimeoutHandler(2))) << name;
            std::vector<float> stayed;
            for (int slot = 0; slot < 3; ++slot) {
                if (slot != leaving) {
                    stayed.push_back(joinedAgo[slot]);
                }
            }
            for (int slot = 0; slot < 2; ++slot) {
                const TimerEntry* entry = timers->Find(functors->GetTimeoutHandler(slot));
                ASSERT_NE(nullptr, entry) << name << " slot " << slot;
                EXPECT_NEAR(stayed[static_cast<size_t>(slot)], entry->elapsed, 0.2f) << name << " slot " << slot;
            }
            for (const std::vector<std::string>& period : NoticesOver(2)) {
                EXPECT_EQ(NoticesOfJoinedClients(2), period) << name;
            }

            // The others go too; nothing is left behind for the next clients.
            while (!connected.empty()) {
                ASSERT_NO_FATAL_FAILURE(Depart(Departures()[0], *connected.back(), connected));
            }
            EXPECT_EQ(0u, timers->GetCount()) << name;
        }
    }
}

TEST_F(TimeOutNotices, AClientJoinedBeyondTheNoticesTakesOneWhenItMovesDownToTheirSlots) {
    server->SetMaxClients(10);
    std::vector<std::unique_ptr<Player>> joined;
    std::vector<Player*> connected;
    for (int i = 0; i < 9; ++i) {
        joined.push_back(std::make_unique<Player>());
        JoinWithoutReady(*joined.back(), "Player");
        connected.push_back(joined.back().get());
    }
    // Eight notices: the ninth slot has none.
    EXPECT_EQ(8u, timers->GetCount());
    ASSERT_NO_FATAL_FAILURE(Depart(Departures()[0], *connected[3], connected));
    EXPECT_EQ(8u, timers->GetCount());
    for (const std::vector<std::string>& period : NoticesOver(1)) {
        EXPECT_EQ(NoticesOfJoinedClients(8), period);
    }
}

TEST_F(TimeOutNotices, ATimerRemovedByACallbackDuringAnUpdateFiresNoMore) {
    struct Remover : TimerCallback {
        ServerTimerManager* timers = nullptr;
        TimerEntry* victim = nullptr;
        int calls = 0;
        void Call() override {
            ++calls;
            if (victim != nullptr) {
                timers->Remove(victim);
                victim = nullptr;
            }
        }
    };
    Remover first;
    Remover second;
    first.timers = timers;
    for (Remover* callback : {&first, &second}) {
        auto entry = std::make_unique<TimerEntry>();
        entry->period = 1.0f;
        entry->callback = callback;
        entry->repeat = true;
        timers->Add(std::move(entry));
    }
    first.victim = timers->Find(&second);
    ASSERT_NE(nullptr, first.victim);
    server->SetTickStep(1.0f);
    timers->Update();
    timers->Update();
    server->SetTickStep(0.0f);
    EXPECT_EQ(2, first.calls);
    EXPECT_EQ(0, second.calls);
    EXPECT_EQ(nullptr, timers->Find(&second));
    EXPECT_EQ(1u, timers->GetCount());
    const TimerEntry stranger;
    EXPECT_FALSE(timers->Remove(&stranger));
}

}  // namespace
