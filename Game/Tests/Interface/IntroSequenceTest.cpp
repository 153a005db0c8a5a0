// The intro slide sequence: the thirteen slides the Interface makes, the current picture and
// its alpha at given times with the loading screen's timing, and the drift of the current slide.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Interface/Interface.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// The loading screen's start: 60 s for 13 slides of 980 x 785, each 0.3 fading in, 0.55 held
// and 0.15 fading out.
void StartAsTheLoadingScreenDoes(IntroSequence& sequence) {
    sequence.Start(0.3f, 0.55f, 0.15f, 60.0f, 13, Vector3(980.0f, 785.0f, 0.0f));
}

class IntroSlides : public ::testing::Test {
protected:
    void SetUp() override {
        Singleton<Interface>::Create();
        interface = Singleton<Interface>::Get();
        interface->Start();
        sequence = interface->GetIntroSequence();
        ASSERT_NE(nullptr, sequence);
        StartAsTheLoadingScreenDoes(*sequence);
    }

    void TearDown() override {
        Singleton<Interface>::Destroy();
        Singleton<DebugOutput>::Destroy();
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
    Interface* interface = nullptr;
    IntroSequence* sequence = nullptr;
};

TEST_F(IntroSlides, ThirteenSlidesStartInTheCornersInTurnAndDriftToTheOpposite) {
    ASSERT_EQ(13, sequence->GetSlideCount());
    const Vector3 corners[4] = {{10, 10, 0}, {250, 10, 0}, {250, 200, 0}, {10, 200, 0}};
    const Vector3 drifts[4] = {{40, 40, 1}, {-40, 40, 1}, {-40, -40, 1}, {40, -40, 1}};
    for (int i = 0; i < 13; ++i) {
        const IntroSlide* slide = sequence->GetSlide(i);
        ASSERT_NE(nullptr, slide);
        EXPECT_EQ("intro" + std::to_string(i + 1), slide->texture);
        EXPECT_EQ(corners[i % 4], slide->position) << i;
        EXPECT_EQ(drifts[i % 4], slide->velocity) << i;
        EXPECT_EQ(0.0f, slide->alpha);
    }
    EXPECT_EQ(nullptr, sequence->GetSlide(13));
    EXPECT_EQ(Vector3(980, 785, 0), sequence->GetSlideSize());
    EXPECT_NEAR(60.0f / 13.0f, sequence->GetTimePerSlide(), 1e-5f);
    EXPECT_NEAR(1.3846f, sequence->GetFadeInTime(), 1e-3f);
    EXPECT_NEAR(2.5385f, sequence->GetHoldTime(), 1e-3f);
    EXPECT_NEAR(0.6923f, sequence->GetFadeOutTime(), 1e-3f);
}

struct SlideAtTime {
    float elapsed;
    int current;
    float alpha;
};

const SlideAtTime SLIDES_AT_TIMES[] = {
    {0.0f, 0, 0.0f},       // each slide fades in from nothing
    {0.5f, 0, 0.3611f},    // 0.5 / 1.385
    {1.3846f, 0, 1.0f},    // the fade-in's end
    {2.0f, 0, 1.0f},       // held
    {3.9f, 0, 1.0f},       // still held: the hold ends at 3.923
    {4.0f, 0, 0.8889f},    // 1 - (4.0 - 3.923) / 0.692
    {4.6f, 0, 0.0222f},    // nearly faded out
    {4.7f, 1, 0.0611f},    // "intro2", 0.085 into its period
    {30.0f, 6, 1.0f},      // 30 - 6 x 4.615 = 2.31: held
    {59.9f, 12, 0.1444f},  // the last slide fading out
    {70.0f, 12, 0.5556f},  // past the total the last slide stays, its period cycling: 70 mod 4.615
};

TEST_F(IntroSlides, ThePictureAndItsAlphaAtGivenTimes) {
    for (const SlideAtTime& expected : SLIDES_AT_TIMES) {
        StartAsTheLoadingScreenDoes(*sequence);
        sequence->Advance(expected.elapsed);
        const IntroSlide* slide = sequence->GetCurrentSlide();
        ASSERT_NE(nullptr, slide);
        EXPECT_EQ(expected.current, sequence->GetCurrentIndex()) << expected.elapsed;
        EXPECT_EQ("intro" + std::to_string(expected.current + 1), slide->texture) << expected.elapsed;
        EXPECT_NEAR(expected.alpha, slide->alpha, 1e-3f) << expected.elapsed;
        EXPECT_FLOAT_EQ(expected.elapsed, sequence->GetElapsed());
    }
}

TEST_F(IntroSlides, OnlyTheCurrentSlideDriftsAndFades) {
    // Frames of 1/60 s until the second slide is current: the first drifted 4.615 s worth.
    int frames = 0;
    while (sequence->GetCurrentIndex() == 0) {
        sequence->Advance(1.0f / 60.0f);
        ASSERT_LT(++frames, 1000);
    }
    const IntroSlide* first = sequence->GetSlide(0);
    const IntroSlide* second = sequence->GetSlide(1);
    const float drift = static_cast<float>(frames - 1) / 60.0f * 40.0f;
    EXPECT_NEAR(184.6f, drift, 0.7f);
    EXPECT_NEAR(10.0f + drift, first->position.x, 1e-2f);
    EXPECT_NEAR(10.0f + drift, first->position.y, 1e-2f);
    // The second slide moved only by the one frame that made it current.
    EXPECT_NEAR(250.0f - 40.0f / 60.0f, second->position.x, 1e-3f);
    EXPECT_EQ(Vector3(250, 200, 0), sequence->GetSlide(2)->position);
    EXPECT_EQ(0.0f, sequence->GetSlide(2)->alpha);
}

TEST_F(IntroSlides, StartingAgainKeepsWhereTheSlidesDriftedTo) {
    sequence->Advance(2.0f);
    const Vector3 drifted = sequence->GetSlide(0)->position;
    EXPECT_EQ(Vector3(90, 90, 2), drifted);
    StartAsTheLoadingScreenDoes(*sequence);
    EXPECT_EQ(0.0f, sequence->GetElapsed());
    EXPECT_EQ(0, sequence->GetCurrentIndex());
    EXPECT_EQ(drifted, sequence->GetSlide(0)->position);
    EXPECT_EQ(1.0f, sequence->GetSlide(0)->alpha);
}

TEST_F(IntroSlides, UpdateAdvancesByTheRealTimeSinceTheLastOne) {
    sequence->Update();
    const float first = sequence->GetLastStep();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    sequence->Update();
    EXPECT_FLOAT_EQ(first + sequence->GetLastStep(), sequence->GetElapsed());
}

TEST_F(IntroSlides, TheSequenceLivesFromStartToStop) {
    interface->Stop();
    EXPECT_EQ(nullptr, interface->GetIntroSequence());
    interface->Start();
    ASSERT_NE(nullptr, interface->GetIntroSequence());
    EXPECT_EQ(13, interface->GetIntroSequence()->GetSlideCount());
}

// The loading screen finds the slides the program's Interface stands for while it is started,
// and none once it has gone, with or without its stop.
TEST_F(IntroSlides, TheLoadingScreenFindsTheSlidesUntilTheInterfaceGoes) {
    EXPECT_EQ(sequence, Singleton<IntroSequence>::Find());
    interface->Stop();
    EXPECT_EQ(nullptr, Singleton<IntroSequence>::Find());
    interface->Start();
    EXPECT_EQ(interface->GetIntroSequence(), Singleton<IntroSequence>::Find());
    Singleton<Interface>::Destroy();
    EXPECT_EQ(nullptr, Singleton<IntroSequence>::Find());
}

TEST(IntroSequence, WithoutSlidesOrWithoutACountNothingIsCurrent) {
    IntroSequence empty;
    StartAsTheLoadingScreenDoes(empty);
    empty.Advance(3.0f);
    EXPECT_EQ(nullptr, empty.GetCurrentSlide());
    EXPECT_EQ(3.0f, empty.GetElapsed());

    IntroSequence noCount;
    noCount.AddSlide("intro1", {0, 0, 0}, {1, 1, 0});
    noCount.Start(0.3f, 0.55f, 0.15f, 60.0f, 0, {980, 785, 0});
    noCount.Advance(3.0f);
    ASSERT_NE(nullptr, noCount.GetCurrentSlide());
    EXPECT_EQ(0.0f, noCount.GetCurrentSlide()->alpha);
    EXPECT_EQ(Vector3(0, 0, 0), noCount.GetCurrentSlide()->position);
}

}  // namespace
