#include "Graphics/Map.h"

#include "Graphics/LevelWaypoints.h"
#include "Graphics/LightmapAtlas.h"
#include "Graphics/LoadingScreen.h"
#include "Graphics/LoadingScreenWait.h"
#include "Graphics/MapFileReader.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Gfx/IndexBuffer.h"
#include "Platform/Gfx/VertexBuffer.h"
#include "Platform/Gfx/VertexDeclaration.h"
#include "Platform/Path/Path.h"
#include "Platform/Window/Window.h"
#include "System/Application.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"
#include "Utility/ThreadManager.h"

namespace {

// The loader looks at the intro screen's running flag this often while it waits.
constexpr unsigned LOADING_WAIT_MILLISECONDS = 5;

struct DisplayModeLine {
    int mode;
    const char* line;
};

const DisplayModeLine DISPLAY_MODE_LINES[] = {
    {0, "Switched to \"Raw Data\" Map Display Mode"},
    {1, "Switched to \"Back To Front\" Map Display Mode"},
    {2, "Switched to \"Front To Back\" Map Display Mode"},
};

constexpr BoundHandlers<Map>::Binding HANDLERS[] = {
    {MSG_LOAD_MAP, &Map::OnMapCommand},
    {MSG_SET_DISPLAY_MODE, &Map::OnDispCommand},
};

}  // namespace

void Map::OnMapCommand(const Message& message) {
    const auto* request = dynamic_cast<const StringMessage*>(&message);
    if (request == nullptr) {
        return;
    }
    StringMessage host(request->text + ".qmp");
    host.SetId(MSG_HOST_LOCAL);
    Broadcast(host);
}

void Map::OnDispCommand(const Message& message) {
    const auto* request = dynamic_cast<const ValueMessage*>(&message);
    if (request == nullptr) {
        return;
    }
    for (const DisplayModeLine& entry : DISPLAY_MODE_LINES) {
        if (entry.mode == request->value) {
            SetDisplayMode(entry.mode);
            Singleton<DebugOutput>::Get()->ConsoleLine(entry.line);
            return;
        }
    }
}

Map::Map() {
    name = "Map";
    handlers.Bind(HANDLERS);
    traversals[0] = &Map::TraverseRawData;
    traversals[1] = &Map::TraverseBackToFront;
    traversals[2] = &Map::TraverseFrontToBack;
}

Map::~Map() {
    Unload();
}

void Map::Start() {
    Singleton<DebugOutput>::Get()->OpenLog("test", "map.txt");
}

void Map::Update() {
    ProcessQueue();
}

bool IsPlainLevelName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool Map::LoadMap(std::string name) {
    // A name from a console or a peer only ever names a file in the maps folder.
    MapFileReader file;
    if (!IsPlainLevelName(name) || !file.Open(Platform::NativePath(mapFolder + name))) {
        Singleton<DebugOutput>::Get()->ConsoleLine("Map not found");
        return false;
    }
    StartLoadingScreen(name);
    Unload();
    if (!ReadLevel(file)) {
        Singleton<DebugOutput>::Get()->ConsoleLine(name + INVALID_FILE_SUFFIX);
        StopLoadingScreen();
        file.Close();
        Unload();
        return false;
    }
    file.Close();
    if (LevelWaypoints* waypoints = Singleton<LevelWaypoints>::Find()) {
        waypoints->ComputeLinkLengths();
    }
    EndLoadingScreen(name);
    return true;
}

void Map::Unload() {
    // An effect forgets a texture that is destroyed, so no effect keeps a level texture or an
    // atlas page past their release below.
    ReleaseLevelTextures();
    vertices.clear();
    triangleIndices.clear();
    edges.clear();
    planes.clear();
    faces.clear();
    faceDrawn.clear();
    surfaceEdges.clear();
    textureData.clear();
    textureInfo.clear();
    textureNameIndex.clear();
    nodes.clear();
    leaves.clear();
    leafFaces.clear();
    leafBrushes.clear();
    visibilityOffsets.clear();
    visibility.clear();
    lighting.clear();
    entityText.clear();
    vertexBuffer.clear();
    deviceVertexBuffer.reset();
    levelDeclaration.reset();
    indexBuffer.reset();
    batchIndices.clear();
    batches.clear();
    lavaBatches.clear();
    batchFaces.clear();
    appended = AppendedSection{};
    faceLists.clear();
    lavaFaces.clear();
    loaded = false;

    LightmapAtlas* atlas = Singleton<LightmapAtlas>::Find();
    if (atlas != nullptr) {
        LightmapAtlas* atlas = Singleton<LightmapAtlas>::Get();
        atlas->SetCursorRow(LightmapAtlas::FULL);
        atlas->SetCursorColumn(LightmapAtlas::FULL);
        atlas->Clear();
    }

    lumpCount.fill(0);
    textureNames.clear();
    if (LevelWaypoints* waypoints = Singleton<LevelWaypoints>::Find()) {
        waypoints->Clear();
    }
}

uint32_t Map::GetLumpCount(int lump) const {
    return lump >= 0 && lump < MapFormat::LUMP_COUNT ? lumpCount[static_cast<size_t>(lump)] : 0;
}

MapFormat::LumpEntry Map::GetLumpEntry(int lump) const {
    return lump >= 0 && lump < MapFormat::LUMP_COUNT ? lumpDirectory[static_cast<size_t>(lump)]
                                                     : MapFormat::LumpEntry{};
}

void Map::StartLoadingScreen(const std::string& name) {
    const bool intro = name == INTRO_LEVEL;
    ThreadData* data = Singleton<ThreadManager>::Get()->StartThread(
        intro ? "LoadScreen" : "LoadScreenNoComic", intro ? LoadScreenProcedure : LoadScreenNoComicProcedure);
    loadingScreen = static_cast<LoadingScreenData*>(data);
}

void Map::StoreProgress(float value) {
    if (loadingScreen != nullptr) {
        loadingScreen->SetProgress(value);
    }
}

void Map::StopLoadingScreen() {
    if (loadingScreen != nullptr) {
        loadingScreen->Stop();
        FinishLoadingScreen();
    }
}

void Map::EndLoadingScreen(const std::string& name) {
    if (loadingScreen == nullptr) {
        return;
    }
    if (name != INTRO_LEVEL) {
        loadingScreen->Stop();
    }
    // The intro's screen ends itself, when the player skips it or its pictures have run. The
    // frame loop is not running meanwhile, so this wait keeps the window's events (and with them
    // the skip keys the screen watches) flowing, lets what must go on meanwhile go on (a joined
    // game's server must go on hearing from its client), and sleeps between looks so that
    // waiting costs next to no processor time.
    while (loadingScreen->IsRunning()) {
        Platform::PumpWindowEvents();
        if (LoadingScreenWait* wait = Singleton<LoadingScreenWait>::Find()) {
            wait->WhileLoadingScreenWaits();
        }
        Platform::SleepMilliseconds(LOADING_WAIT_MILLISECONDS);
    }
    FinishLoadingScreen();
}

void Map::FinishLoadingScreen() {
    // The screen's last frame is done before the frame loop draws again: only one thread ever
    // draws at a time.
    loadingScreen->Join();
    loadingScreen = nullptr;
}
