#include "platform/detail/surface_sdl.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include "platform/detail/gl_api.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/detail/renderer.hpp"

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

class SdlSurface final : public Surface {
public:
    SdlSurface() = default;
    ~SdlSurface() override {
        // Release in order: GL objects while the context is current, then the context, the
        // window and the video subsystem.
        renderer_.reset();
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
        }
    }

    bool Open(const std::string& title, int32_t width, int32_t height, int32_t depth, bool headless, bool keepFrames,
              bool plainDrawing, std::string& error) {
        if (headless) {
            // The program chooses the driver itself; OVERRIDE beats an SDL_VIDEODRIVER variable.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        videoStarted_ = true;
        if (!headless) {
            // Without a display SDL falls back to its offscreen or dummy driver: that is no window.
            const char* driver = SDL_GetCurrentVideoDriver();
            const std::string name = driver != nullptr ? driver : "";
            if (name == "offscreen" || name == "dummy" || name == "evdev") {
                error = "no display to open it on (SDL found only its '" + name +
                        "' driver): start it from a desktop session, or run it with --headless";
                return false;
            }
        }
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
        Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        if (depth != 0 && !headless) flags |= SDL_WINDOW_FULLSCREEN;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (window_ == nullptr) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            error = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        dl_iterate_phdr(&PinLibrary, nullptr);
        SDL_GL_SetSwapInterval(0);  // no vertical sync: Flip paces itself
        if (!gl_.Load(&GetGlProc, error)) return false;
        renderer_ = std::make_unique<GlRenderer>(gl_, Images());
        if (!renderer_->Init(width, height, keepFrames, plainDrawing, error)) return false;
        width_ = width;
        height_ = height;
        return true;
    }

    void BeginFrame(int32_t red, int32_t green, int32_t blue) override { renderer_->BeginFrame(red, green, blue); }
    void Submit(const DrawnPrimitive& primitive) override { renderer_->Add(primitive); }

    // Headless too the frame is copied and swapped: the swap is what hands each frame's commands to
    // software GL, which otherwise keeps them queued and grows by tens of megabytes.
    void Present() override {
        int drawableWidth = width_, drawableHeight = height_;
        SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
        renderer_->Render(drawableWidth, drawableHeight);
        SDL_GL_SwapWindow(window_);
    }

    void PollEvents(std::vector<ScriptEvent>& events) override {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            ScriptEvent event;
            event.frame = 0;
            switch (e.type) {
                case SDL_QUIT: event.kind = ScriptEvent::Kind::Close; break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat != 0) continue;  // key repeat is not a press
                    event.kind = e.type == SDL_KEYDOWN ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
                    event.a = VirtualKeyFromSdlKeycode(e.key.keysym.sym);
                    if (event.a < 0) continue;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    event.kind = e.type == SDL_MOUSEBUTTONDOWN ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::MouseUp;
                    event.a = KitButtonFromSdlButton(e.button.button);
                    if (event.a < 0) continue;
                    break;
                case SDL_MOUSEMOTION:
                    event.kind = ScriptEvent::Kind::MouseMove;
                    event.a = e.motion.x;
                    event.b = e.motion.y;
                    // Consecutive moves: only the last position matters.
                    if (!events.empty() && events.back().kind == ScriptEvent::Kind::MouseMove) {
                        events.back() = event;
                        continue;
                    }
                    break;
                default: continue;
            }
            events.push_back(event);
        }
    }

    bool ReadFrame(Picture& picture, std::string& error) override { return renderer_->ReadFrame(picture, error); }
    int32_t LastDrawCalls() const override { return renderer_->LastDrawCalls(); }
    void Finish() override { renderer_->Finish(); }
    DrawSavings LastSavings() const override { return renderer_->LastSavings(); }

private:
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GlApi gl_;
    std::unique_ptr<GlRenderer> renderer_;
    int32_t width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<Surface> OpenSdlSurface(const std::string& title, int32_t width, int32_t height, int32_t depth,
                                        bool headless, bool keepFrames, bool plainDrawing, std::string& error) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = "window size " + std::to_string(width) + "x" + std::to_string(height) + " is not possible";
        return nullptr;
    }
    auto surface = std::make_unique<SdlSurface>();
    if (!surface->Open(title, width, height, depth, headless, keepFrames, plainDrawing, error)) return nullptr;
    return surface;
}

int32_t VirtualKeyFromSdlKeycode(int32_t keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 65 + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return 48 + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return 112 + (keycode - SDLK_F1);
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return 97 + (keycode - SDLK_KP_1);
    switch (keycode) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_KP_0: return 96;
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
