#include "Graphics/ModelManager.h"

#include "Graphics/AnimatedModel.h"
#include "Graphics/Graphics.h"
#include "Graphics/StaticModel.h"
#include "Utility/Singleton.h"

// Each row is key, file, animated (1) or static (0), and loop, which only animated models receive.
// Rows that name the same file each load a model of their own. TABLE_SIZE must match the number of
// rows: one too many does not compile, and one too few leaves a blank row that Start would also
// load.
const ModelManager::Row ModelManager::MODEL_TABLE[TABLE_SIZE] = {
    {"ZilpaCrouch", "Art Assets/Models/Zilpa/crouch.x", 1, true},
    {"ZilpaDeath1", "Art Assets/Models/Zilpa/death1.x", 1, false},
    {"ZilpaDeath2", "Art Assets/Models/Zilpa/death2.x", 1, false},
    {"ZilpaIdle", "Art Assets/Models/Zilpa/idle.x", 1, true},
    {"ZilpaJump", "Art Assets/Models/Zilpa/jump.x", 1, true},
    {"ZilpaRun", "Art Assets/Models/Zilpa/run.x", 1, true},
    {"ZilpTaunt", "Art Assets/Models/Zilpa/taunt.x", 1, true},
    {"ZilpaWalk", "Art Assets/Models/Zilpa/walk.x", 1, true},
    {"BansheeAttack", "Art Assets/Models/Banshee/attack.X", 1, true},
    {"BansheeCrawl", "Art Assets/Models/Banshee/crawl.x", 1, true},
    {"BansheeDeath", "Art Assets/Models/Banshee/dying.x", 1, false},
    {"BossHurt", "Art Assets/Models/Boss/Hurt.X", 1, true},
    {"BossAttack01", "Art Assets/Models/Boss/Attack01.x", 1, true},
    {"BossBerserker", "Art Assets/Models/Boss/Berserker.x", 1, true},
    {"BossDeath", "Art Assets/Models/Boss/Death.X", 1, false},
    {"BossIdle", "Art Assets/Models/Boss/Idle.x", 1, true},
    {"BossStomp", "Art Assets/Models/Boss/stomp.x", 1, true},
    {"BossWalk", "Art Assets/Models/Boss/Walk.x", 1, true},
    {"ZilpaPerspectiveWalk", "Art Assets/Models/armfiles/newWalk.X", 1, true},
    {"ZilpaPerspectiveShoot", "Art Assets/Models/armfiles/newShoot.x", 1, true},
    {"ZilpaPerspectiveGrenade", "Art Assets/Models/armfiles/newGrenadeShoot.x", 1, true},
    {"Cube", "Art Assets/Models/cube.x", 0, true},
    {"SpikyWallStopNode", "Art Assets/Models/cube.x", 0, true},
    {"SpikyWallStartNode", "Art Assets/Models/cube.x", 0, true},
    {"Sphere", "Art Assets/Models/sphere.x", 0, true},
    {"ExplosionShell", "Art Assets/Models/sphere.x", 0, true},
    {"Torch", "Art Assets/Models/torch.x", 0, true},
    {"RockyCeiling", "Art Assets/Models/rockyCeiling.x", 0, true},
    {"Stalactite1", "Art Assets/Models/stalactite1.x", 0, true},
    {"Stalactite2", "Art Assets/Models/stalactite2.x", 0, true},
    {"HealingFountain", "Art Assets/Models/healingFountain.x", 0, true},
    {"Vase1", "Art Assets/Models/vase1.x", 0, true},
    {"Vase2", "Art Assets/Models/vase2.x", 0, true},
    {"Debris1", "Art Assets/Models/debris1.x", 0, true},
    {"Debris2", "Art Assets/Models/debris2.x", 0, true},
    {"SpikyWall", "Art Assets/Models/SpikyWall.x", 0, true},
    {"HealthPack", "Art Assets/Models/HealthPack.x", 0, true},
    {"Boulder", "Art Assets/Models/Boulder.x", 0, true},
    {"BoulderSpawner", "Art Assets/Models/Cube.x", 0, true},
};

ModelManager::ModelManager() {
    name = "Model Manager";
}

ModelManager::~ModelManager() {
    // Stop leaves the map empty, so running it again here after an earlier Stop does nothing.
    Stop();
}

void ModelManager::Start() {
    for (const Row& row : MODEL_TABLE) {
        Load(row.key, row.file, row.animated, row.loop);
    }
    for (const char* arm : {ARM_WALK, ARM_SHOOT}) {
        if (Model* model = GetModel(arm)) {
            model->SetOffset(ARM_OFFSET);
        }
    }
}

void ModelManager::Stop() {
    while (!models.empty()) {
        models.erase(models.begin());
    }
}

void ModelManager::Load(const std::string& key, const std::string& path, int animated, bool loop) {
    Graphics* graphics = Singleton<Graphics>::Find();
    Gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    ModelEntry entry;
    entry.path = path;
    if (animated == 1) {
        auto model = std::make_unique<AnimatedModel>(device, loop);
        model->Load(path);
        entry.model = std::move(model);
    } else {
        auto model = std::make_unique<StaticModel>();
        model->Load(path, device);
        entry.model = std::move(model);
    }
    models.insert_or_assign(key, std::move(entry));
}

// Looking up an unknown key inserts an empty entry and returns null, so this changes the map and
// cannot be const. FindEntry then finds that entry, with a null model.
Model* ModelManager::GetModel(const std::string& key) {
    return models[key].model.get();
}

// Looks up without inserting; null means the key has no entry.
const ModelEntry* ModelManager::FindEntry(const std::string& key) const {
    const auto found = models.find(key);
    return found != models.end() ? &found->second : nullptr;
}
