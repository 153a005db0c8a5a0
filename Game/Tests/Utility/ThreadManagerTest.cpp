/*
 * Checks that ThreadManager makes the record type belonging to a thread's name, runs procedures on
 * such records and finds them again by name. Test and worker talk through the shared record: the
 * procedure raises progress while running is true, and the test clears running to end it. A test
 * that starts threads then waits on procedureEnds, so the workers are done with their records
 * before it leaves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Utility/ThreadManager.h"

namespace {

// Neither counter is reset between tests, so a test compares with a value it read beforehand.
std::atomic<int> procedureRuns{0};
std::atomic<int> procedureEnds{0};

// Advances the progress and then finishes, as a loading screen does when told to stop.
void LoadingProcedure(ThreadData* data) {
    // Valid only for records made under a name that yields LoadingScreenData, such as
    // "LoadScreen".
    auto* loading = static_cast<LoadingScreenData*>(data);
    ++procedureRuns;
    while (loading->running) {
        loading->progress = loading->progress + 1.0f;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counted after the last access to the record.
    ++procedureEnds;
}

void Idle(ThreadData*) {}

bool WaitFor(const std::function<bool()>& condition) {
    // Gives up after 2000 sleeps of at least 1 ms, about two seconds or more. The call after the
    // loop still catches a condition that came true during the last sleep.
    for (int i = 0; i < 2000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(ThreadManager, RecordsOfEachNameStartRunningWithNoProgress) {
    ThreadManager manager;
    const auto loadScreen = manager.MakeThreadData("LoadScreen", Idle);
    const auto noComic = manager.MakeThreadData("LoadScreenNoComic", Idle);
    const auto mapLoader = manager.MakeThreadData("MapLoader", Idle);
    // These casts prove the real types before the static_casts below rely on them.
    ASSERT_NE(nullptr, dynamic_cast<LoadingScreenData*>(loadScreen.get()));
    ASSERT_NE(nullptr, dynamic_cast<LoadingScreenData*>(noComic.get()));
    ASSERT_NE(nullptr, dynamic_cast<MapLoaderData*>(mapLoader.get()));
    EXPECT_TRUE(loadScreen->running);
    EXPECT_EQ(0.0f, static_cast<LoadingScreenData*>(loadScreen.get())->progress);
    EXPECT_TRUE(static_cast<MapLoaderData*>(mapLoader.get())->mapName.empty());
    EXPECT_EQ(nullptr, manager.MakeThreadData("Other", Idle));
    EXPECT_EQ(nullptr, manager.StartThread("Other", Idle));
    EXPECT_EQ(nullptr, manager.FindThread("Other"));
}

TEST(ThreadManager, AStartedThreadSharesItsRecordAndStopsWhenToldTo) {
    ThreadManager manager;
    const int runsBefore = procedureRuns;
    auto* data = static_cast<LoadingScreenData*>(manager.StartThread("LoadScreen", LoadingProcedure));
    ASSERT_NE(nullptr, data);
    EXPECT_NE(0u, data->threadHandle);
    EXPECT_EQ(data, manager.FindThread("LoadScreen"));
    // Progress rises by 1 from 0, so passing 2 takes three rounds of the worker's loop.
    EXPECT_TRUE(WaitFor([&] { return data->progress > 2.0f; }));
    // Read before running is cleared; otherwise the end might already be counted and the wait
    // would look for one too many.
    const int endsBefore = procedureEnds;
    data->running = false;
    EXPECT_TRUE(WaitFor([&] { return procedureEnds == endsBefore + 1; }));
    EXPECT_EQ(runsBefore + 1, procedureRuns);
}

TEST(ThreadManager, StartingANameTwiceKeepsOnlyTheSecondRecordUnderIt) {
    ThreadManager manager;
    ThreadData* first = manager.StartThread("LoadScreen", LoadingProcedure);
    ThreadData* second = manager.StartThread("LoadScreen", LoadingProcedure);
    ASSERT_NE(first, second);
    EXPECT_EQ(second, manager.FindThread("LoadScreen"));
    // The first thread still has its record and ends when told to.
    const int endsBefore = procedureEnds;
    first->running = false;
    second->running = false;
    EXPECT_TRUE(WaitFor([&] { return procedureEnds == endsBefore + 2; }));
}

}  // namespace
