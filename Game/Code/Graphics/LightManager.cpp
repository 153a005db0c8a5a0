#include "Graphics/LightManager.h"

#include <algorithm>
#include <utility>

namespace {

struct Candidate {
    Light* light;
    float distance;
};

// Adds the lights of the list in order, each before the first entry that lies strictly farther
// away, so nearer lights come first and equal distances keep the order of the lists.
void InsertByDistance(const std::vector<std::unique_ptr<Light>>& list, const Vector3& position,
                      std::vector<Candidate>& result) {
    for (const std::unique_ptr<Light>& light : list) {
        const Candidate candidate{light.get(), Vec3Length(light->GetPosition() - position)};
        const auto farther = std::find_if(result.begin(), result.end(), [&candidate](const Candidate& entry) {
            return entry.distance > candidate.distance;
        });
        result.insert(farther, candidate);
    }
}

int Nearest(std::vector<Candidate>& candidates, std::vector<Light*>& result) {
    if (candidates.size() > static_cast<size_t>(LightManager::MAX_NEAREST)) {
        candidates.resize(LightManager::MAX_NEAREST);
    }
    result.clear();
    for (const Candidate& candidate : candidates) {
        result.push_back(candidate.light);
    }
    return static_cast<int>(result.size());
}

}  // namespace

LightManager::LightManager() {
    name = "Light Manager";
}

LightManager::~LightManager() {
    RemoveAllLights();
}

void LightManager::Update() {
    // Taken whole: a light's update queues removals for the next update, not this one.
    std::vector<Light*> removals;
    removals.swap(pendingRemovals);
    for (const Light* light : removals) {
        if (!Delete(dynamicLights, light)) {
            Delete(mapLights, light);
        }
    }
    for (const std::unique_ptr<Light>& light : dynamicLights) {
        light->Update();
    }
    for (const std::unique_ptr<Light>& light : mapLights) {
        light->Update();
    }
}

void LightManager::Stop() {
    RemoveAllLights();
}

void LightManager::AddLight(std::unique_ptr<Light> light, int list) {
    if (light == nullptr) {
        return;
    }
    if (list == DYNAMIC_LIGHTS) {
        dynamicLights.push_back(std::move(light));
    } else if (list == MAP_LIGHTS) {
        mapLights.push_back(std::move(light));
    }
}

void LightManager::RemoveLight(Light* light, int list) {
    if ((list == DYNAMIC_LIGHTS && Contains(dynamicLights, light)) ||
        (list == MAP_LIGHTS && Contains(mapLights, light))) {
        pendingRemovals.push_back(light);
    }
}

void LightManager::RemoveAllLights() {
    // A queued pointer is compared only by address: once its light is gone it could match a
    // light made later at the same address.
    pendingRemovals.clear();
    dynamicLights.clear();
    mapLights.clear();
}

int LightManager::GetNearestDynamicLights(const Vector3& position, std::vector<Light*>& result) const {
    std::vector<Candidate> candidates;
    InsertByDistance(dynamicLights, position, candidates);
    return Nearest(candidates, result);
}

int LightManager::GetNearestLights(const Vector3& position, std::vector<Light*>& result) const {
    std::vector<Candidate> candidates;
    InsertByDistance(dynamicLights, position, candidates);
    InsertByDistance(mapLights, position, candidates);
    return Nearest(candidates, result);
}

bool LightManager::Contains(const std::vector<std::unique_ptr<Light>>& list, const Light* light) {
    return std::any_of(list.begin(), list.end(),
                       [light](const std::unique_ptr<Light>& owned) { return owned.get() == light; });
}

bool LightManager::Delete(std::vector<std::unique_ptr<Light>>& list, const Light* light) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [light](const std::unique_ptr<Light>& owned) { return owned.get() == light; });
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}
