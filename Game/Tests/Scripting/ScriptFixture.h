#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Game/App.h"
#include "Graphics/TextureManager.h"
#include "Input/KeyMap.h"
#include "Interface/Menu/MenuController.h"
#include "Interface/Widgets/Widgets.h"
#include "Network/NetworkManager.h"
#include "Scripting/ScriptManager.h"
#include "Support/AppCore.h"
#include "Support/MessageRecorder.h"
#include "Support/TestSupport.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"

// A working directory of its own, the App's core, and the script host with the managers its
// bindings reach: the key map (with its defaults), the Menu Controller, the Network Manager and
// the Widget Manager.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WriteScripts();
        RegisterScriptBindings(*Singleton<ScriptManager>::Get());
        Singleton<KeyMap>::Get()->SetDefaults();
        Singleton<MenuController>::Create();
        Singleton<NetworkManager>::Create();
        Singleton<WidgetManager>::Create();
        for (int i = 0; i < App::SETTING_COUNT; ++i) {
            app->SetSetting(i, 1);
        }
        app->SetSetting(App::TEXTURE_DETAIL, 512);
    }

    void TearDown() override {
        Singleton<WidgetManager>::Destroy();
        Singleton<NetworkManager>::Destroy();
        Singleton<MenuController>::Destroy();
        Singleton<KeyMap>::Destroy();
        Singleton<ScriptManager>::Destroy();
        // Made by the first texture-detail binding a test calls.
        Singleton<TextureManager>::Destroy();
    }

    // Scripts the test wants in place before the Menu Controller caches them.
    virtual void WriteScripts() {}

    ScriptManager& Scripts() { return *Singleton<ScriptManager>::Get(); }

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
};
