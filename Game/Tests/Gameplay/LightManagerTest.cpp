// The Light Manager: its two lists, deferred removal, timed lights and the nearest four.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "Graphics/ClientEntity.h"
#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Platform/Clock/Clock.h"
#include "Support/AppCore.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

namespace {

// Exercises the Light Manager through its singleton, with real lights and a real app timer. Each
// test adds lights through a helper that hands ownership to the manager and keeps a raw pointer,
// then compares those pointers with what the queries return. A removal request is only queued, and
// the light leaves its list in a later update, so the order of requests, updates and checks
// matters. The fixture destroys the manager after each test, which gives the next one empty lists.
class LightManagerTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the manager goes while the app core
    // still exists.
    void TearDown() override { Singleton<LightManager>::Destroy(); }

    static LightManager& Manager() { return *Singleton<LightManager>::Get(); }

    // The raw pointer is taken before the move, which leaves the local empty. It is good only as
    // long as the manager keeps the light.
    template <typename Kind = Light>
    static Kind* Add(const Vector3& position, int list) {
        auto light = std::make_unique<Kind>();
        light->SetPosition(position);
        Kind* added = light.get();
        Manager().AddLight(std::move(light), list);
        return added;
    }

    ScopedAppCore app;
};

TEST_F(LightManagerTest, IsTheLightManagerSystemAndStartsEmpty) {
    EXPECT_EQ("Light Manager", Manager().GetName());
    // The null entry shows that a query clears the caller's vector even when it finds nothing.
    std::vector<Light*> found{nullptr};
    EXPECT_EQ(0, Manager().GetNearestLights(Vector3(), found));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(0, Manager().GetNearestDynamicLights(Vector3(), found));
    // List number 2 is neither of the two lists, so the light must turn up in neither.
    Add({0, 0, 0}, 2);
    EXPECT_TRUE(Manager().GetDynamicLights().empty());
    EXPECT_TRUE(Manager().GetMapLights().empty());
}

TEST_F(LightManagerTest, QueriesGiveTheFourNearestNearestFirst) {
    Light* lights[6];
    // Sorted, the nearest are 10, 20, 30 and 40, at indices 1, 3, 5 and 2; 50 and 60 fall outside
    // the four.
    const float distances[] = {50, 10, 40, 20, 60, 30};
    for (int i = 0; i < 6; ++i) {
        lights[i] = Add({distances[i], 0, 0}, LightManager::DYNAMIC_LIGHTS);
    }
    std::vector<Light*> found;
    ASSERT_EQ(4, Manager().GetNearestDynamicLights(Vector3(), found));
    EXPECT_EQ((std::vector<Light*>{lights[1], lights[3], lights[5], lights[2]}), found);

    // At equal distance the earlier light comes first, and a dynamic one before a map one; the
    // dynamic query leaves the map lights out.
    Light* mapNear = Add({0, 5, 0}, LightManager::MAP_LIGHTS);
    // Three lights now lie at distance 5. The map light was added first, yet both dynamic ones
    // must precede it; the light at 10 takes the fourth place.
    Light* dynamicNear = Add({-5, 0, 0}, LightManager::DYNAMIC_LIGHTS);
    Light* sameAgain = Add({0, 0, 5}, LightManager::DYNAMIC_LIGHTS);
    ASSERT_EQ(4, Manager().GetNearestLights(Vector3(), found));
    EXPECT_EQ((std::vector<Light*>{dynamicNear, sameAgain, mapNear, lights[1]}), found);
    ASSERT_EQ(4, Manager().GetNearestDynamicLights(Vector3(), found));
    EXPECT_EQ(dynamicNear, found[0]);
    EXPECT_EQ(lights[1], found[2]);
}

TEST_F(LightManagerTest, ARemovedLightGoesAtTheNextUpdateOnlyFromItsList) {
    Light* dynamic = Add({0, 0, 0}, LightManager::DYNAMIC_LIGHTS);
    Light* map = Add({1, 0, 0}, LightManager::MAP_LIGHTS);
    Manager().RemoveLight(dynamic, LightManager::DYNAMIC_LIGHTS);
    Manager().RemoveLight(dynamic, LightManager::DYNAMIC_LIGHTS);
    Manager().RemoveLight(map, LightManager::DYNAMIC_LIGHTS);  // not in that list
    // Three requests leave two pending.
    EXPECT_EQ(2u, Manager().GetPendingRemovalCount());
    std::vector<Light*> found;
    // Until the update, queued lights are still found by queries.
    EXPECT_EQ(2, Manager().GetNearestLights(Vector3(), found));
    Manager().Update();
    EXPECT_TRUE(Manager().GetDynamicLights().empty());
    // The request that named the wrong list left the map light in place.
    ASSERT_EQ(1u, Manager().GetMapLights().size());
    Manager().RemoveLight(map, LightManager::MAP_LIGHTS);
    Manager().Update();
    EXPECT_TRUE(Manager().GetMapLights().empty());
    EXPECT_EQ(0u, Manager().GetPendingRemovalCount());
}

TEST_F(LightManagerTest, ClearingAllLightsLeavesNoQueuedRemovalBehind) {
    Light* old = Add({0, 0, 0}, LightManager::DYNAMIC_LIGHTS);
    Manager().RemoveLight(old, LightManager::DYNAMIC_LIGHTS);
    Manager().RemoveAllLights();
    EXPECT_EQ(0u, Manager().GetPendingRemovalCount());
    // A light made afterwards, perhaps where the old one lived, stays.
    Add({0, 0, 0}, LightManager::DYNAMIC_LIGHTS);
    Manager().Update();
    EXPECT_EQ(1u, Manager().GetDynamicLights().size());
    Manager().Stop();
    EXPECT_TRUE(Manager().GetDynamicLights().empty());
}

TEST_F(LightManagerTest, ATimedLightFollowsItsOwnerAndGoesAfterTenSeconds) {
    ClientEntity entity;
    entity.SetPosition({7, 8, 9});
    auto* timed = Add<TimedLight>({0, 0, 0}, LightManager::DYNAMIC_LIGHTS);
    // The owner is a local that dies before TearDown; the last update below has removed the light
    // by then.
    timed->SetOwner(&entity);
    // The bytes run alpha, red, green, blue: 0x80 is 128, 0xFF is 255, 0x40 is 64, each divided by
    // 255.
    timed->SetColor(Color{0x80FF4000});
    EXPECT_NEAR(128.0f / 255.0f, timed->GetColor().a, 1e-6f);
    EXPECT_NEAR(1.0f, timed->GetColor().r, 1e-6f);
    EXPECT_NEAR(64.0f / 255.0f, timed->GetColor().g, 1e-6f);
    EXPECT_EQ(0.0f, timed->GetColor().b);
    EXPECT_EQ(0.0f, timed->GetIntensity());
    Manager().Update();
    EXPECT_EQ(Vector3(7, 8, 9), timed->GetPosition());
    // Exactly its lifetime is still alive; past it, it queues itself and goes an update later.
    timed->SetElapsed(10.0f - static_cast<float>(app->GetTimer()->GetFrameTime()));
    Manager().Update();
    EXPECT_EQ(0u, Manager().GetPendingRemovalCount());
    // A frame of 2 ms on the app's clock, which stands at its end from then on.
    const int64_t frameEnd = Platform::PerformanceCounter() + Platform::PerformanceFrequency() * 2 / 1000;
    app->GetTimer()->SetCounterSource([frameEnd] { return frameEnd; });
    app->GetTimer()->Tick();
    // With a zero frame time the elapsed 10 seconds would never be exceeded and the light would
    // not expire.
    ASSERT_GT(app->GetTimer()->GetFrameTime(), 0.0);
    timed->SetElapsed(10.0f);
    Manager().Update();
    EXPECT_EQ(1u, Manager().GetPendingRemovalCount());
    EXPECT_EQ(1u, Manager().GetDynamicLights().size());
    Manager().Update();
    EXPECT_TRUE(Manager().GetDynamicLights().empty());
}

}  // namespace
