#pragma once

#include <memory>
#include <vector>

#include "Graphics/Light.h"
#include "Platform/Math/Math.h"
#include "System/System.h"

// The "Light Manager": owns every light in two lists, the dynamic lights of replicated
// entities (list 0) and the map lights of the level (list 1), deletes removed lights at its
// next update and finds the lights nearest to a point for drawing.
class LightManager : public ClientSystem {
public:
    enum List : int { DYNAMIC_LIGHTS = 0, MAP_LIGHTS = 1 };
    // The most lights a query gives.
    static constexpr int MAX_NEAREST = 4;

    LightManager();
    ~LightManager() override;

    void Start() override {}
    // Deletes the lights queued for removal, then updates the dynamic and the map lights.
    void Update() override;
    // Deletes every light.
    void Stop() override;

    // Takes the light into the list (0 or 1); with any other list the light is deleted unused.
    void AddLight(std::unique_ptr<Light> light, int list);
    // Queues the light for deletion at the next update when it is in the list; until then it
    // stays, is updated and is found by the queries.
    void RemoveLight(Light* light, int list);
    // Deletes every light of both lists; what was queued for removal goes with them.
    void RemoveAllLights();

    // The at most four dynamic lights nearest to the position, nearest first (at equal distance
    // the earlier one first); returns their number.
    int GetNearestDynamicLights(const Vector3& position, std::vector<Light*>& result) const;
    // The same over both lists, the dynamic lights taken first.
    int GetNearestLights(const Vector3& position, std::vector<Light*>& result) const;

    const std::vector<std::unique_ptr<Light>>& GetDynamicLights() const { return dynamicLights; }
    const std::vector<std::unique_ptr<Light>>& GetMapLights() const { return mapLights; }
    size_t GetPendingRemovalCount() const { return pendingRemovals.size(); }

private:
    static bool Contains(const std::vector<std::unique_ptr<Light>>& list, const Light* light);
    static bool Delete(std::vector<std::unique_ptr<Light>>& list, const Light* light);

    std::vector<std::unique_ptr<Light>> dynamicLights;
    std::vector<std::unique_ptr<Light>> mapLights;
    std::vector<Light*> pendingRemovals;
};
