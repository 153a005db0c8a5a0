/*
 * Carries a Direct3D-style device interface over to OpenGL. Setters record render states,
 * transforms, layouts, textures and buffers in the shared DeviceCore under its recursive mutex. A
 * draw checks its arguments and the recorded state, has the core set up the vertices, then applies
 * states, textures and a program before the GL call. Methods that work on the GL context open with
 * a DeviceCall and must find it true before using its context. TestCooperativeLevel and Reset work
 * as a pair: the first reports a lost or resized window, the second rebuilds the back buffer and
 * clears the lost mark.
 */
#include "Platform/Gfx/Device.h"

#include <algorithm>
#include <iterator>

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

namespace {

// Lists spend whole vertices on each primitive, strips and fans share them: 4 triangles take 12
// vertices as a list and 6 as a strip. An unknown type gives 0, which the draws refuse. Zero
// primitives of a strip still give 2, so the draws test the primitive count as well. At the
// MAX_PRIMITIVES limit the largest result is 3 * 2^26 = 201326592, which fits GLsizei.
uint32_t VertexCount(PrimitiveType type, uint32_t primitives) {
    switch (type) {
        case PT_POINTLIST:
            return primitives;
        case PT_LINELIST:
            return primitives * 2;
        case PT_LINESTRIP:
            return primitives + 1;
        case PT_TRIANGLELIST:
            return primitives * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN:
            return primitives + 2;
        default:
            return 0;
    }
}

// The default stands for triangle lists; an unknown type does not get this far, because the draws
// return early on its vertex count of 0.
GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PT_POINTLIST:
            return GL_POINTS;
        case PT_LINELIST:
            return GL_LINES;
        case PT_LINESTRIP:
            return GL_LINE_STRIP;
        case PT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

// What a draw of the primitive type needs besides its vertices: the states, the textures and
// the program (the effect pass's, or the fixed-function one).
void PrepareDraw(DeviceCore& core, ContextState& context, PrimitiveType type) {
    core.ApplyStates(context, GlPrimitive(type));
    core.BindTextures(context);
    if (core.effectProgram != 0) {
        glUseProgram(core.effectProgram);
    } else {
        core.ApplyFixedFunction(context, type == PT_POINTLIST);
    }
}

// A primitive count no real draw reaches; larger ones are refused rather than overflowing.
constexpr uint32_t MAX_PRIMITIVES = 1u << 26;
// Likewise for the indices of a buffer and the vertices they name.
constexpr uint32_t MAX_INDICES = 1u << 28;

bool ValidStage(int stage) {
    return stage >= 0 && stage < MAX_TEXTURE_STAGES;
}

// The entry of a state table at a caller's index; null when the index lies outside the table.
template <typename Table>
auto Entry(Table& table, int index) -> decltype(&table[0]) {
    return index >= 0 && static_cast<size_t>(index) < std::size(table) ? &table[index] : nullptr;
}

// The entry of a per-stage state table at a caller's stage and index, or null.
template <typename Table>
uint32_t* StageEntry(Table& table, int stage, int index) {
    // The stage picks the row and the index is then held to that row's own size. A bad stage or
    // index ends as null, which StoreState answers with an error and LoadState with 0.
    auto* row = Entry(table, stage);
    return row != nullptr ? Entry(*row, index) : nullptr;
}

// Writes a state value into its entry, which marks the device's state changed; no entry
// (an index outside the table) is an invalid call.
Result StoreState(DeviceCore& core, uint32_t* entry, uint32_t value) {
    if (entry == nullptr) {
        return ERR_INVALIDCALL;
    }
    *entry = value;
    // Reached for every stored value, even one equal to the old; a refused index returns earlier
    // and leaves the state unmarked.
    core.Changed();
    return OK;
}

// A state entry's value; 0 for no entry.
uint32_t LoadState(const uint32_t* entry) {
    return entry != nullptr ? *entry : 0;
}

}  // namespace

Device::Device(std::shared_ptr<DeviceCore> deviceCore) : core(std::move(deviceCore)) {}

Device::~Device() {
    // Called outright because releasing this pointer destroys the core only when no other owner is
    // left.
    core->Shutdown();
}

// A hidden window sets wasLost, so after it is shown again the answer moves from ERR_DEVICELOST to
// ERR_DEVICENOTRESET and stays there until a Reset succeeds. Only a device that was not lost has
// its sizes compared.
Result Device::TestCooperativeLevel() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive) {
        return ERR_DEVICELOST;
    }
    if (!Platform::IsWindowShown(core->window)) {
        core->wasLost = true;
        return ERR_DEVICELOST;
    }
    if (core->wasLost) {
        return ERR_DEVICENOTRESET;
    }
    // The window system's figure tells when to look; the surface's own size decides.
    core->MeasureSurfaceIfReportedChanged();
    const int width = core->surfaceWidth;
    const int height = core->surfaceHeight;
    if (width == core->windowWidthAtReset && height == core->windowHeightAtReset) {
        return OK;
    }
    if (static_cast<uint32_t>(width) == core->backWidth && static_cast<uint32_t>(height) == core->backHeight) {
        // The window came back to the back buffer's size (a resolution change moves it there).
        core->windowWidthAtReset = width;
        core->windowHeightAtReset = height;
        return OK;
    }
    // The surface matches neither its size at the last reset nor the back buffer: with both at
    // 800x600, a window dragged to 1000x700 ends here.
    return ERR_DEVICENOTRESET;
}

// The window mode comes first because it can be refused with the device unchanged. The reset count
// and the lost mark change only after the back buffer is made too, so a lost device whose Reset
// fails still counts as lost.
Result Device::Reset(PresentParameters& parameters) {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    if (!Platform::IsWindowShown(core->window)) {
        return ERR_DEVICELOST;
    }
    core->MeasureSurface();
    const Result switched = core->ApplyWindowMode(parameters);
    if (switched != OK) {
        // Refused: the device stays as it was, in the mode it was in.
        return switched;
    }
    // Interval 0 swaps at once and 1 waits for the vertical retrace; every presentation interval
    // other than the immediate one becomes 1.
    SDL_GL_SetSwapInterval(parameters.presentationInterval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    const Result made = core->MakeBackBufferFor(parameters);
    if (made != OK) {
        return made;
    }
    ++core->resetCount;
    core->wasLost = false;
    // A scene left open before the reset counts as ended, so the next BeginScene is accepted.
    core->inScene = false;
    return OK;
}

Result Device::SettleWindow() {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    return core->SettleWindow() ? OK : ERR_NOTAVAILABLE;
}

uint32_t Device::GetWindowSurfaceWidth() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // The surface size is signed; without the floor at 0, a width of -1 would come out as
    // 4294967295.
    return static_cast<uint32_t>(std::max(core->surfaceWidth, 0));
}

uint32_t Device::GetWindowSurfaceHeight() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return static_cast<uint32_t>(std::max(core->surfaceHeight, 0));
}

bool Device::IsFullScreen() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // A device that is no longer alive answers false without asking the core about its window.
    return core->alive && core->IsFullScreen();
}

// Grows by one with each Reset that succeeds, so comparing two readings tells whether one came
// between them.
uint32_t Device::GetResetCount() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return core->resetCount;
}

// BeginScene and EndScene only flip a flag and must alternate: a second begin, or an end without a
// begin, is an invalid call.
Result Device::BeginScene() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive || core->inScene) {
        return ERR_INVALIDCALL;
    }
    core->inScene = true;
    return OK;
}

Result Device::EndScene() {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!core->alive || !core->inScene) {
        return ERR_INVALIDCALL;
    }
    core->inScene = false;
    return OK;
}

Result Device::Clear(uint32_t flags, Color color, float z, uint32_t stencil) {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    ContextState& context = call.Context();
    // glClear writes to the framebuffer that is bound, so the back buffer has to be attached
    // before it.
    core->AttachBackBuffer(context);
    const Viewport& viewport = core->state.viewport;
    // glClear ignores the GL viewport but obeys the scissor box, so the box is what confines the
    // clear to the device's viewport.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
              static_cast<GLsizei>(viewport.height));
    GLbitfield mask = 0;
    if ((flags & CLEAR_TARGET) != 0) {
        // Write masks apply to glClear as well. Each buffer's mask is opened before clearing, or
        // one left closed by an earlier draw would keep the old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000
        // clears to red 1.0 with alpha 128 / 255, about 0.5.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & CLEAR_ZBUFFER) != 0) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & CLEAR_STENCIL) != 0) {
        glStencilMask(0xFF);
        // Only the low 8 bits count, matching the mask above: 0x1FF clears to 0xFF.
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    // The write masks were changed here without going through the recorded states, so the
    // context's note of what it last applied no longer holds. This value discards it, and the next
    // draw applies the states afresh.
    context.appliedGeneration = ~0ull;
    return OK;
}

Result Device::Present() {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    return core->PresentFrame(call.Context());
}

Result Device::SetTransform(TransformState which, const Matrix& matrix) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (which < 0 || which >= TRANSFORM_STATE_COUNT) {
        return ERR_INVALIDCALL;
    }
    core->state.transforms[which] = matrix;
    core->Changed();
    return OK;
}

// A transform outside the range leaves the caller's matrix untouched.
Result Device::GetTransform(TransformState which, Matrix& matrix) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (which < 0 || which >= TRANSFORM_STATE_COUNT) {
        return ERR_INVALIDCALL;
    }
    matrix = core->state.transforms[which];
    return OK;
}

Result Device::SetViewport(const Viewport& viewport) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // The viewport must have an area and end within the back buffer: at a width of 800, x 400 with
    // width 400 passes and width 401 does not. The depth test is written as a negated whole so
    // that a NaN, which fails every comparison, is refused too.
    if (viewport.width == 0 || viewport.height == 0 || viewport.x + viewport.width > core->backWidth ||
        viewport.y + viewport.height > core->backHeight ||
        !(viewport.minZ >= 0.0f && viewport.maxZ <= 1.0f && viewport.minZ <= viewport.maxZ)) {
        return ERR_INVALIDCALL;
    }
    core->state.viewport = viewport;
    core->Changed();
    return OK;
}

Result Device::GetViewport(Viewport& viewport) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    viewport = core->state.viewport;
    return OK;
}

Result Device::SetRenderState(RenderState which, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return StoreState(*core, Entry(core->state.renderStates, which), value);
}

// An index outside the table also reads as 0, so the result alone does not tell it from a stored
// 0.
uint32_t Device::GetRenderState(RenderState which) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return LoadState(Entry(core->state.renderStates, which));
}

Result Device::SetTextureStageState(int stage, TextureStageState which, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return StoreState(*core, StageEntry(core->state.stageStates, stage, which), value);
}

uint32_t Device::GetTextureStageState(int stage, TextureStageState which) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return LoadState(StageEntry(core->state.stageStates, stage, which));
}

Result Device::SetSamplerState(int sampler, SamplerState which, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return StoreState(*core, StageEntry(core->state.samplerStates, sampler, which), value);
}

uint32_t Device::GetSamplerState(int sampler, SamplerState which) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return LoadState(StageEntry(core->state.samplerStates, sampler, which));
}

Result Device::SetTexture(int stage, Texture* texture) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!ValidStage(stage)) {
        return ERR_INVALIDCALL;
    }
    // Ownership stays with the caller, and null empties the stage. The state is not marked
    // changed, since PrepareDraw binds the textures anew for every draw.
    core->state.textures[stage] = texture;
    return OK;
}

Texture* Device::GetTexture(int stage) const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return ValidStage(stage) ? core->state.textures[stage] : nullptr;
}

Result Device::SetFVF(uint32_t fvf) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // Each vertex format code is translated once; later calls with the same code find its layout
    // in the map.
    auto found = core->fvfLayouts.find(fvf);
    if (found == core->fvfLayouts.end()) {
        std::vector<VertexElement> elements;
        if (!ElementsFromFvf(fvf, elements)) {
            return ERR_INVALIDCALL;
        }
        // MakeVertexLayout is given a bare pointer without a count, so the list has to carry its
        // own end mark.
        elements.push_back(DECL_END);
        auto layout = MakeVertexLayout(elements.data());
        if (!layout) {
            return ERR_INVALIDCALL;
        }
        auto made = std::make_shared<VertexLayout>(*layout);
        made->fvf = fvf;
        found = core->fvfLayouts.emplace(fvf, std::move(made)).first;
    }
    // Code and layout change together, and only after every failure has returned, so a refused
    // code leaves the earlier layout in use.
    core->state.fvf = fvf;
    core->state.layout = found->second;
    core->Changed();
    return OK;
}

uint32_t Device::GetFVF() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return core->state.fvf;
}

// Works from its arguments alone and touches no shared state, hence no lock. On failure the
// caller's declaration stays as it was.
Result Device::CreateVertexDeclaration(const VertexElement* elements, std::unique_ptr<VertexDeclaration>& declaration) {
    auto layout = MakeVertexLayout(elements);
    if (!layout) {
        return ERR_INVALIDCALL;
    }
    declaration = std::make_unique<VertexDeclaration>(std::move(layout));
    return OK;
}

Result Device::SetVertexDeclaration(const VertexDeclaration* declaration) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (declaration == nullptr) {
        return ERR_INVALIDCALL;
    }
    // Zero tells GetFVF's callers that the layout comes from a declaration. The state shares
    // ownership of that layout, so it outlives the declaration.
    core->state.fvf = 0;
    core->state.layout = declaration->GetLayout();
    core->Changed();
    return OK;
}

Result Device::SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (stream < 0 || stream >= MAX_STREAMS) {
        return ERR_INVALIDCALL;
    }
    // Only the stream number is checked here; buffer, offset and stride are first put to use when
    // a draw calls SetUpVertices.
    core->state.streams[stream] = {buffer, offset, stride};
    return OK;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                  std::unique_ptr<VertexBuffer>& buffer) {
    DeviceCall call(*core);
    if (!call || length == 0) {
        return ERR_INVALIDCALL;
    }
    buffer.reset(new VertexBuffer(core, length, fvf, pool));
    return OK;
}

Result Device::CreateIndexBuffer(uint32_t indexCount, Pool pool, std::unique_ptr<IndexBuffer>& buffer) {
    DeviceCall call(*core);
    // At the limit of 2^28 indices of 4 bytes each, the buffer takes 2^30 bytes, which still fits
    // 32 bits.
    if (!call || indexCount == 0 || indexCount > MAX_INDICES) {
        return ERR_INVALIDCALL;
    }
    buffer.reset(new IndexBuffer(core, indexCount, pool));
    return OK;
}

Result Device::SetIndices(IndexBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // Null is accepted and takes the index buffer away; DrawIndexedPrimitive then refuses to draw.
    core->state.indices = buffer;
    return OK;
}

// The two unnamed arguments are ignored: the range of vertices needed is worked out from the index
// buffer itself. A buffer that is still locked or has no GL buffer is refused.
Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t, uint32_t,
                                    uint32_t startIndex, uint32_t primitiveCount) {
    DeviceCall call(*core);
    IndexBuffer* indices = core->state.indices;
    if (!call || !core->state.layout || indices == nullptr || indices->glBuffer == 0 || indices->locked ||
        primitiveCount > MAX_PRIMITIVES || baseVertexIndex < 0) {
        return ERR_INVALIDCALL;
    }
    const uint32_t count = VertexCount(type, primitiveCount);
    // No vertices for a nonzero primitive count means an unknown type, an error; zero primitives
    // is a valid draw of nothing.
    if (count == 0 || primitiveCount == 0) {
        return count == 0 && primitiveCount != 0 ? ERR_INVALIDCALL : OK;
    }
    // Added in 64 bits because a 32-bit sum could wrap: 4294967290 + 12 would become 6 and pass.
    if (static_cast<uint64_t>(startIndex) + count > indices->GetIndexCount()) {
        return ERR_INVALIDCALL;
    }
    ContextState& context = call.Context();
    // Uses the highest index of the whole buffer, not just of the part drawn. With base 100 and
    // highest index 49 the last vertex is 149, so 150 vertices must be there.
    const uint64_t lastVertex = static_cast<uint64_t>(baseVertexIndex) + indices->GetMaxIndex();
    if (lastVertex >= MAX_INDICES ||
        !core->SetUpVertices(context, *core->state.layout, 0, 0, static_cast<uint32_t>(lastVertex) + 1)) {
        return ERR_INVALIDCALL;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->glBuffer);
    PrepareDraw(*core, context, type);
    // With an index buffer bound, GL reads this pointer as a byte offset: startIndex 6 becomes 24.
    // GL adds the base vertex to each index itself.
    glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * sizeof(uint32_t)),
                             baseVertexIndex);
    // GL keeps this binding in the vertex array object, so it is removed rather than left there
    // for later draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return OK;
}

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    DeviceCall call(*core);
    if (!call || !core->state.layout || primitiveCount > MAX_PRIMITIVES) {
        return ERR_INVALIDCALL;
    }
    const uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || primitiveCount == 0) {
        return count == 0 && primitiveCount != 0 ? ERR_INVALIDCALL : OK;
    }
    ContextState& context = call.Context();
    // A stride of 0 goes with the streams set by SetStreamSource; DrawPrimitiveUP passes its
    // caller's stride instead.
    if (!core->SetUpVertices(context, *core->state.layout, 0, startVertex, count)) {
        return ERR_INVALIDCALL;
    }
    PrepareDraw(*core, context, type);
    glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return OK;
}

Result Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    DeviceCall call(*core);
    if (!call || !core->state.layout || vertices == nullptr || stride == 0 || primitiveCount > MAX_PRIMITIVES) {
        return ERR_INVALIDCALL;
    }
    const uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || primitiveCount == 0) {
        return count == 0 && primitiveCount != 0 ? ERR_INVALIDCALL : OK;
    }
    ContextState& context = call.Context();
    glBindBuffer(GL_ARRAY_BUFFER, context.streamBuffer);
    // GL copies the vertices during this call, so the caller may reuse its memory once the method
    // returns. The size is multiplied in 64 bits, as count times stride can pass 4 GiB.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<uint64_t>(count) * stride), vertices,
                 GL_STREAM_DRAW);
    if (!core->SetUpVertices(context, *core->state.layout, stride, 0, count)) {
        return ERR_INVALIDCALL;
    }
    PrepareDraw(*core, context, type);
    glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(count));
    // A completed draw from caller memory empties stream 0, so a later draw that reads it needs
    // SetStreamSource again. The refusals above return before this and keep the stream.
    core->state.streams[0] = {};
    return OK;
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t, Format format, Pool pool,
                             std::unique_ptr<Texture>& texture) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    constexpr uint32_t LARGEST = 8192;
    if (!core->alive || width == 0 || height == 0 || width > LARGEST || height > LARGEST) {
        return ERR_INVALIDCALL;
    }
    if (GlFormatOf(format).internalFormat == 0) {
        return ERR_INVALIDCALL;
    }
    // A compressed format the device does not support is replaced by 32-bit colour instead of
    // failing, so success does not mean the requested format was kept.
    if (!core->IsCompressedFormatSupported(format)) {
        format = FMT_A8R8G8B8;
    }
    uint32_t chain = 1;
    // Counts the levels down to 1x1 along the longer side: 256x64 halves 8 times from 256 to 1,
    // giving 9 levels.
    for (uint32_t size = std::max(width, height); size > 1; size /= 2) {
        ++chain;
    }
    // Asking for 0, the default or too many levels gives the full chain: for 256x64, 4 stays 4 and
    // 20 becomes 9.
    const uint32_t count = levels == 0 || levels == DEFAULT_VALUE || levels > chain ? chain : levels;
    texture.reset(new Texture(core, width, height, count, format, pool));
    return OK;
}

Result Device::GetRenderTarget(int index, std::unique_ptr<Surface>& surface) {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // Index 0 is the only render target there is; each successful call hands out a new Surface
    // made on the core.
    if (index != 0 || !core->alive) {
        return ERR_INVALIDCALL;
    }
    surface.reset(new Surface(core));
    return OK;
}

uint32_t Device::GetAvailableTextureMem() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    // More bytes may be counted than the budget holds; the comparison gives 0 then, where an
    // unsigned subtraction would wrap to a huge figure.
    const uint64_t left = core->memoryBudget > core->allocatedBytes ? core->memoryBudget - core->allocatedBytes : 0;
    // Rounds down to whole MiB, so 5.7 MiB left reads as 5. The cap below, 4095 MiB, is the
    // largest whole number of MiB that fits 32 bits.
    const uint64_t rounded = left & ~((1ull << 20) - 1);
    return static_cast<uint32_t>(std::min<uint64_t>(rounded, 0xFFF00000ull));
}

Result Device::EvictManagedResources() {
    DeviceCall call(*core);
    if (!call) {
        return ERR_INVALIDCALL;
    }
    for (Resource* resource : core->resources) {
        // The list holds other kinds of resource too; the cast gives null for those and they are
        // passed over.
        auto* texture = dynamic_cast<Texture*>(resource);
        if (texture != nullptr && texture->GetPool() == POOL_MANAGED && texture->uploaded) {
            glDeleteTextures(1, &texture->glTexture);
            texture->glTexture = 0;
            // Held to the total so that the unsigned count stops at 0. The Texture object itself
            // stays, marked as not uploaded and with no GL texture.
            core->allocatedBytes -= std::min(core->allocatedBytes, texture->gpuBytes);
            texture->gpuBytes = 0;
            texture->uploaded = false;
        }
    }
    return OK;
}

// The size of the buffer drawn into, which can differ from the window's surface until a Reset.
uint32_t Device::GetBackBufferWidth() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return core->backWidth;
}

uint32_t Device::GetBackBufferHeight() const {
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    return core->backHeight;
}

bool Device::SupportsCompressedTextures() const {
    return core->s3tc;
}

float Device::GetMaxPointSize() const {
    return core->maxPointSize;
}

std::string Device::GetRendererName() const {
    return core->renderer;
}

}  // namespace Gfx
