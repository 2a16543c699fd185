#include "platform/detail/surface_sdl.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <new>

#include "platform/detail/cpu_renderer.hpp"
#include "platform/detail/cpu_view.hpp"
#include "platform/detail/gl_api.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/detail/renderer.hpp"
#include "platform/detail/simulated_window.hpp"
#include "platform/detail/system_window_size.hpp"
#include "platform/detail/window_view.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

// Keeps every shared library loaded so far in memory for the rest of the process. SDL unloads
// libEGL/libGL and Mesa unloads its driver when the window closes; code that is unloaded cannot
// be named in a leak report, so LeakSanitizer could neither suppress the drivers' deliberate
// process-lifetime allocations nor attribute them. Costs nothing: the libraries stay mapped.
int PinLibrary(dl_phdr_info* info, std::size_t, void*) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        // RTLD_NOLOAD: only marks what is already loaded; the handle is kept on purpose.
        (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

void* GetGlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// GL drawn by the CPU (Mesa's llvmpipe, softpipe, swrast; SwiftShader): a swap there waits for the
// whole frame, and the CPU renderer draws the frame faster itself.
bool IsSoftwareRenderer(const GlApi& gl) {
    const auto* name = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    if (name == nullptr) return false;
    const std::string renderer = name;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
        if (renderer.find(software) != std::string::npos) return true;
    }
    return false;
}

// Pad buttons that have a script name (run_options.hpp); the others are not passed on.
bool NamedPadButton(int32_t button) {
    return button >= 0 && button < kPadButtonCount && button != kPadGuide && button != kPadLeftStick &&
           button != kPadRightStick;
}

class SdlSurface final : public Surface {
public:
    SdlSurface() = default;
    ~SdlSurface() override {
        // Release in order: GL objects while the context is current, then the context, the pad,
        // the window and the subsystems.
        if (gl_.Finish != nullptr) gl_.Finish();
        view_.reset();
        renderer_.reset();
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        if (pad_ != nullptr) SDL_GameControllerClose(pad_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            FinishAudioQuit();
            SDL_Quit();
        }
    }

    bool Open(const WindowRequest& request, std::string& error) {
        headless_ = request.headless;
        frameWidth_ = request.frameWidth;
        frameHeight_ = request.frameHeight;
        keepWindow_ = request.keepWindow;
        pixelRatio_ = std::max(request.pixelRatio, 1);
        if (headless_) {
            // The program chooses the driver itself; OVERRIDE beats an SDL_VIDEODRIVER variable.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        if (!headless_) {
            // Without a display SDL falls back to its offscreen or dummy driver: that is no window.
            const char* driver = SDL_GetCurrentVideoDriver();
            const std::string name = driver != nullptr ? driver : "";
            if (name == "offscreen" || name == "dummy" || name == "evdev") {
                error = "no display to open it on (SDL found only its '" + name +
                        "' driver): start it from a desktop session, or run it with --headless";
                return false;
            }
            // Pads are optional: without the subsystem the game simply sees none.
            padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
        int32_t width = request.windowWidth, height = request.windowHeight;
        if (width <= 0 || height <= 0)
            DefaultWindowSize(frameWidth_, frameHeight_, UsableDisplayWidth(), UsableDisplayHeight(), width, height);
        if (request.windowFitsDisplay && UsableDisplayWidth() > 0 && UsableDisplayHeight() > 0) {
            width = std::min(width, UsableDisplayWidth());
            height = std::min(height, UsableDisplayHeight());
        }
        simulatedRefresh_ = headless_ ? request.refreshHertz : 0;
        if (request.renderer == RendererChoice::Cpu) return OpenForCpu(request, width, height, error);
        if (OpenForGl(request, width, height, error)) return true;
        if (request.renderer != RendererChoice::Auto || !fallBackToCpu_) return false;
        // No GL, or GL drawn in software: the CPU renderer, in a window of its own.
        error.clear();
        CloseGl();
        return OpenForCpu(request, width, height, error);
    }

    // A window without GL, whose frames the CPU renderer draws and the CPU's pass shows.
    bool OpenForCpu(const WindowRequest& request, int32_t width, int32_t height, std::string& error) {
        cpu_ = std::make_unique<CpuRenderer>(Images());
        cpu_->Init(frameWidth_, frameHeight_, request.cpuBands > 0 ? request.cpuBands : CpuRenderer::DefaultBands());
        if (headless_) {
            // Nothing to show: the window around the frame is simulated (Geometry).
            simulated_ = SimulatedWindow(frameWidth_, frameHeight_, width, height, pixelRatio_);
        } else {
            // The window's own surface, not SDL's streaming texture behind it: measured under Xvfb
            // without a GPU, the texture went through software GL and cost three times the CPU
            // (2.2 s against 0.76 s for 300 frames at 1024 x 768, 8.6 s against 2.7 s at 2048 x
            // 1536). SDL_FRAMEBUFFER_ACCELERATION in the environment still has the last word.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
            window_ = SDL_CreateWindow(
                request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
            if (window_ == nullptr) {
                error = std::string("cannot open a window: ") + SDL_GetError();
                return false;
            }
            SetIcon(request.icon);
        }
        AskWindowSystem();
        if (request.fullscreen) SetFullscreen(true);
        return true;
    }

    // Releases what OpenForGl made, for the CPU renderer to open in its place.
    void CloseGl() {
        view_.reset();
        renderer_.reset();
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        gl_ = GlApi{};
    }

    // The GL window; with auto, fallBackToCpu_ says whether a failure (no GL, or software GL) leaves
    // the CPU renderer to take over.
    bool OpenForGl(const WindowRequest& request, int32_t width, int32_t height, std::string& error) {
        const bool autoChoice = request.renderer == RendererChoice::Auto;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        Uint32 flags = SDL_WINDOW_OPENGL;
        if (headless_) {
            // The offscreen window is the frame's size, so that a frame shown one to one is drawn
            // straight into it; the window around the frame is simulated (Geometry).
            flags |= SDL_WINDOW_HIDDEN;
            simulated_ = SimulatedWindow(frameWidth_, frameHeight_, width, height, pixelRatio_);
            window_ = SDL_CreateWindow(request.title.c_str(), 0, 0, frameWidth_, frameHeight_, flags);
        } else {
            flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
            window_ = SDL_CreateWindow(
                request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        }
        if (window_ == nullptr) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            fallBackToCpu_ = autoChoice;  // no GL to make one with, perhaps
            return false;
        }
        if (!headless_) SetIcon(request.icon);
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            error = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
            fallBackToCpu_ = autoChoice;
            return false;
        }
        dl_iterate_phdr(&PinLibrary, nullptr);
        SDL_GL_SetSwapInterval(0);  // no vertical sync unless UseVsync asks for it
        if (!gl_.Load(&GetGlProc, error)) {
            fallBackToCpu_ = autoChoice;
            return false;
        }
        if (autoChoice && IsSoftwareRenderer(gl_)) {
            error = "GL is drawn in software";
            fallBackToCpu_ = true;
            return false;
        }
        renderer_ = std::make_unique<GlRenderer>(gl_, Images());
        if (!renderer_->Init(frameWidth_, frameHeight_, request.keepFrames, request.plainDrawing, error)) return false;
        view_ = std::make_unique<WindowView>(gl_);
        if (!view_->Init(error)) return false;
        pipelined_ = !headless_ && IsSoftwareRenderer(gl_);
        AskWindowSystem();
        if (request.fullscreen) SetFullscreen(true);
        return true;
    }

    const char* RendererName() const override { return cpu_ ? "cpu" : "gl"; }

    void BeginFrame(int32_t red, int32_t green, int32_t blue) override {
        if (cpu_) {
            cpu_->BeginFrame(red, green, blue);
            return;
        }
        renderer_->BeginFrame(red, green, blue);
    }
    void Submit(const DrawnPrimitive& primitive) override {
        if (cpu_) {
            cpu_->Add(primitive);
            return;
        }
        renderer_->Add(primitive);
    }

    // Headless too the frame is shown and swapped: the swap is what hands each frame's commands to
    // software GL, which otherwise keeps them queued and grows by tens of megabytes.
    void Present() override {
        if (cpu_) {
            cpu_->Render();
            ShowCpuFrame(Letterbox::Fit(frameWidth_, frameHeight_, Geometry()));
            return;
        }
        SwapPendingFrame();
        const Letterbox box = Letterbox::Fit(frameWidth_, frameHeight_, Geometry());
        // Straight into the window only when it shows the frame one to one and nothing else
        // needs the frame again (a kept window, a second showing at the next refresh).
        const bool intoWindow = box.Identity() && !keepWindow_ && !repeats_;
        renderer_->Render(intoWindow);
        if (renderer_->LastFrameKept()) ShowFrame(box);
        if (pipelined_ && !keepWindow_ && !repeats_) {
            // Software GL's swap waits until its threads have drawn the whole frame. Deferred to
            // the next present, the frame is drawn on the other core while the game works out the
            // next one: the same pictures, shown one frame later.
            gl_.Flush();
            swapPending_ = true;
            return;
        }
        SDL_GL_SwapWindow(window_);
    }

    void PresentAgain() override {
        if (cpu_) {
            if (!headless_) SDL_UpdateWindowSurface(window_);
            return;
        }
        SwapPendingFrame();
        ShowFrame(Letterbox::Fit(frameWidth_, frameHeight_, Geometry()));
        SDL_GL_SwapWindow(window_);
    }

    int32_t UseVsync() override {
        int32_t hertz = 0;
        if (headless_) {
            hertz = simulatedRefresh_;
        } else if (SDL_GL_SetSwapInterval(1) == 0) {
            SDL_DisplayMode mode{};
            const int display = SDL_GetWindowDisplayIndex(window_);
            hertz = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                        ? mode.refresh_rate
                        : 60;
        }
        repeats_ = hertz > 0 && hertz != 60;
        return hertz;
    }

    // SDL's sizes, unless the window system says otherwise: then its size, with SDL's ratio of
    // drawable pixels to points.
    WindowGeometry Geometry() const override {
        if (headless_) return simulated_.Geometry();
        WindowGeometry g;
        SDL_GetWindowSize(window_, &g.windowWidth, &g.windowHeight);
        if (cpu_) {
            SDL_GetWindowSizeInPixels(window_, &g.drawableWidth, &g.drawableHeight);
        } else {
            SDL_GL_GetDrawableSize(window_, &g.drawableWidth, &g.drawableHeight);
        }
        if (!systemSize_ || (systemSize_->width == g.windowWidth && systemSize_->height == g.windowHeight)) return g;
        const int32_t ratio = std::max(1, g.windowWidth > 0 ? g.drawableWidth / g.windowWidth : 1);
        return WindowGeometry{
            systemSize_->width, systemSize_->height, systemSize_->width * ratio, systemSize_->height * ratio};
    }

    void SetWindowSize(int32_t width, int32_t height) override {
        if (width <= 0 || height <= 0) return;
        if (headless_) {
            simulated_.Resize(width, height);
            return;
        }
        int32_t now_w = 0, now_h = 0;
        SDL_GetWindowSize(window_, &now_w, &now_h);
        if (now_w != width || now_h != height) SDL_SetWindowSize(window_, width, height);
    }

    void SetFullscreen(bool on) override {
        fullscreen_ = on;
        if (headless_) {
            simulated_.SetFullscreen(on);
            return;
        }
        // Borderless on the window's current display, at the desktop's own mode. SDL reports the
        // display's size at once; whether the window really has it is the window system's word
        // (with no window manager it keeps its size), asked now and at every window event.
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        AskWindowSystem();
    }
    bool Fullscreen() const override { return fullscreen_; }

    bool ReadWindow(Picture& picture, std::string& error) override {
        if (!cpu_) return view_->ReadKept(picture, error);
        if (!cpuKeptError_.empty()) {
            error = cpuKeptError_;
            return false;
        }
        if (cpuKept_.empty()) {
            error = "no window has been presented yet";
            return false;
        }
        picture = cpuKept_;
        return true;
    }

    void PollEvents(std::vector<ScriptEvent>& events) override {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            if (e.type == SDL_WINDOWEVENT) AskWindowSystem();
            Translate(e, events);
        }
    }

    void WaitEvents(std::vector<ScriptEvent>& events, int32_t milliseconds) override {
        if (SDL_WaitEventTimeout(nullptr, milliseconds) != 0) PollEvents(events);
    }

    bool ReadFrame(Picture& picture, std::string& error) override {
        return cpu_ ? cpu_->ReadFrame(picture, error) : renderer_->ReadFrame(picture, error);
    }
    int32_t LastDrawCalls() const override { return cpu_ ? 0 : renderer_->LastDrawCalls(); }
    void KeepNextFrame() override {
        if (!cpu_) renderer_->KeepNextFrame();  // the CPU renderer's frame is always at hand
    }
    void Finish() override {
        if (cpu_) return;  // drawn by the time Present returns
        SwapPendingFrame();
        renderer_->Finish();
    }
    DrawSavings LastSavings() const override { return cpu_ ? DrawSavings{} : renderer_->LastSavings(); }

private:
    int32_t UsableDisplayWidth() const { return UsableDisplay().w; }
    int32_t UsableDisplayHeight() const { return UsableDisplay().h; }
    SDL_Rect UsableDisplay() const {
        SDL_Rect r{0, 0, kHeadlessDisplayWidth, kHeadlessDisplayHeight};
        if (!headless_ && SDL_GetDisplayUsableBounds(0, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
        return r;
    }

    void SetIcon(Picture icon) {
        if (icon.empty()) return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            icon.rgba.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) return;  // no icon is no reason to fail
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void AskWindowSystem() {
        if (!headless_) systemSize_ = AskSystemWindowSize(window_);
    }

    WindowView::FrameSource Frame() const { return {renderer_->FrameTexture(), renderer_->FrameFramebuffer()}; }

    // The frame in the window, letterboxed: into the kept window (then copied to the real one) or
    // straight into the window. A headless window that does not show the frame one to one is
    // always kept: the offscreen window has the frame's size, the simulated one may not.
    void SwapPendingFrame() {
        if (!swapPending_) return;
        swapPending_ = false;
        SDL_GL_SwapWindow(window_);
    }

    void ShowFrame(const Letterbox& box) {
        // Headless, only a kept window is ever looked at: a simulated window of another size than
        // the frame that nothing reads back is not drawn, whatever size a script resizes it to.
        if (headless_ && !keepWindow_ && !box.Identity()) return;
        if (keepWindow_ || (headless_ && !box.Identity())) {
            const GLuint kept = view_->KeptTarget(box.window.drawableWidth, box.window.drawableHeight);
            if (kept != 0) {
                view_->Draw(Frame(), box, kept);
                if (!headless_) view_->ShowKept();
                return;
            }
            // A drawable too large to keep (ReadWindow says so): a real window is still shown;
            // the simulated one has nowhere else to be drawn.
            if (headless_) return;
        }
        view_->Draw(Frame(), box, 0);
    }

    // The CPU renderer's frame in the window, through the CPU's pass: into the window's surface
    // (and the kept window, when one is kept); headless into the kept window alone, if one is kept.
    void ShowCpuFrame(const Letterbox& box) {
        // Headless, as with GL, only a kept window is ever looked at: one that nothing reads back is
        // not drawn, whatever size a script resizes it to.
        if (keepWindow_) KeepCpuWindow(box);
        if (headless_) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        Letterbox shown = box;
        if (surface->w != box.window.drawableWidth || surface->h != box.window.drawableHeight) {
            WindowGeometry g = box.window;
            g.drawableWidth = surface->w;
            g.drawableHeight = surface->h;
            shown = Letterbox::Fit(frameWidth_, frameHeight_, g);
        }
        const Uint32 format = surface->format->format;
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888 ||
                            format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        if (direct) {
            const bool blueFirst = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
            auto* out = static_cast<std::uint32_t*>(surface->pixels);
            const auto stride = static_cast<std::size_t>(surface->pitch) / 4;
            cpuView_.Prepare(shown);
            // The pass shares the renderer's threads, each a run of rows.
            cpu_->RunOnBands([&](std::size_t band, std::size_t bands) {
                const auto first = static_cast<int32_t>(static_cast<std::size_t>(surface->h) * band / bands);
                const auto last = static_cast<int32_t>(static_cast<std::size_t>(surface->h) * (band + 1) / bands);
                cpuView_.DrawRows(cpu_->Pixels().data(),
                                  shown,
                                  first,
                                  last - first,
                                  out + static_cast<std::size_t>(first) * stride,
                                  stride,
                                  blueFirst);
            });
        } else {
            // Another layout: drawn in the frame's own order, then converted by SDL.
            cpuScratch_.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
            cpuView_.Draw(
                cpu_->Pixels().data(), shown, cpuScratch_.data(), static_cast<std::size_t>(surface->w), false);
            SDL_ConvertPixels(surface->w,
                              surface->h,
                              SDL_PIXELFORMAT_RGBA32,
                              cpuScratch_.data(),
                              surface->w * 4,
                              format,
                              surface->pixels,
                              surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
    }

    void KeepCpuWindow(const Letterbox& box) {
        const int32_t dw = box.window.drawableWidth, dh = box.window.drawableHeight;
        cpuKeptError_.clear();
        if (dw <= 0 || dh <= 0 || dw > kMaxDrawableSide || dh > kMaxDrawableSide) {
            cpuKept_ = Picture{};
            cpuKeptError_ = "the window's drawable, " + std::to_string(dw) + " x " + std::to_string(dh) +
                            " pixels, is beyond what can be kept (at most " + std::to_string(kMaxDrawableSide) +
                            " a side)";
            return;
        }
        try {
            cpuKept_.rgba.resize(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
        } catch (const std::bad_alloc&) {
            cpuKept_ = Picture{};
            cpuKeptError_ =
                "not enough memory to keep the window's " + std::to_string(dw) + " x " + std::to_string(dh) + " pixels";
            return;
        }
        cpuKept_.width = dw;
        cpuKept_.height = dh;
        // Each of the renderer's threads draws a run of rows, 64 at a time, and writes them as bytes.
        cpuView_.Prepare(box);
        cpu_->RunOnBands([&](std::size_t band, std::size_t bands) {
            constexpr int32_t kRows = 64;
            std::vector<std::uint32_t> words(static_cast<std::size_t>(dw) * kRows);
            const auto first = static_cast<int32_t>(static_cast<std::size_t>(dh) * band / bands);
            const auto last = static_cast<int32_t>(static_cast<std::size_t>(dh) * (band + 1) / bands);
            for (int32_t top = first; top < last; top += kRows) {
                const int32_t rows = std::min(kRows, last - top);
                cpuView_.DrawRows(
                    cpu_->Pixels().data(), box, top, rows, words.data(), static_cast<std::size_t>(dw), false);
                PixelWordsToRgba(
                    words.data(),
                    static_cast<std::size_t>(dw) * static_cast<std::size_t>(rows),
                    cpuKept_.rgba.data() + static_cast<std::size_t>(top) * static_cast<std::size_t>(dw) * 4);
            }
        });
    }

    void Translate(const SDL_Event& e, std::vector<ScriptEvent>& events) {
        ScriptEvent event;
        event.frame = 0;
        switch (e.type) {
            case SDL_QUIT: event.kind = ScriptEvent::Kind::Close; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat != 0) return;  // key repeat is not a press
                event.kind = e.type == SDL_KEYDOWN ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
                event.a = VirtualKeyFromSdlKeycode(e.key.keysym.sym);
                if (event.a < 0) return;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event.kind = e.type == SDL_MOUSEBUTTONDOWN ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::MouseUp;
                event.a = KitButtonFromSdlButton(e.button.button);
                // While a button is held the pointer is followed outside the window too.
                SDL_CaptureMouse(SDL_GetMouseState(nullptr, nullptr) != 0 ? SDL_TRUE : SDL_FALSE);
                if (event.a < 0) return;
                break;
            case SDL_MOUSEMOTION:
                event.kind = ScriptEvent::Kind::MouseMove;
                event.a = e.motion.x;
                event.b = e.motion.y;
                // Consecutive moves: only the last position matters.
                if (!events.empty() && events.back().kind == ScriptEvent::Kind::MouseMove) {
                    events.back() = event;
                    return;
                }
                break;
            case SDL_WINDOWEVENT:
                if (!TranslateWindowEvent(e.window, event)) return;
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (pad_ == nullptr) pad_ = SDL_GameControllerOpen(e.cdevice.which);
                return;
            case SDL_CONTROLLERDEVICEREMOVED: PadRemoved(e.cdevice.which, events); return;
            case SDL_CONTROLLERAXISMOTION:
                if (!FromOurPad(e.caxis.which) || e.caxis.axis >= kPadAxisCount) return;
                event.kind = ScriptEvent::Kind::PadAxis;
                event.a = e.caxis.axis;
                event.b = e.caxis.value;
                // Consecutive moves of one axis: only the last value matters.
                if (!events.empty() && events.back().kind == ScriptEvent::Kind::PadAxis && events.back().a == event.a) {
                    events.back() = event;
                    return;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (!FromOurPad(e.cbutton.which) || !NamedPadButton(e.cbutton.button)) return;
                event.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? ScriptEvent::Kind::PadDown : ScriptEvent::Kind::PadUp;
                event.a = e.cbutton.button;
                break;
            default: return;
        }
        events.push_back(event);
    }

    static bool TranslateWindowEvent(const SDL_WindowEvent& w, ScriptEvent& event) {
        switch (w.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event.kind = ScriptEvent::Kind::WindowSize;
                event.a = w.data1;
                event.b = w.data2;
                return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: event.kind = ScriptEvent::Kind::FocusLost; return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = ScriptEvent::Kind::FocusGained; return true;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED: event.kind = ScriptEvent::Kind::Hidden; return true;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_EXPOSED: event.kind = ScriptEvent::Kind::Shown; return true;
            default: return false;
        }
    }

    bool FromOurPad(SDL_JoystickID which) const {
        return pad_ != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == which;
    }

    // A pad pulled out lets go of everything it held, then the next pad plugged in takes over.
    void PadRemoved(SDL_JoystickID which, std::vector<ScriptEvent>& events) {
        if (!FromOurPad(which)) return;
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        for (int32_t axis = 0; axis < kPadAxisCount; ++axis) events.push_back({0, ScriptEvent::Kind::PadAxis, axis, 0});
        for (int32_t button = 0; button < kPadButtonCount; ++button) {
            if (NamedPadButton(button)) events.push_back({0, ScriptEvent::Kind::PadUp, button, 0});
        }
        for (int i = 0; i < SDL_NumJoysticks() && pad_ == nullptr; ++i) {
            if (SDL_IsGameController(i) != 0) pad_ = SDL_GameControllerOpen(i);
        }
    }

    bool videoStarted_ = false;
    bool padsStarted_ = false;
    bool headless_ = false;
    bool pipelined_ = false;    // software GL in a real window: each swap is deferred to the next present
    bool swapPending_ = false;  // a drawn frame waits for its swap
    bool keepWindow_ = false;
    bool fullscreen_ = false;
    bool repeats_ = false;  // a frame may be shown more than once: keep it in its texture
    int32_t pixelRatio_ = 1;
    int32_t simulatedRefresh_ = 0;
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    SimulatedWindow simulated_;                   // headless: the window and display it pretends to have
    std::optional<SystemWindowSize> systemSize_;  // the window system's size of the real window
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_GameController* pad_ = nullptr;
    GlApi gl_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<WindowView> view_;
    bool fallBackToCpu_ = false;  // auto: GL is missing or drawn in software
    // The CPU renderer, when it draws the frames instead of GL, and its pass into the window.
    std::unique_ptr<CpuRenderer> cpu_;
    CpuView cpuView_;
    Picture cpuKept_;           // the window as last presented (kept or simulated)
    std::string cpuKeptError_;  // why it could not be kept
    std::vector<std::uint32_t> cpuScratch_;
};

}  // namespace

std::unique_ptr<Surface> OpenSdlSurface(const WindowRequest& request, std::string& error) {
    auto impossible = [&error](int32_t w, int32_t h) {
        if (w > 0 && h > 0 && w <= 16384 && h <= 16384) return false;
        error = "window size " + std::to_string(w) + "x" + std::to_string(h) + " is not possible";
        return true;
    };
    if (impossible(request.frameWidth, request.frameHeight)) return nullptr;
    if ((request.windowWidth != 0 || request.windowHeight != 0) &&
        impossible(request.windowWidth, request.windowHeight)) {
        return nullptr;
    }
    auto surface = std::make_unique<SdlSurface>();
    if (!surface->Open(request, error)) return nullptr;
    return surface;
}

std::unique_ptr<Surface> OpenWindowSurface(const WindowRequest& request, std::string& error) {
    return OpenSdlSurface(request, error);
}

int32_t VirtualKeyFromSdlKeycode(int32_t keycode) {
    const auto offset = [keycode](int32_t first, Key key) { return KeyCode(key) + (keycode - first); };
    if (keycode >= SDLK_a && keycode <= SDLK_z) return offset(SDLK_a, Key::A);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return offset(SDLK_0, Key::Num0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return offset(SDLK_F1, Key::F1);
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return offset(SDLK_KP_1, Key::Keypad1);
    switch (keycode) {
        case SDLK_BACKSPACE: return KeyCode(Key::Backspace);
        case SDLK_TAB: return KeyCode(Key::Tab);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode(Key::Enter);
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KeyCode(Key::Shift);
        case SDLK_LCTRL:
        case SDLK_RCTRL: return KeyCode(Key::Ctrl);
        case SDLK_LALT:
        case SDLK_RALT: return KeyCode(Key::Alt);
        case SDLK_PAUSE: return KeyCode(Key::Pause);
        case SDLK_CAPSLOCK: return KeyCode(Key::CapsLock);
        case SDLK_ESCAPE: return KeyCode(Key::Esc);
        case SDLK_SPACE: return KeyCode(Key::Space);
        case SDLK_PAGEUP: return KeyCode(Key::PageUp);
        case SDLK_PAGEDOWN: return KeyCode(Key::PageDown);
        case SDLK_END: return KeyCode(Key::End);
        case SDLK_HOME: return KeyCode(Key::Home);
        case SDLK_LEFT: return KeyCode(Key::Left);
        case SDLK_UP: return KeyCode(Key::Up);
        case SDLK_RIGHT: return KeyCode(Key::Right);
        case SDLK_DOWN: return KeyCode(Key::Down);
        case SDLK_INSERT: return KeyCode(Key::Insert);
        case SDLK_DELETE: return KeyCode(Key::Delete);
        case SDLK_KP_0: return KeyCode(Key::Keypad0);
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return KeyCode(Key::Minus);
        case SDLK_EQUALS:
        case SDLK_PLUS:
        case SDLK_KP_PLUS: return KeyCode(Key::Plus);
        default: return -1;
    }
}

int32_t KitButtonFromSdlButton(int32_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return -1;
    }
}

}  // namespace quorvale
