/*
 * Follows one Singleton<Counted> through creation, reuse, destruction and a new run, reading its
 * behaviour from Counted's construction and destruction counts. The tests share those static
 * counts and the singleton itself, so they zero the counts they go on to check and leave no
 * instance alive at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "Utility/Singleton.h"

namespace {

struct Counted {
    Counted() { ++constructed; }
    virtual ~Counted() { ++destroyed; }
    // Static, so the counts outlive the instance and can still be read after Destroy.
    static inline int constructed = 0;
    static inline int destroyed = 0;
    int value = 7;
};

TEST(Singleton, FirstGetCreatesOneInstanceAndLaterGetsReturnIt) {
    Counted::constructed = Counted::destroyed = 0;
    EXPECT_FALSE(Singleton<Counted>::Find() != nullptr);
    Counted* first = Singleton<Counted>::Get();
    // Moves the value off its initial 7, so a replaced object would show up at the later checks.
    first->value = 42;
    EXPECT_EQ(first, Singleton<Counted>::Get());
    Singleton<Counted>::Create();  // an existing instance is left alone
    EXPECT_EQ(first, Singleton<Counted>::Get());
    EXPECT_EQ(42, Singleton<Counted>::Get()->value);
    EXPECT_EQ(1, Counted::constructed);

    Singleton<Counted>::Destroy();
    EXPECT_FALSE(Singleton<Counted>::Find() != nullptr);
    EXPECT_EQ(1, Counted::destroyed);
    Singleton<Counted>::Destroy();  // nothing left to destroy
    EXPECT_EQ(1, Counted::destroyed);

    Singleton<Counted>::Create();  // an explicit creation makes a fresh object
    EXPECT_EQ(7, Singleton<Counted>::Get()->value);
    EXPECT_EQ(2, Counted::constructed);
    Singleton<Counted>::Destroy();
}

TEST(Singleton, AGetAfterDestroyReportsOnceAndMakesNoSecondInstance) {
    Counted::constructed = 0;
    Singleton<Counted>::Create();
    Singleton<Counted>::Destroy();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, Singleton<Counted>::Get());
    EXPECT_EQ(nullptr, Singleton<Counted>::Get());
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Singleton<Counted>::Find() != nullptr);
    // The one construction is Create's; neither Get added another.
    EXPECT_EQ(1, Counted::constructed);
    EXPECT_NE(std::string::npos, reported.find("Counted"));
    EXPECT_NE(std::string::npos, reported.find("used after its Destroy"));
    EXPECT_EQ(reported.find('\n'), reported.rfind('\n'));  // one line for both calls
}

TEST(Singleton, ANewRunLetsTheFirstGetMakeTheInstanceAgain) {
    Counted::constructed = 0;
    Singleton<Counted>::Create();
    Singleton<Counted>::Destroy();
    // Without the new run the Get below would return null, as in the test above.
    SingletonRun::Begin();
    ASSERT_NE(nullptr, Singleton<Counted>::Get());
    EXPECT_EQ(2, Counted::constructed);
    Singleton<Counted>::Destroy();
}

}  // namespace
