#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Graphics/LevelGeometry.h"
#include "Graphics/MapFormat.h"
#include "Physics/PhysicsObject.h"
#include "Platform/Math/Math.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

class MapFileReader;
struct LoadingScreenData;

namespace Gfx {
class IndexBuffer;
class Texture;
class VertexBuffer;
class VertexDeclaration;
}  // namespace Gfx

// The level system: owns the loaded level (the arrays of its file, the face records, the
// vertex buffer's contents, the visibility data and the per-frame draw lists), loads and
// unloads level files and answers "map" and "disp". The arrays stay on the CPU; the vertex
// buffer, lightmap pages and level textures are made only when a graphics device exists, so a
// server without a window loads levels, builds the physics mesh from them and answers
// visibility. As a physics object it holds the hosted level's static actor.
class Map : public ClientSystem, public MessageListener, public PhysicsObject {
public:
    using EntityVisitor = std::function<void(std::string classname, std::string text)>;
    using Traversal = void (Map::*)(const Vector3& view);

    static constexpr const char* INTRO_LEVEL = "quelmarvik.qmp";
    static constexpr const char* LAVA_TEXTURE = "TOVMIR/LAVA";
    static constexpr const char* INVALID_FILE_SUFFIX = " is not a valid map file";
    // An entity token longer than this is cut into tokens of this length.
    static constexpr size_t MAX_ENTITY_TOKEN = 4095;
    // The deepest BSP tree a level may hold: keeps the recursive walk within the stack.
    static constexpr int MAX_TREE_DEPTH = 1024;

    Map();
    ~Map() override;

    // Opens the "test" log channel (file "map.txt").
    void Start() override;
    // Runs the handlers of the queued messages.
    void Update() override;
    // "map <level>": asks the Network Manager to host a local game on "<level>.qmp".
    void OnMapCommand(const Message& message);
    // "disp <mode>": switches the display mode (0, 1 or 2) with a console line.
    void OnDispCommand(const Message& message);
    void Stop() override {}

    // Loads "Art Assets/Maps/" + name with its loading screen; false (with a console line) when
    // the file is missing or not a valid level file, which leaves no level loaded.
    bool LoadMap(std::string name);
    // Releases the loaded level; safe to call when none is loaded.
    void Unload();

    void SetDisplayMode(int mode) { displayMode = mode; }
    int GetDisplayMode() const { return displayMode; }
    float GetScale() const { return scale; }
    bool IsLoaded() const { return loaded; }
    uint32_t GetVertexCount() const { return lumpCount[MapFormat::LUMP_VERTICES]; }

    // The level arrays: vertices in engine space (after a load) and the triangle index triples,
    // which the physics mesh is cooked from.
    const std::vector<Vector3>& GetVertices() const { return vertices; }
    const std::vector<int>& GetTriangleIndices() const { return triangleIndices; }
    // Every face's vertices, face after face: what the level vertex buffer holds.
    const std::vector<LevelVertex>& GetVertexBufferData() const { return vertexBuffer; }
    // With a graphics device, a load also puts the level on it: the vertex buffer (null with no
    // level or no device), the lightmap pages' textures and the level's textures.
    Gfx::VertexBuffer* GetVertexBuffer() const { return deviceVertexBuffer.get(); }
    // A level texture by name, or "noTexture" when it has none; its normal map (the name +
    // "NM"), or "noTextureNM". Null only without a texture manager.
    static Gfx::Texture* GetLevelTexture(const std::string& name);
    static Gfx::Texture* GetLevelNormalMap(const std::string& name);
    const std::vector<FaceRecord>& GetFaces() const { return faces; }
    const std::vector<MapFormat::BspPlane>& GetPlanes() const { return planes; }
    const std::vector<MapFormat::BspNode>& GetNodes() const { return nodes; }
    const std::vector<MapFormat::BspLeaf>& GetLeaves() const { return leaves; }
    const std::vector<MapFormat::BspTextureData>& GetTextureData() const { return textureData; }
    const std::vector<std::string>& GetTextureNames() const { return textureNames; }
    // The texture name of a face (through its texture info and texture data); empty for a
    // face index outside the level.
    const std::string& GetTextureNameOfFace(int face) const;
    uint32_t GetLumpCount(int lump) const;
    MapFormat::LumpEntry GetLumpEntry(int lump) const;
    uint32_t GetAppendedOffset() const { return appendedOffset; }

    // The objective text and credits state, which the intro's loading screen also resets.
    float GetObjectiveTimer() const { return objectiveTimer; }
    void SetObjectiveTimer(float seconds) { objectiveTimer = seconds; }
    bool IsCreditsActive() const { return creditsActive; }
    void SetCreditsActive(bool active) { creditsActive = active; }

    // Visibility. The cluster of the leaf holding the point, walking from the node (0 is the
    // root); negative when the point is outside the level or no tree leads to a leaf.
    int16_t GetClusterOfPoint(float x, float y, float z, int node) const;
    int16_t GetCameraCluster() const { return cameraCluster; }
    // Non-zero when cluster to is potentially visible from cluster from; 0 outside the matrix.
    uint8_t GetVisibility(int from, int to) const;
    int32_t GetClusterCount() const { return clusterCount; }
    // True unless the sphere lies wholly behind the plane.
    static bool SphereInFrontOfPlane(const Vector3& centre, float radius, const Plane& plane);

    // The frame's visibility pass: the camera's cluster, then the traversal of the display mode
    // fills the draw lists with the faces that the camera may see. The planes are the camera's
    // six culling planes, the field of view in radians. Display mode 0 draws every face at once
    // (DrawAllFaces) instead: its lists stay empty.
    void FindVisibleFaces(const Vector3& eye, const Vector3& lookAt, float fieldOfView,
                          const std::array<Plane, 6>& planes);
    // The BSP walk from a node; sign -1 visits far children first, +1 near children first.
    bool WalkBsp(int node, const Vector3& view, int sign);
    // Puts one face into its draw list (or the lava list) unless it is drawn already or culled.
    void AddFace(int face);
    // True when the face is not to be drawn from the current view.
    bool CullFace(int face) const;
    void ClearDrawnFlags();
    // The draw lists: per texture name index, per atlas page, the face indices.
    const std::vector<std::vector<std::vector<int>>>& GetFaceLists() const { return faceLists; }
    const std::vector<int>& GetLavaFaces() const { return lavaFaces; }
    bool IsFaceDrawn(int face) const;

    // Drawing (MapRender.cpp, MapOverlays.cpp), inside the frame's scene. Render draws the
    // loaded level by the render path: through the effects, or with fixed-function states.
    void Render();
    // The visible faces with the current map effect, batched by texture and lightmap page, then
    // the lava with "LavaShader"; a technique that cannot be set switches Graphics to the
    // fixed-function path for good.
    void DrawShaded();
    // The visible faces with their colour textures alone; no lava.
    void DrawFixedFunction();
    // The current map effect's four light slots from the dynamic lights nearest the eye; empty
    // slots get intensity 0 and a black colour.
    void SetLevelLights();
    // One face as a triangle fan from the level vertex buffer; its triangles are counted.
    void DrawFace(int face);
    // Every face in file order with its own texture, unculled (display mode 0).
    void DrawAllFaces();
    // "Find an Escape!" while the objective timer is under 3 s, fading after 1.5 s; nothing
    // while the credits run.
    void DrawObjectiveText();
    // The credits while they run: the picture, the lines fading in, holding and fading out over
    // CREDITS_DURATION, then the script that returns to the main menu.
    void DrawCredits();
    // A frame this long or longer does not advance the objective timer.
    static constexpr float LONGEST_COUNTED_FRAME = 1.0f;
    static constexpr float CREDITS_DURATION = 9.0f;
    static constexpr const char* CREDITS_END_SCRIPT = "EnableKeys() DeleteMenu() CloseLevel() CreateMainMenu()";
    static constexpr const char* OBJECTIVE_TEXT = "Find an Escape!";
    // The faces of one batch: one texture and one lightmap page.
    struct FaceBatch {
        int nameIndex;  // -1 for the lava
        int page;
        size_t firstFace;  // in batchFaces
        size_t faceCount;
        uint32_t firstIndex;  // in the frame's index buffer: a triangle list
        uint32_t triangleCount;
    };
    const std::vector<FaceBatch>& GetBatches() const { return batches; }
    const std::vector<FaceBatch>& GetLavaBatches() const { return lavaBatches; }
    // The frame's indices: each batch's triangles from its first index on.
    const std::vector<uint32_t>& GetBatchIndices() const { return batchIndices; }

    // Cuts an entity lump into entities: each "{" ... "}" block gives its classname token (with
    // its quotes, empty when it has none) and its text, every token preceded by one blank.
    static void ForEachEntity(std::string_view lump, const EntityVisitor& visit);

private:
    bool ReadLevel(MapFileReader& file);
    bool ReadDirectory(MapFileReader& file);
    template <typename Record>
    bool ReadLump(MapFileReader& file, int lump, int elementSize, std::vector<Record>& records);
    bool ReadBytesLump(MapFileReader& file, int lump, std::vector<uint8_t>& bytes);
    bool ReadTextureNames(MapFileReader& file);
    bool ReadVisibilityLump(MapFileReader& file);
    bool ReadAppendedSection(MapFileReader& file);
    bool CheckFaces(const std::vector<MapFormat::BspFace>& fileFaces) const;
    bool CheckTextureNames() const;
    bool CheckTree() const;
    bool CheckLighting() const;
    void LoadFaces(const std::vector<MapFormat::BspFace>& fileFaces);
    void LoadLightmaps();
    void LoadEntities();
    void ApplyAppendedSection();
    void BuildGeometry();
    // The device side of a level (MapUpload.cpp), each a no-op without a graphics device.
    void CreateVertexBuffer();
    void FillVertexBuffer();
    void LoadLevelTextures();
    void ReleaseLevelTextures();
    int FaceVertex(int firstSurfaceEdge, int k) const;
    void StoreProgress(float value);
    void StartLoadingScreen(const std::string& name);
    void EndLoadingScreen(const std::string& name);
    void StopLoadingScreen();
    void FinishLoadingScreen();
    void TraverseRawData(const Vector3& view);
    void TraverseBackToFront(const Vector3& view);
    void TraverseFrontToBack(const Vector3& view);
    bool VisitLeaf(int leaf);
    // The name index of a face of the loaded level (checked at load to name a texture).
    int NameIndexOfFace(int face) const;
    void FindVisibleFacesFromCamera();
    // The frame's batches from the draw lists, and one batch's draw.
    void BuildBatches();
    void AddBatch(std::vector<FaceBatch>& into, int nameIndex, int page, std::vector<int>::const_iterator first,
                  std::vector<int>::const_iterator last);
    void UploadBatchIndices();
    template <typename Iterator>
    uint32_t TrianglesOf(Iterator first, Iterator last) const;
    // Counts the batch's triangles when asked: only the first pass of an effect counts them.
    void DrawBatch(const FaceBatch& batch, bool countTriangles);
    void AdvanceObjectiveTimer();

    std::atomic<float> objectiveTimer{1000.0f};
    bool creditsActive = false;
    bool loaded = false;

    std::vector<Vector3> vertices;
    std::vector<int> triangleIndices;
    std::vector<MapFormat::BspEdge> edges;
    std::vector<MapFormat::BspPlane> planes;
    std::vector<FaceRecord> faces;
    std::vector<uint8_t> faceDrawn;
    std::vector<int32_t> surfaceEdges;
    std::vector<MapFormat::BspTextureData> textureData;
    std::vector<MapFormat::BspTextureInfo> textureInfo;
    std::vector<int> textureNameIndex;
    std::vector<std::string> textureNames;
    std::vector<MapFormat::BspNode> nodes;
    std::vector<MapFormat::BspLeaf> leaves;
    std::vector<uint16_t> leafFaces;
    std::vector<uint16_t> leafBrushes;
    int32_t clusterCount = 0;
    std::vector<MapFormat::VisibilityOffsets> visibilityOffsets;
    std::vector<uint8_t> visibility;  // clusterCount rows of clusterCount bytes
    int16_t cameraCluster = -1;
    std::vector<uint8_t> lighting;
    std::vector<uint8_t> entityText;
    std::array<Traversal, 3> traversals{};
    std::string mapFolder = "Art Assets/Maps/";
    int displayMode = 2;
    float scale = 1.0f;
    std::array<uint32_t, MapFormat::LUMP_COUNT> lumpCount{};
    std::array<MapFormat::LumpEntry, MapFormat::LUMP_COUNT> lumpDirectory{};
    uint32_t appendedOffset = 0;
    std::vector<std::vector<std::vector<int>>> faceLists;
    std::vector<int> lavaFaces;
    std::vector<LevelVertex> vertexBuffer;
    std::unique_ptr<Gfx::VertexBuffer> deviceVertexBuffer;
    std::unique_ptr<Gfx::VertexDeclaration> levelDeclaration;
    std::vector<FaceBatch> batches;
    std::vector<FaceBatch> lavaBatches;
    std::vector<int> batchFaces;
    std::vector<uint32_t> batchIndices;
    std::unique_ptr<Gfx::IndexBuffer> indexBuffer;

    // The appended section as read, applied once the whole file has passed its checks.
    struct AppendedSection {
        std::vector<Vector4> vectors;  // tangent, binormal per face vertex
        uint32_t clusterCount = 0;
        std::vector<uint8_t> visibility;
        std::vector<std::pair<int, int>> links;
    };
    AppendedSection appended;

    // The view of the pass in progress, for the culling of its faces.
    struct CullView {
        Vector3 direction;
        float fieldOfView = 0.0f;
        std::array<Plane, 6> planes{};
    };
    CullView cullView;

    LoadingScreenData* loadingScreen = nullptr;
    BoundHandlers<Map> handlers{*this, *this};
};

// Whether something at point a may be seen from point b: false with no level loaded, true
// when the level has no clusters or either point lies outside it, otherwise the visibility of
// a's cluster from b's. The server's state flush and the grenade explosion use it.
bool IsPotentiallyVisible(const Vector3& a, const Vector3& b);
// The same test in two halves, for a caller that tests many pairs of few points: the cluster
// of a point (negative outside the level or with none loaded), and the test on two clusters.
int16_t VisibilityClusterOf(const Vector3& point);
bool IsClusterPotentiallyVisible(int16_t clusterOfA, int16_t clusterOfB);

// A level name that may become a file name: letters, digits, '_', '-' and '.', without "..".
bool IsPlainLevelName(const std::string& name);

// A level's texture name that may become a path under "Art Assets/Textures/": a relative name
// whose parts are separated by single '/', without "..", a leading '/', '\' or control
// characters.
bool IsPlainTextureName(const std::string& name);
