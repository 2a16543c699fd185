// The browser's window: the page's canvas (#canvas), drawn by the GL renderer through a WebGL2
// context or by the CPU renderer through a 2D context (page_2d_canvas.hpp), and the page's
// keyboard, mouse and touch events as kit events.
//
// With GL the renderer keeps its frames (draws into its own framebuffer): WebGL cannot wait for a
// frame to finish, which drawing straight into the window relies on, and a kept frame can be read
// back for screenshots and tests. The CPU renderer's frame is in the module's memory anyway. The
// canvas fills the page's stage in device pixels (its CSS size times the device pixel ratio, so
// the browser shows it unscaled), and the frame is scaled into it, letterboxed by the same
// Letterbox, by the desktop window's own pass (its GL pass, or its CPU pass). The pointer
// is mapped back through that placing to frame pixels, so the kit's window is the frame itself:
// a script replayed in the page means what it means in the native 1024 x 768 window.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/cpu_renderer.hpp"
#include "platform/detail/cpu_view.hpp"
#include "platform/detail/gl_api.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/detail/letterbox.hpp"
#include "platform/detail/page_keys.hpp"
#include "platform/detail/renderer.hpp"
#include "platform/detail/surface_sdl.hpp"
#include "platform/detail/touch_gestures.hpp"
#include "platform/detail/window_view.hpp"
#include "platform/web/page_2d_canvas.hpp"
#include "platform/web/page_canvas.hpp"
#include "platform/web/page_input.hpp"

namespace quorvale {
namespace {

// Whether the page runs on a Mac, whose shortcuts use Cmd (the page tells, index.html).
// clang-format off
EM_JS(int, PageOnMac, (), { return Module['onMac'] ? 1 : 0; });
// clang-format on

constexpr const char* kCanvas = "#canvas";

// The GL functions are linked into the page, not looked up: the renderer's table is filled with
// their addresses by name.
void* LinkedGlFunction(const char* name) {
#define QUORVALE_GL_LINKED(type, function) \
    if (std::strcmp(name, "gl" #function) == 0) return reinterpret_cast<void*>(&gl##function);
    QUORVALE_GL_FUNCTIONS(QUORVALE_GL_LINKED)
#undef QUORVALE_GL_LINKED
    return nullptr;
}

// Whether the keyboard's focus is on the canvas: only then are the browser's own keys held back.
// clang-format off
EM_JS(int, CanvasHasFocus, (), { return document.activeElement === Module['canvas'] ? 1 : 0; });
// clang-format on

class WebSurface;
WebSurface* openSurface = nullptr;  // the page's one canvas, for input the page itself makes

class WebSurface final : public Surface {
public:
    WebSurface() { openSurface = this; }
    const char* RendererName() const override { return cpu_ ? "cpu" : "gl"; }
    ~WebSurface() override {
        if (openSurface == this) openSurface = nullptr;
        RemoveCallbacks();
        if (context_ > 0) {
            emscripten_webgl_make_context_current(context_);
            view_.reset();
            renderer_.reset();
            emscripten_webgl_destroy_context(context_);
        }
    }

    bool Open(int32_t width, int32_t height, bool plainDrawing, RendererChoice choice, std::string& error) {
        width_ = width;
        height_ = height;
        // The kit's window is the frame, one to one: pointer positions arrive in frame pixels,
        // mapped through the canvas's letterbox in ToWindow.
        SetWindowSize(width, height);
        CanvasBox();
        const bool drawn = UsesCpu(choice) ? OpenCpu() : OpenGl(plainDrawing, error);
        if (!drawn) return false;
        AddCallbacks();
        return true;
    }

    // Auto takes the CPU renderer where WebGL 2 is missing or drawn in software, GL elsewhere.
    static bool UsesCpu(RendererChoice choice) {
        if (choice != RendererChoice::Auto) return choice == RendererChoice::Cpu;
        return ProbePageWebGl() != PageWebGl::Hardware;
    }

    // One band: the page runs on the browser's thread alone.
    bool OpenCpu() {
        cpu_ = std::make_unique<CpuRenderer>(Images());
        cpu_->Init(width_, height_, 1);
        return true;
    }

    bool OpenGl(bool plainDrawing, std::string& error) {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha = EM_FALSE;
        attributes.depth = EM_FALSE;
        attributes.stencil = EM_FALSE;
        attributes.antialias = EM_FALSE;  // a multisampled canvas cannot take the renderer's copy
        attributes.premultipliedAlpha = EM_FALSE;
        attributes.preserveDrawingBuffer = EM_FALSE;
        context_ = emscripten_webgl_create_context(kCanvas, &attributes);
        if (context_ <= 0) {
            error = "this browser gives no WebGL2 context";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        if (!gl_.Load(&LinkedGlFunction, error)) return false;
        renderer_ = std::make_unique<GlRenderer>(gl_, Images());
        if (!renderer_->Init(width_, height_, true, plainDrawing, error)) return false;
        view_ = std::make_unique<WindowView>(gl_);
        return view_->Init(error);
    }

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
    // The frame is drawn (into the GL renderer's own framebuffer, or the CPU renderer's memory);
    // ShowOnCanvas scales the latest into the canvas at its size then. The browser shows the
    // canvas when the animation frame returns: there is no swap.
    void Present() override {
        if (cpu_) {
            cpu_->Render();
        } else {
            renderer_->Render(false);
        }
        onCanvas_ = false;
    }

    void ShowOnCanvas() {
        if (onCanvas_) return;
        onCanvas_ = true;
        if (cpu_) {
            ShowCpuFrame(CanvasBox());
            return;
        }
        view_->Draw(WindowView::FrameSource{renderer_->FrameTexture(), renderer_->FrameFramebuffer()}, CanvasBox(), 0);
    }

    // The CPU renderer's frame through the desktop window's CPU pass (cpu_view.hpp), the same
    // pixels as the native window at this size: the rows the picture covers, bars at its sides
    // included, are worked out here and put on the canvas. Shown one to one, the frame itself.
    // Measured against the browser's own scaling of the frame (drawImage): 60 game frames a second
    // on a 2560 x 1808 canvas against 49, and 178 of 180 animation frames shown at 1920 x 984
    // against 106, on the loaded shared machine.
    void ShowCpuFrame(const Letterbox& box) {
        if (box.Identity()) {
            ShowRowsOn2dCanvas(cpu_->Pixels().data(), width_, height_, 0);
            return;
        }
        const int32_t width = box.window.drawableWidth;
        cpuView_.Prepare(box);
        cpuRows_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(box.height));
        cpuView_.DrawRows(
            cpu_->Pixels().data(), box, box.y, box.height, cpuRows_.data(), static_cast<std::size_t>(width), false);
        ShowRowsOn2dCanvas(cpuRows_.data(), width, box.height, box.y);
    }

    void PollEvents(std::vector<ScriptEvent>& events) override {
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
        queued_.swap(nextFrame_);
    }

    bool ReadFrame(Picture& picture, std::string& error) override {
        return cpu_ ? cpu_->ReadFrame(picture, error) : renderer_->ReadFrame(picture, error);
    }
    int32_t LastDrawCalls() const override { return cpu_ ? 0 : renderer_->LastDrawCalls(); }
    DrawSavings LastSavings() const override { return cpu_ ? DrawSavings{} : renderer_->LastSavings(); }

    // A click the page makes itself (the touch controls' squid button) at a frame pixel. The
    // game reads a click's place at the frame it lands in, so the pointer goes back where it was
    // (rain under a finger goes on there) only in the frame after.
    void Click(int32_t button, int32_t frameX, int32_t frameY) {
        const TouchPoint back = pointer_;
        Queue(ScriptEvent::Kind::MouseMove, frameX, frameY);
        Queue(ScriptEvent::Kind::MouseDown, button);
        Queue(ScriptEvent::Kind::MouseUp, button);
        ScriptEvent move;
        move.kind = ScriptEvent::Kind::MouseMove;
        move.a = back.x;
        move.b = back.y;
        nextFrame_.push_back(move);
        pointer_ = back;
    }

    void Queue(ScriptEvent::Kind kind, int32_t a, int32_t b = 0) {
        if (kind == ScriptEvent::Kind::MouseMove) pointer_ = TouchPoint{a, b};
        ScriptEvent event;
        event.kind = kind;
        event.a = a;
        event.b = b;
        // Consecutive moves: only the last position matters.
        if (kind == ScriptEvent::Kind::MouseMove && !queued_.empty() &&
            queued_.back().kind == ScriptEvent::Kind::MouseMove) {
            queued_.back() = event;
            return;
        }
        queued_.push_back(event);
    }

private:
    // Where the frame sits in the canvas now. The canvas's drawing buffer follows its CSS size
    // (the page lays it out) times the device pixel ratio, checked at every use: the page, the
    // browser's zoom or the display may change either at any time.
    Letterbox CanvasBox() {
        double cssWidth = 0.0, cssHeight = 0.0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        const double ratio = std::max(emscripten_get_device_pixel_ratio(), 0.25);
        WindowGeometry canvas;
        canvas.windowWidth = std::max(1, static_cast<int32_t>(std::lround(cssWidth)));
        canvas.windowHeight = std::max(1, static_cast<int32_t>(std::lround(cssHeight)));
        canvas.drawableWidth = std::clamp(static_cast<int32_t>(std::lround(cssWidth * ratio)), 1, kMaxCanvasSide);
        canvas.drawableHeight = std::clamp(static_cast<int32_t>(std::lround(cssHeight * ratio)), 1, kMaxCanvasSide);
        int bufferWidth = 0, bufferHeight = 0;
        emscripten_get_canvas_element_size(kCanvas, &bufferWidth, &bufferHeight);
        if (bufferWidth != canvas.drawableWidth || bufferHeight != canvas.drawableHeight) {
            emscripten_set_canvas_element_size(kCanvas, canvas.drawableWidth, canvas.drawableHeight);
        }
        return Letterbox::Fit(width_, height_, canvas);
    }

    // A point on the canvas in CSS pixels to the frame pixel under it, as the desktop window maps
    // its points (on the bars: the picture's nearest edge).
    TouchPoint ToWindow(long cssX, long cssY) {
        TouchPoint at;
        CanvasBox().ToFrame(static_cast<int32_t>(cssX), static_cast<int32_t>(cssY), at.x, at.y);
        return at;
    }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        auto* surface = static_cast<WebSurface*>(self);
        static const bool mac = PageOnMac() != 0;
        const uint32_t code = GameKeyCode(static_cast<uint32_t>(e->keyCode), mac);
        if (code == 0 || code > 255) return EM_FALSE;
        if (e->repeat == EM_FALSE) {  // key repeat is not a press
            surface->Queue(type == EMSCRIPTEN_EVENT_KEYDOWN ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp,
                           static_cast<int32_t>(code));
        }
        const PageKey key{code, e->ctrlKey != EM_FALSE || e->metaKey != EM_FALSE};
        return KeptFromBrowser(key) && CanvasHasFocus() != 0 ? EM_TRUE : EM_FALSE;
    }

    static int32_t KitButton(unsigned short button) {
        switch (button) {
            case 0: return 1;  // left
            case 2: return 2;  // right
            case 1: return 3;  // middle
            default: return -1;
        }
    }

    static EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* e, void* self) {
        auto* surface = static_cast<WebSurface*>(self);
        const int32_t button = KitButton(e->button);
        if (button < 0) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
            const TouchPoint at = surface->ToWindow(e->targetX, e->targetY);
            surface->Queue(ScriptEvent::Kind::MouseMove, at.x, at.y);
            surface->Queue(ScriptEvent::Kind::MouseDown, button);
            return EM_TRUE;  // no text selection, no drag of the canvas
        }
        surface->Queue(ScriptEvent::Kind::MouseUp, button);
        return EM_FALSE;
    }

    static EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* self) {
        auto* surface = static_cast<WebSurface*>(self);
        const TouchPoint at = surface->ToWindow(e->targetX, e->targetY);
        surface->Queue(ScriptEvent::Kind::MouseMove, at.x, at.y);
        return EM_FALSE;
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto* surface = static_cast<WebSurface*>(self);
        const bool lifting = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
        std::vector<TouchPoint> down;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (lifting && t.isChanged != EM_FALSE) continue;  // the fingers just lifted
            if (t.onTarget == EM_FALSE) continue;              // on the page's controls, not the picture
            down.push_back(surface->ToWindow(t.targetX, t.targetY));
        }
        std::vector<ScriptEvent> events;
        surface->touches_.Update(down, e->timestamp, events);
        for (const ScriptEvent& event : events) surface->Queue(event.kind, event.a, event.b);
        return EM_TRUE;  // no scrolling, zooming or emulated mouse events
    }

    void AddCallbacks() {
        const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        emscripten_set_keydown_callback(window, this, EM_TRUE, &OnKey);
        emscripten_set_keyup_callback(window, this, EM_TRUE, &OnKey);
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &OnMouseButton);
        // Released anywhere: a button let go outside the canvas is still let go.
        emscripten_set_mouseup_callback(window, this, EM_TRUE, &OnMouseButton);
        emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &OnMouseMove);
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &OnTouch);
    }

    void RemoveCallbacks() {
        const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
        emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_mouseup_callback(window, nullptr, EM_TRUE, nullptr);
        emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    }

    // WebGL's drawing buffers are bounded (Chromium: 16384 a side, and by memory), and so are 2D
    // canvases.
    static constexpr int32_t kMaxCanvasSide = 8192;

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    GlApi gl_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<WindowView> view_;    // after the renderer: released first
    std::unique_ptr<CpuRenderer> cpu_;    // with the CPU renderer, in place of the context, GL and view
    CpuView cpuView_;                     // its pass into the canvas
    std::vector<std::uint32_t> cpuRows_;  // the canvas's rows the picture covers
    int32_t width_ = 0, height_ = 0;
    std::vector<ScriptEvent> queued_;
    std::vector<ScriptEvent> nextFrame_;  // for the poll after the next
    TouchPoint pointer_;                  // the pointer's last queued place, in frame pixels
    bool onCanvas_ = true;                // the latest presented frame is in the canvas
    TouchGestures touches_;
};

}  // namespace

void QueuePageKey(int32_t keyCode, bool down) {
    if (openSurface == nullptr || keyCode <= 0 || keyCode > 255) return;
    openSurface->Queue(down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, keyCode);
}

void ShowLatestFrameOnCanvas() {
    if (openSurface != nullptr) openSurface->ShowOnCanvas();
}

void QueuePageClick(int32_t button, int32_t frameX, int32_t frameY) {
    if (openSurface != nullptr) openSurface->Click(button, frameX, frameY);
}

// The kit's window is the game's frame; the canvas takes the page's size (window sizes, full
// screen and the headless settings of the request are the desktop's).
std::unique_ptr<Surface> OpenWindowSurface(const WindowRequest& request, std::string& error) {
    const int32_t width = request.frameWidth, height = request.frameHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = "window size " + std::to_string(width) + "x" + std::to_string(height) + " is not possible";
        return nullptr;
    }
    auto surface = std::make_unique<WebSurface>();
    if (!surface->Open(width, height, request.plainDrawing, request.renderer, error)) return nullptr;
    return surface;
}

}  // namespace quorvale
