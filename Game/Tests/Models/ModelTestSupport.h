#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Graphics/ModelManager.h"
#include "Graphics/TextureManager.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "System/Application.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// The App's core (its timer), a Texture Manager and a Model Manager in a working directory of
// their own that sees the generated "Art Assets"; no device, so models load in memory.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        directory = std::make_unique<TemporaryWorkingDirectory>();
        std::filesystem::create_directory_symlink(GameDirectory() / "Art Assets", "Art Assets");
        core = std::make_unique<ScopedAppCore>();
        Singleton<TextureManager>::Create();
        Singleton<ModelManager>::Create();
        models = Singleton<ModelManager>::Get();
    }

    void TearDown() override {
        Singleton<ModelManager>::Destroy();
        Singleton<TextureManager>::Destroy();
        core.reset();
        Singleton<DebugOutput>::Destroy();
        directory.reset();
    }

    std::unique_ptr<TemporaryWorkingDirectory> directory;
    std::unique_ptr<ScopedAppCore> core;
    ModelManager* models = nullptr;
};
