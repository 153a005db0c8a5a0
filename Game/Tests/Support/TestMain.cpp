// The main of every test program: each test begins a run of its own, so a manager that an
// earlier test destroyed may be made again by its first use, as in a fresh program.

#include <gtest/gtest.h>

#include "Utility/Singleton.h"

namespace {

class RunPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { SingletonRun::Begin(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunPerTest);
    return RUN_ALL_TESTS();
}
