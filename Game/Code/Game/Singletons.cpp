// The managers of the program, made by App::Initialize and destroyed by App::Shutdown, each list
// in its fixed order. Every client system among them registers with the App's handler when it
// is made, so the creation order is also the order in which systems start and update.
//
// Creation: Profile, SoundManager, NetworkManager, Server, Client, TimerManager, TextureManager,
// Input, Graphics, ShaderManager, ModelManager, FontManager, Interface, DebugOutput, Hud, Map,
// LightManager, ClientEntityManager, WidgetManager, ScriptManager, MenuController, KeyMap,
// AnimationCallbacks, ParticleManager, StateMachineManager, AmmoGraph.
//
// Destruction: Profile, KeyMap, TextureManager, ModelManager, Input, Graphics, FontManager,
// Interface, Hud, Map, Server, TimerManager, Client, NetworkManager, ClientEntityManager,
// ShaderManager, LightManager, WidgetManager, MenuController, ScriptManager, DebugOutput,
// SoundManager, AnimationCallbacks, ParticleManager, StateMachineManager, AmmoGraph.
//
// A manager joins both lists below, in its place, when its class exists.

#include "Ai/StateMachines/StateMachines.h"
#include "Game/App.h"
#include "Game/Profile.h"
#include "Graphics/AnimationCallbacks.h"
#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/ModelManager.h"
#include "Graphics/ParticleManager.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/TextureManager.h"
#include "Input/Input.h"
#include "Input/KeyMap.h"
#include "Interface/Font/FontManager.h"
#include "Interface/Hud/AmmoGraph.h"
#include "Interface/Hud/Hud.h"
#include "Interface/Interface.h"
#include "Interface/Menu/MenuController.h"
#include "Interface/Widgets/Widgets.h"
#include "Network/Client.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Scripting/ScriptManager.h"
#include "Sound/SoundManager.h"
#include "System/TimerManager.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

using SingletonStep = void (*)();

const SingletonStep CREATION_ORDER[] = {
    &Singleton<Profile>::Create,
    &Singleton<SoundManager>::Create,
    &Singleton<NetworkManager>::Create,
    &Singleton<Server>::Create,
    &Singleton<Client>::Create,
    &Singleton<TimerManager>::Create,
    &Singleton<TextureManager>::Create,
    &Singleton<Input>::Create,
    &Singleton<Graphics>::Create,
    &Singleton<ShaderManager>::Create,
    &Singleton<ModelManager>::Create,
    &Singleton<FontManager>::Create,
    &Singleton<Interface>::Create,
    &Singleton<DebugOutput>::Create,
    &Singleton<Hud>::Create,
    &Singleton<Map>::Create,
    &Singleton<LightManager>::Create,
    &Singleton<ClientEntityManager>::Create,
    &Singleton<WidgetManager>::Create,
    &Singleton<ScriptManager>::Create,
    &Singleton<MenuController>::Create,
    &Singleton<KeyMap>::Create,
    &Singleton<AnimationCallbacks>::Create,
    &Singleton<ParticleManager>::Create,
    &Singleton<StateMachineManager>::Create,
    &Singleton<AmmoGraph>::Create,
};

const SingletonStep DESTRUCTION_ORDER[] = {
    &Singleton<Profile>::Destroy,
    &Singleton<KeyMap>::Destroy,
    &Singleton<TextureManager>::Destroy,
    &Singleton<ModelManager>::Destroy,
    &Singleton<Input>::Destroy,
    &Singleton<Graphics>::Destroy,
    &Singleton<FontManager>::Destroy,
    &Singleton<Interface>::Destroy,
    &Singleton<Hud>::Destroy,
    &Singleton<Map>::Destroy,
    &Singleton<Server>::Destroy,
    &Singleton<TimerManager>::Destroy,
    &Singleton<Client>::Destroy,
    &Singleton<NetworkManager>::Destroy,
    &Singleton<ClientEntityManager>::Destroy,
    &Singleton<ShaderManager>::Destroy,
    &Singleton<LightManager>::Destroy,
    &Singleton<WidgetManager>::Destroy,
    &Singleton<MenuController>::Destroy,
    &Singleton<ScriptManager>::Destroy,
    &Singleton<DebugOutput>::Destroy,
    &Singleton<SoundManager>::Destroy,
    &Singleton<AnimationCallbacks>::Destroy,
    &Singleton<ParticleManager>::Destroy,
    &Singleton<StateMachineManager>::Destroy,
    &Singleton<AmmoGraph>::Destroy,
};

}  // namespace

void CreateSingletons() {
    for (const SingletonStep create : CREATION_ORDER) {
        create();
    }
}

void DestroySingletons() {
    for (const SingletonStep destroy : DESTRUCTION_ORDER) {
        destroy();
    }
}
