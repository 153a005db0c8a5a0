// The Map as an engine system: its console commands, how it finds and refuses files, its
// loading screen, and the unloading of a level.

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "Graphics/IntroSequence.h"
#include "Graphics/LightmapAtlas.h"
#include "Graphics/LoadingScreen.h"
#include "Harness/GameRun.h"
#include "LevelTestSupport.h"
#include "Platform/Clock/Clock.h"
#include "Support/DrivenClock.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageBus.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"
#include "Utility/Timer.h"

namespace {

// Keeps the text of every message of one id that reaches it on the App's bus.
class Recorder : public MessageListener {
public:
    // The base listener knows nothing of Record; this binding is what ties the id to it. A message
    // under another id leaves texts as it was.
    explicit Recorder(int id) { handlers.Bind(id, &Recorder::Record); }
    void Record(const Message& message) {
        // The pointer form of dynamic_cast gives null for a message of another kind, so such a
        // message under the bound id is passed over and adds no entry.
        if (const auto* text = dynamic_cast<const StringMessage*>(&message)) {
            texts.push_back(text->text);
        }
    }

    std::vector<std::string> texts;

private:
    // Declared after texts, so it is destroyed first and no handler is left bound while texts is
    // going away. It is also ready before the constructor's body calls Bind.
    BoundHandlers<Recorder> handlers{*this, *this};
};

class MapSystem : public LevelTest {
protected:
    // Posts the message, lets the Map handle it, and delivers what it posted in turn.
    void Send(std::unique_ptr<Message> message, int id) {
        // The id has to be set before Post, which takes ownership: after the move, message no
        // longer points at anything.
        message->SetId(id);
        core->GetMessageBus()->Post(std::move(message));
        core->GetMessageBus()->Dispatch();
        GetMap().Update();
        // Without this second dispatch, what the Map posts during Update, such as the
        // MSG_HOST_LOCAL that answers MSG_LOAD_MAP, would still be waiting on the bus when the
        // test looks for it.
        core->GetMessageBus()->Dispatch();
    }
};

TEST_F(MapSystem, TheMapCommandAsksToHostTheLevelFile) {
    // The recorder must exist before Send, so that its handler is bound when the answer is
    // dispatched.
    Recorder recorder(MSG_HOST_LOCAL);
    // The command carries the bare name and the Map adds the extension: "level1" comes out as
    // "level1.qmp". The Map does not load the file itself here but posts a request to host it.
    Send(std::make_unique<StringMessage>("level1"), MSG_LOAD_MAP);
    recorder.ProcessQueue();
    EXPECT_EQ(std::vector<std::string>({"level1.qmp"}), recorder.texts);
}

TEST_F(MapSystem, TheDispCommandSwitchesTheDisplayMode) {
    struct DispCase {
        int value;
        int mode;
        const char* line;
    };
    // The Map starts in mode 2, so the first row is a real change, and the last row leaves mode 2
    // in place for the refused messages below to preserve.
    const DispCase cases[] = {
        {0, 0, "Switched to \"Raw Data\" Map Display Mode"},
        {1, 1, "Switched to \"Back To Front\" Map Display Mode"},
        {2, 2, "Switched to \"Front To Back\" Map Display Mode"},
    };
    EXPECT_EQ(2, GetMap().GetDisplayMode());
    for (const DispCase& c : cases) {
        Send(std::make_unique<ValueMessage>(c.value), MSG_SET_DISPLAY_MODE);
        EXPECT_EQ(c.mode, GetMap().GetDisplayMode());
        EXPECT_TRUE(ConsoleHas(c.line));
    }
    const size_t lines = ConsoleLineCount();
    Send(std::make_unique<ValueMessage>(5), MSG_SET_DISPLAY_MODE);
    EXPECT_EQ(2, GetMap().GetDisplayMode());
    // A value outside the three modes is dropped silently: neither a switch line nor an error
    // reaches the console.
    EXPECT_EQ(lines, ConsoleLineCount());
    // A message of the wrong kind under the id changes nothing either.
    Send(std::make_unique<StringMessage>("0"), MSG_SET_DISPLAY_MODE);
    // Had the text "0" been taken as a value, the mode would now be 0. The handler therefore
    // depends on the message's type as well as its id.
    EXPECT_EQ(2, GetMap().GetDisplayMode());
}

TEST_F(MapSystem, AMissingFileIsNotFoundAndTheLevelStays) {
    ASSERT_TRUE(Load("good.qmp", CompileLevel(BOX_LEVEL)));
    // The record left by the good load. A load that starts a screen registers another record under
    // the same name, so an unchanged pointer at the end means that no screen was started.
    ThreadData* screen = Singleton<ThreadManager>::Get()->FindThread("LoadScreenNoComic");
    // The file is looked for before the current level is given up, which is why IsLoaded still
    // holds after the refusal.
    EXPECT_FALSE(GetMap().LoadMap("missing.qmp"));
    EXPECT_TRUE(ConsoleHas("Map not found"));
    EXPECT_TRUE(GetMap().IsLoaded());
    // No loading screen started for it.
    EXPECT_EQ(screen, Singleton<ThreadManager>::Get()->FindThread("LoadScreenNoComic"));
}

TEST_F(MapSystem, ANameThatIsNoPlainFileNameIsNotFound) {
    // A level one folder up, which a path through ".." would reach.
    WriteLevel("good.qmp", CompileLevel(BOX_LEVEL));
    // Both copies hold a valid level, so if one of their paths is refused, the name is the reason
    // and not the contents.
    std::filesystem::copy_file("Art Assets/Maps/good.qmp", "Art Assets/outside.qmp");
    std::filesystem::create_directories("Art Assets/Maps/sub");
    std::filesystem::copy_file("Art Assets/Maps/good.qmp", "Art Assets/Maps/sub/inner.qmp");
    // The names cover a step upwards with either slash, a subfolder, a directory, an empty name,
    // an absolute path and stray white space. "good.qmp " and "good.qmp\n" differ from an existing
    // file by one trailing character, so trimming the name would let them load.
    for (const char* name : {"../outside.qmp", "..\\outside.qmp", "sub/inner.qmp", "sub", "", "..", "good.qmp ",
                             "/etc/passwd", "go od.qmp", "good.qmp\n"}) {
        EXPECT_FALSE(GetMap().LoadMap(name)) << name;
        EXPECT_FALSE(GetMap().IsLoaded()) << name;
    }
    EXPECT_TRUE(ConsoleHas("Map not found"));
    EXPECT_TRUE(IsPlainLevelName("vask2.qmp"));
    EXPECT_TRUE(IsPlainLevelName("My_Level-2.qmp"));
    // Two dots in a row are refused even between letters, where they would not climb a folder. A
    // single dot, as in "vask2.qmp", is accepted.
    EXPECT_FALSE(IsPlainLevelName("a..b.qmp"));
}

TEST_F(MapSystem, OnlyTheIntroLevelsExactNameGetsThePictureScreen) {
    ThreadManager* threads = Singleton<ThreadManager>::Get();
    // The intro's name written in capitals: the plain screen, ended by the loader.
    ThreadData* plainBefore = threads->FindThread("LoadScreenNoComic");
    // Either record may be null if no such screen has run yet. That does no harm, since the test
    // only compares these pointers with the later ones.
    ThreadData* introBefore = threads->FindThread("LoadScreen");
    ASSERT_TRUE(Load("QUELMARVIK.QMP", CompileLevel(BOX_LEVEL)));
    ThreadData* plain = threads->FindThread("LoadScreenNoComic");
    EXPECT_NE(plainBefore, plain);
    EXPECT_FALSE(plain->running);
    EXPECT_EQ(introBefore, threads->FindThread("LoadScreen"));

    // The intro's own name: the picture screen, stopped by the loader when the file fails.
    WriteLevel("quelmarvik.qmp", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'e', 'v', 'e', 'l', '!'});
    // The file exists, so the load gets past the "Map not found" refusal and starts the screen
    // before the contents are rejected. A valid level under this name would keep the loader
    // waiting for Space, which nothing presses here.
    EXPECT_FALSE(GetMap().LoadMap("quelmarvik.qmp"));
    EXPECT_TRUE(ConsoleHas("quelmarvik.qmp is not a valid map file"));
    ThreadData* intro = threads->FindThread("LoadScreen");
    ASSERT_NE(nullptr, intro);
    EXPECT_NE(introBefore, intro);
    EXPECT_FALSE(intro->running);
    EXPECT_EQ(plain, threads->FindThread("LoadScreenNoComic"));
}

// The creep on a clock the test drives: (time of the frame, progress before, progress after).
struct CreepStep {
    double now;
    float before;
    float after;
};

// Runs the steps in order on one record. Progress is set afresh for each step but lastCreep
// carries over, so the rows must stand in time order. In the first table the creep at 1.01 moves
// lastCreep there: at 1.5 only 0.49 s have passed and nothing happens, at 2.02 it is 1.01 s and
// the progress creeps again.
void ExpectCreep(float limit, const std::vector<CreepStep>& steps) {
    LoadingScreenData data(nullptr);
    double lastCreep = 0.0;
    for (const CreepStep& step : steps) {
        SCOPED_TRACE(step.now);
        data.SetProgress(step.before);
        CreepProgress(data, step.now, lastCreep, limit);
        EXPECT_FLOAT_EQ(step.after, data.GetProgress());
    }
}

TEST(LoadingScreen, ThePlainScreenCreepsEachSecondWithoutLimit) {
    // No progress reaches infinity, so the limit never holds the creep back, even at 7.0. The last
    // row comes almost 98 seconds after the creep before it and still adds a single 0.01: missed
    // seconds are not made up.
    ExpectCreep(std::numeric_limits<float>::infinity(), {
                                                            {0.02, 2.0f, 2.0f},
                                                            {1.0, 2.0f, 2.0f},  // a creep needs more than a second
                                                            {1.01, 2.0f, 2.01f},
                                                            {1.5, 2.01f, 2.01f},
                                                            {2.02, 2.01f, 2.02f},
                                                            {100.0, 7.0f, 7.01f},
                                                        });
}

TEST(LoadingScreen, TheIntroScreenStopsCreepingAt099) {
    // The limit is tested before the step, not applied to its result: 0.985 is below 0.99, so it
    // gets the full 0.01 and ends at 0.995. The last two rows also come more than a second after
    // the last creep, so it is the limit that holds them.
    ExpectCreep(0.99f, {
                           {1.01, 0.5f, 0.51f},
                           {2.1, 0.985f, 0.995f},
                           {3.2, 0.995f, 0.995f},
                           {4.3, 0.99f, 0.99f},
                       });
}

// Waits up to ten seconds for the condition; whether it holds.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        Platform::SleepMilliseconds(1);
    }
    return condition();
}

// A screen's loop on a worker thread, its clocks (its own and the slides') moved by the test:
// each step moves them on and waits for the frame that creeps the progress, or for the end.
class DrivenScreen {
public:
    using Run = void (*)(LoadingScreenData&, const Timer&);

    DrivenScreen(Run run, float progress) : loading(nullptr) {
        loading.SetProgress(progress);
        clock.Drive(timer);
        if (IntroSequence* slides = Slides()) {
            clock.Drive(slides->GetTimer());
        }
        worker = std::thread([this, run] { run(loading, timer); });
        // The screen measures from its first reads of the clock.
        WaitUntil([this] { return clock.GetReadCount() >= 2; });
    }

    ~DrivenScreen() {
        loading.Stop();
        worker.join();
        if (IntroSequence* slides = Slides()) {
            slides->GetTimer().SetCounterSource({});
        }
    }

    // The progress once the screen has seen the seconds pass: changed by a creep, or as it was
    // when the screen has ended.
    float Step(double seconds) {
        const float before = loading.GetProgress();
        clock.Advance(seconds);
        WaitUntil([&] { return loading.GetProgress() != before || !loading.IsRunning(); });
        return loading.GetProgress();
    }

    bool WaitForTheEnd() {
        return WaitUntil([this] { return !loading.IsRunning(); });
    }

    bool IsRunning() const { return loading.IsRunning(); }

private:
    // The program's slides, which the intro's screen shows when there are any.
    static IntroSequence* Slides() { return Singleton<IntroSequence>::Find(); }

    LoadingScreenData loading;
    DrivenClock clock;
    Timer timer;
    std::thread worker;
};

TEST_F(MapSystem, ThePlainScreenCreepsOnceASecondPastTheEndAndNeverEndsItself) {
    DrivenScreen screen(&RunLoadScreenNoComic, 1.5f);
    // However long the wait, one creep in the first frame more than a second after the last;
    // nothing caps it past the end of the bar.
    EXPECT_FLOAT_EQ(1.51f, screen.Step(5.0));
    EXPECT_FLOAT_EQ(1.52f, screen.Step(70.0));
    EXPECT_FLOAT_EQ(1.53f, screen.Step(1.1));
    EXPECT_TRUE(screen.IsRunning());
}

TEST_F(MapSystem, TheIntroScreenCreepsTo099AndEndsItselfOnceItsSlidesHaveRunSixtySeconds) {
    // The intro's slides as the front end provides them, for this test alone.
    struct ProvidedSlides {
        ProvidedSlides() {
            for (int slide = 1; slide <= IntroSequence::INTRO_SLIDE_COUNT; ++slide) {
                sequence.AddSlide("intro" + std::to_string(slide), {10.0f, 10.0f, 0.0f}, {40.0f, 40.0f, 1.0f});
            }
            Singleton<IntroSequence>::Provide(&sequence);
        }
        ~ProvidedSlides() { Singleton<IntroSequence>::Withdraw(&sequence); }
        IntroSequence sequence;
    } front;
    {
        DrivenScreen screen(&RunLoadScreen, 0.0f);
        float progress = 0.0f;
        // 55 s, then 59.9 s: each step creeps once, and the screen goes on.
        for (int step = 0; step < 12; ++step) {
            progress += 0.01f;
            EXPECT_FLOAT_EQ(progress, screen.Step(step < 11 ? 5.0 : 4.9)) << step;
            ASSERT_TRUE(screen.IsRunning()) << step;
        }
        EXPECT_EQ(1000.0f, GetMap().GetObjectiveTimer());
        // 61 s: the frame that sees the time creeps, and the next ends the screen.
        EXPECT_FLOAT_EQ(progress + 0.01f, screen.Step(1.1));
        EXPECT_TRUE(screen.WaitForTheEnd());
    }
    EXPECT_GT(front.sequence.GetElapsed(), 60.0f);
    EXPECT_EQ(0.0f, GetMap().GetObjectiveTimer());

    // Past 0.99 the creep stops: the frame that sees 70 s pass leaves the progress.
    DrivenScreen held(&RunLoadScreen, 0.985f);
    EXPECT_FLOAT_EQ(0.995f, held.Step(5.0));
    EXPECT_FLOAT_EQ(0.995f, held.Step(70.0));
    EXPECT_TRUE(held.WaitForTheEnd());
}

TEST_F(MapSystem, UnloadReleasesTheLevelAndIsSafeTwice) {
    ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
    Map& map = GetMap();
    map.Unload();
    map.Unload();
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_TRUE(map.GetVertices().empty());
    EXPECT_TRUE(map.GetTriangleIndices().empty());
    EXPECT_TRUE(map.GetFaces().empty());
    EXPECT_TRUE(map.GetVertexBufferData().empty());
    EXPECT_TRUE(map.GetTextureNames().empty());
    EXPECT_TRUE(map.GetFaceLists().empty());
    for (int lump = 0; lump < MapFormat::LUMP_COUNT; ++lump) {
        EXPECT_EQ(0u, map.GetLumpCount(lump));
    }
    EXPECT_TRUE(waypoints.GetNodes().empty());
    EXPECT_EQ(0, Singleton<LightmapAtlas>::Get()->GetPageCount());
    EXPECT_EQ(LightmapAtlas::FULL, Singleton<LightmapAtlas>::Get()->GetCursorRow());
    EXPECT_EQ(LightmapAtlas::FULL, Singleton<LightmapAtlas>::Get()->GetCursorColumn());
    // The cluster count stays; the queries check IsLoaded first.
    EXPECT_EQ(6, map.GetClusterCount());
    EXPECT_EQ(0, map.GetVisibility(0, 0));
    EXPECT_LT(map.GetClusterOfPoint(-256, 128, -256, 0), 0);
}

TEST_F(MapSystem, ASecondLevelReplacesTheFirstsPagesNamesAndWaypoints) {
    ASSERT_TRUE(Load("test.qmp", CompileLevel(TEST_LEVEL)));
    EXPECT_FALSE(waypoints.GetNodes().empty());
    ASSERT_TRUE(Load("box.qmp", CompileLevel(BOX_LEVEL)));
    EXPECT_TRUE(waypoints.GetNodes().empty());
    EXPECT_EQ(std::vector<std::string>({"TOVMIR/BOXWALL"}), GetMap().GetTextureNames());
    // The box's six tiles start the first page again.
    EXPECT_EQ(1, Singleton<LightmapAtlas>::Get()->GetPageCount());
    EXPECT_EQ(0, Singleton<LightmapAtlas>::Get()->GetCursorRow());
    EXPECT_EQ(6, Singleton<LightmapAtlas>::Get()->GetCursorColumn());
    EXPECT_EQ(6u, GetMap().GetFaces().size());
    EXPECT_EQ(1, GetMap().GetClusterCount());
}

TEST_F(MapSystem, StartOpensTheMapLog) {
    std::filesystem::create_directories("Code/Debug Output");
    GetMap().Start();
    EXPECT_TRUE(std::filesystem::exists("Code/Debug Output/map.txt"));
    EXPECT_EQ("Map", GetMap().GetName());
    // 1000 is the resting value, which levels other than the intro leave alone. Loading the intro
    // sets the timer to 0, and that starts the objective text.
    EXPECT_EQ(1000.0f, GetMap().GetObjectiveTimer());
    EXPECT_FALSE(GetMap().IsCreditsActive());
}

TEST(MapInTheGame, TheProgramMakesTheMapAndItsLog) {
    GameRun run;
    GameRunOptions options;
    options.startupScript = READY_SCRIPT;
    options.terminateWhenOutput = READY_LINE;
    // Run returns after the program has ended, so the checks below look at the files it left
    // behind.
    const GameRunResult result = run.Run(options);
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_TRUE(run.HasFile("Code/Debug Output/map.txt"));
    EXPECT_TRUE(run.HasFile("Art Assets/Maps/quelmarvik.qmp"));
    EXPECT_TRUE(run.HasFile("Art Assets/Maps/vask2.qmp"));
}

}  // namespace
