#pragma once

#include <map>
#include <memory>
#include <string>

#include "Graphics/Model.h"
#include "System/System.h"

// One key of the model table: the model loaded for it (owned; null for a key that was only
// looked up) and the file it came from (empty for a looked-up key).
struct ModelEntry {
    std::unique_ptr<Model> model;
    std::string path;
};

// The "Model Manager": loads the fixed table of 39 models when it starts, keeps them for the
// whole run and hands them out by key. The pointers it gives are borrowed and stay valid until
// it stops.
class ModelManager : public ClientSystem {
public:
    // One row of the model table.
    struct Row {
        const char* key;
        const char* file;
        int animated;  // 1: an animated model, 0: a static one
        bool loop;
    };
    static constexpr int TABLE_SIZE = 39;
    static const Row MODEL_TABLE[TABLE_SIZE];
    // The first-person arm models that take a draw offset, and the offset.
    static constexpr const char* ARM_WALK = "ZilpaPerspectiveWalk";
    static constexpr const char* ARM_SHOOT = "ZilpaPerspectiveShoot";
    static constexpr Vector3 ARM_OFFSET{2.0f, -3.0f, -5.0f};

    ModelManager();
    ~ModelManager() override;

    // Loads the table in order (with the Graphics device when there is one), then gives the two
    // arm models their offset.
    void Start() override;
    void Update() override {}
    // Deletes every model.
    void Stop() override;

    // Builds one model and stores it under the key (replacing what the key held).
    void Load(const std::string& key, const std::string& path, int animated, bool loop);
    // The model of the key; null for a key outside the table, which then stays in the map with
    // no model and no path.
    Model* GetModel(const std::string& key);

    size_t GetEntryCount() const { return models.size(); }
    // The entry of a key without adding one; null when there is none.
    const ModelEntry* FindEntry(const std::string& key) const;

private:
    std::map<std::string, ModelEntry> models;
};
