// The Hud on a real device (Mesa, headless): the overlay and the first-person arms drawn and
// read back, the scoreboard's rows, the health bar's length, the wheel's wrap, the notices, the
// respawn countdown and the shoot clip's handover.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "Graphics/Actor.h"
#include "Graphics/AnimatedModel.h"
#include "Graphics/AnimationCallbacks.h"
#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/ModelManager.h"
#include "Graphics/ShaderManager.h"
#include "Interface/Font/FontManager.h"
#include "Interface/FrontEndFixture.h"
#include "Interface/Hud/AmmoGraph.h"
#include "Interface/Hud/Hud.h"
#include "Interface/Hud/HudDrawing.h"
#include "Network/Client.h"
#include "Support/ReferenceImage.h"
#include "System/Event/MessageIds.h"

namespace {

namespace fs = std::filesystem;

// The channels are 48, 56 and 64, so a cleared pixel fails all three colour tests below and cannot
// be counted as text, health bar or reticle.
constexpr uint32_t BACKGROUND = 0xFF303840;
constexpr uint32_t IN_GAME = Hud::IN_GAME_MASK;

// The Hud's text colour, as small anti-aliased text leaves it.
bool IsYellow(uint32_t pixel) {
    // Red and green must both be bright and close together, with blue under half of red. For
    // example (200, 190, 40) passes, while the grey (200, 200, 200) fails because its blue is not
    // below 100.
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    return r > 100 && g > 100 && b < r / 2 && std::abs(r - g) < 40;
}

bool IsRed(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 90 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60;
}

bool IsGreen(uint32_t pixel) {
    return ((pixel >> 8) & 0xFF) > 90 && ((pixel >> 16) & 0xFF) < 70 && (pixel & 0xFF) < 70;
}

// The Hud over Graphics, the fonts, the model effects and the arm models, with a client whose
// own player is the second of two.
class HudFixture : public FrontEndFixture {
protected:
    // Creating "Code/Debug Output" also creates "Code", which the copy after it needs: a recursive
    // copy makes the target directory itself but not its missing parents.
    void PrepareDirectory() override {
        FrontEndFixture::PrepareDirectory();
        fs::create_directories("Code/Debug Output");
        fs::copy(GameDirectory() / "Code" / "Shaders", "Code/Shaders", fs::copy_options::recursive);
    }

    // The size and the mask come from the virtual methods below, so a derived fixture changes the
    // resolution or the active systems by overriding them rather than by repeating this setup.
    void Configure(Application& app) override {
        app.SetSetting(Application::WIDTHSAVED, Width());
        app.SetSetting(Application::HEIGHTSAVED, Height());
        // Before any system exists, so setting it starts none of them.
        app.SetActiveSystems(Mask());
        app.SetSetting(Application::TEXTURE_DETAIL, TextureManager::DEFAULT_SIZE);
    }

    virtual int Width() const { return 512; }
    virtual int Height() const { return 384; }
    virtual uint32_t Mask() const { return IN_GAME; }

    // The base fixture comes first because everything here builds on its device, and the Hud
    // starts after the shaders, clips, callbacks, graph and players are in place. If the device is
    // null, the fatal assertion leaves SetUp at once and the test body is skipped, but TearDown
    // still runs.
    void SetUp() override {
        FrontEndFixture::SetUp();
        ASSERT_NE(nullptr, graphics->GetDevice());
        Singleton<ShaderManager>::Create();
        Singleton<ShaderManager>::Get()->Start();
        Singleton<ModelManager>::Create();
        // Only the walk and shoot clips are loaded. The key becomes a std::string so that the
        // comparison is by characters and not by pointer.
        for (const ModelManager::Row& row : ModelManager::MODEL_TABLE) {
            const std::string key = row.key;
            if (key == Hud::WALK_ANIMATION || key == Hud::SHOOT_ANIMATION) {
                Singleton<ModelManager>::Get()->Load(row.key, row.file, row.animated, row.loop);
            }
        }
        // Both clips get the same offset, so the arms stay in one place when a shot swaps the
        // model. Both keys must have been found in the table above, since the results are used
        // directly.
        Singleton<ModelManager>::Get()->GetModel(Hud::WALK_ANIMATION)->SetOffset(ModelManager::ARM_OFFSET);
        Singleton<ModelManager>::Get()->GetModel(Hud::SHOOT_ANIMATION)->SetOffset(ModelManager::ARM_OFFSET);
        Singleton<AnimationCallbacks>::Create();
        Singleton<AmmoGraph>::Create();
        Singleton<AmmoGraph>::Get()->Initialize(AmmoGraph::DATA_POINT_COUNT);
        entities = Singleton<ClientEntityManager>::Get();
        // The order matters: Alpha becomes player 0 and Bravo player 1, and client id 1 below
        // makes Bravo the Hud's own player.
        for (const char* name : {"Alpha", "Bravo"}) {
            auto player = std::make_unique<ClientEntity>(ClientEntity::KIND_PLAYER, Vector3(0, 50, 0));
            player->SetName(name);
            entities->AddPlayer(std::move(player));
        }
        client = Singleton<Client>::Get();
        client->SetClientId(1);
        hud = Singleton<Hud>::Get();
        hud->Start();
        // The view is fixed, from height 80 straight along negative z, so that a frame can be
        // compared with a stored picture.
        ViewParameters& view = graphics->GetCamera()->GetViewParameters();
        view.SetEye({0, 80, 0});
        view.SetLookAt({0, 80, -1});
        view.ComputeFrustumPlanes();
        graphics->SetupMatrices(view);
    }

    // The Hud goes first, since it uses the systems destroyed after it, and the base fixture goes
    // last.
    void TearDown() override {
        Singleton<Hud>::Destroy();
        Singleton<Client>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        Singleton<AmmoGraph>::Destroy();
        Singleton<AnimationCallbacks>::Destroy();
        Singleton<ModelManager>::Destroy();
        Singleton<ShaderManager>::Destroy();
        FrontEndFixture::TearDown();
    }

    // One frame of the Hud alone: the arms, then the overlay.
    std::vector<uint32_t> Draw() {
        // Drawing also changes the Hud: a call to this method drops expired notices and steps the
        // respawn countdown, so the number of calls matters in the tests further down. The size
        // ReadBack reports is not passed on; callers index the frame with Width() and Height().
        Gfx::Device* device = graphics->GetDevice();
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
        device->BeginScene();
        hud->RenderGun();
        hud->Render();
        device->EndScene();
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadBack(width, height);
    }

    // Pixels are stored row by row, so at a width of 512 the pixel (10, 2) is element 2 * 512 + 10
    // = 1034. There is no range check; x and y must lie inside the frame.
    uint32_t At(const std::vector<uint32_t>& frame, int x, int y) const {
        return frame[static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(x)];
    }

    // This is always player 1, whatever the client id is. A test that changes the id still reaches
    // Bravo through it.
    ClientEntity* Own() const { return entities->GetPlayer(1); }

    ClientEntityManager* entities = nullptr;
    Client* client = nullptr;
    Hud* hud = nullptr;
};

class HudDrawing : public HudFixture {};

TEST_F(HudDrawing, AFrameShowsTheArmsTheReticleTheHealthBarAndTheAmmunitionBox) {
    const auto arms = static_cast<AnimatedModel*>(Singleton<ModelManager>::Get()->GetModel(Hud::WALK_ANIMATION));
    ASSERT_EQ(arms, hud->GetFirstPersonModel()->GetModel());
    // The selection and the health are set to fixed values because both show in the frame that is
    // compared with the reference.
    hud->GetAmmoDisplay().selection = 0.75f;
    Own()->SetHealth(70.0f);
    const std::vector<uint32_t> frame = Draw();
    // The reticle's green at the centre of the screen.
    int green = 0;
    // At 512 x 384 this covers x from 245 to 265 and y from 182 to 200, a small box around the
    // centre. More than ten of its 399 pixels must be green.
    for (int y = Height() * 475 / 1000; y < Height() * 525 / 1000; ++y) {
        for (int x = Width() * 48 / 100; x < Width() * 52 / 100; ++x) {
            green += IsGreen(At(frame, x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(green, 10);
    const ReferenceComparison comparison =
        CompareWithReference("HudFrame", ImageFromPixels(frame.data(), Width(), Height()));
    EXPECT_TRUE(comparison.matches) << comparison.explanation;
}

struct HealthCase {
    const char* name;
    float health;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const HealthCase& c, std::ostream* out) {
    *out << c.name;
}

class HealthBar : public HudFixture, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(HealthBar, EndsAtTheFullBarsRightEdgeTimesTheHealthLeft) {
    Own()->SetHealth(GetParam().health);
    const std::vector<uint32_t> frame = Draw();
    // The row crosses the bar: 0.873 * 384 gives 335. The scan keeps the last red x in the left
    // third of the screen; with no red at all, right stays -1 and the measured length is 0.
    const int row = static_cast<int>(0.873f * static_cast<float>(Height()));
    int right = -1;
    for (int x = 0; x < Width() / 3; ++x) {
        right = IsRed(At(frame, x, row)) ? x : right;
    }
    // A full bar ends at 0.2084375 * 512 = 106.72 pixels, so half health gives 53.36 and a quarter
    // 26.68. One is added to right because it is the last lit pixel, not the edge after it.
    const float expected = 0.2084375f * static_cast<float>(Width()) * GetParam().health / 100.0f;
    EXPECT_NEAR(expected, static_cast<float>(right + 1), 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Healths, HealthBar,
                         ::testing::Values(HealthCase{"Full", 100.0f}, HealthCase{"Half", 50.0f},
                                           HealthCase{"Quarter", 25.0f}),
                         [](const ::testing::TestParamInfo<HealthCase>& info) { return info.param.name; });

// The first pixel row holding the rows' text, from the row of the first entry on.
std::vector<int> TextRowStarts(const std::vector<uint32_t>& frame, int width, int height) {
    std::vector<int> starts;
    bool inRow = false;
    // Above the health bar and the ammunition box, whose curve has yellow in it.
    for (int y = 70; y < height * 8 / 10; ++y) {
        bool yellow = false;
        for (int x = 20; x < 330 && x < width; ++x) {
            yellow = yellow || IsYellow(frame[static_cast<size_t>(y) * width + x]);
        }
        if (yellow && !inRow) {
            starts.push_back(y);
        }
        inRow = yellow;
    }
    return starts;
}

class Scoreboard : public HudFixture {};

TEST_F(Scoreboard, RowsStand32PixelsApartFromY80) {
    entities->GetPlayer(0)->SetKills(12);
    entities->GetPlayer(1)->SetDeaths(3);
    hud->SetScoreboardVisible(true);
    // The first start has a tolerance because letters need not reach the top of their cell. The
    // distance between the rows has none.
    const std::vector<int> starts = TextRowStarts(Draw(), Width(), Height());
    ASSERT_EQ(2u, starts.size());
    EXPECT_NEAR(80, starts[0], 4);
    EXPECT_EQ(32, starts[1] - starts[0]);
    // Hiding the board must empty the list, which shows that the yellow found before belonged to
    // the scoreboard and not to another part of the overlay.
    hud->SetScoreboardVisible(false);
    EXPECT_TRUE(TextRowStarts(Draw(), Width(), Height()).empty());
}

class SmallScoreboard : public Scoreboard {
protected:
    int Width() const override { return 320; }
    int Height() const override { return 240; }
};

TEST_F(SmallScoreboard, RowsStand32PixelsApartFromY80WhateverTheResolution) {
    hud->SetScoreboardVisible(true);
    const std::vector<int> starts = TextRowStarts(Draw(), Width(), Height());
    ASSERT_EQ(2u, starts.size());
    EXPECT_NEAR(80, starts[0], 4);
    EXPECT_EQ(32, starts[1] - starts[0]);
}

class OutsideTheGame : public HudFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The parameter reaches the application through Configure, before the Hud exists.
    uint32_t Mask() const override { return GetParam(); }
};

TEST_P(OutsideTheGame, NothingIsDrawn) {
    // The scoreboard is switched on so that the mask alone can be what keeps it off the screen.
    hud->SetScoreboardVisible(true);
    const std::vector<uint32_t> frame = Draw();
    int drawn = 0;
    for (const uint32_t pixel : frame) {
        // The background's top byte is masked off before comparing, because the pixels read back
        // carry zero there.
        drawn += pixel != (BACKGROUND & 0x00FFFFFF) ? 1 : 0;
    }
    EXPECT_EQ(0, drawn);
}

// After start-up, after the script binding "CloseLevel", at quit, and 16 with another bit.
INSTANTIATE_TEST_SUITE_P(Masks, OutsideTheGame, ::testing::Values(0xFFFFu, 4u, 0u, 17u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Mask" + std::to_string(info.param);
                         });

TEST_F(HudDrawing, WithoutAnOwnPlayerTheHealthBarAndTheCountdownAreLeftOut) {
    // Id 5 belongs to no player. Bravo is still dead at zero health, so a Hud that took him for
    // its own player would start the countdown.
    client->SetClientId(5);
    Own()->SetHealth(0.0f);
    const std::vector<uint32_t> frame = Draw();
    const int row = static_cast<int>(0.873f * static_cast<float>(Height()));
    for (int x = 0; x < Width() / 3; ++x) {
        EXPECT_FALSE(IsRed(At(frame, x, row))) << x;
    }
    EXPECT_FLOAT_EQ(Hud::RESPAWN_SECONDS, hud->GetRespawnSeconds());
}

struct WheelCase {
    const char* name;
    float selection;
    int32_t turn;
    float expected;
};

void PrintTo(const WheelCase& c, std::ostream* out) {
    *out << c.name;
}

class Wheel : public HudFixture, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(Wheel, MovesTheSelectionAndWrapsToExactlyTheOtherEnd) {
    // The selection runs from 0 to 1 and moves by -0.00025 per unit of turn. From 0.9999 a turn of
    // -1 gives 1.00015, which wraps to 0; from 0.0001 a turn of 1 gives -0.00015, which wraps to
    // 1; a turn of 120 takes 0.5 to 0.47.
    hud->GetAmmoDisplay().selection = GetParam().selection;
    // Posting only queues the message; the selection changes when Update handles it.
    Post(MouseMessage(-1, 0, 0, GetParam().turn), MSG_MOUSE_WHEEL);
    hud->Update();
    EXPECT_EQ(GetParam().expected, hud->GetAmmoDisplay().selection);
}

INSTANTIATE_TEST_SUITE_P(Turns, Wheel,
                         ::testing::Values(WheelCase{"PastTheTopWrapsToZero", 0.9999f, -1, 0.0f},
                                           WheelCase{"BelowZeroWrapsToOne", 0.0001f, 1, 1.0f},
                                           WheelCase{"ANotchMovesAgainstTheTurn", 0.5f, 120, 0.5f - 120 * 0.00025f},
                                           WheelCase{"NoTurnNoChange", 0.3f, 0, 0.3f}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return info.param.name; });

class JoinNotices : public HudFixture {};

TEST_F(JoinNotices, StackFifteenPixelsApartAndAnExpiredOneTakesTheNextPlaceBack) {
    Post(StringMessage("Alpha"), MSG_PLAYER_JOINED);
    Post(StringMessage("Bravo"), MSG_PLAYER_JOINED);
    hud->Update();
    // This must stay a reference to the Hud's own list, since the checks after each Draw read the
    // changed size through it.
    const auto& notices = hud->GetJoinNotices();
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(0.0f, notices[0]->position.y);
    EXPECT_EQ(15.0f, notices[1]->position.y);
    EXPECT_EQ(Hud::NOTICE_LIFETIME, notices[0]->remainingTime);
    // A notice at exactly no time left is still there; past it, it goes.
    notices[0]->remainingTime = 0.0f;
    notices[1]->remainingTime = 0.0f;
    Draw();
    EXPECT_EQ(2u, notices.size());
    // Both notices run out before the same Draw, so removing one must not make the pass miss the
    // other.
    notices[1]->remainingTime = -0.1f;
    notices[0]->remainingTime = -0.1f;
    Draw();
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(-15.0f, hud->GetNextNoticePosition().y);
    Post(StringMessage("Charlie"), MSG_PLAYER_JOINED);
    hud->Update();
    EXPECT_EQ(0.0f, hud->GetJoinNotices()[0]->position.y);
}

TEST_F(JoinNotices, ALoneExpiredNoticePutsTheNextAtMinusFifteen) {
    Post(StringMessage("Alpha"), MSG_PLAYER_JOINED);
    hud->Update();
    // With a single notice the expiry leaves the following one at -15, whereas after two expiries
    // in the test above the following one lands at 0. Both results are pinned here.
    hud->GetJoinNotices()[0]->remainingTime = -0.1f;
    Draw();
    Post(StringMessage("Bravo"), MSG_PLAYER_JOINED);
    hud->Update();
    EXPECT_EQ(-15.0f, hud->GetJoinNotices()[0]->position.y);
}

class RespawnCountdown : public HudFixture {};

TEST_F(RespawnCountdown, FallsAtMostOneASecondPerFrameStopsAtZeroAndResetsOnLife) {
    Own()->SetHealth(0.0f);
    Draw();
    EXPECT_FLOAT_EQ(5.0f, hud->GetRespawnSeconds());
    // The shown seconds follow the respawn time one step per frame, however far it jumps. With 2.5
    // left they go from 5 to 4 to 3 and stay there, 3 being the first whole second not below 2.5.
    hud->SetRespawnTime(2.5f);
    const float expected[] = {4.0f, 3.0f, 3.0f};
    for (const float seconds : expected) {
        Draw();
        EXPECT_FLOAT_EQ(seconds, hud->GetRespawnSeconds());
    }
    // A time far below zero still takes one frame per second shown, and the count holds at 0
    // instead of going negative.
    hud->SetRespawnTime(-10.0f);
    for (const float seconds : {2.0f, 1.0f, 0.0f, 0.0f}) {
        Draw();
        EXPECT_FLOAT_EQ(seconds, hud->GetRespawnSeconds());
    }
    // Any return to life resets both the shown seconds and the time behind them, so the next death
    // starts from 5 again.
    Own()->SetHealth(40.0f);
    Draw();
    EXPECT_FLOAT_EQ(5.0f, hud->GetRespawnSeconds());
    EXPECT_FLOAT_EQ(5.0f, hud->GetRespawnTime());
}

class FirstPersonModel : public HudFixture {};

TEST_F(FirstPersonModel, AShotPlaysTheShootClipAndTheWalkClipComesBackOnceItEnds) {
    // The same instance is kept through the whole test: a shot changes the model it plays, not the
    // instance, so this pointer stays usable.
    AnimatedModelInstance* arms = hud->GetFirstPersonModel();
    ModelManager* models = Singleton<ModelManager>::Get();
    AnimationCallbacks* callbacks = Singleton<AnimationCallbacks>::Get();
    hud->PlayShootAnimation(3);
    EXPECT_EQ(models->GetModel(Hud::SHOOT_ANIMATION), arms->GetModel());
    EXPECT_EQ(Hud::SHOOT_ANIMATION, hud->GetGunAnimation());
    // A second shot half way restarts the clip and keeps the one handover.
    arms->SetTime(0.2f);
    hud->PlayShootAnimation(3);
    EXPECT_EQ(0.0f, arms->GetTime());
    EXPECT_EQ(1u, callbacks->GetPendingCount());
    callbacks->Update();
    EXPECT_EQ(models->GetModel(Hud::SHOOT_ANIMATION), arms->GetModel());
    // The time is set just past the clip's period, and the swap back happens in the callbacks'
    // Update, not in the Hud's.
    arms->SetTime(static_cast<float>(static_cast<AnimatedModel*>(arms->GetModel())->GetPeriod()) + 0.01f);
    callbacks->Update();
    EXPECT_EQ(models->GetModel(Hud::WALK_ANIMATION), arms->GetModel());
    EXPECT_EQ(Hud::WALK_ANIMATION, hud->GetGunAnimation());
    EXPECT_EQ(0u, callbacks->GetPendingCount());
}

TEST_F(FirstPersonModel, StandsStillWhileNoMovementKeyIsHeldAndGoesWithTheHud) {
    hud->Update();
    EXPECT_TRUE(hud->GetFirstPersonModel()->IsPaused());
    hud->SetHeldMovementCount(1);
    hud->Update();
    EXPECT_FALSE(hud->GetFirstPersonModel()->IsPaused());
    // The shot leaves a handover pending, so Stop has one to cancel. A handover left behind would
    // refer to arms that no longer exist.
    hud->PlayShootAnimation(3);
    hud->Stop();
    EXPECT_EQ(nullptr, hud->GetFirstPersonModel());
    EXPECT_EQ(0u, Singleton<AnimationCallbacks>::Get()->GetPendingCount());
}

TEST_F(HudDrawing, TheStatLinesRefreshEveryUpdate) {
    graphics->SetTriangleCount(1234);
    hud->Update();
    ASSERT_EQ(static_cast<size_t>(Hud::STAT_LINE_COUNT), hud->GetStatLines().size());
    EXPECT_FLOAT_EQ(1234.0f, hud->GetStatLines()[1].value);
    // At 512 x 384 these are 460.8 across for the first line and 92.16 down for the fifth; both
    // scale with the resolution.
    EXPECT_FLOAT_EQ(0.9f * static_cast<float>(Width()), hud->GetStatLines()[0].position.x);
    EXPECT_FLOAT_EQ(0.24f * static_cast<float>(Height()), hud->GetStatLines()[4].position.y);
}

TEST_F(HudDrawing, APointAtOrBehindTheEyeHasNoPlaceOnTheScreen) {
    Gfx::Device* device = graphics->GetDevice();
    // These transforms replace the ones from SetUp. With a 90 degree view and an aspect of 1, the
    // visible half width at depth 10 is also 10, which makes the expected places easy to work out.
    device->SetTransform(Gfx::TS_WORLD, MatrixIdentity());
    device->SetTransform(Gfx::TS_VIEW, MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    device->SetTransform(Gfx::TS_PROJECTION, MatrixPerspectiveFovLH(PI / 2, 1.0f, 1.0f, 100.0f));
    Vector2 screen;
    ASSERT_TRUE(ProjectToScreen(*device, {0, 0, 10}, screen));
    EXPECT_FLOAT_EQ(static_cast<float>(Width()) / 2, screen.x);
    EXPECT_FLOAT_EQ(static_cast<float>(Height()) / 2, screen.y);
    // The point 5 right and 5 up is halfway to the edge, so x is (1 + 0.5) / 2 = 0.75 of the
    // width. Screen y grows downwards, so y is (1 - 0.5) / 2 = 0.25 of the height.
    ASSERT_TRUE(ProjectToScreen(*device, {5, 5, 10}, screen));
    EXPECT_FLOAT_EQ(static_cast<float>(Width()) * 0.75f, screen.x);
    EXPECT_FLOAT_EQ(static_cast<float>(Height()) * 0.25f, screen.y);
    // Dividing by the negative depth would put this point in the middle of the screen as if it
    // were in front, and at the eye the divisor is zero, so both must be refused before the
    // division.
    EXPECT_FALSE(ProjectToScreen(*device, {0, 0, -10}, screen));
    EXPECT_FALSE(ProjectToScreen(*device, {0, 0, 0}, screen));
}

}  // namespace
