// The Client Entity Manager's own state: the hurt flash that the players' update drives.

#include <gtest/gtest.h>

#include <memory>

#include "Graphics/ClientEntity.h"
#include "Graphics/ClientEntityManager.h"
#include "Support/AppCore.h"
#include "System/Application.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

using Phase = ClientEntityManager::HurtFlashPhase;

class ClientEntityManagerTest : public ::testing::Test {
protected:
    void TearDown() override { Singleton<ClientEntityManager>::Destroy(); }

    // One frame of the length: the timer moves on, then the manager updates every replica.
    void Frame(double seconds) {
        app->GetTimer()->TickBy(seconds);
        Singleton<ClientEntityManager>::Get()->Update();
    }

    ScopedAppCore app;
};

TEST_F(ClientEntityManagerTest, AChangeOfHealthRisesThenFallsHalfASecondEachAndTheFlashStaysDark) {
    ClientEntityManager* manager = Singleton<ClientEntityManager>::Get();
    ClientEntity* player = nullptr;
    {
        auto made = std::make_unique<ClientEntity>(ClientEntity::KIND_PLAYER, Vector3());
        player = made.get();
        manager->AddPlayer(std::move(made));
    }
    struct Step {
        float health;
        double seconds;
        Phase phase;
    };
    const Step steps[] = {
        {100.0f, 0.1, Phase::REST},    // the health it starts from
        {100.005f, 0.1, Phase::REST},  // no change above 0.01
        {90.0f, 0.3, Phase::RISING},   // hurt: the rise starts
        {90.0f, 0.3, Phase::FALLING},  // past half a second
        {90.0f, 0.4, Phase::FALLING},  // 0.4 into the fall
        {90.0f, 0.2, Phase::REST},     // past half a second again
        {95.0f, 0.1, Phase::RISING},   // healed counts as a change too
        {95.0f, 0.0, Phase::RISING},
    };
    for (const Step& step : steps) {
        player->SetHealth(step.health);
        Frame(step.seconds);
        EXPECT_EQ(step.phase, manager->GetHurtFlashPhase()) << step.health << " after " << step.seconds;
        EXPECT_EQ(0.0f, manager->GetHurtFlashIntensity());
    }
}

TEST_F(ClientEntityManagerTest, EachManagerHasAFlashOfItsOwnAndAPlayerWithoutOneUpdatesNothing) {
    ClientEntity player(ClientEntity::KIND_PLAYER, Vector3());
    player.SetHealth(10.0f);
    app->GetTimer()->TickBy(0.1);
    player.Update();  // no manager: no flash to drive

    ClientEntityManager* first = Singleton<ClientEntityManager>::Get();
    EXPECT_EQ(Phase::REST, first->GetHurtFlashPhase());
    player.Update();
    EXPECT_EQ(Phase::RISING, first->GetHurtFlashPhase());
    Singleton<ClientEntityManager>::Destroy();

    Singleton<ClientEntityManager>::Create();
    EXPECT_EQ(Phase::REST, Singleton<ClientEntityManager>::Get()->GetHurtFlashPhase());
}

}  // namespace
