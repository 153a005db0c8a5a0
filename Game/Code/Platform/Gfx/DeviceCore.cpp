/*
 * Sets up and runs the OpenGL side of a device: its contexts, its offscreen back buffer, the
 * measured size of the window's surface and the table of default states. Create makes the contexts
 * first, then measures the surface, settles the window mode and builds the back buffer, since each
 * step reads what the one before it stored. Bind picks the context for the calling thread, and
 * PresentFrame copies the back buffer into the window through it. The creating thread and one
 * worker share textures and buffers, while each context keeps its own frame buffer object, matched
 * to the shared back buffer by a generation number. Shutdown takes everything down in the reverse
 * order.
 */
#include "Platform/Gfx/DeviceCore.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Resource.h"
#include "Platform/Window/WindowNative.h"

namespace Gfx {

namespace {

// Gives a worker thread's context back when the thread ends, for every device it drew with.
struct WorkerRelease {
    // Weak references, so a thread that outlives a device neither keeps it alive nor touches it
    // after its end.
    std::vector<std::weak_ptr<DeviceCore>> cores;
    ~WorkerRelease() {
        for (const auto& weak : cores) {
            if (const auto core = weak.lock()) {
                core->ReleaseWorker();
            }
        }
    }
};

// Its destructor runs on the ending thread itself, which ReleaseWorker needs: it compares the
// owner with the current thread, and a context can only be let go by the thread it is current on.
thread_local WorkerRelease workerRelease;

// How often a window that is settling after a change is looked at again.
constexpr std::chrono::milliseconds SETTLE_POLL_INTERVAL{5};

constexpr GLint NVX_TOTAL_AVAILABLE_MEMORY_KB = 0x9048;
constexpr GLint ATI_TEXTURE_FREE_MEMORY_KB = 0x87FC;

// The memory textures may take: what the GL reports of its own where it does, else (a
// renderer that draws from system memory) half of the machine's memory.
uint64_t MemoryBudget() {
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint kilobytes = 0;
        glGetIntegerv(NVX_TOTAL_AVAILABLE_MEMORY_KB, &kilobytes);
        // Widened before the multiplication: 8388608 KB times 1024 is 8589934592 bytes, which does
        // not fit in 32 bits.
        return static_cast<uint64_t>(kilobytes) * 1024;
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        // This query writes four integers, so the array must hold four even though only the first,
        // the total free memory, is used.
        GLint kilobytes[4] = {};
        glGetIntegerv(ATI_TEXTURE_FREE_MEMORY_KB, kilobytes);
        return static_cast<uint64_t>(kilobytes[0]) * 1024;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
    }
    // 256 MB, for a system where sysconf reports neither figure (it returns -1 then).
    return 256ull << 20;
}

SDL_Window* Sdl(Platform::WindowHandle window) {
    return Platform::GetSdlWindow(window);
}

}  // namespace

// Gives the internal format, the pixel format and type for uploads, and whether the format is
// block-compressed. A format outside the list yields an empty GlFormat.
GlFormat GlFormatOf(Format format) {
    switch (format) {
        case FMT_A8R8G8B8:
            // The packed type reads each pixel as one 32-bit word with blue in the lowest byte and
            // alpha in the highest, so 0x80FF0000 is red at half alpha.
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
        case FMT_X8R8G8B8:
            // Stored without alpha, so the unused top byte is dropped and samples read as opaque.
            return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
        case FMT_A8:
            // Core profile GL has no alpha-only format; the single channel arrives as red, and
            // whoever samples it must take alpha from there.
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false};
        case FMT_DXT1:
            // Compressed uploads take no pixel format or type, hence the zeros.
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
        case FMT_DXT3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
        case FMT_DXT5:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
        default:
            return {};
    }
}

DeviceCore::~DeviceCore() {
    Shutdown();
}

// Must run on the thread that is to own the device, as that thread is recorded as the creator. A
// failure returns without cleaning up; the contexts and hidden windows made so far are freed by
// Shutdown.
Result DeviceCore::Create(Platform::WindowHandle gameWindow, uint32_t flags, PresentParameters& parameters) {
    window = gameWindow;
    behaviorFlags = flags;
    creatorThread = std::this_thread::get_id();
    if (Sdl(window) == nullptr) {
        return ERR_INVALIDCALL;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // SDL keeps these attributes for the whole process, so sharing is switched off explicitly here
    // and again after the worker's context is made.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    main.context = SDL_GL_CreateContext(Sdl(window));
    if (main.context == nullptr) {
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        return ERR_NOTAVAILABLE;
    }
    // SDL makes a new context current on its window, so the record starts as bound and on the
    // window without a further call.
    main.onWindow = true;
    main.bound = true;
    main.owner = creatorThread;
    // The version comes as major times ten plus minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
        std::fprintf(stderr, "GL 3.3 is needed; the context offers %d.%d\n", epoxy_gl_version() / 10,
                     epoxy_gl_version() % 10);
        return ERR_NOTAVAILABLE;
    }
    if ((flags & CREATE_MULTITHREADED) != 0) {
        // The loading screen's context: made here, on the creating thread, sharing with the
        // first, with a hidden window of its own to sit on; the first gets one too, for the
        // moments it must leave the game window to the other (see Bind).
        main.hiddenWindow = Platform::CreateHiddenWindow();
        worker.hiddenWindow = Platform::CreateHiddenWindow();
        // Without both hidden windows or the second context the device still works, but hasWorker
        // stays false and Bind refuses other threads.
        if (main.hiddenWindow != nullptr && worker.hiddenWindow != nullptr) {
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
            worker.context = SDL_GL_CreateContext(Sdl(worker.hiddenWindow));
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
            hasWorker = worker.context != nullptr;
        }
        // Making the worker's context made it current; without this the queries and objects below
        // would go to the wrong context.
        SDL_GL_MakeCurrent(Sdl(window), main.context);
    }
    const char* rendererText = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer = rendererText != nullptr ? rendererText : "";
    s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    maxPointSize = pointSizes[1];
    memoryBudget = MemoryBudget();
    alive = true;
    PrepareContext(main);
    if (!main.fixedFunction.IsBuilt()) {
        // With alive false, Shutdown skips deleting single GL objects and lets them go with the
        // contexts.
        alive = false;
        return ERR_NOTAVAILABLE;
    }
    surface.Attach(Sdl(window), main.context);
    // Needed before the mode switch, which remembers this size to restore it, and before a back
    // buffer whose size is left at zero.
    MeasureSurface();
    // A display that will not go full screen leaves the device windowed: the device is made all
    // the same, and the parameters say how.
    ApplyWindowMode(parameters);
    SDL_GL_SetSwapInterval(parameters.presentationInterval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    const Result made = MakeBackBufferFor(parameters);
    if (made != OK) {
        alive = false;
        return made;
    }
    return OK;
}

bool DeviceCore::IsFullScreen() const {
    return (SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Succeeds at once when the window is already in the wanted mode. Otherwise it asks for the switch
// and waits; on failure it asks for the old mode and size again, and sets the windowed flag from
// the window's actual mode.
Result DeviceCore::ApplyWindowMode(PresentParameters& parameters) {
    const bool fullScreen = !parameters.windowed;
    if (fullScreen == IsFullScreen()) {
        return OK;
    }
    const int widthBefore = surfaceWidth;
    const int heightBefore = surfaceHeight;
    if (Platform::SetWindowFullScreen(window, fullScreen) && SettleWindow()) {
        return OK;
    }
    Platform::SetWindowFullScreen(window, !fullScreen);
    // The window system may still believe in the size it gave the window for the switch: it is
    // told the size the window kept.
    if (widthBefore > 0 && heightBefore > 0) {
        Platform::ResizeWindow(window, widthBefore, heightBefore);
    }
    SettleWindow();
    parameters.windowed = !IsFullScreen();
    return ERR_NOTAVAILABLE;
}

// Each dimension is filled in on its own: 800 x 0 on a 1280 x 720 surface gives 800 x 720. A
// surface not yet measured gives zero, which MakeBackBuffer refuses. The parameters are written
// only on success.
Result DeviceCore::MakeBackBufferFor(PresentParameters& parameters) {
    const uint32_t width =
        parameters.backBufferWidth != 0 ? parameters.backBufferWidth : static_cast<uint32_t>(std::max(surfaceWidth, 0));
    const uint32_t height = parameters.backBufferHeight != 0 ? parameters.backBufferHeight
                                                             : static_cast<uint32_t>(std::max(surfaceHeight, 0));
    const Result made = MakeBackBuffer(width, height);
    if (made != OK) {
        return made;
    }
    parameters.backBufferWidth = width;
    parameters.backBufferHeight = height;
    // Stored before ResetStates, which reads the depth setting from here.
    presentParameters = parameters;
    windowWidthAtReset = surfaceWidth;
    windowHeightAtReset = surfaceHeight;
    ResetStates();
    return OK;
}

// Leaves the last figures in place when called from another thread, when the context is off the
// game window, or when the surface cannot be read. Bind runs before onWindow is tested because it
// may itself move the context off the window.
void DeviceCore::MeasureSurface() {
    // The EGL surface is read through the context, which must sit on the game window for it.
    if (std::this_thread::get_id() != creatorThread || Bind() != &main || !main.onWindow) {
        return;
    }
    // Read before the surface: if the window system's figure changes in between, the older one is
    // stored and the next comparison measures again.
    int reported[2] = {0, 0};
    surface.GetReportedSize(reported[0], reported[1]);
    int width = 0;
    int height = 0;
    if (surface.Measure(width, height)) {
        surfaceWidth = width;
        surfaceHeight = height;
        reportedWidth = reported[0];
        reportedHeight = reported[1];
    }
}

// A cheap test for each frame. After a failed measurement the stored figures stay old, so the next
// call tries again.
void DeviceCore::MeasureSurfaceIfReportedChanged() {
    int width = 0;
    int height = 0;
    surface.GetReportedSize(width, height);
    if (width != reportedWidth || height != reportedHeight) {
        MeasureSurface();
    }
}

// Events are pumped before each measurement, because the window system's answer arrives through
// them. The deadline is tested after measuring, so at least one look is taken and a match on the
// last one still counts.
bool DeviceCore::SettleWindow() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(Device::WINDOW_SETTLE_SECONDS);
    for (;;) {
        Platform::PumpWindowEvents();
        MeasureSurface();
        if (surfaceWidth == reportedWidth && surfaceHeight == reportedHeight) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(SETTLE_POLL_INTERVAL);
    }
}

// Does nothing once the main context is gone, so the destructor may follow an earlier call.
// Resources go first, while a context is current to delete their GL objects, then the contexts,
// then the hidden windows they sat on.
void DeviceCore::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (main.context == nullptr) {
        return;
    }
    // Bind gives the main context only on the creating thread; elsewhere the GL objects are left
    // to go with their contexts.
    if (alive && Bind() == &main) {
        for (Resource* resource : resources) {
            resource->ReleaseGpu();
            resource->attached = false;
        }
        resources.clear();
        ReleaseContextObjects(main);
        if (colorBuffer != 0) {
            glDeleteTextures(1, &colorBuffer);
        }
        if (depthBuffer != 0) {
            glDeleteRenderbuffers(1, &depthBuffer);
        }
        colorBuffer = 0;
        depthBuffer = 0;
    }
    // Covers the case where the block above was skipped; after it the list is already empty.
    for (Resource* resource : resources) {
        resource->attached = false;
    }
    resources.clear();
    alive = false;
    if (worker.context != nullptr) {
        // The worker's vertex array and frame buffer live in its context; when no thread holds
        // it, take it here to delete them.
        if (!worker.bound && worker.prepared && SDL_GL_MakeCurrent(Sdl(worker.hiddenWindow), worker.context) == 0) {
            ReleaseContextObjects(worker);
        }
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(worker.context);
        worker.context = nullptr;
    }
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(main.context);
    main.context = nullptr;
    Platform::DestroyWindow(worker.hiddenWindow);
    Platform::DestroyWindow(main.hiddenWindow);
    worker.hiddenWindow = nullptr;
    main.hiddenWindow = nullptr;
    hasWorker = false;
}

// Returns the calling thread's context, made current, or null when it cannot have one. The
// creating thread gets main; the first other thread to call takes the worker and holds it until it
// ends.
ContextState* DeviceCore::Bind() {
    const std::thread::id self = std::this_thread::get_id();
    if (self == creatorThread) {
        if (workerWantsWindow && main.onWindow && main.hiddenWindow != nullptr) {
            // The loading thread presents into the game window, and a window system that lets
            // only one context at a time sit on a window surface needs this one off it.
            if (SDL_GL_MakeCurrent(Sdl(main.hiddenWindow), main.context) == 0) {
                main.onWindow = false;
            }
            // Cleared even if the move failed; the worker raises it again when its next present is
            // refused the window.
            workerWantsWindow = false;
        }
        // Other code on this thread may have made another context current, so the recorded one is
        // put back on the window it was on.
        if (SDL_GL_GetCurrentContext() != main.context) {
            const Platform::WindowHandle surface = main.onWindow ? window : main.hiddenWindow;
            if (SDL_GL_MakeCurrent(Sdl(surface != nullptr ? surface : window), main.context) != 0) {
                return nullptr;
            }
        }
        return &main;
    }
    if (!hasWorker) {
        return nullptr;
    }
    if (worker.bound) {
        // Only one thread at a time can hold the worker's context; another gets null until
        // ReleaseWorker clears bound.
        if (worker.owner != self) {
            return nullptr;
        }
        if (SDL_GL_GetCurrentContext() != worker.context) {
            const Platform::WindowHandle surface = worker.onWindow ? window : worker.hiddenWindow;
            if (SDL_GL_MakeCurrent(Sdl(surface), worker.context) != 0) {
                return nullptr;
            }
        }
        return &worker;
    }
    if (SDL_GL_MakeCurrent(Sdl(worker.hiddenWindow), worker.context) != 0) {
        return nullptr;
    }
    worker.bound = true;
    worker.onWindow = false;
    worker.owner = self;
    // Reached once for each hold on the context, so the thread's end gives it back. It needs the
    // core to be owned by a shared_ptr.
    workerRelease.cores.push_back(weak_from_this());
    // The objects stay in the context when a thread ends, so a later thread finds them ready.
    if (!worker.prepared) {
        PrepareContext(worker);
    }
    return &worker;
}

void DeviceCore::ReleaseWorker() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (worker.bound && worker.owner == std::this_thread::get_id()) {
        if (alive) {
            glFinish();  // what this thread drew is done before another context uses it
        }
        // A context current on one thread cannot be made current on another, so it must be let go
        // before bound is cleared.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        worker.bound = false;
        worker.onWindow = false;
        worker.owner = std::thread::id();
        workerWantsWindow = false;
    }
}

// After Shutdown a resource is not listed, and its attached flag is left as it was.
void DeviceCore::Register(Resource* resource) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (alive) {
        resources.push_back(resource);
        resource->attached = true;
    }
}

// Removes each borrowed pointer to the resource: other resources are told first, then the bound
// textures, streams and indices are emptied, so no later draw follows a dangling pointer.
void DeviceCore::Unregister(Resource* resource) {
    resources.erase(std::remove(resources.begin(), resources.end(), resource), resources.end());
    for (Resource* other : resources) {
        other->OnResourceGone(resource);
    }
    for (Texture*& texture : state.textures) {
        if (static_cast<Resource*>(texture) == resource) {
            texture = nullptr;
        }
    }
    for (auto& stream : state.streams) {
        if (static_cast<Resource*>(stream.buffer) == resource) {
            // Clears the whole binding, offset and stride included.
            stream = {};
        }
    }
    if (static_cast<Resource*>(state.indices) == resource) {
        state.indices = nullptr;
    }
    Changed();
}

// The context must be current. Vertex arrays and frame buffers are not shared between contexts, so
// each needs its own set.
void DeviceCore::PrepareContext(ContextState& context) {
    glGenVertexArrays(1, &context.vertexArray);
    // A core profile draws nothing without a bound vertex array; this one stays bound.
    glBindVertexArray(context.vertexArray);
    glGenFramebuffers(1, &context.frameBuffer);
    glGenBuffers(1, &context.streamBuffer);
    glGenSamplers(MAX_TEXTURE_STAGES, context.samplers);
    for (int unit = 0; unit < MAX_TEXTURE_STAGES; ++unit) {
        // A bound sampler object overrides the texture's own filter and address settings, which
        // lets them belong to the stage as in Direct3D.
        glBindSampler(unit, context.samplers[unit]);
    }
    // Rows are tightly packed. With GL's default alignment of 4, a row of three one-byte pixels
    // would be read as four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Lets the vertex shader set the point size, which is otherwise fixed for a draw.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Sprite coordinates start at the lowest window row, which holds the top of the frame.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    std::string log;
    if (!context.fixedFunction.Build(log)) {
        std::fprintf(stderr, "Built-in program: %s\n", log.c_str());
    }
    context.prepared = true;
    context.frameBufferGeneration = 0;
    context.appliedGeneration = ~0ull;
}

// The context must be current, since the same vertex array and frame buffer names can mean other
// objects in another context.
void DeviceCore::ReleaseContextObjects(ContextState& context) {
    if (!context.prepared) {
        return;
    }
    context.fixedFunction.Release();
    glDeleteSamplers(MAX_TEXTURE_STAGES, context.samplers);
    glDeleteBuffers(1, &context.streamBuffer);
    glDeleteFramebuffers(1, &context.frameBuffer);
    glDeleteVertexArrays(1, &context.vertexArray);
    context.prepared = false;
}

// A size of zero or above the driver's limit is refused before anything is deleted, so the
// existing back buffer stays.
Result DeviceCore::MakeBackBuffer(uint32_t width, uint32_t height) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(largest) ||
        height > static_cast<uint32_t>(largest)) {
        return ERR_INVALIDCALL;
    }
    // GL keeps errors until they are read; old ones are drained so that the check below sees only
    // those of this allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The old pair is freed first, so that video memory need not hold both.
    if (colorBuffer != 0) {
        glDeleteTextures(1, &colorBuffer);
    }
    if (depthBuffer != 0) {
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    glGenTextures(1, &colorBuffer);
    glBindTexture(GL_TEXTURE_2D, colorBuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // There is only level 0; without this limit the texture would count as incomplete under a
    // mipmapping filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        return ERR_OUTOFVIDEOMEMORY;
    }
    backWidth = width;
    backHeight = height;
    // Tells each context that its attachments are out of date. Names would not do, as GL may hand
    // out a deleted name again.
    ++backBufferGeneration;
    ContextState* context = Bind();
    if (context != nullptr) {
        AttachBackBuffer(*context);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return ERR_OUTOFVIDEOMEMORY;
        }
    }
    // Sends the new objects' commands to the driver, so that the other context can use them.
    if (hasWorker) {
        glFlush();
    }
    return OK;
}

// Binds the context's frame buffer each time but attaches again only after a change: a context
// last attached at generation 1 that finds 3 attaches once, to the newest buffers.
void DeviceCore::AttachBackBuffer(ContextState& context) {
    glBindFramebuffer(GL_FRAMEBUFFER, context.frameBuffer);
    if (context.frameBufferGeneration != backBufferGeneration) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorBuffer, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        context.frameBufferGeneration = backBufferGeneration;
    }
}

// A frame that cannot be shown is dropped and still reported as OK, so handing the window from one
// thread to the other does not look like an error to the game.
Result DeviceCore::PresentFrame(ContextState& context) {
    SDL_Window* const gameWindow = Sdl(window);
    if (&context == &main) {
        if (!main.onWindow) {
            if (worker.bound && worker.onWindow) {
                return OK;  // the loading thread is showing its frames
            }
            if (SDL_GL_MakeCurrent(gameWindow, main.context) != 0) {
                return OK;
            }
            main.onWindow = true;
        }
    } else if (!worker.onWindow) {
        if (SDL_GL_MakeCurrent(gameWindow, worker.context) != 0) {
            // The other context still sits on the window; it moves off at its next call.
            workerWantsWindow = true;
            // Back to the hidden window, so this thread can go on drawing until the window is
            // free.
            SDL_GL_MakeCurrent(Sdl(worker.hiddenWindow), worker.context);
            return OK;
        }
        worker.onWindow = true;
    }
    // The frame goes into the surface the window really shows, whatever the window system's
    // figure says: a figure larger than the surface would push part of the frame off it.
    if (&context == &main) {
        // Only the creating thread can measure; the worker uses the figures last stored.
        MeasureSurfaceIfReportedChanged();
    }
    const int width = surfaceWidth;
    const int height = surfaceHeight;
    if (width <= 0 || height <= 0) {
        return OK;
    }
    AttachBackBuffer(context);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context.frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A scissor rectangle left by a draw would clip the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Equal sizes copy pixel for pixel. An 800 x 600 frame in a 1600 x 1200 surface is filtered,
    // and its row 0 lands at the window's top because the destination runs from height down to 0.
    const bool sameSize = static_cast<uint32_t>(width) == backWidth && static_cast<uint32_t>(height) == backHeight;
    // The frame buffer holds the top row first; the window's lowest row is its bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(backWidth), static_cast<GLint>(backHeight), 0, height, width, 0,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(gameWindow);
    // Drawing goes back to the back buffer instead of the window.
    glBindFramebuffer(GL_FRAMEBUFFER, context.frameBuffer);
    // The copy changed the scissor test and colour mask without recording it, so the context gets
    // the same mark as a newly prepared one.
    context.appliedGeneration = ~0ull;
    return OK;
}

// Writes only the recorded state and makes no GL calls. Render states not named below stay at 0.
void DeviceCore::ResetStates() {
    auto& rs = state.renderStates;
    rs.fill(0);
    rs[RS_ZENABLE] = presentParameters.enableAutoDepthStencil ? 1 : 0;
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_ALPHATESTENABLE] = 0;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHAREF] = 0;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs[RS_ALPHABLENDENABLE] = 0;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[RS_LIGHTING] = 1;
    rs[RS_AMBIENT] = 0;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_LOCALVIEWER] = 1;
    rs[RS_SPECULARENABLE] = 0;
    // The table holds 32-bit integers, so floats are kept as their bit patterns: 1.0 is
    // 0x3F800000.
    rs[RS_POINTSIZE] = FloatBits(1.0f);
    rs[RS_POINTSIZE_MIN] = FloatBits(1.0f);
    rs[RS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs[RS_POINTSPRITEENABLE] = 0;
    rs[RS_POINTSCALEENABLE] = 0;
    rs[RS_POINTSCALE_A] = FloatBits(1.0f);
    rs[RS_POINTSCALE_B] = FloatBits(0.0f);
    rs[RS_POINTSCALE_C] = FloatBits(0.0f);
    rs[RS_COLORWRITEENABLE] = 0xF;
    for (int stage = 0; stage < MAX_TEXTURE_STAGES; ++stage) {
        uint32_t* s = state.stageStates[stage];
        // Only stage 0 starts active: colour is texture times the current colour, which in the
        // first stage is the vertex colour, and alpha is the texture's alone.
        s[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        s[TSS_COLORARG1] = TA_TEXTURE;
        s[TSS_COLORARG2] = TA_CURRENT;
        s[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        s[TSS_ALPHAARG1] = TA_TEXTURE;
        s[TSS_ALPHAARG2] = TA_CURRENT;
        s[TSS_TEXCOORDINDEX] = static_cast<uint32_t>(stage);
        uint32_t* sampler = state.samplerStates[stage];
        sampler[SAMP_ADDRESSU] = TADDRESS_WRAP;
        sampler[SAMP_ADDRESSV] = TADDRESS_WRAP;
        sampler[SAMP_MAGFILTER] = TEXF_POINT;
        sampler[SAMP_MINFILTER] = TEXF_POINT;
        sampler[SAMP_MIPFILTER] = TEXF_NONE;
        // Textures are borrowed, so dropping the pointer frees nothing.
        state.textures[stage] = nullptr;
    }
    for (Matrix& transform : state.transforms) {
        transform = MatrixIdentity();
    }
    // Covers the whole back buffer, so the new size must be stored before this runs.
    state.viewport = Viewport{0, 0, backWidth, backHeight, 0.0f, 1.0f};
    state.fvf = 0;
    state.layout.reset();
    for (auto& stream : state.streams) {
        stream = {};
    }
    state.indices = nullptr;
    effectProgram = 0;
    Changed();
}

// A size of 0 means the rest of the buffer and is replaced by it: length 100 and offset 40 give
// 60. The offset must be tested first, or length - offset would wrap. Comparing with that
// difference also avoids offset + size, which can overflow. The alignment must not be 0.
bool CheckLockRange(uint32_t offset, uint32_t& size, uint32_t length, uint32_t alignment) {
    if (offset > length || offset % alignment != 0) {
        return false;
    }
    if (size == 0) {
        size = length - offset;
    }
    return size <= length - offset && size % alignment == 0;
}

// The buffer name comes by reference, so it is tested as it stands once the DeviceCall is made,
// not as it was when the caller set out.
Result UploadLockedRange(DeviceCore& core, GLenum target, const uint32_t& glBuffer, uint32_t offset, uint32_t size,
                         const uint8_t* bytes) {
    DeviceCall call(core);
    if (!call || glBuffer == 0) {
        return ERR_INVALIDCALL;
    }
    glBindBuffer(target, glBuffer);
    // The bytes start at the beginning of the whole buffer's copy, so the same offset applies to
    // source and target.
    glBufferSubData(target, offset, size, bytes + offset);
    if (core.hasWorker) {
        glFlush();
    }
    return OK;
}

}  // namespace Gfx
